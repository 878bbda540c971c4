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
#endif

} // namespace

std::uint32_t crc32c(const void *data, std::size_t n)
{
    const auto *p = static_cast<const unsigned char *>(data);
#if defined(__x86_64__)
    static const bool instruction = __builtin_cpu_supports("sse4.2");
    if (instruction) return ~by_instruction(~0u, p, n);
#endif
    return ~by_table(~0u, p, n);
}

} // namespace vq
