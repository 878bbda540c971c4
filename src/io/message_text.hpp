#pragma once
// Input text shown in a message. A file can hold anything: terminal control
// sequences, bytes of no character, a "value" of a million characters. A
// message shows such text so that it can neither garble the terminal nor
// bury the message: bytes that are not printable are written as \xNN, and a
// long value is cut after its first characters, "..." marking the cut.
#include <cstddef>
#include <string>
#include <string_view>

namespace vq {

// Characters of a value shown in a message before it is cut.
inline constexpr std::size_t shown_value_length = 60;

// Length of the well-formed UTF-8 character starting at text[k] (1 for
// ASCII); 0 for a byte that starts none.
std::size_t utf8_char_length(std::string_view text, std::size_t k);

// The text with control characters (C0, DEL, C1) and bytes that are not part
// of a UTF-8 character written as \xNN, cut after max_chars characters.
std::string printable(std::string_view text, std::size_t max_chars = shown_value_length);

// printable(text) in double quotes.
std::string quoted_value(std::string_view text);

} // namespace vq
