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

namespace vq {

void absorbing_inflow_row(const Grid &grid, const ModelConstants &constants, const IncidentWave &incident,
                          const Flow &flow, const FaceFlow &faces, MomentumSystem &x, int j)
{
    if (grid.nx < 4) return; // no interior face east of the edge
    const float c = std::sqrt(constants.g * faces.hx(2, j));
    const float eta_out = flow.etao(2, j) - incident.cell2_old[j];
    identity_row(x, 2, j, c * (incident.face[j] - eta_out) * faces.mx(2, j));
}

void absorbing_inflow_surface(const Grid &grid, const IncidentWave &incident, const Bed &bed, Flow &flow)
{
    if (grid.nx < 4) return;
    for (int j = 2; j <= grid.ny; ++j)
        flow.eta(1, j) = std::max(incident.edge[j] + flow.eta(2, j) - incident.cell2[j], bed.zb(1, j));
}

} // namespace vq
