// vornaquell-prepare: a scenario folder for vornaquell from GIS data (a DEM,
// building footprints, roughness, a wave record), and the results of a run
// back on the map as GeoTIFFs and a GeoPackage.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gdal.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include "build.hpp"
#include "export.hpp"
#include "gauge_points.hpp"
#include "io/errors.hpp"
#include "map/gdal_handles.hpp"
#include "options.hpp"
#include "source.hpp"

#ifndef VQ_VERSION
#define VQ_VERSION "unknown"
#endif

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    vq::init_gdal("vornaquell-prepare"); // the name in GDAL's warnings
    const bool exporting = !args.empty() && args[0] == "export";
    const bool source = !args.empty() && args[0] == "source";
    const bool gauges = !args.empty() && args[0] == "gauges";
    if (exporting || source || gauges) args.erase(args.begin());
    for (const std::string &a : args) {
        if (a == "-h" || a == "--help") {
            std::fputs(vq::prepare::usage_text().c_str(), stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("vornaquell-prepare %s (GDAL %s)\n", VQ_VERSION, GDALVersionInfo("RELEASE_NAME"));
            return 0;
        }
    }
#ifdef _OPENMP
    // GDAL's warper has threads of its own; the grid files are written on
    // one, which keeps them quick on a machine busy with other work too.
    omp_set_num_threads(1);
#endif
    try {
        if (exporting) {
            const auto o = vq::prepare::parse_export(args);
            vq::prepare::export_results(o);
        } else if (source) {
            const auto o = vq::prepare::parse_source(args);
            vq::prepare::build_source(o);
        } else if (gauges) {
            vq::prepare::place_gauge_points(vq::prepare::parse_gauges(args));
        } else {
            const auto o = vq::prepare::parse_build(args);
            vq::prepare::build_scenario(o);
        }
    } catch (const vq::prepare::UsageError &e) {
        std::fprintf(stderr, "vornaquell-prepare: %s\n", e.what());
        return 2;
    } catch (const vq::InputError &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "vornaquell-prepare: %s\n", e.what());
        return 1;
    } catch (const vq::OutputError &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "vornaquell-prepare: %s\n", e.what());
        return 1;
    } catch (const std::bad_alloc &) {
        std::fflush(stdout);
        std::fprintf(stderr, "vornaquell-prepare: not enough memory\n");
        return 1;
    }
    return 0;
}
