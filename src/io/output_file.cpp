#include "io/output_file.hpp"

namespace vq {

OutputFile::OutputFile(const std::string &file) : name_(file), f_(std::fopen(file.c_str(), "wb"))
{
    if (!f_) throw OutputError(file + ": cannot create the file (does its folder exist and is it writable?)");
}

OutputFile::~OutputFile()
{
    if (f_) std::fclose(f_);
}

void OutputFile::write(const char *data, std::size_t n)
{
    if (std::fwrite(data, 1, n, f_) != n) {
        std::fclose(f_);
        f_ = nullptr;
        throw OutputError(name_ + ": write failed (disk full?)");
    }
}

void OutputFile::close()
{
    std::FILE *f = f_;
    f_ = nullptr;
    if (std::fclose(f) != 0) throw OutputError(name_ + ": write failed (disk full?)");
}

void write_text_file(const std::string &file, const std::string &text)
{
    OutputFile out(file);
    out.write(text.data(), text.size());
    out.close();
}

} // namespace vq
