#pragma once
// CRC-32C (Castagnoli), the checksum of the parts of a checkpoint: it finds
// a damaged or cut part at the speed the disk delivers it, where a
// cryptographic digest would take longer than writing the file. The
// processor's instruction is used where it has one.
#include <cstddef>
#include <cstdint>

namespace vq {

// The checksum of n bytes; with `before`, the checksum of the bytes that
// gave `before` followed by these (a file checked a block at a time).
std::uint32_t crc32c(const void *data, std::size_t n, std::uint32_t before = 0);

} // namespace vq
