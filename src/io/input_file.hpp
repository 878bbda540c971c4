#pragma once
// Opening an input safely. Only a regular file is read: a named pipe would
// hold the program for ever, a device never ends, a folder is no file. No
// file is read beyond the size its layout can need, so that a wrong name
// (a disk image, a log) is refused at once instead of filling the memory.
// A UTF-8 byte-order mark, which some editors put at the start of a text,
// is not taken for part of the first value.
#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// Limits of the inputs without a grid: the control file is a score of short
// records; a gauge file of a hundred thousand gauges takes a few megabytes.
inline constexpr std::uint64_t control_file_limit = std::uint64_t{1} << 20;
inline constexpr std::uint64_t gauge_file_limit = std::uint64_t{64} << 20;

// The most a grid file of nx x ny values can need: the header and nx blocks
// of ceil(ny / 10) lines of ten 8-column fields with a two-byte line end,
// twice over for text after the fields, plus a megabyte for the header and
// blank lines at the end.
std::uint64_t grid_file_limit(int nx, int ny);
// Bytes of a grid file of nx x ny cells as the model writes one: its header
// and lines of 10 fields of 8 characters.
std::uint64_t grid_file_bytes(int nx, int ny);

// The whole text of a regular file of at most max_bytes bytes, without a
// byte-order mark at its start. Throws InputError naming the file when it
// cannot be opened or read, is not a regular file, or is larger; `layout`
// says what the limit is for in that message ("a control file", "a grid of
// 12 x 8 cells").
std::string read_input_file(const std::string &name, std::uint64_t max_bytes, const std::string &layout);

// The lines of a regular file of at most max_bytes bytes (without their line
// ends, a trailing carriage return dropped, and without a byte-order mark at
// the start), read a block at a time: the file is never held whole, only
// its longest line. Throws InputError as read_input_file does.
class LineFile {
  public:
    LineFile(const std::string &name, std::uint64_t max_bytes, const std::string &layout);
    ~LineFile();
    LineFile(const LineFile &) = delete;
    LineFile &operator=(const LineFile &) = delete;
    // The next line, valid until the next call; false at the end of the file.
    bool next(std::string_view &line);

  private:
    bool fill();
    std::string name_, layout_;
    std::uint64_t max_bytes_, read_ = 0;
    int fd_ = -1;
    std::string buf_;
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false, first_ = true;
};

// Throws InputError naming the file unless it can be opened for reading and
// is a regular file (before a reader opens it in a way that would block on a
// named pipe).
void require_regular_file(const std::string &name);

// Throws the message of a file too large for its layout.
[[noreturn]] void refuse_size(const std::string &name, std::uint64_t size, std::uint64_t max_bytes,
                              const std::string &layout);

// The text after a UTF-8 byte-order mark at its start (the whole text if
// there is none).
std::string_view skip_byte_order_mark(std::string_view text);

} // namespace vq
