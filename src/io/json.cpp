/*
 * Reads a JSON text into a tree of JsonValue by recursive descent, and writes strings and doubles
 * back as JSON. The methods of Parser share one read position, p_, which moves past whatever has
 * been accepted; value() looks at the next character to choose a kind and calls itself for members
 * and items. Faults leave through fail(), which works out line and column from p_, so p_ must
 * stand near the fault when it is called. The two writing functions at the end keep no state and
 * do not use the parser.
 */
#include "io/json.hpp"

#include <charconv>
#include <cmath>

#include "io/errors.hpp"
#include "io/message_text.hpp"

namespace vq {

// A linear search in file order, so of two members with the same name the first is found. The
// pointer leads into members and holds only while that vector is not changed.
const JsonValue *JsonValue::find(std::string_view key) const
{
    if (kind != Kind::object) return nullptr;
    for (const auto &[k, v] : members)
        if (k == key) return &v;
    return nullptr;
}

namespace {

// Nesting deeper than this is refused rather than recursed into.
constexpr int max_depth = 64;

// Good for one text: p_ starts at 0 and is never set back to the start. Both the text and the
// source name are only referred to, so they must outlive the parser.
class Parser {
  public:
    Parser(std::string_view t, const std::string &source) : t_(t), source_(source) {}

    JsonValue document()
    {
        JsonValue v = value(0);
        blanks();
        // A JSON text is exactly one value; blanks may follow it, but "{} x" is refused with the
        // position of the x.
        if (p_ != t_.size()) fail("text after the end of the JSON value");
        return v;
    }

