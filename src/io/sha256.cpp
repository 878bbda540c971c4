/*
 * Computes SHA-256 over data that arrives in pieces of any length. add hands whole 64-byte blocks
 * to block, which mixes them into h_, and keeps the remainder in buffer_ with its length in
 * filled_. finish sends the padding through add as well, which changes the state, so it can be
 * called only once per object. file_sha256 feeds a file through the same path and returns the
 * digest as text.
 */
#include "io/sha256.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "io/errors.hpp"

namespace vq {

namespace {

constexpr std::uint32_t round_constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline std::uint32_t rotr(std::uint32_t x, int n)
{
    // n must lie between 1 and 31: a shift by 32 is undefined for a 32-bit value.
    return (x >> n) | (x << (32 - n));
}

} // namespace

Sha256::Sha256() : h_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::block(const std::uint8_t *p)
{
    // message schedule W[0..63], then 64 rounds of the compression function
    std::uint32_t w[64];
    // Words are read with the high byte first, whatever the machine's own order: 61 62 63 80
    // becomes 0x61626380.
    for (int t = 0; t < 16; ++t)
        w[t] = std::uint32_t{p[4 * t]} << 24 | std::uint32_t{p[4 * t + 1]} << 16 | std::uint32_t{p[4 * t + 2]} << 8 |
               std::uint32_t{p[4 * t + 3]};
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const std::uint32_t ch = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + S1 + ch + round_constants[t] + w[t];
        const std::uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = S0 + maj;
        // The variables move along from h to a, so that each takes its neighbour's old value;
        // another order would overwrite one before it is copied.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    h_[5] += f;
    h_[6] += g;
    h_[7] += h;
}

void Sha256::add(const void *data, std::size_t n)
{
    const auto *p = static_cast<const std::uint8_t *>(data);
    length_ += n;
    if (filled_ > 0) {
        // With 60 bytes held and 10 added, 4 complete the block and the other 6 are stored at the
        // end of the function.
        const std::size_t take = std::min(n, buffer_.size() - filled_);
        std::memcpy(buffer_.data() + filled_, p, take);
        filled_ += take;
        p += take;
        n -= take;
        // All input is used up here. Going on would set filled_ to 0 and lose the bytes held.
        if (filled_ < buffer_.size()) return;
        block(buffer_.data());
        filled_ = 0;
    }
    for (; n >= 64; p += 64, n -= 64)
        block(p);
    // Fewer than 64 bytes are left, so filled_ stays below 64 between calls.
    std::memcpy(buffer_.data(), p, n);
    filled_ = n;
}

Sha256::Digest Sha256::finish()
{
    // a one bit, zeros up to 56 bytes of a block, the length in bits
    const std::uint64_t bits = length_ * 8;
    const std::uint8_t one = 0x80, zero = 0;
    // The bit count is taken before this, since add counts the padding into length_ too.
    add(&one, 1);
    // After 3 bytes and the 0x80, 52 zeros are added. After 60 bytes, 3 zeros complete the block
    // and 56 more start another.
    while (filled_ != 56)
        add(&zero, 1);
    std::uint8_t len[8];
    for (int k = 0; k < 8; ++k)
        len[k] = static_cast<std::uint8_t>(bits >> (56 - 8 * k));
    // These 8 bytes fill the block to 64, so add processes it and h_ is final.
    add(len, 8);
    Digest d;
    for (int k = 0; k < 8; ++k)
        for (int b = 0; b < 4; ++b)
            d[static_cast<std::size_t>(4 * k + b)] =
                static_cast<std::uint8_t>(h_[static_cast<std::size_t>(k)] >> (24 - 8 * b));
    return d;
}

Sha256::Digest sha256(const void *data, std::size_t n)
{
    Sha256 h;
    h.add(data, n);
    return h.finish();
}

std::string hex(const Sha256::Digest &d)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (const std::uint8_t b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string file_sha256(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw InputError(path + ": cannot be read (" + std::strerror(errno) + ")");
    Sha256 h;
    std::vector<char> piece(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw InputError(path + ": cannot be read (" + std::strerror(err) + ")");
        }
        // End of file; an empty file gets here at once and yields the digest of no bytes.
        if (n == 0) break;
        h.add(piece.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return hex(h.finish());
}

} // namespace vq
