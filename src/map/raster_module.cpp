// The module vornaquell-rasters: raster_on_grid behind a C entry, so that
// nothing of C++ but plain numbers and texts crosses into the program.
#include <cstring>
#include <exception>
#include <new>

#include "io/errors.hpp"
#include "map/raster_module.hpp"
#include "map/raster_on_grid.hpp"

namespace {

// strncpy sets no end mark when the text fills its count, so the last byte is set by hand: with a
// size of 8, seven characters are kept. A size of 0 must return first, since size - 1 would wrap.
void put(const char *text, char *error, std::size_t size)
{
    if (size == 0) return;
    std::strncpy(error, text, size - 1);
    error[size - 1] = '\0';
}

} // namespace

// The work is done inside the try, so that a standard exception becomes a text and a return of 1
// instead of crossing the C boundary. The caller's arrays are written only once everything has
// succeeded.
extern "C" __attribute__((visibility("default"))) int vq_raster_on_model_grid(const char *file, const char *georef,
                                                                              int nx, int ny, double *value,
                                                                              unsigned char *inside, char *error,
                                                                              std::size_t error_size)
{
    try {
        vq::init_gdal("vornaquell");
        const vq::Georef g = vq::read_georef(georef);
        // Also guards the copies below: the caller's arrays are sized by nx and ny, the result by
        // the georef.
        if (g.nx != nx || g.ny != ny) throw vq::InputError(std::string(georef) + ": not the grid of the run");
        {
            const vq::Dataset ds = vq::open_raster(file);
            if (!GDALGetSpatialRef(ds.get()))
                throw vq::InputError(std::string(file) +
                                     ": the raster has no CRS, so where it lies on the site's map is unknown "
                                     "(give it one, as gdal_edit.py -a_srs EPSG:CODE does)");
        }
        // Coverage must be asked for here, as it is what fills r.inside.
        const vq::GridRaster r = vq::raster_on_grid(file, g, true);
        std::memcpy(value, r.value.data(), r.value.size() * sizeof(double));
        std::memcpy(inside, r.inside.data(), r.inside.size());
        return 0;
    } catch (const std::bad_alloc &) {
        // Caught ahead of std::exception, its base, to give a fixed text that needs no further
        // memory.
        put("not enough memory to bring the raster onto the grid", error, error_size);
    } catch (const std::exception &e) {
        put(e.what(), error, error_size);
    }
    return 1;
}
