#include "products/product_file.hpp"

#include "io/errors.hpp"

namespace vq {

std::FILE *open_product_file(const std::string &name, std::vector<char> &buffer, std::string &failure)
{
    std::FILE *f = std::fopen(name.c_str(), "wb");
    if (!f) {
        failure = name + ": cannot create the file (does its folder exist and is it writable?)";
        return nullptr;
    }
    buffer.resize(1 << 16);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    return f;
}

void close_product_file(std::FILE *&f, const std::string &name)
{
    if (!f) return;
    const bool ok = !std::ferror(f);
    const bool closed = std::fclose(f) == 0;
    f = nullptr;
    if (!ok || !closed) throw OutputError(name + ": write failed (disk full?)");
}

} // namespace vq
