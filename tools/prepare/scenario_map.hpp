#pragma once
// A prepared scenario's grids on the map: where its model grid lies (its
// georef.json), its grid files read back, and model grids written as
// Cloud-Optimised GeoTIFFs in the site's CRS and orientation (the turn undone).
#include <functional>
#include <string>

#include "input/georef.hpp"
#include "map/gdal_handles.hpp"
#include "state/field.hpp"

namespace vq::prepare {

struct ScenarioMap {
    Georef g;
    SiteGrid s;
    Srs srs;
    std::string out; // folder of the GeoTIFFs
};

// The georef.json of a scenario folder, checked; throws InputError naming it.
ScenarioMap read_scenario_map(const std::string &scenario);

// A grid file of the run, checked against the georef's size; false when the
// file does not exist. A value too wide for its 8 columns (written as
// asterisks) reads as NaN and is counted in `too_wide`, or refused without it.
bool read_result(const std::string &file, const Georef &g, int decimals, Field &f, long *too_wide = nullptr);

// A folder of its own in `out` where a file is made and then renamed into
// place once whole: it is named so that no one can have put anything there
// (a link at NAME.partial would be written through), and whatever is left in
// it (a file cut short by a full disk) goes with it.
class StagingFolder {
  public:
    explicit StagingFolder(const std::string &out);
    ~StagingFolder();
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    // Renames path(name) to `file`.
    void put(const std::string &name, const std::string &file) const;

  private:
    std::string dir_;
};

// "FILE: cannot be written (...): GDAL's reason", for a file GDAL could not write.
std::string write_failure(const std::string &file);

// An in-memory raster of the site's grid.
Dataset site_raster(const ScenarioMap &c, GDALDataType type);

// Writes <out>/`name`.tif from value(i, j) of the model's cells, NaN for
// nodata, and prints its name unless `quiet`.
void write_cog(const ScenarioMap &c, const std::string &name, const std::string &description,
               const std::function<float(int, int)> &value, bool quiet = false);

} // namespace vq::prepare
