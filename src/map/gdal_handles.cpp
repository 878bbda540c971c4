#include "map/gdal_handles.hpp"

#include <cstdio>

namespace vq {

namespace {

// GDAL's errors become this program's messages (gdal_error); its warnings,
// which tell of a damaged file it still reads, are shown as they come.
std::size_t warnings = 0;
const char *program_name = "vornaquell";

void warnings_only(CPLErr level, CPLErrorNum, const char *message)
{
    if (level != CE_Warning) return;
    ++warnings;
    std::fprintf(stderr, "%s: warning: GDAL: %s\n", program_name, message);
}

} // namespace

std::size_t gdal_warning_count()
{
    return warnings;
}

void init_gdal(const char *program)
{
    if (program) program_name = program;
    static const bool done = [] {
        GDALAllRegister();
        CPLSetErrorHandler(warnings_only);
        return true;
    }();
    (void)done;
}

} // namespace vq
