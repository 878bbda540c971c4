#pragma once
// Owning handles of GDAL objects, and GDAL's last error as text.
#include <memory>
#include <string>

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

namespace vq {

// Frees a GDAL object with its own function.
template <auto Free> struct Closer {
    template <class T> void operator()(T *p) const
    {
        if (p) Free(p);
    }
};
template <class H, auto Free> using Owned = std::unique_ptr<std::remove_pointer_t<H>, Closer<Free>>;

using Dataset = Owned<GDALDatasetH, GDALClose>;
using Srs = Owned<OGRSpatialReferenceH, OSRDestroySpatialReference>;
using Transform = Owned<OGRCoordinateTransformationH, OCTDestroyCoordinateTransformation>;
using Geometry = Owned<OGRGeometryH, OGR_G_DestroyGeometry>;
using Feature = Owned<OGRFeatureH, OGR_F_Destroy>;

// A CSL string list (argv-like options of GDAL's utilities).
class StringList {
  public:
    StringList() = default;
    StringList(const StringList &) = delete;
    StringList &operator=(const StringList &) = delete;
    ~StringList() { CSLDestroy(list_); }
    StringList &add(const std::string &s)
    {
        list_ = CSLAddString(list_, s.c_str());
        return *this;
    }
    char **get() const { return list_; }

  private:
    char **list_ = nullptr;
};

// The message of GDAL's last error, or `fallback` when it has none.
inline std::string gdal_error(const std::string &fallback = "GDAL reports an error")
{
    const char *m = CPLGetLastErrorMsg();
    return (m && *m) ? std::string(m) : fallback;
}

// Loads GDAL's drivers once, and keeps its messages off the console: every
// failure is reported by the program with the file it concerns. `program`
// names the program in GDAL's warnings; null keeps the name given before
// ("vornaquell" when none was).
void init_gdal(const char *program = nullptr);
// GDAL's warnings so far (each shown on standard error as it came).
std::size_t gdal_warning_count();

} // namespace vq
