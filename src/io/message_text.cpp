/*
 * Turns arbitrary bytes into text that a message can show. printable walks the input from the
 * front and asks printable_char at each position how long the printable character there is. It
 * copies that many bytes, or escapes one byte when the answer is 0.
 */
#include "io/message_text.hpp"

namespace vq {

std::size_t utf8_char_length(std::string_view text, std::size_t k)
{
    const auto byte = [&](std::size_t n) { return static_cast<unsigned char>(text[n]); };
    const unsigned char c = byte(k);
    if (c < 0x80) return 1;
    if (c < 0xC2 || c > 0xF4) return 0; // continuation or overlong lead
    const std::size_t len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // Tested before the loop below, which reads up to len - 1 bytes past the lead.
    if (k + len > text.size()) return 0;
    for (std::size_t n = 1; n < len; ++n)
        if ((byte(k + n) & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && byte(k + 1) < 0xA0) return 0;  // overlong
    if (c == 0xED && byte(k + 1) >= 0xA0) return 0; // surrogates
    if (c == 0xF0 && byte(k + 1) < 0x90) return 0;  // overlong
    if (c == 0xF4 && byte(k + 1) >= 0x90) return 0; // beyond U+10FFFF
    return len;
}

namespace {

// Length of the UTF-8 character starting at text[k] if it is well formed and
// printable; 0 otherwise.
std::size_t printable_char(std::string_view text, std::size_t k)
{
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c < 0x80) return c >= 0x20 && c < 0x7F ? 1 : 0;
    // For C2 9B both bytes end up escaped, as \xc2\x9b: the 9B left over is a continuation byte
    // and starts no character.
    if (c == 0xC2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) < 0xA0)
        return 0; // C1 controls U+0080..U+009F
    return utf8_char_length(text, k);
}

} // namespace

std::string printable(std::string_view text, std::size_t max_chars)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    std::size_t chars = 0, k = 0;
    while (k < text.size()) {
        // Reached only while input remains, so a text of exactly max_chars characters gets no
        // "...".
        if (chars == max_chars) {
            out += "...";
            break;
        }
        const std::size_t len = printable_char(text, k);
        if (len > 0) {
            out.append(text.substr(k, len));
            k += len;
        } else {
            // One byte is consumed and counts as one character, though four are written.
            const unsigned char c = static_cast<unsigned char>(text[k++]);
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        ++chars;
    }
    return out;
}

std::string quoted_value(std::string_view text)
{
    std::string out(1, '"');
    out.append(printable(text));
    out.push_back('"');
    return out;
}

} // namespace vq
