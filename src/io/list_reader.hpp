#pragma once
// Free-format ("list-directed") records of text input.
//
// A record starts on a new line; its values are separated by blanks or one
// comma and may run on over several lines; once the last value is read, the
// rest of its line is ignored. r*c stands for r copies of c, r* for r null
// values; a null value (two commas in a row) leaves its item unchanged, and a
// slash ends the record early, leaving the remaining items unchanged.
#include <string>
#include <string_view>
#include <vector>

namespace vq {

class ListReader {
public:
    // `file` names the input in messages; `text` is its whole content.
    ListReader(std::string file, std::string_view text);

    // Starts record `number` (for messages) named `what`, on the next line.
    void begin_record(int number, std::string what);
    // The next value of the record, into an item of the given kind. Leave the
    // item unchanged on a null value or after a slash.
    void real(float& x, const char* name);
    void integer(int& n, const char* name);
    void text(std::string& t, std::size_t length, const char* name);
    // Ends the record: the rest of the current line is ignored.
    void end_record();

    // Index (0-based) of the first line after the last record.
    std::size_t next_line() const { return line_; }
    const std::vector<std::string_view>& lines() const { return lines_; }
    const std::string& file() const { return file_; }

private:
    struct Token {
        enum Kind { value, null, slash } kind;
        std::string_view text;
        bool quoted;
        std::string unquoted; // content of a quoted string
    };
    // Next value token; false at the end of the file.
    bool next_token(Token& t, const char* name);
    // The next item's token; false when the item is to keep its value.
    bool next_value(Token& t, const char* name);
    bool skip_blanks();
    [[noreturn]] void fail(const std::string& why, const char* name) const;
    bool value_token(Token& t, const char* name);

    std::string file_;
    std::vector<std::string_view> lines_;
    std::size_t line_ = 0, col_ = 0;
    int record_ = 0;
    std::string what_;
    bool terminated_ = false;    // slash seen
    bool after_value_ = false;   // a value was just read: a comma is its separator
    bool in_record_ = false;     // some value of the record has been read
    int repeat_left_ = 0;        // copies still due from r*c
    Token repeated_{};
    std::size_t item_ = 0;
};

// Splits text into lines (without the line ends; a trailing carriage return
// is dropped so that files written on other systems read alike).
std::vector<std::string_view> split_lines(std::string_view text);

// Parses a whole token as a free-format real or integer; false if it is not one.
bool parse_real(std::string_view tok, float& x);
bool parse_integer(std::string_view tok, int& n);

} // namespace vq
