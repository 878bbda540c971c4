/*
 * Brings a raster onto the site's grid with GDAL and reads the result as doubles. A raster opened
 * by open_raster is measured in the site's CRS by raster_cell_size, whose answer lets
 * resampling_for pick the method that warp_to_site applies; read_site_values then copies the
 * in-memory result out. From there on a missing value is a NaN, which count_nodata looks for. GDAL
 * failures that are caught here become InputError.
 */
#include "map/site_raster.hpp"

#include <cmath>
#include <limits>

#include <gdal_alg.h>
#include <gdal_utils.h>
#include <gdalwarper.h>

#include "io/errors.hpp"
#include "io/number_text.hpp"

namespace vq {

namespace {

// The bounds reach GDAL as text, so the digits kept here decide how closely the warped grid
// matches the site's.
std::string fmt(double v)
{
    return vq::number_text(v, vq::double_digits);
}

std::string fmt2(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

} // namespace

Dataset open_raster(const std::string &file)
{
    init_gdal();
    // Clears what an earlier GDAL call left behind, so that the message below speaks of this open.
    CPLErrorReset();
    Dataset ds(GDALOpenEx(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!ds) throw InputError(file + ": cannot be read as a raster: " + gdal_error("unknown format"));
    if (GDALGetRasterCount(ds.get()) < 1) {
        // a NetCDF file of several variables opens as a list of them
        if (CSLCount(GDALGetMetadata(ds.get(), "SUBDATASETS")) > 0)
            throw InputError(file +
                             ": holds several grids and no one band: give a file of the one variable, as "
                             "gdal_translate NETCDF:\"" +
                             file + "\":VARIABLE out.tif writes it");
        throw InputError(file + ": the raster has no band");
    }
    double gt[6];
    // raster_bounds and raster_cell_size fetch the geotransform again without looking at the
    // result, so they need a dataset that has passed this check.
    if (GDALGetGeoTransform(ds.get(), gt) != CE_None)
        throw InputError(file + ": the raster has no georeferencing (no geotransform)");
    return ds;
}

Srs raster_srs(GDALDatasetH ds)
{
    OGRSpatialReferenceH s = GDALGetSpatialRef(ds);
    if (!s) return nullptr;
    // The handle from GDALGetSpatialRef belongs to the dataset, so the axis order is set on a
    // clone. With the traditional order x is always easting or longitude, also for a CRS such as
    // EPSG:4326 whose definition puts latitude first.
    Srs copy(OSRClone(s));
    OSRSetAxisMappingStrategy(copy.get(), OAMS_TRADITIONAL_GIS_ORDER);
    return copy;
}

void raster_bounds(GDALDatasetH ds, const std::string &file, const std::string &wkt, double &xmin, double &ymin,
                   double &xmax, double &ymax)
{
    double gt[6];
    GDALGetGeoTransform(ds, gt);
    const double w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    // All four corners are needed: in a rotated raster any of them can hold an extreme, and in a
    // north-up one y falls as the row grows.
    const double cx[] = {0, w, 0, w}, cy[] = {0, 0, h, h};
    xmin = ymin = std::numeric_limits<double>::infinity();
    xmax = ymax = -xmin;
    for (int k = 0; k < 4; ++k) {
        const double x = gt[0] + gt[1] * cx[k] + gt[2] * cy[k];
        const double y = gt[3] + gt[4] * cx[k] + gt[5] * cy[k];
        xmin = std::fmin(xmin, x);
        xmax = std::fmax(xmax, x);
        ymin = std::fmin(ymin, y);
        ymax = std::fmax(ymax, y);
    }
    Srs src = raster_srs(ds);
    if (!src) return; // taken to be in the site's CRS
    Srs dst(OSRNewSpatialReference(nullptr));
    OSRSetFromUserInput(dst.get(), wkt.c_str());
    OSRSetAxisMappingStrategy(dst.get(), OAMS_TRADITIONAL_GIS_ORDER);
    if (OSRIsSame(src.get(), dst.get())) return;
    Transform t(OCTNewCoordinateTransformation(src.get(), dst.get()));
    if (!t) throw InputError(file + ": its CRS cannot be transformed into the site's: " + gdal_error());
    double a, b, c, d;
    // A straight edge can bend in the other CRS, so 21 points along each edge are transformed too;
    // the corners alone could give bounds that are too small.
    if (!OCTTransformBounds(t.get(), xmin, ymin, xmax, ymax, &a, &b, &c, &d, 21))
        throw InputError(file + ": its bounds cannot be transformed into the site's CRS: " + gdal_error());
    xmin = a;
    ymin = b;
    xmax = c;
    ymax = d;
}

double raster_cell_size(GDALDatasetH ds, const std::string &file, const std::string &wkt)
{
    double gt[6];
    GDALGetGeoTransform(ds, gt);
    Srs src = raster_srs(ds);
    Srs dst(OSRNewSpatialReference(nullptr));
    OSRSetFromUserInput(dst.get(), wkt.c_str());
    // The lengths of one column step and one row step; the larger counts. Cells of 10 x 20 give
    // 20, so a site of 15 is finer than this raster and is interpolated. Without a CRS the
    // raster's own units are taken as the site's.
    if (!src || OSRIsSame(src.get(), dst.get())) return std::fmax(std::hypot(gt[1], gt[4]), std::hypot(gt[2], gt[5]));
    const std::string opt = "DST_SRS=" + wkt;
    const char *opts[] = {opt.c_str(), nullptr};
    void *tr = GDALCreateGenImgProjTransformer2(ds, nullptr, const_cast<char **>(opts));
    if (!tr) throw InputError(file + ": its CRS cannot be transformed into the site's: " + gdal_error());
    double out[6];
    int px = 0, py = 0;
    // GDAL proposes an output grid of about the source's resolution in the target CRS; only its
    // cell width, out[1], is used. The transformer is destroyed before the result is checked, so a
    // failure releases it as well.
    const CPLErr e = GDALSuggestedWarpOutput(ds, GDALGenImgProjTransform, tr, out, &px, &py);
    GDALDestroyGenImgProjTransformer(tr);
    if (e != CE_None) throw InputError(file + ": its cells cannot be measured in the site's CRS: " + gdal_error());
    return std::fabs(out[1]);
}

std::string resampling_for(double site_dx, double raster_dx, bool classes)
{
    // a cell as large as the raster's, to a part in a million, counts as coarser
    const bool coarser = site_dx >= raster_dx * (1.0 - 1e-6);
    // Class numbers must not be mixed: the mean of classes 1 and 3 would be 2, a class that may
    // not occur there at all.
    if (classes) return coarser ? "mode" : "near";
    return coarser ? "average" : "bilinear";
}

Dataset warp_to_site(GDALDatasetH ds, const std::string &file, const Site &site, const std::string &method)
{
    StringList a;
    a.add("-of").add("MEM");
    a.add("-t_srs").add(site.crs_wkt);
    if (!GDALGetSpatialRef(ds)) a.add("-s_srs").add(site.crs_wkt);
    // Extent and size together fix the target cells to the site's own; with the extent alone GDAL
    // would choose the resolution itself.
    a.add("-te").add(fmt(site.xmin)).add(fmt(site.ymin)).add(fmt(site.xmax)).add(fmt(site.ymax));
    a.add("-ts").add(std::to_string(site.cols)).add(std::to_string(site.rows));
    a.add("-r").add(method);
    // Floating point even for an integer raster, which could neither hold the NaN for nodata nor
    // keep the fraction of an average.
    a.add("-ot").add("Float64").add("-wt").add("Float64");
    a.add("-dstnodata").add("nan");
    // every level of detail of the source, an exact transformation, all cores
    a.add("-ovr").add("NONE").add("-et").add("0").add("-multi");
    // The target starts out as nodata, so a cell that no source pixel reaches stays NaN instead of
    // reading as 0.
    a.add("-wo").add("NUM_THREADS=ALL_CPUS").add("-wo").add("INIT_DEST=NO_DATA");
    a.add("-q");
    GDALWarpAppOptions *o = GDALWarpAppOptionsNew(a.get(), nullptr);
    if (!o) throw InputError(file + ": warp options refused by GDAL: " + gdal_error());
    // band 1 only: a virtual copy of it when the raster has more
    Dataset band1;
    // The virtual copy reads its pixels from the source dataset, so both must stay open until
    // GDALWarp returns. The result is held in memory and needs neither afterwards.
    if (GDALGetRasterCount(ds) > 1) {
        StringList t;
        t.add("-of").add("VRT").add("-b").add("1");
        GDALTranslateOptions *to = GDALTranslateOptionsNew(t.get(), nullptr);
        band1.reset(GDALTranslate("", ds, to, nullptr));
        GDALTranslateOptionsFree(to);
        if (!band1) throw InputError(file + ": its band 1 cannot be taken: " + gdal_error());
        ds = band1.get();
    }
    GDALDatasetH srcs[] = {ds};
    int usage = 0;
    CPLErrorReset();
    Dataset out(GDALWarp("", nullptr, 1, srcs, o, &usage));
    GDALWarpAppOptionsFree(o);
    if (!out) throw InputError(file + ": cannot be brought onto the site's grid: " + gdal_error());
    return out;
}

SiteValues read_site_values(GDALDatasetH ds, const Site &site)
{
    SiteValues s;
    s.cols = site.cols;
    s.rows = site.rows;
    s.v.assign(static_cast<std::size_t>(s.cols) * static_cast<std::size_t>(s.rows), 0.0);
    GDALRasterBandH b = GDALGetRasterBand(ds, 1);
    // Window and buffer have the same size, so GDAL copies the cells without resampling; `ds` must
    // therefore have exactly the site's columns and rows, as warp_to_site makes it.
    if (GDALRasterIO(b, GF_Read, 0, 0, s.cols, s.rows, s.v.data(), s.cols, s.rows, GDT_Float64, 0, 0) != CE_None)
        throw InputError("the site's raster cannot be read: " + gdal_error());
    return s;
}

// Turns a position in the north-first array into a column and a row counted from the south, the
// reverse of SiteValues::at. With 4 columns and 3 rows, k = 5 gives c = 2 and r = 3 - 1 = 2.
std::string cell_place(const SiteValues &s, const Site &site, std::size_t k)
{
    const SiteGrid g = site.grid();
    const int c = static_cast<int>(k % static_cast<std::size_t>(s.cols)) + 1;
    const int r = s.rows - static_cast<int>(k / static_cast<std::size_t>(s.cols));
    int i = 0, j = 0;
    g.model_cell(c, r, i, j);
    return "x = " + fmt2(g.x(c)) + ", y = " + fmt2(g.y(r)) + " (model cell i = " + std::to_string(i) +
           ", j = " + std::to_string(j) + ")";
}

std::size_t count_nodata(const SiteValues &s, const Site &site, std::string &first)
{
    std::size_t n = 0;
    // The count rises only on a NaN, and the text is built for the first one alone. Without any
    // NaN `first` keeps what the caller had in it.
    for (std::size_t k = 0; k < s.v.size(); ++k)
        if (std::isnan(s.v[k]) && n++ == 0) first = cell_place(s, site, k);
    return n;
}

} // namespace vq
