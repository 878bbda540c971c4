/*
 * Streams a file through OpenSSL's digest in blocks of 1 MiB, so memory use does not grow with the
 * file, and writes the result as hexadecimal text.
 */
#include "sha256.hpp"

#include <cstdio>
#include <memory>
#include <vector>

#include <openssl/evp.h>

#include "io/errors.hpp"

namespace vq::prepare {

std::string sha256_of_file(const std::string &file)
{
    // The two smart pointers close the file and free the context on each throw below as well.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> f(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!f) throw InputError(file + ": cannot be opened to take its SHA-256");
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        throw InputError(file + ": SHA-256 not available");
    std::vector<unsigned char> buf(1 << 20);
    for (;;) {
        const std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
        if (n > 0 && EVP_DigestUpdate(ctx.get(), buf.data(), n) != 1) throw InputError(file + ": SHA-256 failed");
        // A short block means the end of the file or a read error, and ferror tells which. A file
        // of exactly 1 MiB takes a second read of 0 bytes.
        if (n < buf.size()) {
            if (std::ferror(f.get())) throw InputError(file + ": read error while taking its SHA-256");
            break;
        }
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) throw InputError(file + ": SHA-256 failed");
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // High half first: the byte 0xA5 becomes "a5".
    for (unsigned int k = 0; k < len; ++k) {
        out += hex[md[k] >> 4];
        out += hex[md[k] & 0xF];
    }
    return out;
}

} // namespace vq::prepare
