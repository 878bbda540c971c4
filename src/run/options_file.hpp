#pragma once
// The options a scenario folder carries: vornaquell.options, read before the
// command line. One option a line, written as on the command line: "--name"
// or "--name VALUE" (the value is the rest of the line, blanks inside it
// kept) or "--name=VALUE"; blank lines and lines starting with # are
// skipped. An option given twice in the file is refused, as on the command
// line; --help, --version, --no-options-file and --restart (a one-off) have
// no place in it. Its paths are taken from the scenario folder, where the
// program runs.
#include <cstdint>
#include <string>
#include <string_view>

#include "run/command_line.hpp"

namespace vq {

inline constexpr const char *options_file_name = "vornaquell.options";
// A file of options is a few short lines; anything larger is no such file.
inline constexpr std::uint64_t options_file_limit = std::uint64_t{64} << 10;

// Whether the folder has an options file (a link to nothing counts, and is
// then refused by the reader).
bool has_options_file(const std::string &name = options_file_name);

// The options of the file `name`, or of its text. Throw InputError naming
// the file and the line of a bad option.
GivenOptions read_options_file(const std::string &name = options_file_name);
GivenOptions parse_options_file(const std::string &name, std::string_view text);

// The note on standard error of a run that read the file: its options, and
// those the command line overrides.
std::string options_file_note(const std::string &name, const GivenOptions &file, const GivenOptions &command_line);

} // namespace vq
