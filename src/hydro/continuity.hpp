#pragma once
// Continuity: new surface, open boundaries, depths and velocities.
#include "state/model_state.hpp"

namespace vq {

// Writes the surface, the depth and velocities of the flow, the face flow, and
// the new-level halves of the divergence of x and y (their old halves read).
void continuity(const Grid &grid, const ModelConstants &constants, const Clock &clock, const SchemeOptions &scheme,
                const Bed &bed, const IncidentWave &incident, Flow &flow, FaceFlow &faces, MomentumTerms &x,
                MomentumTerms &y);

// The depths of the cells and faces and the velocities of the faces from the
// surface and the fluxes as they stand, as continuity leaves them (for a
// correction of the fluxes after the inner iteration).
void depths_and_face_flow(const Grid &grid, const ModelConstants &constants, const SchemeOptions &scheme,
                          const Bed &bed, Flow &flow, FaceFlow &faces);

} // namespace vq
