/*
 * Brings a raster onto the model grid in two steps: it is warped to the site's grid, then each
 * model cell takes the value of the site cell that site_grid assigns to it. Coverage is worked out
 * apart from the values, from the cell centres and the source raster's own outline, so it does not
 * depend on the resampling.
 */
#include "map/raster_on_grid.hpp"

#include <cmath>

#include "io/errors.hpp"

namespace vq {

namespace {

// Marks the model cells whose centre lies within the raster: each centre
// taken into the raster's CRS and onto its pixels by the inverse of its
// geotransform.
void mark_inside(GDALDatasetH ds, const std::string &file, const Georef &g, GridRaster &r)
{
    r.inside.assign(r.value.size(), 0);
    // The transform counts from the centre of cell (1, 1), hence i - 1 and j - 1: that cell lies
    // at (t[0], t[3]).
    const auto &t = g.cell_centre_transform;
    std::vector<double> x(r.value.size()), y(r.value.size());
    for (int j = 1; j <= r.ny; ++j)
        for (int i = 1; i <= r.nx; ++i) {
            x[r.cell(i, j)] = t[0] + t[1] * (i - 1) + t[2] * (j - 1);
            y[r.cell(i, j)] = t[3] + t[4] * (i - 1) + t[5] * (j - 1);
        }
    // Starts at 1 so that every centre counts when no transformation is needed; otherwise
    // OCTTransformEx sets 0 for points it cannot take over.
    std::vector<int> ok(x.size(), 1);
    Srs own = raster_srs(ds);
    Srs site(OSRNewSpatialReference(nullptr));
    OSRSetFromUserInput(site.get(), g.crs_wkt.c_str());
    // Keeps x as easting or longitude whatever axis order the CRS itself declares; without it a
    // latitude could be taken for x.
    OSRSetAxisMappingStrategy(site.get(), OAMS_TRADITIONAL_GIS_ORDER);
    if (own && !OSRIsSame(own.get(), site.get())) {
        Transform to_raster(OCTNewCoordinateTransformation(site.get(), own.get()));
        if (!to_raster) throw InputError(file + ": its CRS cannot be transformed into the site's: " + gdal_error());
        OCTTransformEx(to_raster.get(), static_cast<int>(x.size()), x.data(), y.data(), nullptr, ok.data());
    }
    double gt[6], inv[6];
    GDALGetGeoTransform(ds, gt);
    if (!GDALInvGeoTransform(gt, inv)) throw InputError(file + ": its geotransform cannot be inverted");
    const double w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (!ok[k]) continue;
        const double px = inv[0] + inv[1] * x[k] + inv[2] * y[k];
        const double py = inv[3] + inv[4] * x[k] + inv[5] * y[k];
        // Pixel coordinates run from edge to edge, both included: with w = 100, a px of 100.0 is
        // inside and 100.2 is not.
        r.inside[k] = px >= 0.0 && px <= w && py >= 0.0 && py <= h;
    }
}

} // namespace

GridRaster raster_on_grid(const std::string &file, const Georef &g, bool coverage)
{
    GridRaster r;
    r.nx = g.nx;
    r.ny = g.ny;
    r.site = site_of(g);
    Dataset ds = open_raster(file);
    const std::string method = resampling_for(r.site.dx, raster_cell_size(ds.get(), file, r.site.crs_wkt), false);
    r.averaged = method == "average";
    Dataset warped = warp_to_site(ds.get(), file, r.site, method);
    r.on_site = read_site_values(warped.get(), r.site);
    const SiteGrid s = site_grid(g);
    r.value.assign(static_cast<std::size_t>(r.nx) * static_cast<std::size_t>(r.ny), 0.0);
    for (int j = 1; j <= r.ny; ++j)
        for (int i = 1; i <= r.nx; ++i) {
            int c = 0, row = 0;
            s.site_cell(i, j, c, row);
            r.value[r.cell(i, j)] = r.on_site.at(c, row);
        }
    // Comes after the values, since mark_inside takes its number of cells from r.value, and reads
    // the source dataset, not the warped one.
    if (coverage) mark_inside(ds.get(), file, g, r);
    return r;
}

} // namespace vq
