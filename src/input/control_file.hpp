#pragma once
// The control file "vornaquell.ctl" and its echo "checkwrite.dat".
#include <string>
#include <string_view>

#include "state/model_state.hpp"

namespace vq {

inline constexpr const char *control_file_name = "vornaquell.ctl";
inline constexpr const char *echo_file_name = "checkwrite.dat";
inline constexpr std::size_t file_name_length = 21;
inline constexpr std::size_t switch_length = 50;

// Reads the records of a control file's text into the state; `file` names it
// in messages. The sediment records are read unless the switch is "no".
void read_control_records(ModelState &s, const std::string &file, std::string_view text);
// Opens and reads "vornaquell.ctl".
void read_control_file(ModelState &s);
// The three lines of the echo file.
std::string echo_text(const ModelState &s);
void write_echo_file(const ModelState &s);
// A text of the control file without the blanks that pad it to its length.
std::string trimmed(const std::string &name);

} // namespace vq
