#pragma once
// The bed: its elevation at cells, faces and corners, its roughness and
// buildings, and the friction factor they give.
#include "state/field.hpp"

namespace vq {

struct Bed {
    Field dep, dep0;         // cells: the bed as read (positive down), and as the run started, m
    Field zb, zbx, zby, zbc; // bed elevation at cells, x faces, y faces and corners, m
    Field rgh, occ;          // square of the Manning coefficient, s^2/m^(2/3); buildings, percent
    Field fric;              // friction factor of the step
};

} // namespace vq
