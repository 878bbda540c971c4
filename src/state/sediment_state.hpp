#pragma once
// The sediment model: its input grids, the constants that follow from its
// records, and its fields; allocated only when sediment input is read.
#include "state/field.hpp"

namespace vq {

struct SedimentState {
    Field mask, msf, d50;               // input: non-erodible mask, bed-load coefficient, grain size (m)
    Field rgd, qref, eref, thetasc, ws; // grain parameters
    Field wfx, wfy;                     // face masks: (i,j)-(i+1,j), (i,j)-(i,j+1)
    Field wet, uc, vc, spd, fc;         // flow at cell centres
    Field sx, sy, ax, ay;               // bed slopes and slope angles
    Field thxp, thxm, thyp, thym;       // Shields parameters of the flow
    Field thcxp, thcxm, thcyp, thcym;   // slope-corrected critical values
    Field qbxp, qbxm, qbyp, qbym;       // bed-load rates leaving a cell
    Field ustar, rouse, pick, depo;     // exchange with the suspension
    Field csed, csnew;                  // suspended content
    Field fxe, fxw, fyn, fys, adx, ady; // advective outflows and net gains
    // Constants of the sediment laws.
    float phi = 0.0f, sinphi = 0.0f, bexp = 0.0f, fca = 0.0f, fcb = 0.0f, rpor = 0.0f;

    void allocate(int nx, int ny);
};

} // namespace vq
