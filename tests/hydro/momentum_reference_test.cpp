// The production momentum path (both systems assembled and relaxed at once,
// the recurrences on their own threads, helpers assembling, factorising and
// copying bands ahead of them) against a plain reference: the same assembly
// routines called row by row, then each system relaxed by a textbook line
// Gauss-Seidel with the Thomas algorithm in the operation order the solver
// documents. The two must agree to the bit on any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "hydro/line_solver.hpp"
#include "hydro/wave_fixture.hpp"
#include "support/momentum_pass.hpp"
#include "support/threads.hpp"

namespace vq {
namespace {

// Solves sub x_{k-1} + diag x_k + sup x_{k+1} = r, k = 0..n-1.
std::vector<float> thomas(const std::vector<float> &sub, const std::vector<float> &diag, const std::vector<float> &sup,
                          const std::vector<float> &r)
{
    const std::size_t n = diag.size();
    std::vector<float> p(n), d(n), x(n);
    p[0] = diag[0];
    d[0] = r[0];
    for (std::size_t k = 1; k < n; ++k) {
        const float m = sub[k] / p[k - 1];
        p[k] = diag[k] - m * sup[k - 1];
        d[k] = r[k] - m * d[k - 1];
    }
    x[n - 1] = d[n - 1] / p[n - 1];
    for (std::size_t k = n - 1; k-- > 0;)
        x[k] = (d[k] - sup[k] * x[k + 1]) / p[k];
    return x;
}

// The lines first..last in the order of a sweep: one after the other, or
// in two colours, every second line from the first, then the others.
std::vector<int> sweep_order(int first, int last, bool coloured)
{
    std::vector<int> order;
    const int step = coloured ? 2 : 1;
    for (int colour = 0; colour < step; ++colour)
        for (int l = first + colour; l <= last; l += step)
            order.push_back(l);
    return order;
}

// npass passes of: every row j = 2..ny solved along i = 1..nx with its
// neighbouring rows at their latest values, then every column i = 1..nx
// along j = 2..ny likewise; rows and columns in the order of the sweep.
void reference_relax(const MomentumSystem &a, Field &q, int nx, int ny, int npass, bool coloured = false)
{
    for (int pass = 0; pass < npass; ++pass) {
        for (int j : sweep_order(2, ny, coloured)) {
            std::vector<float> sub, diag, sup, r;
            for (int i = 1; i <= nx; ++i) {
                sub.push_back(a.apw(i, j));
                diag.push_back(a.apc(i, j));
                sup.push_back(a.ape(i, j));
                r.push_back(a.rhs(i, j) - a.aps(i, j) * q(i, j - 1) - a.apn(i, j) * q(i, j + 1));
            }
            const std::vector<float> x = thomas(sub, diag, sup, r);
            for (int i = 1; i <= nx; ++i)
                q(i, j) = x[static_cast<std::size_t>(i - 1)];
        }
        for (int i : sweep_order(1, nx, coloured)) {
            std::vector<float> sub, diag, sup, r;
            for (int j = 2; j <= ny; ++j) {
                sub.push_back(a.aps(i, j));
                diag.push_back(a.apc(i, j));
                sup.push_back(a.apn(i, j));
                r.push_back(a.rhs(i, j) - a.apw(i, j) * q(i - 1, j) - a.ape(i, j) * q(i + 1, j));
            }
            const std::vector<float> x = thomas(sub, diag, sup, r);
            for (int j = 2; j <= ny; ++j)
                q(i, j) = x[static_cast<std::size_t>(j - 2)];
        }
    }
}

void expect_same(const Field &got, const Field &want, const char *name, int threads)
{
    for (int j = 0; j <= want.ny() + 1; ++j)
        for (int i = 0; i <= want.nx() + 1; ++i)
            ASSERT_EQ(got(i, j), want(i, j)) << name << " at " << i << "," << j << " on " << threads << " threads";
}

void x_then_y(ModelState &s)
{
    testing::solve_x(s);
    testing::solve_y(s);
}

TEST(MomentumPath, BothSystemsAsTheReferenceSolveGivesThemOnAnyNumberOfThreads)
{
    const ModelState start = testing::wave_on_a_shelf();
    ModelState ref = start;
    testing::assemble_all_rows(ref);
    reference_relax(ref.x.system, ref.flow.qx, ref.grid.nx, ref.grid.ny, ref.constants.npass);
    reference_relax(ref.y.system, ref.flow.qy, ref.grid.nx, ref.grid.ny, ref.constants.npass);
    // The systems couple each flux to its four neighbours, and the reference
    // moved the fluxes: the test has something to compare.
    ASSERT_NE(ref.x.system.aps(12, 11), 0.0f);
    ASSERT_NE(ref.y.system.apw(12, 11), 0.0f);
    ASSERT_NE(ref.flow.qx(20, 11), start.flow.qx(20, 11));
    ASSERT_NE(ref.flow.qy(12, 14), start.flow.qy(12, 14));

    // The production path, and each direction relaxed alone (relax_lines).
    // 1 thread: both systems in step on one; 2: one thread each; 3 and 4:
    // helpers besides.
    const struct {
        const char *name;
        void (*run)(ModelState &);
    } paths[] = {{"momentum", testing::solve_both}, {"x_momentum, y_momentum", x_then_y}};
    for (const auto &path : paths) {
        for (int threads : {1, 2, 3, 4}) {
            SCOPED_TRACE(path.name);
            const testing::TeamOf team(threads);
            ModelState s = start;
            path.run(s);
            expect_same(s.flow.qx, ref.flow.qx, "qx", threads);
            expect_same(s.flow.qy, ref.flow.qy, "qy", threads);
            for (const auto &[got, want, name] : {std::tuple{&s.x.system.rhs, &ref.x.system.rhs, "x rhs"},
                                                  std::tuple{&s.x.system.apc, &ref.x.system.apc, "x apc"},
                                                  std::tuple{&s.y.system.rhs, &ref.y.system.rhs, "y rhs"},
                                                  std::tuple{&s.y.system.apn, &ref.y.system.apn, "y apn"}})
                expect_same(*got, *want, name, threads);
        }
    }
}

} // namespace
} // namespace vq

