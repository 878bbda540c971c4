#pragma once
// A file the program writes: created or replaced, written piece by piece, and
// an OutputError naming the file when it cannot be created or written.
#include <cstddef>
#include <cstdio>
#include <string>

#include "io/errors.hpp"

namespace vq {

class OutputFile {
  public:
    explicit OutputFile(const std::string &file);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    void write(const char *data, std::size_t n);
    void close();

  private:
    std::string name_;
    std::FILE *f_ = nullptr;
};

// The whole file at once.
void write_text_file(const std::string &file, const std::string &text);

} // namespace vq
