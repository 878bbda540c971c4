// Fields the sediment model derives from the flow and the bed: depth and wet
// flags, face masks, cell-centre velocities, friction, bed slopes and the
// Shields parameters of flow and threshold:
//   theta = fc |U| |w| / ((s-1) g d),   theta_c' = theta_c sin(phi + beta) / sin(phi),
// w the velocity component along the transport, beta the bed's rise along it.
#include <algorithm>
#include <cmath>

#include "sediment/sediment_constants.hpp"
#include "sediment/sediment_routines.hpp"

namespace vq {

void clear_work_fields(const Grid &grid, SedimentState &sed)
{
    SedimentState &f = sed;
    Field *work[] = {&f.pick, &f.depo, &f.adx, &f.ady, &f.qbxp, &f.qbxm, &f.qbyp, &f.qbym,
                     &f.fxe,  &f.fxw,  &f.fyn, &f.fys, &f.thxp, &f.thxm, &f.thyp, &f.thym};
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j)
        for (Field *w : work)
            for (int i = 1; i <= grid.nx; ++i)
                (*w)(i, j) = 0.0f;
}

void depth_and_wet_flags(const Grid &grid, const Bed &bed, Flow &flow, SedimentState &sed)
{
    SedimentState &f = sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 1; i <= grid.nx; ++i) {
            // Not clipped: negative on land, which keeps dry cells out of
            // every depth test below.
            flow.D(i, j) = flow.eta(i, j) - bed.dep(i, j);
            f.wet(i, j) = flow.D(i, j) >= sediment_constants::wet_depth ? 1.0f : 0.0f;
        }
    }
}

void face_masks(const Grid &grid, SedimentState &sed)
{
    // Faces of row 2 (x) and between rows 2 and 3 (y) keep the masks derived
    // from the non-erodible mask at input; the outer faces stay closed.
    SedimentState &f = sed;
#pragma omp for schedule(static)
    for (int j = 3; j <= grid.ny - 1; ++j) {
        for (int i = 2; i <= grid.nx - 1; ++i) {
            f.wfx(i, j) = f.wet(i, j) * f.wet(i + 1, j);
            f.wfy(i, j) = f.wet(i, j) * f.wet(i, j + 1);
        }
    }
}

void cell_velocities_and_friction(const Grid &grid, const Flow &flow, SedimentState &sed)
{
    SedimentState &f = sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 1; i <= grid.nx; ++i) {
            const float d = flow.D(i, j);
            const float dm = std::max(d, sediment_constants::velocity_floor_depth);
            if (d > sediment_constants::wet_depth) {
                f.uc(i, j) = (0.5f * (flow.qx(i, j) + flow.qx(i + 1, j))) / dm;
                f.vc(i, j) = (0.5f * (flow.qy(i, j - 1) + flow.qy(i, j))) / dm;
                f.spd(i, j) = std::sqrt(f.uc(i, j) * f.uc(i, j) + f.vc(i, j) * f.vc(i, j));
            } else {
                f.uc(i, j) = 0.0f;
                f.vc(i, j) = 0.0f;
                f.spd(i, j) = 0.0f;
            }
            f.fc(i, j) = (10.0f * sed.fca) * std::pow((sed.d50(i, j) / 12.0f) / dm, sed.fcb);
        }
    }
}

void bed_slopes(const Grid &grid, const Bed &bed, SedimentState &sed)
{
    SedimentState &f = sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i) {
            f.sx(i, j) = (bed.dep(i, j) - bed.dep(i - 1, j)) / grid.dx;
            f.sy(i, j) = (bed.dep(i, j) - bed.dep(i, j - 1)) / grid.dy;
            f.ax(i, j) = std::atan(f.sx(i, j));
            f.ay(i, j) = std::atan(f.sy(i, j));
        }
    }
}

namespace {

// Threshold on a bed rising by angle beta in the direction of travel. The
// cap at a right angle bounds the gain on steep rises; a descent steeper
// than the angle of repose gives a negative threshold.
inline float sloped_threshold(const ModelConstants &constants, const SedimentState &sed, float thetasc, float beta)
{
    return (thetasc * std::sin(std::min(sed.phi + beta, constants.pi / 2.0f))) / sed.sinphi;
}

} // namespace

void slope_critical_shields(const Grid &grid, const ModelConstants &constants, SedimentState &sed)
{
    SedimentState &f = sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i) {
            const float th = f.thetasc(i, j);
            // The angle of the face that the transport crosses, signed so
            // that a rise in the direction of travel is positive. ax(nx+1)
            // and ay(ny+1) are halo values, never written: zero.
            f.thcxp(i, j) = sloped_threshold(constants, sed, th, f.ax(i + 1, j));
            f.thcxm(i, j) = sloped_threshold(constants, sed, th, -f.ax(i, j));
            f.thcyp(i, j) = sloped_threshold(constants, sed, th, f.ay(i, j + 1));
            f.thcym(i, j) = sloped_threshold(constants, sed, th, -f.ay(i, j));
        }
    }
}

namespace {

// Signed pair of Shields parameters from the bed stress fc·spd·|w|:
// positive for the sense the flow component w points to.
inline void signed_shields(float t, float w, float &plus, float &minus)
{
    if (w > 0.0f) {
        plus = t;
        minus = -t;
    } else if (w < 0.0f) {
        plus = -t;
        minus = t;
    } else {
        plus = 0.0f;
        minus = 0.0f;
    }
}

} // namespace

void shields(const Grid &grid, SedimentState &sed, const TransportDirection &d)
{
    SedimentState &f = sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= grid.ny; ++j) {
        for (int i = 2; i <= grid.nx; ++i) {
            const float t = ((f.fc(i, j) * f.spd(i, j)) * std::fabs(d.w(i, j))) / f.rgd(i, j);
            signed_shields(t, d.w(i, j), d.th_plus(i, j), d.th_minus(i, j));
        }
    }
}

} // namespace vq