namespace vq {
namespace {

// A system whose rows couple strongly to the rows and columns beside them
// (a third of the diagonal), on a grid whose sweeps have full and short
// groups of sixteen lines of both colours and groups of fewer, lines of whole
// and of short runs of sixteen points, and a starting guess far from its
// solution.
ModelState strongly_coupled_system(int nx, int ny)
{
    ModelState s;
    s.allocate_grid(nx, ny);
    s.scheme.parallel_lines = true;
    MomentumSystem &a = s.x.system;
    for (int j = 0; j <= ny + 1; ++j)
        for (int i = 0; i <= nx + 1; ++i) {
            const float w = static_cast<float>((7 * i + 3 * j) % 11) / 11.0f;
            a.apc(i, j) = 1.0f + w;
            a.apw(i, j) = -0.15f - 0.1f * w;
            a.ape(i, j) = -0.2f;
            a.aps(i, j) = -0.1f - 0.05f * w;
            a.apn(i, j) = -0.12f;
            a.rhs(i, j) = std::sin(0.3f * static_cast<float>(i)) + 0.01f * static_cast<float>(j);
            s.flow.qx(i, j) = static_cast<float>((i + 5 * j) % 13);
        }
    return s;
}

// The coloured order (--line-order parallel) against the reference taken in
// that order, sixteen lines at a time in the vector lanes; the other order
// gives other bytes on this system.
TEST(ColouredOrder, AsTheReferenceInThatOrderOnAnyNumberOfThreads)
{
    const ModelState start = strongly_coupled_system(150, 90);
    for (int npass : {1, 3}) {
        ModelState ref = start;
        ref.constants.npass = npass;
        ModelState in_order = ref;
        reference_relax(ref.x.system, ref.flow.qx, ref.grid.nx, ref.grid.ny, npass, true);
        reference_relax(in_order.x.system, in_order.flow.qx, ref.grid.nx, ref.grid.ny, npass);
        int differ = 0;
        for (int j = 2; j <= ref.grid.ny; ++j)
            for (int i = 1; i <= ref.grid.nx; ++i)
                differ += in_order.flow.qx(i, j) != ref.flow.qx(i, j);
        ASSERT_GT(differ, ref.grid.nx * ref.grid.ny / 10);
        for (int threads : {1, 2, 3, 7}) {
            const testing::TeamOf team(threads);
            ModelState s = ref;
            s.flow.qx = start.flow.qx;
            relax_lines(line_run(s.grid, s.constants, s.scheme), s.x.system, s.flow.qx);
            expect_same(s.flow.qx, ref.flow.qx, "qx", threads);
        }
    }
}

// Grids narrower or shorter than a group of sixteen lines or a run of sixteen
// points, down to a single line: the gathers of the lanes left over and of
// the points past the end of a line stay within the fields and change
// nothing. On three threads, runs of one pair and threads without a run wait
// for their neighbours' red groups; a grid much wider than tall has more
// pairs of columns than rows, for which the marks of the red groups make room.
TEST(ColouredOrder, SmallGridsAsTheReference)
{
    for (const auto &[nx, ny] : {std::pair{1, 2}, {2, 3}, {5, 2}, {3, 40}, {40, 3}, {33, 34}, {200, 2}}) {
        ModelState ref = strongly_coupled_system(nx, ny);
        ref.constants.npass = 2;
        const ModelState start = ref;
        reference_relax(ref.x.system, ref.flow.qx, nx, ny, 2, true);
        for (int threads : {1, 3}) {
            const testing::TeamOf team(threads);
            ModelState s = start;
            relax_lines(line_run(s.grid, s.constants, s.scheme), s.x.system, s.flow.qx);
            expect_same(s.flow.qx, ref.flow.qx, "qx", threads);
        }
    }
}

// The momentum path in the coloured order: both systems assembled (in its
// first x sweep, pair of groups by pair, every row of both systems, the
// southern wall row of the y system among them), then relaxed colour by
// colour as the reference in that order relaxes them.
TEST(ColouredOrder, MomentumPathAsTheReference)
{
    ModelState start = testing::wave_on_a_shelf(150, 90, 33, 34);
    start.scheme.parallel_lines = true;
    ModelState ref = start;
    testing::assemble_all_rows(ref);
    reference_relax(ref.x.system, ref.flow.qx, ref.grid.nx, ref.grid.ny, ref.constants.npass, true);
    reference_relax(ref.y.system, ref.flow.qy, ref.grid.nx, ref.grid.ny, ref.constants.npass, true);
    for (int threads : {1, 3, 7}) {
        const testing::TeamOf team(threads);
        ModelState s = start;
        testing::solve_both(s);
        expect_same(s.flow.qx, ref.flow.qx, "qx", threads);
        expect_same(s.flow.qy, ref.flow.qy, "qy", threads);
        for (const auto &[got, want] : {std::pair{&s.x.system, &ref.x.system}, {&s.y.system, &ref.y.system}})
            for (Field MomentumSystem::*f : {&MomentumSystem::apc, &MomentumSystem::apw, &MomentumSystem::ape,
                                             &MomentumSystem::aps, &MomentumSystem::apn, &MomentumSystem::rhs})
                expect_same(got->*f, want->*f, got == &s.x.system ? "x system" : "y system", threads);
    }
}

} // namespace
} // namespace vq
