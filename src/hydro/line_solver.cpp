#include "hydro/line_solver.hpp"

namespace vq {

namespace {

// Thomas algorithm on the points first..last of the work line, in place:
// elimination overwrites b and d, the solution is handed to store(k, x_k)
// from the last point back to the first. No pivoting: every diagonal holds
// 1/dt plus non-negative terms, so the pivots stay away from zero.
template <class Store>
void solve_line(MomentumSystem& sys, int first, int last, Store&& store)
{
    float* a = sys.a.data();
    float* b = sys.b.data();
    float* c = sys.c.data();
    float* d = sys.d.data();
    for (int k = first + 1; k <= last; ++k) {
        const float m = a[k] / b[k - 1];
        b[k] = b[k] - m * c[k - 1];
        d[k] = d[k] - m * d[k - 1];
    }
    float x = d[last] / b[last];
    store(last, x);
    for (int k = last - 1; k >= first; --k) {
        x = (d[k] - c[k] * x) / b[k];
        store(k, x);
    }
}

// One line per row j = 2..ny, rows taken in order: the row below has already
// been replaced in this sweep, the row above still holds the previous values.
void sweep_x(const ModelState& s, MomentumSystem& sys, Field& q)
{
    for (int j = 2; j <= s.ny; ++j) {
        for (int i = 1; i <= s.nx; ++i) {
            sys.a[i] = sys.apw(i, j);
            sys.b[i] = sys.apc(i, j);
            sys.c[i] = sys.ape(i, j);
            sys.d[i] = sys.rhs(i, j) - sys.aps(i, j) * q(i, j - 1) - sys.apn(i, j) * q(i, j + 1);
        }
        solve_line(sys, 1, s.nx, [&](int i, float x) { q(i, j) = x; });
    }
}

// One line per column i = 1..nx, columns taken in order, over rows 2..ny.
void sweep_y(const ModelState& s, MomentumSystem& sys, Field& q)
{
    for (int i = 1; i <= s.nx; ++i) {
        for (int j = 2; j <= s.ny; ++j) {
            sys.a[j] = sys.aps(i, j);
            sys.b[j] = sys.apc(i, j);
            sys.c[j] = sys.apn(i, j);
            sys.d[j] = sys.rhs(i, j) - sys.apw(i, j) * q(i - 1, j) - sys.ape(i, j) * q(i + 1, j);
        }
        solve_line(sys, 2, s.ny, [&](int j, float x) { q(i, j) = x; });
    }
}

} // namespace

void relax_lines(ModelState& s, MomentumSystem& sys, Field& q)
{
    if (s.nx < 1 || s.ny < 2) return; // no row of the window to solve
    for (int pass = 0; pass < s.npass; ++pass) {
        sweep_x(s, sys, q);
        sweep_y(s, sys, q);
    }
}

} // namespace vq
