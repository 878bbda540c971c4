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

// The lines of a text one after another, without their line ends (a carriage
// return before the line end is dropped, so that files written on other
// systems read alike). It holds only its place in the text: reading a file
// costs no memory per line.
class LineCursor {
  public:
    explicit LineCursor(std::string_view text, std::size_t start = 0) : text_(text), pos_(start) {}
    bool at_end() const { return pos_ >= text_.size(); }
    // Where the next line starts in the text.
    std::size_t start() const { return pos_; }
    // The next line; false at the end of the text.
    bool next(std::string_view &line)
    {
        if (at_end()) return false;
        std::size_t end = text_.find('\n', pos_);
        ended_ = end != std::string_view::npos;
        if (!ended_) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = ended_ ? end + 1 : end;
        return true;
    }
    // Whether the line last taken ended with a line end (the last line of a
    // file may not).
    bool line_ended() const { return ended_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool ended_ = true;
};

class ListReader {
  public:
    // `file` names the input in messages; `text` is its whole content.
    ListReader(std::string file, std::string_view text);

    // Starts record `number` (for messages) named `what`, on the next line.
    void begin_record(int number, std::string what);
    // The next value of the record, into an item of the given kind. Leave the
    // item unchanged on a null value or after a slash.
    void real(float &x, const char *name);
    void integer(int &n, const char *name);
    void text(std::string &t, std::size_t length, const char *name);
    // Ends the record: the rest of the current line is ignored.
    void end_record();

    // Index (0-based) of the first line after the last record, and where
    // that line starts in the text.
    std::size_t next_line() const { return line_; }
    std::size_t next_line_start() const { return cur_start_; }
    const std::string &file() const { return file_; }

  private:
    struct Token {
        enum Kind { value, null, slash } kind;
        std::string_view text;
        bool quoted;
        std::string unquoted; // content of a quoted string
    };
    // Next value token; false at the end of the file.
    bool next_token(Token &t, const char *name);
    // The next item's token; false when the item is to keep its value.
    bool next_value(Token &t, const char *name);
    bool skip_blanks();
    [[noreturn]] void fail(const std::string &why, const char *name) const;
    bool value_token(Token &t, const char *name);

    // The current line; the text is read line by line, never split whole.
    bool has_line() const { return has_cur_; }
    void next_line_of_text();

    std::string file_;
    LineCursor lines_;
    std::string_view cur_;
    std::size_t cur_start_ = 0;
    bool has_cur_ = false;
    std::size_t line_ = 0, col_ = 0;
    int record_ = 0;
    std::string what_;
    bool terminated_ = false;  // slash seen
    bool after_value_ = false; // a value was just read: a comma is its separator
    bool in_record_ = false;   // some value of the record has been read
    int repeat_left_ = 0;      // copies still due from r*c
    Token repeated_{};
    std::size_t item_ = 0;
};

// Splits text into lines (without the line ends; a trailing carriage return
// is dropped so that files written on other systems read alike).
std::vector<std::string_view> split_lines(std::string_view text);

// Parses a whole token as a free-format real or integer; false if it is not one.
bool parse_real(std::string_view tok, float &x);
bool parse_integer(std::string_view tok, int &n);

} // namespace vq
