#pragma once
// The rows of the two momentum systems, and each system assembled and relaxed
// alone. These take the whole state, of which the rows of a direction read
// ten parts: they pick them (RowInputs, momentum_direction.hpp), and the rules
// of the rows below them take only those.
#include "state/model_state.hpp"

namespace vq {

// Rows j0..j1 of the x system (within 2..ny: the ghost row 1 has none) and of
// the y system (within 1..ny, from its southern wall), on the calling thread.
void assemble_x_momentum_rows(ModelState &s, int j0, int j1);
void assemble_y_momentum_rows(ModelState &s, int j0, int j1);

// The x system (x.system, qx) or the y system (y.system, qy) assembled on all
// threads, then relaxed.
void x_momentum(ModelState &s);
void y_momentum(ModelState &s);

} // namespace vq
