/*
 * Reads the items of free-format records one by one and converts decimal text to int and float.
 * For each record the caller runs begin_record, one call of real, integer or text per item, then
 * end_record. Each item goes through next_value to next_token, which deals with separators, repeat
 * counts and the slash, and decides whether the item gets a value or keeps its old one. The place
 * in the text is the current line cur_ and the column col_, and only next_line_of_text moves to
 * another line. The parse functions work on a single token and keep no state.
 */
#include "io/list_reader.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/errors.hpp"
#include "io/message_text.hpp"
#include "io/warning.hpp"

namespace vq {

// The pieces are views into the text, which must outlive them.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    LineCursor c(text);
    std::string_view l;
    while (c.next(l))
        lines.push_back(l);
    return lines;
}

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}
bool ends_plain_value(char c)
{
    return is_blank(c) || c == ',' || c == '/';
}

} // namespace

// n is written only on success, so a caller's item keeps its value when the token is refused.
bool parse_integer(std::string_view tok, int &n)
{
    if (tok.empty()) return false;
    std::size_t k = 0;
    bool neg = false;
    if (tok[0] == '+' || tok[0] == '-') {
        neg = tok[0] == '-';
        k = 1;
    }
    if (k == tok.size()) return false;
    long long v = 0;
    for (; k < tok.size(); ++k) {
        if (!is_digit(tok[k])) return false;
        v = v * 10 + (tok[k] - '0');
        // Stopping here keeps v far from overflow however long the token is. 2147483648 itself
        // must pass, since with a minus sign it is a valid int; the check after the loop refuses
        // it without one.
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    n = static_cast<int>(v);
    return true;
}

// Decimal text to the nearest float. Accepts an optional sign, digits with an
// optional decimal point, and an optional exponent introduced by E or D (either
// case) or by its sign alone. `implied` decimals apply when there is no point.
bool parse_decimal(std::string_view tok, int implied, float &x)
{
    // This limit is what makes the two fixed buffers below large enough: at most 80 digits are
    // stored, and the exponent text adds only a few characters.
    if (tok.size() > 80) return false;
    std::size_t k = 0;
    bool negative = false;
    if (k < tok.size() && (tok[k] == '+' || tok[k] == '-')) {
        negative = tok[k] == '-';
        ++k;
    }
    // Significant digits as an integer and the power of ten that scales it.
    char digits[96];
    // Counts the digits stored, without leading zeros, while ndigits counts all of them. So "0.0"
    // is a zero with nd = 0, and "." is refused because ndigits is 0.
    std::size_t nd = 0;
    std::uint64_t mant = 0;
    int frac_digits = 0;
    bool point = false;
    std::size_t ndigits = 0;
    for (; k < tok.size(); ++k) {
        const char c = tok[k];
        if (is_digit(c)) {
            ++ndigits;
            // For 0.0125 the stored digits are 125 and frac_digits is 4, which gives 125 * 10^-4.
            if (nd == 0 && c == '0') {
                if (point) ++frac_digits; // leading zeros only shift the point
                continue;
            }
            digits[nd++] = c;
            // Nineteen digits fit in 64 bits; beyond that mant is no longer the whole number, and
            // the test on nd below keeps it from being used.
            if (nd <= 19) mant = mant * 10 + static_cast<std::uint64_t>(c - '0');
            if (point) ++frac_digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (ndigits == 0) return false;
    long exponent = 0;
    if (k < tok.size()) {
        const char c = tok[k];
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
            // Only a letter is consumed here. In 1.5-3 the sign itself starts the exponent and is
            // read by the next step, giving 15 * 10^-4.
            ++k;
        } else if (c != '+' && c != '-') {
            return false;
        }
        bool neg = false;
        if (k < tok.size() && (tok[k] == '+' || tok[k] == '-')) {
            neg = tok[k] == '-';
            ++k;
        }
        if (k == tok.size()) return false;
        for (; k < tok.size(); ++k) {
            if (!is_digit(tok[k])) return false;
            // The exponent stops growing at six digits, so it cannot overflow, yet stays far
            // outside the range of a float.
            if (exponent < 100000) exponent = exponent * 10 + (tok[k] - '0');
        }
        if (neg) exponent = -exponent;
    }
    // With implied = 2 the token 1234 reads as 12.34, while 1234. with its point stays 1234.
    if (!point) exponent -= implied;
    const long e10 = exponent - frac_digits; // value = digits * 10^e10
    float v = 0.0f;
    if (nd == 0) {
        v = 0.0f;
    } else if (nd <= 19 && mant < (1u << 24) && e10 >= -10 && e10 <= 10) {
        // Both operands are exact floats, so one rounding gives the nearest float.
        static constexpr float p10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
        const float m = static_cast<float>(mant);
        v = e10 >= 0 ? m * p10[e10] : m / p10[-e10];
    } else {
        // Rebuilds the number as whole digits and an exponent, such as 16777217e0, a form
        // from_chars understands whichever exponent letter the token used.
        char buf[128];
        std::memcpy(buf, digits, nd);
        std::size_t o = nd;
        buf[o++] = 'e';
        auto r = std::to_chars(buf + o, buf + sizeof buf, e10);
        o = static_cast<std::size_t>(r.ptr - buf);
        auto p = std::from_chars(buf, buf + o, v, std::chars_format::scientific);
        if (p.ec == std::errc::result_out_of_range) {
            // Underflow reads as zero; overflow is not a single-precision number.
            if (static_cast<long>(nd) + e10 > 0) return false;
            v = 0.0f;
        } else if (p.ec != std::errc() || p.ptr != buf + o) {
            return false;
        }
    }
    if (!std::isfinite(v)) return false;
    x = negative ? -v : v;
    return true;
}

bool parse_real(std::string_view tok, float &x)
{
    return parse_decimal(tok, 0, x);
}

// Loads the first line at once, so has_line() is already false for an empty text. The reader keeps
// views into the text, which must outlive it.
ListReader::ListReader(std::string file, std::string_view text) : file_(std::move(file)), lines_(text)
{
    has_cur_ = lines_.next(cur_);
}

void ListReader::next_line_of_text()
{
    // Taken before next(), which moves the cursor past the line that becomes the current one.
    cur_start_ = lines_.start();
    cur_ = std::string_view();
    has_cur_ = lines_.next(cur_);
    ++line_;
    col_ = 0;
}

// Clears what the record before left behind, including copies still due from a repeat count. It
// does not move to a new line; end_record has to do that first.
void ListReader::begin_record(int number, std::string what)
{
    record_ = number;
    what_ = std::move(what);
    terminated_ = false;
    after_value_ = false;
    in_record_ = false;
    repeat_left_ = 0;
    item_ = 0;
}

void ListReader::end_record()
{
    // The line is left only if an item was taken from the record; otherwise it stays for the next
    // one.
    if (in_record_ && has_line()) next_line_of_text();
    repeat_left_ = 0;
}

void ListReader::fail(const std::string &why, const char *name) const
{
    std::string where = file_;
    // line_ counts from 0, messages from 1. At the end of the file there is no line to name.
    if (has_line()) where += ", line " + std::to_string(line_ + 1);
    throw InputError(where + ", record " + std::to_string(record_) + " (" + what_ + "), item " + std::to_string(item_) +
                     " (" + name + "): " + why);
}

// Goes on over line ends, which lets a record span several lines. When it returns true, col_
// stands on a character of cur_ that is not blank.
bool ListReader::skip_blanks()
{
    while (has_line()) {
        const std::string_view l = cur_;
        while (col_ < l.size() && is_blank(l[col_]))
            ++col_;
        if (col_ < l.size()) return true;
        next_line_of_text();
    }
    return false;
}

// Needs col_ on a character of the current line and leaves it just behind the value. For quoted
// text, t.text keeps the quotes for messages and t.unquoted holds the content.
bool ListReader::value_token(Token &t, const char *name)
{
    const std::string_view l = cur_;
    t.kind = Token::value;
    const char q = l[col_];
    if (q == '\'' || q == '"') {
        t.quoted = true;
        t.unquoted.clear();
        std::size_t k = col_ + 1;
        for (;;) {
            if (k >= l.size()) fail("quoted text without its closing quote", name);
            if (l[k] == q) {
                // A doubled quote stands for one: 'it''s' gives it's. A quoted text has to close
                // on its own line.
                if (k + 1 < l.size() && l[k + 1] == q) {
                    t.unquoted += q;
                    k += 2;
                    continue;
                }
                ++k;
                break;
            }
            t.unquoted += l[k++];
        }
        t.text = l.substr(col_, k - col_);
        col_ = k;
    } else {
        t.quoted = false;
        std::size_t k = col_;
        // A slash ends a plain value too, so a text that contains one must be quoted.
        while (k < l.size() && !ends_plain_value(l[k]))
            ++k;
        t.text = l.substr(col_, k - col_);
        col_ = k;
    }
    return true;
}

bool ListReader::next_token(Token &t, const char *name)
{
    // Copies come before anything else in the text. For 3*1.5 the first copy is returned at once
    // and repeat_left_ is 2.
    if (repeat_left_ > 0) {
        --repeat_left_;
        t = repeated_;
        return true;
    }
    for (;;) {
        if (!skip_blanks()) return false;
        const std::string_view l = cur_;
        const char c = l[col_];
        if (c == ',') {
            ++col_;
            // In 1,,2 the first comma only closes the 1, and the second is a null value, so the 2
            // goes to the third item. A comma at the start of a record is a null value for the
            // same reason.
            if (after_value_) {
                after_value_ = false; // the separator of the value before
                continue;
            }
            t.kind = Token::null;
            return true;
        }
        if (c == '/') {
            // The slash is not consumed; terminated_ keeps next_value from reading further in this
            // record.
            terminated_ = true;
            t.kind = Token::slash;
            return true;
        }
        // r*c or r*: a repeat count in front of a value
        std::size_t k = col_;
        // Only k moves ahead, so digits without a star are still there to be read as a plain
        // value.
        while (k < l.size() && is_digit(l[k]))
            ++k;
        if (k > col_ && k < l.size() && l[k] == '*') {
            int r = 0;
            if (!parse_integer(l.substr(col_, k - col_), r) || r <= 0)
                fail("repeat count " + quoted_value(l.substr(col_, k - col_)) + " is not a positive integer", name);
            col_ = k + 1;
            if (col_ >= l.size() || ends_plain_value(l[col_])) {
                repeated_.kind = Token::null;
            } else {
                value_token(repeated_, name);
            }
            // Set for r* as well, so that a comma after it is its separator and not one more null
            // value.
            after_value_ = true;
            repeat_left_ = r - 1;
            t = repeated_;
            return true;
        }
        value_token(t, name);
        after_value_ = true;
        return true;
    }
}

bool ListReader::next_value(Token &t, const char *name)
{
    // Counted before anything can fail, so messages number the items from 1.
    ++item_;
    if (terminated_) return false; // after a slash the item keeps its value
    if (!next_token(t, name)) fail("the file ends before the record is complete", name);
    in_record_ = true;
    return t.kind == Token::value; // a null value leaves the item unchanged
}

void ListReader::real(float &x, const char *name)
{
    Token t;
    if (!next_value(t, name)) return;
    if (t.quoted || !parse_real(t.text, x)) fail(quoted_value(t.text) + " is not a real number", name);
}

void ListReader::integer(int &n, const char *name)
{
    Token t;
    if (!next_value(t, name)) return;
    if (t.quoted || !parse_integer(t.text, n)) {
        float dummy;
        // Tried only to choose the message: 3.0 or 1e3 gets the hint on how to write an integer.
        if (!t.quoted && parse_real(t.text, dummy))
            fail(quoted_value(t.text) + " is not an integer (write it without a decimal point or exponent)", name);
        fail(quoted_value(t.text) + " is not an integer", name);
    }
}

void ListReader::text(std::string &s, std::size_t length, const char *name)
{
    Token t;
    if (!next_value(t, name)) return;
    std::string v = t.quoted ? t.unquoted : std::string(t.text);
    if (v.size() > length) {
        std::string where = file_;
        if (has_line()) where += ", line " + std::to_string(line_ + 1);
        warning(where + ", record " + std::to_string(record_) + " (" + what_ + "): " + name + " " + quoted_value(v) +
                " has " + std::to_string(v.size()) + " characters; only its first " + std::to_string(length) + ", " +
                quoted_value(v.substr(0, length)) + ", are kept");
    }
    // Cuts or pads with blanks, so a value read always has exactly this length: "ab" with length 4
    // gets two blanks.
    v.resize(length, ' ');
    s = v;
}

} // namespace vq
