#pragma once
// Console lines in list-directed form: a line starts with one blank, items
// follow one another separated by one blank, and a real takes a 16-column
// field with nine significant digits (fixed notation from 0.1 up to 1e9,
// exponent notation otherwise).
#include <cstdio>
#include <string>
#include <string_view>

namespace vq {

// A line kept at the foot of the terminal (the progress bar). It is cleared
// before every console line, so that the two never share a line, and drawn
// again by its owner.
class StatusLine {
  public:
    virtual ~StatusLine() = default;
    virtual void hide() = 0;
};
// The status line now shown; null for none.
void set_status_line(StatusLine *line);

// The 16-column field of one real.
std::string list_real(float x);

// The error (errno) of the first console line that could not be written to
// standard output; 0 while every line could.
int console_write_error();

// A run continued from a checkpoint reads its input again without printing
// the lines it printed the first time: standard output then goes on where
// the checkpoint left it.
void mute_console(bool on);
// Bytes of the lines printed to standard output so far, counted from the
// start of the run (a continued run starts from the checkpoint's count).
long long console_bytes();
void set_console_bytes(long long n);

// Whole console lines gathered beforehand, written to standard output as
// they are (counted, and held back with the rest).
void print_console_text(std::string_view lines);

class ConsoleLine {
  public:
    ConsoleLine &text(std::string_view t);
    ConsoleLine &real(float x);
    // Writes the line to f; flushes when asked (progress lines are flushed so
    // that a log or a pipe shows them as they come).
    void print(std::FILE *f = stdout, bool flush = true) const;
    const std::string &str() const { return line_; }

  private:
    void separate();
    std::string line_ = " ";
    bool first_ = true;
};

} // namespace vq
