// Characteristic (Flather) condition on the western edge. Split the surface
// next to the edge into the incident wave given by the boundary forcing and
// a wave running west, eta = eta_in + eta_out. A long wave carries
// q = +c eta_in eastwards and q = -c eta_out westwards, c = sqrt(g h), so the
// flux of the first interior face is
//   q(2) = c (eta_in(face 2) - eta_out),  eta_out = eta(2) - eta_in(cell 2),
// with the incident wave taken where it stands: at the face and at the centre
// of cell 2 it is the forcing half a cell and one cell later than at cell 1
// (the run puts these values in s.inflow.incident every step). The outgoing part is
// that of the old level: it needs about one step (half a cell at the wave
// speed) to reach the face. What the grid reflects thus leaves without being
// sent back, and the flux of the incident wave enters the first cell as
// given, instead of through the pressure step from a fixed surface.
#include "hydro/absorbing_inflow.hpp"

#include <algorithm>
#include <cmath>

#include "hydro/identity_row.hpp"

namespace vq {

void absorbing_inflow_row(ModelState &s, int j)
{
    if (s.grid.nx < 4) return; // no interior face east of the edge
    const IncidentWave &w = s.inflow.incident;
    const float c = std::sqrt(s.constants.g * s.faces.hx(2, j));
    const float eta_out = s.flow.etao(2, j) - w.cell2_old[j];
    identity_row(s.x.system, 2, j, c * (w.face[j] - eta_out) * s.faces.mx(2, j));
}

void absorbing_inflow_surface(ModelState &s)
{
    if (s.grid.nx < 4) return;
    const IncidentWave &w = s.inflow.incident;
    for (int j = 2; j <= s.grid.ny; ++j)
        s.flow.eta(1, j) = std::max(w.edge[j] + s.flow.eta(2, j) - w.cell2[j], s.bed.zb(1, j));
}

} // namespace vq
