/*
 * Turns the text of an options file into the same GivenOptions a command line yields. The text is
 * split into lines, each line that holds an option is rewritten as one command-line word and
 * handed to parse_options by itself, and the option that comes back is appended in file order. A
 * refusal by that parser is thrown again as InputError with the file name and line number in
 * front. The note for the user comes from comparing these options with those of the command line.
 */
#include "run/options_file.hpp"

#include <filesystem>
#include <string_view>

#include "io/errors.hpp"
#include "io/input_file.hpp"
#include "io/list_reader.hpp"
#include "io/message_text.hpp"

namespace vq {

namespace {

constexpr std::string_view blanks = " \t";

std::string_view trim(std::string_view s)
{
    // A line of blanks alone finds nothing here and comes back empty, which the parser skips.
    const std::size_t a = s.find_first_not_of(blanks);
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}

// The line as one word of a command line: "--name" or "--name=VALUE".
std::string option_word(std::string_view line)
{
    // Whichever comes first decides: "--name  a b" is cut at the blank and becomes "--name=a b",
    // while "--name=a b" and a bare "--name" stay as they are.
    const std::size_t cut = line.find_first_of(" \t=");
    if (cut == std::string_view::npos || line[cut] == '=') return std::string(line);
    return std::string(line.substr(0, cut)) + "=" + std::string(trim(line.substr(cut)));
}

std::string shown(const GivenOption &g)
{
    return g.has_value ? g.name + " " + g.value : g.name;
}

} // namespace

bool has_options_file(const std::string &name)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(name, ec));
}

GivenOptions read_options_file(const std::string &name)
{
    return parse_options_file(name, read_input_file(name, options_file_limit, "an options file"));
}

GivenOptions parse_options_file(const std::string &name, std::string_view text)
{
    GivenOptions file;
    int number = 0;
    for (const std::string_view raw : split_lines(text)) {
        // Counted before blank lines and remarks are skipped, so the number in a message is the
        // line's place in the file.
        ++number;
        const std::string_view line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const std::string where = name + ", line " + std::to_string(number) + ": ";
        if (line.substr(0, 2) != "--")
            throw InputError(where + "'" + printable(line) +
                             "' is no option (one option a line, as on the command line: --name or --name VALUE)");
        const std::string word = option_word(line);
        const std::string_view option = std::string_view(word).substr(0, word.find('='));
        if (option == "--help" || option == "--version" || option == "--no-options-file" || option == "--restart")
            throw InputError(where + "option " + std::string(option) + " belongs on the command line only");
        // Each line is read on its own, so that a missing value never takes
        // the next line; one named by a line before is given twice, refused
        // as on the command line.
        try {
            GivenOptions one = parse_options({word});
            if (file.names(one.given.front().name))
                throw UsageError("option " + one.given.front().name + " is given twice");
            file.given.push_back(one.given.front());
        } catch (const UsageError &e) {
            // Takes in the duplicate thrown just above as well, so both kinds of refusal name the
            // file and line.
            throw InputError(where + e.what());
        }
    }
    return file;
}

std::string options_file_note(const std::string &name, const GivenOptions &file, const GivenOptions &command_line)
{
    std::string used, overridden;
    for (const GivenOption &g : file.given) {
        // An option on both sides goes into the overridden list only, shown with the file's value.
        std::string &list = command_line.names(g.name) ? overridden : used;
        list += ' ';
        list += shown(g);
    }
    std::string note = "vornaquell: options from " + name + ":" + (used.empty() ? " none" : used);
    if (!overridden.empty()) note += " (the command line overrides" + overridden + ")";
    return note;
}

} // namespace vq
