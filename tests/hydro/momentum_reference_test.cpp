// The production momentum path (both systems assembled and relaxed at once,
// the recurrences on their own threads, helpers assembling, factorising and
// copying bands ahead of them) against a plain reference: the same assembly
// routines called row by row, then each system relaxed by a textbook line
// Gauss-Seidel with the Thomas algorithm in the operation order the solver
// documents. The two must agree to the bit on any number of threads.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "hydro/momentum.hpp"
#include "hydro/wave_fixture.hpp"
#include "hydro/x_momentum.hpp"
#include "hydro/y_momentum.hpp"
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

// npass passes of: every row j = 2..ny solved along i = 1..nx with its
// neighbouring rows at their latest values, then every column i = 1..nx
// along j = 2..ny likewise.
void reference_relax(const MomentumSystem &a, Field &q, int nx, int ny, int npass)
{
    for (int pass = 0; pass < npass; ++pass) {
        for (int j = 2; j <= ny; ++j) {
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
        for (int i = 1; i <= nx; ++i) {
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
    x_momentum(s);
    y_momentum(s);
}

TEST(MomentumPath, BothSystemsAsTheReferenceSolveGivesThemOnAnyNumberOfThreads)
{
    const ModelState start = testing::wave_on_a_shelf();
    ModelState ref = start;
    assemble_x_momentum_rows(ref, 1, ref.grid.ny);
    assemble_y_momentum_rows(ref, 1, ref.grid.ny);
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
    } paths[] = {{"momentum", momentum}, {"x_momentum, y_momentum", x_then_y}};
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
