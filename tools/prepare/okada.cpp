#include "okada.hpp"

#include <algorithm>
#include <cmath>

namespace vq::prepare {

namespace {

constexpr double two_pi = 6.283185307179586;
// cos(dip) below this is a vertical fault: the terms I1 to I5 take their
// limits, which the general forms reach only through a cancellation.
constexpr double vertical_cos = 1e-6;

// The terms of the three kinds of slip at one corner (xi, eta) of the fault,
// for q, the sine and cosine of the dip and a = mu / (lambda + mu) = 1 - 2 nu.
// Returns the brackets of ux, uy, uz for strike, dip and tensile slip.
struct CornerTerms {
    std::array<double, 3> strike, dip, tensile;
};

CornerTerms corner_terms(double xi, double eta, double q, double sd, double cd, double a, double scale)
{
    // a length far below any distance of the problem: a corner met exactly
    // gives its limit instead of a division by zero
    const double tiny = 1e-12 * scale;
    const double yt = eta * cd + q * sd; // y~
    const double dt = eta * sd - q * cd; // d~
    const double r = std::sqrt(xi * xi + eta * eta + q * q);
    const double xx = std::sqrt(xi * xi + q * q);

    // R + eta vanishes where xi = q = 0 and eta < 0; the terms divided by it
    // carry q and vanish there, and ln(R + eta) is -ln(R - eta).
    const double r_eta = r + eta;
    const bool r_eta_zero = r_eta < tiny;
    const double ln_r_eta = r_eta_zero ? -std::log(std::max(r - eta, tiny)) : std::log(r_eta);
    const double inv_r_eta = r_eta_zero ? 0.0 : 1.0 / r_eta;
    const double r_xi = r + xi;
    const double inv_r_xi = r_xi < tiny ? 0.0 : 1.0 / r_xi;
    const double inv_r = r < tiny ? 0.0 : 1.0 / r;
    // arctan(xi eta / (q R)): 0 on the plane of the fault (q = 0), where the
    // four corners' values cancel
    const double theta = std::fabs(q) < tiny ? 0.0 : std::atan(xi * eta / (q * r));

    const double r_dt = std::max(r + dt, tiny);
    double i1, i2, i3, i4, i5;
    if (cd < vertical_cos) {
        // I1 = -a/2 xi q / (R + d~)^2, I3 = a/2 [eta / (R + d~) + y~ q / (R + d~)^2 - ln(R + eta)],
        // I4 = -a q / (R + d~), I5 = -a xi sin / (R + d~)
        i1 = -0.5 * a * xi * q / (r_dt * r_dt);
        i3 = 0.5 * a * (eta / r_dt + yt * q / (r_dt * r_dt) - ln_r_eta);
        i4 = -a * q / r_dt;
        i5 = -a * xi * sd / r_dt;
    } else {
        // I5 = a 2/cos arctan[(eta (X + q cos) + X (R + X) sin) / (xi (R + X) cos)], 0 where xi = 0
        i5 = std::fabs(xi) < tiny
                 ? 0.0
                 : a * 2.0 / cd * std::atan((eta * (xx + q * cd) + xx * (r + xx) * sd) / (xi * (r + xx) * cd));
        // I4 = a/cos [ln(R + d~) - sin ln(R + eta)]
        i4 = a / cd * (std::log(r_dt) - sd * ln_r_eta);
        // I3 = a [1/cos y~ / (R + d~) - ln(R + eta)] + sin/cos I4
        i3 = a * (yt / (cd * r_dt) - ln_r_eta) + sd / cd * i4;
        // I1 = a [-1/cos xi / (R + d~)] - sin/cos I5
        i1 = a * (-xi / (cd * r_dt)) - sd / cd * i5;
    }
    // I2 = a [-ln(R + eta)] - I3
    i2 = a * (-ln_r_eta) - i3;

    const double q_r_reta = q * inv_r * inv_r_eta; // q / (R (R + eta))
    const double q_r_rxi = q * inv_r * inv_r_xi;   // q / (R (R + xi))
    CornerTerms t;
    t.strike = {xi * q_r_reta + theta + i1 * sd, yt * q_r_reta + q * cd * inv_r_eta + i2 * sd,
                dt * q_r_reta + q * sd * inv_r_eta + i4 * sd};
    t.dip = {q * inv_r - i3 * sd * cd, yt * q_r_rxi + cd * theta - i1 * sd * cd,
             dt * q_r_rxi + sd * theta - i5 * sd * cd};
    const double opening = xi * q_r_reta - theta;
    t.tensile = {q * q_r_reta - i3 * sd * sd, -dt * q_r_rxi - sd * opening - i1 * sd * sd,
                 yt * q_r_rxi + cd * opening - i5 * sd * sd};
    return t;
}

} // namespace

std::array<double, 3> surface_displacement(double x, double y, const Dislocation &f, double poisson)
{
    const double sd = std::sin(f.dip);
    const double cd = std::fabs(std::cos(f.dip));
    const double a = 1.0 - 2.0 * poisson; // mu / (lambda + mu)
    const double p = y * cd + f.depth * sd;
    const double q = y * sd - f.depth * cd;
    const double scale = f.length + f.width + f.depth;
    std::array<double, 3> u{0.0, 0.0, 0.0};
    const double xis[2] = {x, x - f.length};
    const double etas[2] = {p, p - f.width};
    for (int k = 0; k < 2; ++k)
        for (int l = 0; l < 2; ++l) {
            const double sign = k == l ? 1.0 : -1.0;
            const CornerTerms t = corner_terms(xis[k], etas[l], q, sd, cd, a, scale);
            for (int c = 0; c < 3; ++c)
                u[static_cast<std::size_t>(c)] += sign *
                                                  (-(f.strike_slip * t.strike[static_cast<std::size_t>(c)]) -
                                                   f.dip_slip * t.dip[static_cast<std::size_t>(c)] +
                                                   f.tensile * t.tensile[static_cast<std::size_t>(c)]) /
                                                  two_pi;
        }
    return u;
}

} // namespace vq::prepare
