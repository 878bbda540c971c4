#pragma once
// The moving shoreline, treated as in the staggered schemes for rapidly
// varied flow over dry land (Stelling and Duinmeijer 2003, "A staggered
// conservative scheme for every Froude number in rapidly varied shallow
// water flows", Int. J. Numer. Meth. Fluids 43):
//
// - centre bed: the bed of a cell is the bed at its centre, and the bed of a
//   face the higher of the beds of its two cells,
//       zb(i) = z(i),   zbx(i) = max(z(i-1), z(i)),
//   so that water crosses a face only when it stands above both beds there.
//   Clipped to that face bed, the surface difference across a face between a
//   lake and the dry land beside it is zero: a lake at rest against any
//   terrain stays at rest (their well-balanced face level). The default
//   lowest-corner bed lets every cell hold water down to 0.6 m below its
//   centre on a 1:4 slope at 2.5 m cells.
// - film: a face carries the depth of its water down to a film of
//   film_depth (m) in u = q / h, in the friction cf |U| / h and in the time
//   step, instead of at least 0.4 m. With the floor a thin sheet running up
//   a beach moves at a fraction of its speed and feels (h / 0.4)^2 of its
//   friction. The friction stays implicit (it acts on the new flux), so it
//   can at most stop a flux in one step, never reverse it, however thin the
//   film (the limit of implicit friction).
// - open front: a face opens as soon as the water on one side stands above
//   its bed, as in their scheme, where the upwind depth alone keeps a drying
//   cell from giving more than it holds. The default opens a face into a dry
//   cell only once a front, advancing at sqrt(g D) + u from the face behind,
//   has crossed the cell before it: over a dry bed the front then runs at a
//   third of the speed of Ritter's dam break.
// - head front: their treatment of a flooding front whole, the three choices
//   above and two more. A face carries the depth of the cell its flux comes
//   from, above the face's bed (their upwind depth h*, which both makes the
//   face velocity u = q / h* and moves the water); and where the flow
//   accelerates along itself the momentum advection keeps the energy head
//   instead of the momentum, with the pressure gradient on that same depth
//   (head_front.hpp). Without the upwind depth a face between a wet and a dry
//   cell carries half the depth of the wet one and the front moves on half
//   its water; without the head form the flux form loses head at every cell
//   of the rarefaction behind it.
// - subgrid: the head front over a bed known finer than the cell (Casulli
//   2009; Volp, van Prooijen and Stelling 2013; subgrid_bed.hpp). With one
//   bed per cell the upwind depth of a face on a slope is the water of the
//   lower cell above the bed of the higher one, a step of the slope times
//   the cell: the coarser the cells, the less water the face carries and the
//   lower the run-up. Over the subgrid a cell's surface is the level of its
//   water over its own sloping bed (continuity holds the volume V(eta), not
//   eta - zb), and a face carries the cross-section of the water over the
//   straight bed between its two corners.
#include "state/model_state.hpp"

namespace vq {

// m: the thinnest water a face carries in its velocity and friction.
inline constexpr float film_depth = 0.01f;

// Sets the beds of the cells and faces (centre bed, subgrid) and the floor of
// the face depth (film) of the chosen treatment, after the default beds are
// set.
void shoreline_set_up(const Grid &grid, const ShorelineChoices &choices, Bed &bed, ModelConstants &constants);

} // namespace vq
