#include "gdal_handles.hpp"

#include <cstdio>

namespace vq::prepare {

namespace {

// GDAL's errors become this program's messages (gdal_error); its warnings,
// which tell of a damaged file it still reads, are shown as they come.
std::size_t warnings = 0;

void warnings_only(CPLErr level, CPLErrorNum, const char *message)
{
    if (level != CE_Warning) return;
    ++warnings;
    std::fprintf(stderr, "vornaquell-prepare: warning: GDAL: %s\n", message);
}

} // namespace

std::size_t gdal_warning_count()
{
    return warnings;
}

void init_gdal()
{
    static const bool done = [] {
        GDALAllRegister();
        CPLSetErrorHandler(warnings_only);
        return true;
    }();
    (void)done;
}

} // namespace vq::prepare
