/*
 * Writes small rasters and polygon layers from formulas and coordinates, so that a test knows the
 * right answer for each cell beforehand, and reads the resulting grid files back as numbers.
 * Coordinate systems are given by EPSG code and turned into WKT or a GDAL reference on the spot.
 * The writers register GDAL's drivers themselves and close the dataset before returning, so a tool
 * started afterwards finds the file complete. Failed GDAL writes are reported through EXPECT and
 * do not stop the helper.
 */
#pragma once
// Small GIS inputs written by the tests with GDAL, and runs of the tools.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include "support/scenario.hpp"

namespace vq::testing {

inline std::string wkt_of_epsg(int epsg)
{
    OGRSpatialReferenceH s = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(s, epsg);
    char *w = nullptr;
    OSRExportToWkt(s, &w);
    // GDAL allocated the text, so it is copied before CPLFree gives it back.
    std::string out = w;
    CPLFree(w);
    OSRDestroySpatialReference(s);
    return out;
}

// A north-up GeoTIFF of w x h cells of size d, its north-west corner at
// (x0, ytop); value(x, y) at each cell centre. NaN values become the nodata
// value -9999.
inline void write_raster(const fs::path &file, int epsg, double x0, double ytop, double d, int w, int h,
                         const std::function<double(double, double)> &value, GDALDataType type = GDT_Float32)
{
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), file.c_str(), w, h, 1, type, nullptr);
    // The row step is negative because rows run south from ytop: with ytop = 60 and d = 1 the
    // centre of row 0 lies at y = 59.5.
    double gt[6] = {x0, d, 0.0, ytop, 0.0, -d};
    GDALSetGeoTransform(ds, gt);
    const std::string wkt = wkt_of_epsg(epsg);
    GDALSetProjection(ds, wkt.c_str());
    std::vector<double> v(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const double x = value(x0 + (c + 0.5) * d, ytop - (r + 0.5) * d);
            v[static_cast<std::size_t>(r) * static_cast<std::size_t>(w) + static_cast<std::size_t>(c)] =
                std::isnan(x) ? -9999.0 : x;
        }
    GDALRasterBandH b = GDALGetRasterBand(ds, 1);
    GDALSetRasterNoDataValue(b, -9999.0);
    // The buffer holds doubles whatever the band's type is; GDAL converts them as it writes.
    EXPECT_EQ(GDALRasterIO(b, GF_Write, 0, 0, w, h, v.data(), w, h, GDT_Float64, 0, 0), CE_None);
    GDALClose(ds);
}

struct Footprint {
    std::string wkt;
    std::string kind = "house";
};

// A GeoPackage layer "buildings" of polygons with a text field "kind".
inline void write_footprints(const fs::path &file, int epsg, const std::vector<Footprint> &polys)
{
    GDALAllRegister();
    // The GeoPackage driver does not create a file over one that exists.
    fs::remove(file);
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GPKG"), file.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRSpatialReferenceH s = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(s, epsg);
    OGRLayerH l = GDALDatasetCreateLayer(ds, "buildings", s, wkbPolygon, nullptr);
    OGRFieldDefnH fd = OGR_Fld_Create("kind", OFTString);
    OGR_L_CreateField(l, fd, TRUE);
    OGR_Fld_Destroy(fd);
    for (const Footprint &p : polys) {
        OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(l));
        OGR_F_SetFieldString(f, 0, p.kind.c_str());
        OGRGeometryH g = nullptr;
        // OGR moves this pointer along as it parses and leaves the text alone, so the cast changes
        // nothing in p.wkt.
        char *text = const_cast<char *>(p.wkt.c_str());
        EXPECT_EQ(OGR_G_CreateFromWkt(&text, s, &g), OGRERR_NONE) << p.wkt;
        // The feature takes over the geometry and frees it in OGR_F_Destroy; g must not be
        // destroyed here as well.
        OGR_F_SetGeometryDirectly(f, g);
        EXPECT_EQ(OGR_L_CreateFeature(l, f), OGRERR_NONE);
        OGR_F_Destroy(f);
    }
    OSRDestroySpatialReference(s);
    GDALClose(ds);
}

// The ring runs counter-clockwise and ends on its first corner, as WKT needs it closed.
inline std::string rect(double x0, double y0, double x1, double y1)
{
    const auto n = [](double v) { return std::to_string(v); };
    return "POLYGON((" + n(x0) + " " + n(y0) + "," + n(x1) + " " + n(y0) + "," + n(x1) + " " + n(y1) + "," + n(x0) +
           " " + n(y1) + "," + n(x0) + " " + n(y0) + "))";
}

// A grid file read back: values[i-1][j-1] is cell (i, j). The size is taken
// from the header when it is not given.
inline std::vector<std::vector<double>> read_grid_values(const fs::path &file, int nx = 0, int ny = 0)
{
    const std::string text = read_file(file);
    std::vector<std::string> lines;
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t e = text.find('\n', p);
        // Without a final line break e is npos, and substr cuts the oversized length to what is
        // left.
        lines.push_back(text.substr(p, e - p));
        p = e == std::string::npos ? text.size() : e + 1;
    }
    if (nx == 0) {
        nx = std::stoi(lines.at(0).substr(0, 5));
        ny = std::stoi(lines.at(0).substr(5, 5));
    }
    // Ten values go on a line, rounded up: ny = 6 takes one line for each i, ny = 30 three and ny
    // = 160 sixteen.
    const int per = (ny + 9) / 10;
    std::vector<std::vector<double>> v(static_cast<std::size_t>(nx), std::vector<double>(static_cast<std::size_t>(ny)));
    for (int i = 0; i < nx; ++i) {
        std::string row;
        for (int k = 0; k < per; ++k) {
            std::string l = lines.at(static_cast<std::size_t>(1 + i * per + k));
            // Padding to ten full fields keeps value j at column 8 * j of the joined row, even
            // where a line has lost trailing blanks.
            l.resize(80, ' ');
            row += l;
        }
        for (int j = 0; j < ny; ++j)
            v[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                std::stod(row.substr(static_cast<std::size_t>(8 * j), 8));
    }
    return v;
}

} // namespace vq::testing
