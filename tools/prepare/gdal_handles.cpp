#include "gdal_handles.hpp"

namespace vq::prepare {

void init_gdal()
{
    static const bool done = [] {
        GDALAllRegister();
        CPLSetErrorHandler(CPLQuietErrorHandler);
        return true;
    }();
    (void)done;
}

} // namespace vq::prepare
