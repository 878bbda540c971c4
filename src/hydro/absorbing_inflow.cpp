// Characteristic (Flather) condition on the western edge. Split the surface
// next to the edge into the incident wave given by the boundary forcing and
// a wave running west, eta = eta_in + eta_out. A long wave carries
// q = +c eta_in eastwards and q = -c eta_out westwards, c = sqrt(g h), so the
// flux of the first interior face is
//   q(2) = c (eta_in(face 2) - eta_out),  eta_out = eta(2) - eta_in(cell 2),
// with the incident wave taken where it stands: at the face and at the centre
// of cell 2 it is the forcing half a cell and one cell later than at cell 1
// (the run puts these values in the incident wave of the inflow every step). The outgoing part is
// that of the old level: it needs about one step (half a cell at the wave
// speed) to reach the face. What the grid reflects thus leaves without being
// sent back, and the flux of the incident wave enters the first cell as
// given, instead of through the pressure step from a fixed surface.
#include "hydro/absorbing_inflow.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/identity_row.hpp"
#include "hydro/long_wave_coupling.hpp"

namespace vq {

void absorbing_inflow_row(const Grid &grid, const ModelConstants &constants, const IncidentWave &incident,
                          const Flow &flow, const FaceFlow &faces, MomentumSystem &x, int j)
{
    if (grid.nx < 4) return; // no interior face east of the edge
    const float c = std::sqrt(constants.g * faces.hx(2, j));
    const float eta_out = flow.etao(2, j) - incident.cell2_old[j];
    identity_row(x, 2, j, c * (incident.face[j] - eta_out) * faces.mx(2, j));
}

// When the long wave crosses half a cell in less than a step, the outgoing
// wave that stands at face 2 at the end of the step left the centre of cell 2
// tau = dx / (2c) earlier, a fraction theta = tau / dt of the step:
//   eta_out(face 2) = theta eta_out(cell 2, old) + (1 - theta) eta_out(cell 2, new).
// The new level's surface is the pass's, with the answer of continuity to the
// two fluxes of cell 2 carried in the line (as couple_long_wave carries it for
// the pressure terms),
//   eta(2) = eta_i(2) - dt/(2 dx) ((q3 - q3_i) - (q2 - q2_i)),
// so that the row reads
//   (1 + w) q2 - w q3 = c (eta_in(face 2) - eta_out) + w (q2_i - q3_i),   w = (1 - theta) c dt/(2 dx),
// with eta_out formed from eta_i(2). At theta = 1 (half a cell or less per
// step) it is the row of the old level.
void absorbing_inflow_row_in_line(const Grid &grid, const ModelConstants &constants, const Clock &clock,
                                  const SchemeOptions &scheme, const IncidentWave &incident, const Flow &flow,
                                  const FaceFlow &faces, MomentumSystem &x, int j)
{
    if (grid.nx < 4) return;
    const float c = std::sqrt(constants.g * faces.hx(2, j));
    const float theta = std::min(0.5f * grid.dx / (c * clock.dt), 1.0f);
    if (theta >= 1.0f) {
        absorbing_inflow_row(grid, constants, incident, flow, faces, x, j);
        return;
    }
    const float out_old = flow.etao(2, j) - incident.cell2_old[j];
    const float out_new = flow.eta(2, j) - incident.cell2[j];
    const float eta_out = theta * out_old + (1.0f - theta) * out_new;
    const float mask = faces.mx(2, j);
    const float w = (1.0f - theta) * c * clock.dt2dx * advanced_by_continuity(grid, scheme, 2, j) * mask;
    identity_row(x, 2, j, c * (incident.face[j] - eta_out) * mask);
    x.apc(2, j) += w;
    x.ape(2, j) -= w;
    x.rhs(2, j) += w * (flow.qxi(2, j) - flow.qxi(3, j));
}

void absorbing_inflow_surface(const Grid &grid, const IncidentWave &incident, const Bed &bed, Flow &flow)
{
    if (grid.nx < 4) return;
    for (int j = 2; j <= grid.ny; ++j)
        flow.eta(1, j) = std::max(incident.edge[j] + flow.eta(2, j) - incident.cell2[j], bed.zb(1, j));
}

} // namespace vq
