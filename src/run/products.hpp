#pragma once
// The products asked for on the command line, watching one run together.
#include <memory>
#include <vector>

#include "products/boundary_output.hpp"
#include "products/gauges.hpp"
#include "products/maxima.hpp"
#include "products/run_observer.hpp"
#include "run/command_line.hpp"

namespace vq {

// Memory the products of `o` take for each cell of the grid: the maxima's
// fields, and the NetCDF file's copies of a snapshot and the library's
// buffers for its compressed chunk.
std::size_t product_bytes_per_cell(const Options &o);

class Products : public RunObserver {
  public:
    // Reads the gauge file at once, so that a bad one stops the program
    // before the run; throws InputError naming the file and line.
    explicit Products(const Options &o);

    // Nothing asked for: the run goes without an observer.
    bool empty() const { return order_.empty(); }

    // Each product in turn; the maxima come first, so that they are complete
    // when the NetCDF file takes them at the end.
    void started(const RunView &s) override;
    void stepped(const RunView &s) override;
    void snapshot_written(const RunView &s, int n) override;
    void finished(const RunView &s) override;
    void save(StateWriter &w) override;
    void resume(const RunView &s, const StateReader &r) override;
    void released() override;

  private:
    std::unique_ptr<Maxima> maxima_;
    std::unique_ptr<GaugeRecorder> gauges_;
    std::unique_ptr<BoundaryRecorder> boundary_;
    std::unique_ptr<RunObserver> netcdf_;
    std::vector<RunObserver *> order_;
};

} // namespace vq
