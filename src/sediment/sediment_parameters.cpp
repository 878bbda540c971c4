// Grain parameters of each cell, once after input: the dimensionless grain
// diameter D* = d ((s-1) g / nu^2)^(1/3), the flat-bed critical Shields
// parameter theta_c(D*) (van Rijn's fit), the settling velocity ws(D*), and
// the scales (s-1) g d, sqrt((s-1) g d^3) and D*^0.3 sqrt((s-1) g d) of the
// transport laws.
#include "sediment/sediment_parameters.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "io/console.hpp"
#include "sediment/sediment_constants.hpp"
#include "sediment/sediment_routines.hpp"

namespace vq {

namespace {

// Factor turning a grain diameter into the dimensionless diameter
// D* = d·((s-1)·g/nu²)^(1/3).
float grain_scale(const ModelConstants &constants, const ControlRecords &control)
{
    return std::cbrt(((control.density - 1.0f) * constants.g) / sediment_constants::viscosity_squared);
}

// One line per cell, i outer and j inner, with D* and the critical Shields
// parameter. Large grids print millions of these lines, so they are gathered
// in a buffer and written in large pieces; the bytes are those of the
// console line.
void print_grain_lines(const Grid &grid, const SedimentState &sed, float a)
{
    constexpr std::size_t chunk = 1u << 20;
    std::string buf;
    buf.reserve(chunk + 256);
    for (int i = 1; i <= grid.nx; ++i) {
        for (int j = 1; j <= grid.ny; ++j) {
            const float dstar = a * sed.d50(i, j);
            buf += ConsoleLine().text(" dstar=").real(dstar).text(" thetasc=").real(sed.thetasc(i, j)).str();
            buf += '\n';
            if (buf.size() >= chunk) {
                print_console_text(buf);
                buf.clear();
            }
        }
    }
    if (!buf.empty()) print_console_text(buf);
}

} // namespace

float flat_bed_critical_shields(float dstar, float unchanged)
{
    // van Rijn's fit of the Shields curve, range by range.
    if (dstar > 1.0f && dstar < 4.0f) return 0.24f / dstar;
    if (dstar >= 4.0f && dstar < 10.0f) return 0.14f / std::pow(dstar, 0.64f);
    if (dstar >= 10.0f && dstar < 20.0f) return 0.04f / std::pow(dstar, 0.1f);
    if (dstar >= 20.0f && dstar < 150.0f) return 0.013f * std::pow(dstar, 0.29f);
    if (dstar >= 150.0f) return 0.055f;
    return unchanged;
}

float settling_velocity(float dstar, float dstar3, float d)
{
    // Stokes settling for fine grains, the transitional law, and the
    // turbulent drag law for coarse grains (10 nu = 1.36e-5 m²/s, 1.1 nu =
    // 1.496e-6 m²/s).
    if (dstar3 <= 16.187f) return ((dstar3 * sediment_constants::viscosity) / 18.0f) / d;
    if (dstar3 <= 16187.0f) return (1.36e-5f / d) * (std::sqrt(1.0f + 0.01f * dstar3) - 1.0f);
    return ((std::sqrt(dstar) * 1.496e-6f) * dstar) / d;
}

void grain_parameters(const Grid &grid, const ModelConstants &constants, const ControlRecords &control,
                      SedimentState &sed)
{
    const float a = grain_scale(constants, control);
    const float sm1g = (control.density - 1.0f) * constants.g;
    SedimentState &f = sed;
    for (int j = 1; j <= grid.ny; ++j) {
        for (int i = 1; i <= grid.nx; ++i) {
            const float d = sed.d50(i, j);
            f.rgd(i, j) = sm1g * d;
            f.qref(i, j) = std::sqrt((d * f.rgd(i, j)) * d);
            const float dstar = a * d;
            f.eref(i, j) = std::pow(dstar, 0.3f) * std::sqrt(f.rgd(i, j));
            f.thetasc(i, j) = flat_bed_critical_shields(dstar, f.thetasc(i, j));
            // The cube as a product: the range limits of the settling law
            // are compared with exactly this value.
            const float dstar3 = (dstar * dstar) * dstar;
            f.ws(i, j) = settling_velocity(dstar, dstar3, d);
        }
    }
}

void initial_face_masks(const Grid &grid, SedimentState &sed)
{
    SedimentState &f = sed;
    for (int j = 2; j <= grid.ny - 1; ++j) {
        for (int i = 2; i <= grid.nx - 1; ++i) {
            f.wfx(i, j) = (1.0f - sed.mask(i, j)) * (1.0f - sed.mask(i + 1, j));
            f.wfy(i, j) = (1.0f - sed.mask(i, j)) * (1.0f - sed.mask(i, j + 1));
        }
    }
}

void sediment_parameters(const Grid &grid, const ModelConstants &constants, const ControlRecords &control,
                         SedimentState &sed)
{
    sed.phi = sediment_constants::angle_of_repose;
    sed.sinphi = sediment_constants::sin_angle_of_repose;
    sed.bexp = sediment_constants::bed_load_exponent;

    grain_parameters(grid, constants, control, sed);
    print_grain_lines(grid, sed, grain_scale(constants, control));

    sed.fca = sediment_constants::friction_a;
    sed.fcb = sediment_constants::friction_b;

    initial_face_masks(grid, sed);

    sed.rpor = 1.0f / (1.0f - control.porosity);
    ConsoleLine().real(sed.rpor).print();
}

} // namespace vq
