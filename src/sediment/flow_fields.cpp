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

void clear_work_fields(ModelState &s)
{
    SedimentState &f = s.sed;
    Field *work[] = {&f.pick, &f.depo, &f.adx, &f.ady, &f.qbxp, &f.qbxm, &f.qbyp, &f.qbym,
                     &f.fxe,  &f.fxw,  &f.fyn, &f.fys, &f.thxp, &f.thxm, &f.thyp, &f.thym};
#pragma omp for schedule(static)
    for (int j = 2; j <= s.grid.ny; ++j)
        for (Field *w : work)
            for (int i = 1; i <= s.grid.nx; ++i)
                (*w)(i, j) = 0.0f;
}

void depth_and_wet_flags(ModelState &s)
{
    SedimentState &f = s.sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= s.grid.ny; ++j) {
        for (int i = 1; i <= s.grid.nx; ++i) {
            // Not clipped: negative on land, which keeps dry cells out of
            // every depth test below.
            s.flow.D(i, j) = s.flow.eta(i, j) - s.bed.dep(i, j);
            f.wet(i, j) = s.flow.D(i, j) >= sediment_constants::wet_depth ? 1.0f : 0.0f;
        }
    }
}

void face_masks(ModelState &s)
{
    // Faces of row 2 (x) and between rows 2 and 3 (y) keep the masks derived
    // from the non-erodible mask at input; the outer faces stay closed.
    SedimentState &f = s.sed;
#pragma omp for schedule(static)
    for (int j = 3; j <= s.grid.ny - 1; ++j) {
        for (int i = 2; i <= s.grid.nx - 1; ++i) {
            f.wfx(i, j) = f.wet(i, j) * f.wet(i + 1, j);
            f.wfy(i, j) = f.wet(i, j) * f.wet(i, j + 1);
        }
    }
}

void cell_velocities_and_friction(ModelState &s)
{
    SedimentState &f = s.sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= s.grid.ny; ++j) {
        for (int i = 1; i <= s.grid.nx; ++i) {
            const float d = s.flow.D(i, j);
            const float dm = std::max(d, sediment_constants::velocity_floor_depth);
            if (d > sediment_constants::wet_depth) {
                f.uc(i, j) = (0.5f * (s.flow.qx(i, j) + s.flow.qx(i + 1, j))) / dm;
                f.vc(i, j) = (0.5f * (s.flow.qy(i, j - 1) + s.flow.qy(i, j))) / dm;
                f.spd(i, j) = std::sqrt(f.uc(i, j) * f.uc(i, j) + f.vc(i, j) * f.vc(i, j));
            } else {
                f.uc(i, j) = 0.0f;
                f.vc(i, j) = 0.0f;
                f.spd(i, j) = 0.0f;
            }
            f.fc(i, j) = (10.0f * s.sed.fca) * std::pow((s.sed.d50(i, j) / 12.0f) / dm, s.sed.fcb);
        }
    }
}

void bed_slopes(ModelState &s)
{
    SedimentState &f = s.sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= s.grid.ny; ++j) {
        for (int i = 2; i <= s.grid.nx; ++i) {
            f.sx(i, j) = (s.bed.dep(i, j) - s.bed.dep(i - 1, j)) / s.grid.dx;
            f.sy(i, j) = (s.bed.dep(i, j) - s.bed.dep(i, j - 1)) / s.grid.dy;
            f.ax(i, j) = std::atan(f.sx(i, j));
            f.ay(i, j) = std::atan(f.sy(i, j));
        }
    }
}

namespace {

// Threshold on a bed rising by angle beta in the direction of travel. The
// cap at a right angle bounds the gain on steep rises; a descent steeper
// than the angle of repose gives a negative threshold.
inline float sloped_threshold(const ModelState &s, float thetasc, float beta)
{
    return (thetasc * std::sin(std::min(s.sed.phi + beta, s.constants.pi / 2.0f))) / s.sed.sinphi;
}

} // namespace

void slope_critical_shields(ModelState &s)
{
    SedimentState &f = s.sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= s.grid.ny; ++j) {
        for (int i = 2; i <= s.grid.nx; ++i) {
            const float th = f.thetasc(i, j);
            // The angle of the face that the transport crosses, signed so
            // that a rise in the direction of travel is positive. ax(nx+1)
            // and ay(ny+1) are halo values, never written: zero.
            f.thcxp(i, j) = sloped_threshold(s, th, f.ax(i + 1, j));
            f.thcxm(i, j) = sloped_threshold(s, th, -f.ax(i, j));
            f.thcyp(i, j) = sloped_threshold(s, th, f.ay(i, j + 1));
            f.thcym(i, j) = sloped_threshold(s, th, -f.ay(i, j));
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

void shields(ModelState &s, const TransportDirection &d)
{
    SedimentState &f = s.sed;
#pragma omp for schedule(static)
    for (int j = 2; j <= s.grid.ny; ++j) {
        for (int i = 2; i <= s.grid.nx; ++i) {
            const float t = ((f.fc(i, j) * f.spd(i, j)) * std::fabs(d.w(i, j))) / f.rgd(i, j);
            signed_shields(t, d.w(i, j), d.th_plus(i, j), d.th_minus(i, j));
        }
    }
}

} // namespace vq
