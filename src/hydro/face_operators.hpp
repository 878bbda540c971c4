#pragma once
// Operators on the faces of the staggered grid. Every face lies between two
// cells: the one on its minus side (west of an x face, south of a y face)
// and the one on its plus side (east, north).
#include <algorithm>

namespace vq {

// Surface difference across a face, plus side minus minus side, each side
// clipped to the bed of the face: water standing below the face's bed pushes
// nothing through it.
inline float clipped_surface_difference(float eta_minus, float eta_plus, float face_bed)
{
    return std::max(eta_plus, face_bed) - std::max(eta_minus, face_bed);
}

// Mean depth of the two cells of a face, never below the floor depth hmin (m).
inline float mean_face_depth(float d_minus, float d_plus, float hmin)
{
    return std::max(0.5f * (d_minus + d_plus), hmin);
}

// Depth of a face: the mean depth of its cells while the surface of either
// stands above the face's bed; otherwise the floor depth, so that the
// velocity of whatever flux the face has stays finite.
inline float face_depth(float face_bed, float eta_minus, float eta_plus, float d_minus, float d_plus, float hmin)
{
    return (face_bed < eta_plus || face_bed < eta_minus) ? mean_face_depth(d_minus, d_plus, hmin) : hmin;
}

// The surface of the cell the flux q of a face comes from; for still water
// the higher of the two.
inline float upwind_level(float eta_minus, float eta_plus, float q)
{
    return q > 0.0f ? eta_minus : (q < 0.0f ? eta_plus : std::max(eta_minus, eta_plus));
}

// Upwind depth of a face (Stelling and Duinmeijer 2003): the water of the
// cell the flux comes from, above the face's bed. Never below the floor depth
// hmin (m).
inline float upwind_face_depth(float face_bed, float eta_minus, float eta_plus, float q, float hmin)
{
    return std::max(upwind_level(eta_minus, eta_plus, q) - face_bed, hmin);
}

// A front fraction at which the front counts as having crossed its cell.
inline constexpr float front_crossed = 0.999f;

// A face is shut when one side is dry (depth at most dmin) and the water of
// the other side does not stand above the face's bed, or while neither front
// that could reach it (front_minus in the cell on the minus side,
// front_plus in the other) has crossed its cell.
inline bool face_shut(float face_bed, float eta_minus, float eta_plus, float d_minus, float d_plus, float dmin,
                      float front_minus, float front_plus)
{
    return (d_plus <= dmin && eta_minus <= face_bed) || (d_minus <= dmin && eta_plus <= face_bed) ||
           (front_minus < front_crossed && front_plus < front_crossed);
}

// First-order upwind weights of a momentum flux (face upstream, own face,
// face downstream) for the direction given by the sign of the deciding
// velocity or flux; still water counts as flowing in the positive direction.
inline void upwind(float deciding, float a, float &first, float &own, float &second)
{
    if (deciding < 0.0f) {
        first = 0.0f;
        own = -a;
        second = a;
    } else {
        first = -a;
        own = a;
        second = 0.0f;
    }
}

} // namespace vq
