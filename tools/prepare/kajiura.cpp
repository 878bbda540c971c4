#include "kajiura.hpp"

#include <algorithm>
#include <cmath>

namespace vq::prepare {

namespace {

constexpr double pi = 3.141592653589793;
// G falls off as exp(-pi r / (2 h)): beyond 6 h it is below 1e-4 of its peak.
constexpr double reach = 6.0;        // depths
constexpr double table_step = 0.005; // of rho
// Terms of the series of G (see below): the error of the averaged partial
// sums falls as the cube of their number.
constexpr int series_terms = 4000;
// depths below this share of a cell leave the uplift as it is
constexpr double narrowest = 0.125;

// G h^2 at rho = r/h as the series of images of Kajiura's solution,
//     G = 1/pi sum_n (-1)^n (2n + 1) / ((2n + 1)^2 + rho^2)^(3/2),
// whose partial sums alternate about the limit: the mean of two successive
// ones converges much faster than either.
double kernel_series(double rho)
{
    double sum = 0.0, last = 0.0;
    for (int n = 0; n < series_terms; ++n) {
        const double m = 2.0 * n + 1.0;
        last = (n % 2 ? -1.0 : 1.0) * m / std::pow(m * m + rho * rho, 1.5);
        sum += last;
    }
    return (sum - 0.5 * last) / pi;
}

struct Table {
    std::vector<double> g;
    Table()
    {
        const int n = static_cast<int>(std::lround(reach / table_step)) + 2;
        g.resize(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            g[static_cast<std::size_t>(k)] = kernel_series(k * table_step);
    }
};

const Table &table()
{
    static const Table t;
    return t;
}

} // namespace

double kajiura_kernel(double rho)
{
    if (!(rho < reach)) return 0.0;
    const Table &t = table();
    const double x = rho / table_step;
    const auto k = static_cast<std::size_t>(x);
    const double f = x - static_cast<double>(k);
    return (1.0 - f) * t.g[k] + f * t.g[k + 1];
}

std::vector<double> kajiura_surface(const std::vector<double> &uplift, const std::vector<double> &depth, int ni, int nj,
                                    double dx)
{
    std::vector<double> out(uplift);
    const auto at = [ni](int i, int j) { return static_cast<std::size_t>(i) + static_cast<std::size_t>(ni) * j; };
    std::vector<double> w;
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i) {
            const double h = depth[at(i, j)];
            // a bell within the cell's own eighth changes nothing the grid can show
            if (!(h > narrowest * dx)) continue;
            const int n = static_cast<int>(std::ceil(reach * h / dx));
            // points within each neighbour: enough to sample a bell of the
            // depth's width, one where the bell spans many cells
            const int sub = h < 2.0 * dx ? std::min(16, std::max(2, static_cast<int>(std::ceil(2.0 * dx / h)))) : 1;
            const int side = 2 * n + 1;
            w.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0.0);
            for (int b = -n; b <= n; ++b)
                for (int a = -n; a <= n; ++a) {
                    double g = 0.0;
                    for (int sb = 0; sb < sub; ++sb)
                        for (int sa = 0; sa < sub; ++sa) {
                            const double xa = (a - 0.5 + (sa + 0.5) / sub) * dx;
                            const double yb = (b - 0.5 + (sb + 0.5) / sub) * dx;
                            g += kajiura_kernel(std::sqrt(xa * xa + yb * yb) / h);
                        }
                    w[static_cast<std::size_t>(b + n) * static_cast<std::size_t>(side) +
                      static_cast<std::size_t>(a + n)] = g;
                }
            double sum = 0.0, weight = 0.0;
            for (int b = std::max(-n, -j); b <= std::min(n, nj - 1 - j); ++b)
                for (int a = std::max(-n, -i); a <= std::min(n, ni - 1 - i); ++a) {
                    const double g = w[static_cast<std::size_t>(b + n) * static_cast<std::size_t>(side) +
                                       static_cast<std::size_t>(a + n)];
                    sum += g * uplift[at(i + a, j + b)];
                    weight += g;
                }
            if (weight > 0.0) out[at(i, j)] = sum / weight;
        }
    return out;
}

} // namespace vq::prepare
