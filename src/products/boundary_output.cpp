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

BoundaryRecorder::BoundaryRecorder(int column, std::string csv) : column_(column), csv_(std::move(csv)) {}

BoundaryRecorder::~BoundaryRecorder()
{
    // A run stopped by a failure keeps the rows written up to it.
    if (out_) std::fclose(out_);
}

void BoundaryRecorder::started(const ModelState &s)
{
    check_boundary_column(column_, s.nx);
    out_ = open_product_file(csv_, buffer_, failure_);
    if (!out_) return;
    // the shortest text of a float takes at most 15 characters, with its comma 16
    row_.resize(16 * (static_cast<std::size_t>(s.ny) + 1) + 1);
    char dx[32];
    const auto r = std::to_chars(dx, dx + sizeof dx, s.dx);
    std::string head = "# vornaquell boundary column=" + std::to_string(column_) + " nx=" + std::to_string(s.nx) +
                       " ny=" + std::to_string(s.ny) + " dx=" + std::string(dx, r.ptr) + "\ntime";
    for (int j = 1; j <= s.ny; ++j)
        head.append(",j").append(std::to_string(j));
    head += '\n';
    std::fputs(head.c_str(), out_);
    write_row(s);
}

void BoundaryRecorder::stepped(const ModelState &s)
{
    if (out_) write_row(s);
}

void BoundaryRecorder::write_row(const ModelState &s)
{
    char *p = row_.data();
    char *const end = p + row_.size();
    p = std::to_chars(p, end, s.time).ptr;
    for (int j = 1; j <= s.ny; ++j) {
        *p++ = ',';
        p = std::to_chars(p, end, s.eta(column_, j)).ptr;
    }
    *p++ = '\n';
    std::fwrite(row_.data(), 1, static_cast<std::size_t>(p - row_.data()), out_);
}

void BoundaryRecorder::report_failure() const
{
    if (!failure_.empty()) throw OutputError(failure_);
}

void BoundaryRecorder::snapshot_written(const ModelState &, int)
{
    report_failure();
}

void BoundaryRecorder::finished(const ModelState &)
{
    report_failure();
    close_product_file(out_, csv_);
}

} // namespace vq
