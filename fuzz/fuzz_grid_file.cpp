// Any text as a bathymetry file (header and blocks), and as any other grid
// file (header skipped) of the size that header announces.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/run_input.hpp"
#include "io/errors.hpp"
#include "io/grid_file.hpp"
#include "io/list_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    vq::ModelState s;
    try {
        vq::parse_bathymetry(s, "bathy.dat", text);
        vq::read_blocks("rough.dat", vq::block_lines(text), 1, s.bed.rgh, s.grid.nx, s.grid.ny, 5);
    } catch (const vq::InputError &) {
    }
    return 0;
}