  private:
    [[noreturn]] void fail(const std::string &what) const
    {
        int line = 1, col = 1;
        for (std::size_t k = 0; k < p_ && k < t_.size(); ++k) {
            if (t_[k] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        throw InputError(source_ + ": line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + what);
    }
    // May stop at the end of the text, which is why the callers compare p_ with the size before
    // they read a character.
    void blanks()
    {
        while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r'))
            ++p_;
    }
    bool literal(std::string_view word)
    {
        // p_ never exceeds the size, so substr cannot throw, and near the end it gives a shorter
        // piece that does not match. Nothing is consumed on a mismatch, so the caller can try the
        // next word.
        if (t_.substr(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }
    JsonValue value(int depth)
    {
        // The outermost value has depth 0 and each container passes depth + 1 to its contents, so
        // 65 arrays inside one another still pass and a 66th is refused before it can use more
        // stack.
        if (depth > max_depth) fail("nested too deeply");
        blanks();
        if (p_ >= t_.size()) fail("unexpected end of the text");
        JsonValue v;
        const char c = t_[p_];
        if (c == '{') {
            v.kind = JsonValue::Kind::object;
            ++p_;
            blanks();
            // The empty object is settled before the loop, because inside the loop a member name
            // is required. That is also why a comma before the closing brace, as in {"a":1,}, is
            // an error.
            if (p_ < t_.size() && t_[p_] == '}') {
                ++p_;
                return v;
            }
            for (;;) {
                blanks();
                if (p_ >= t_.size() || t_[p_] != '"') fail("expected a member name in quotes");
                std::string key = string();
                blanks();
                if (p_ >= t_.size() || t_[p_] != ':') fail("expected ':' after the member name");
                ++p_;
                // A repeated name is not refused: both members are kept in file order.
                v.members.push_back(JsonMember{std::move(key), value(depth + 1)});
                blanks();
                if (p_ < t_.size() && t_[p_] == ',') {
                    ++p_;
                } else if (p_ < t_.size() && t_[p_] == '}') {
                    ++p_;
                    return v;
                } else {
                    fail("expected ',' or '}'");
                }
            }
        }
        if (c == '[') {
            v.kind = JsonValue::Kind::array;
            ++p_;
            blanks();
            if (p_ < t_.size() && t_[p_] == ']') {
                ++p_;
                return v;
            }
            for (;;) {
                // After a comma a value must follow: in [1,] the bracket reaches number(), which
                // fails with "expected a value".
                v.items.push_back(value(depth + 1));
                blanks();
                if (p_ < t_.size() && t_[p_] == ',') {
                    ++p_;
                } else if (p_ < t_.size() && t_[p_] == ']') {
                    ++p_;
                    return v;
                } else {
                    fail("expected ',' or ']'");
                }
            }
        }
        if (c == '"') {
            v.kind = JsonValue::Kind::string;
            v.text = string();
            return v;
        }
        if (literal("true")) {
            v.kind = JsonValue::Kind::boolean;
            v.boolean = true;
            return v;
        }
        if (literal("false")) {
            v.kind = JsonValue::Kind::boolean;
            return v;
        }
        // A new JsonValue already has the kind null, so nothing needs to be set.
        if (literal("null")) return v;
        // Whatever is left must be a number; a stray character is reported by number() as well.
        v.kind = JsonValue::Kind::number;
        v.number = number();
        return v;
    }
    double number()
    {
        // the grammar of JSON numbers: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
        const std::size_t start = p_;
        // Consumes a run of digits and tells whether there was at least one, since the grammar
        // allows no empty run.
        const auto digits = [&] {
            const std::size_t d = p_;
            while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9')
                ++p_;
            return p_ > d;
        };
        if (p_ < t_.size() && t_[p_] == '-') ++p_;
        // A leading zero stands alone: of 012 only the 0 is taken, and the caller then refuses the
        // 1 as text out of place.
        if (p_ < t_.size() && t_[p_] == '0')
            ++p_;
        else if (!digits())
            fail("expected a value");
        if (p_ < t_.size() && t_[p_] == '.') {
            ++p_;
            if (!digits()) fail("expected digits after the decimal point");
        }
        if (p_ < t_.size() && (t_[p_] == 'e' || t_[p_] == 'E')) {
            ++p_;
            if (p_ < t_.size() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
            if (!digits()) fail("expected digits in the exponent");
        }
        double x = 0.0;
        // The grammar has been checked before this call because from_chars by itself would also
        // accept words such as inf and nan. It does not depend on the locale, so the decimal point
        // is always a point.
        const auto r = std::from_chars(t_.data() + start, t_.data() + p_, x);
        if (r.ec != std::errc() || !std::isfinite(x)) {
            // Back to the first character of the number, so that the message for 1e999 points at
            // its start and not behind it.
            p_ = start;
            fail("number out of range");
        }
        return x;
    }
    unsigned hex4()
    {
        // Checked once for all four digits, so the loop can read without looking at the size.
        if (p_ + 4 > t_.size()) fail("incomplete \\u escape");
        unsigned u = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = t_[p_++];
            u <<= 4;
            if (h >= '0' && h <= '9')
                u |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                u |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                u |= static_cast<unsigned>(h - 'A' + 10);
            else
                fail("bad \\u escape");
        }
        return u;
    }
    // Appends one code point as one to four bytes, six bits in each byte after the first. U+00E9
    // takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give the bytes C3 A9. The caller has
    // already ruled out lone surrogates.
    static void utf8(std::string &out, unsigned cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Expects p_ on the opening quote, which both callers have checked, and leaves it behind the
    // closing one.
    std::string string()
    {
        ++p_; // the opening quote
        std::string out;
        for (;;) {
            if (p_ >= t_.size()) fail("string without its closing quote");
            const char c = t_[p_++];
            if (c == '"') return out;
            // The cast matters where char is signed: the bytes of a character beyond ASCII would
            // be negative and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) fail("control character inside a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (p_ >= t_.size()) fail("string without its closing quote");
            const char e = t_[p_++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned cp = hex4();
                if (cp >= 0xD800 && cp < 0xDC00) { // a surrogate pair
                    // literal() also consumes the backslash and the u of the second half, so
                    // hex4() starts on its digits.
                    if (!literal("\\u")) fail("unpaired surrogate in a \\u escape");
                    const unsigned lo = hex4();
                    if (lo < 0xDC00 || lo >= 0xE000) fail("unpaired surrogate in a \\u escape");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    fail("unpaired surrogate in a \\u escape");
                }
                utf8(out, cp);
                break;
            }
            default:
                fail(std::string("unknown escape \\") + e);
            }
        }
    }

    std::string_view t_;
    const std::string &source_;
    std::size_t p_ = 0;
};

} // namespace

// The result owns its strings, so the text may be released after the call.
JsonValue parse_json(std::string_view text, const std::string &source)
{
    return Parser(text, source).document();
}

std::string json_string(std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t k = 0; k < s.size(); ++k) {
        const char c = s[k];
        // JSON is UTF-8: a byte of no character (a file name in another
        // encoding) is written as the character of its value, \u00NN
        if (static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t len = utf8_char_length(s, k);
            if (len == 0) {
                out += "\\u00";
                out += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out.append(s.substr(k, len));
                // The loop adds the last step itself.
                k += len - 1;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string json_number(double x)
{
    if (!std::isfinite(x)) return "null";
    char buf[32];
    // whole numbers (coordinates of a grid, mostly) in plain digits
    if (x == std::floor(x) && std::fabs(x) < 1e15) {
        // The bound of 1e15 keeps the cast within long long. Without this branch 3000000 would
        // come out as 3e+06, the shorter form.
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(x));
        return std::string(buf, r.ptr);
    }
    // The shortest form of a double takes at most 24 characters, so the buffer is large enough and
    // the error code needs no check.
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

} // namespace vq
