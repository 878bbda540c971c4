#include "io/crc32c.hpp"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace vq {

namespace {

// The reflected polynomial 0x82F63B78, one byte at a time.
std::array<std::uint32_t, 256> byte_table()
{
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t c = b;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
        t[b] = c;
    }
    return t;
}

std::uint32_t by_table(std::uint32_t c, const unsigned char *p, std::size_t n)
{
    static const std::array<std::uint32_t, 256> table = byte_table();
    while (n--)
        c = table[(c ^ *p++) & 0xFFu] ^ (c >> 8);
    return c;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) std::uint32_t by_instruction(std::uint32_t c, const unsigned char *p, std::size_t n)
{
    std::uint64_t c64 = c;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        c64 = _mm_crc32_u64(c64, v);
    }
    c = static_cast<std::uint32_t>(c64);
    for (; n > 0; --n)
        c = _mm_crc32_u8(c, *p++);
    return c;
}

// The instruction takes three cycles to give its result and starts one
// every cycle: three blocks checked side by side keep it busy. The
// register is linear in the bytes, so that
//   crc(A B C, c) = Z_2b crc(A, c)  xor  Z_b crc(B, 0)  xor  crc(C, 0),
// where Z_n is the register's passage through n zero bytes, a 32 x 32 matrix
// over GF(2) kept as the images of the 32 unit registers.
constexpr std::size_t block_bytes = 8192;

struct ZeroShift {
    std::array<std::uint32_t, 32> column{};
    std::uint32_t operator()(std::uint32_t c) const
    {
        std::uint32_t r = 0;
        for (int k = 0; k < 32; ++k, c >>= 1)
            r ^= column[static_cast<std::size_t>(k)] & (0u - (c & 1u));
        return r;
    }
};

ZeroShift zero_shift(std::size_t n)
{
    static const std::array<unsigned char, 2 * block_bytes> zeros{};
    ZeroShift z;
    for (int k = 0; k < 32; ++k)
        z.column[static_cast<std::size_t>(k)] = by_instruction(1u << k, zeros.data(), n);
    return z;
}

__attribute__((target("sse4.2"))) std::uint32_t by_three_blocks(std::uint32_t c, const unsigned char *p, std::size_t n)
{
    static const ZeroShift one = zero_shift(block_bytes), two = zero_shift(2 * block_bytes);
    for (; n >= 3 * block_bytes; p += 3 * block_bytes, n -= 3 * block_bytes) {
        std::uint64_t a = c, b = 0, d = 0;
        for (std::size_t k = 0; k < block_bytes; k += 8) {
            std::uint64_t va, vb, vd;
            std::memcpy(&va, p + k, 8);
            std::memcpy(&vb, p + block_bytes + k, 8);
            std::memcpy(&vd, p + 2 * block_bytes + k, 8);
            a = _mm_crc32_u64(a, va);
            b = _mm_crc32_u64(b, vb);
            d = _mm_crc32_u64(d, vd);
        }
        c = two(static_cast<std::uint32_t>(a)) ^ one(static_cast<std::uint32_t>(b)) ^ static_cast<std::uint32_t>(d);
    }
    return by_instruction(c, p, n);
}
#endif

} // namespace

std::uint32_t crc32c(const void *data, std::size_t n, std::uint32_t before)
{
    const auto *p = static_cast<const unsigned char *>(data);
#if defined(__x86_64__)
    static const bool instruction = __builtin_cpu_supports("sse4.2");
    if (instruction) return ~by_three_blocks(~before, p, n);
#endif
    return ~by_table(~before, p, n);
}

} // namespace vq
