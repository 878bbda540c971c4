#pragma once
// Gauges: time series of the flow at chosen cells, one CSV row per gauge at the
// start and after every time step.
//
// The gauge file holds one gauge a line: a name, then either the cell indices
// i j (integers) or the position x y in metres from the grid origin, the south-
// west corner of cell (1, 1) (numbers with a decimal point). Items are
// separated by blanks, tabs or a comma; a name holding blanks or commas is
// quoted ("Harbour mouth"); '#' starts a comment; blank lines are skipped.
#include <string>
#include <string_view>
#include <vector>

#include "products/product_file.hpp"
#include "products/run_observer.hpp"

namespace vq {

struct Gauge {
    std::string name;
    int line = 0;            // line of the gauge file, for messages
    bool in_metres = false;  // given as x y rather than i j
    double x = 0.0, y = 0.0; // metres from the grid origin, when in_metres
    int i = 0, j = 0;        // the cell; set from x y by place_gauges
};

// Reads the gauges of a gauge file's text; `file` names it in messages.
// Throws InputError naming the file and line of a malformed line or of a name
// used twice, and when the file lists no gauge.
std::vector<Gauge> parse_gauges(const std::string &file, std::string_view text);

// Finds the cell of every gauge given in metres (the cell holding the point;
// a point on a cell edge belongs to the cell east or north of it) and checks
// that every gauge lies on the grid. Throws InputError naming the file and line.
void place_gauges(std::vector<Gauge> &gauges, const std::string &file, int nx, int ny, float dx);

inline constexpr const char *gauge_csv_name = "output/gauges.csv";

// Columns: gauge, time [s], surface eta [m], depth [m] (0 below 0.1 m, as the
// snapshots show it), u and v [m/s] at the cell centre (0 where the depth is
// below 0.1 m), bed elevation [m]. Numbers are written in the shortest form
// that reads back as the same single-precision value.
class GaugeRecorder : public RunObserver {
  public:
    GaugeRecorder(std::string gauge_file, std::vector<Gauge> gauges, std::string csv = gauge_csv_name);
    ~GaugeRecorder() override;
    GaugeRecorder(const GaugeRecorder &) = delete;
    GaugeRecorder &operator=(const GaugeRecorder &) = delete;

    // A CSV file that cannot be created or written, or that was removed or
    // replaced during the run, is reported at the next snapshot or at the
    // end, after the snapshot writer has had its say: a missing output folder
    // then stops the run just as it does without gauges.
    void started(const RunView &s) override;
    void stepped(const RunView &s) override;
    void snapshot_written(const RunView &s, int n) override;
    void finished(const RunView &s) override;
    void save(StateWriter &w) override { table_.save(w, "gauges"); }
    void resume(const RunView &s, const StateReader &r) override;

    const std::vector<Gauge> &gauges() const { return gauges_; }

  private:
    void write_rows(const RunView &s);

    std::string gauge_file_, csv_;
    std::vector<Gauge> gauges_;
    std::vector<std::string> csv_names_; // the names as CSV fields, quoted where needed
    ProductTable table_;                 // output/gauges.csv
};

} // namespace vq
