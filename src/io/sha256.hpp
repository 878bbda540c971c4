#pragma once
// SHA-256 (FIPS 180-4): the digest that names an input file's contents and
// guards each part of a checkpoint. None of the libraries the program links
// offers one, so it is written out here, word for word as the standard
// gives it, and checked against the standard's test vectors.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

class Sha256 {
  public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    void add(const void *data, std::size_t n);
    void add(std::string_view text) { add(text.data(), text.size()); }
    // The digest of everything added; the object is spent afterwards.
    Digest finish();

  private:
    void block(const std::uint8_t *p);
    std::array<std::uint32_t, 8> h_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t filled_ = 0;
    std::uint64_t length_ = 0; // bytes added
};

Sha256::Digest sha256(const void *data, std::size_t n);
// 64 lower-case hexadecimal digits.
std::string hex(const Sha256::Digest &d);
// The digest of a whole file, read in pieces; throws InputError naming it
// when it cannot be read.
std::string file_sha256(const std::string &path);

} // namespace vq
