/*
 * Records the water surface along one grid column as a CSV row per time step. A new run enters
 * through started, a continued one through resume; both size the row buffer that write_row fills
 * on each later step. Trouble with the file does not stop a step: it is left to the table's report
 * and close.
 */
#include "products/boundary_output.hpp"

#include <charconv>

#include "io/errors.hpp"
#include "products/product_file.hpp"

namespace vq {

void check_boundary_column(int column, int nx)
{
    if (column < 1 || column > nx)
        throw InputError("option --boundary-out: column i = " + std::to_string(column) +
                         " lies outside the grid (i = 1.." + std::to_string(nx) + ")");
}

BoundaryRecorder::BoundaryRecorder(int column, std::string csv) : column_(column), table_(std::move(csv)) {}

void BoundaryRecorder::started(const RunView &s)
{
    check_boundary_column(column_, s.grid.nx);
    if (!table_.open()) return;
    size_row(s);
    char dx[32];
    const auto r = std::to_chars(dx, dx + sizeof dx, s.grid.dx);
    // A reference to the table's pending text: write_row appends the starting row to the same
    // string, so header and first row are together before put_in_place.
    std::string &head = table_.rows();
    head = "# vornaquell boundary column=" + std::to_string(column_) + " nx=" + std::to_string(s.grid.nx) +
           " ny=" + std::to_string(s.grid.ny) + " dx=" + std::string(dx, r.ptr) + "\ntime";
    for (int j = 1; j <= s.grid.ny; ++j)
        head.append(",j").append(std::to_string(j));
    head += '\n';
    write_row(s);
    table_.put_in_place();
}

// With ny = 3 this gives 65 characters: four numbers at 16 and the line end. write_row relies on
// it and does not check for a full buffer.
void BoundaryRecorder::size_row(const RunView &s)
{
    // the shortest text of a float takes at most 15 characters, with its comma 16
    row_.resize(16 * (static_cast<std::size_t>(s.grid.ny) + 1) + 1);
}

void BoundaryRecorder::resume(const RunView &s, const StateReader &r)
{
    check_boundary_column(column_, s.grid.nx);
    size_row(s);
    table_.resume(r, "boundary");
}

void BoundaryRecorder::stepped(const RunView &s)
{
    // Without an open table the step is skipped.
    if (!table_.is_open()) return;
    write_row(s);
    table_.rows_added();
}

void BoundaryRecorder::write_row(const RunView &s)
{
    char *p = row_.data();
    char *const end = p + row_.size();
    p = std::to_chars(p, end, s.clock.time).ptr;
    for (int j = 1; j <= s.grid.ny; ++j) {
        *p++ = ',';
        p = std::to_chars(p, end, s.flow.eta(column_, j)).ptr;
    }
    *p++ = '\n';
    table_.rows().append(row_.data(), static_cast<std::size_t>(p - row_.data()));
}

void BoundaryRecorder::snapshot_written(const RunView &, int)
{
    table_.report();
}

void BoundaryRecorder::finished(const RunView &)
{
    table_.close();
}

} // namespace vq
