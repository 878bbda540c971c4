#pragma once
// The surface along one column of the grid after every time step: the
// boundary of a finer grid nested in this one (--boundary-out I).
//
// output/boundary.csv is itself a per-row boundary record ("time,j1,...,jN",
// see input/inflow_file.hpp). Its first line is a comment that names the
// column and the grid, for the nesting tool:
//   # vornaquell boundary column=I nx=NX ny=NY dx=DX
#include <string>
#include <vector>

#include "products/product_file.hpp"
#include "products/run_observer.hpp"

namespace vq {

inline constexpr const char *boundary_csv_name = "output/boundary.csv";

// Throws InputError when the column lies outside the grid.
void check_boundary_column(int column, int nx);

class BoundaryRecorder : public RunObserver {
  public:
    explicit BoundaryRecorder(int column, std::string csv = boundary_csv_name);

    // As for the gauges, a file that cannot be created or written, or that is
    // removed during the run, is reported at the next snapshot or at the end,
    // after the snapshot writer has had its say.
    void started(const RunView &s) override;
    void stepped(const RunView &s) override;
    void snapshot_written(const RunView &s, int n) override;
    void finished(const RunView &s) override;
    void save(StateWriter &w) override { table_.save(w, "boundary"); }
    void resume(const RunView &s, const StateReader &r) override;

  private:
    void size_row(const RunView &s);
    void write_row(const RunView &s);

    int column_;
    std::vector<char> row_;
    ProductTable table_; // output/boundary.csv
};

} // namespace vq
