#pragma once
// A red group of a y sweep and the black group that shares its cache lines,
// solved one after the other on one thread, the black group's values handed
// over in lane order instead of read again from the fields.
//
// In a y sweep a group's lines are columns, and every row of every field is
// a new cache line for them, read from memory. The black group paired with
// the red group of columns c, c + 2, ..., c + 30 is that of columns c - 1,
// c + 1, ..., c + 29: both meet each row of a field in the same 32 values,
// c - 1 .. c + 30. So the red group loads those 32 values once, takes the
// red ones, and keeps the black ones of the six coefficients in work storage
// of the thread (PairedRed). The black group needs the new values of its red
// neighbours, columns c - 2, c, ..., c + 30: the red group's solution, still
// in its work storage when the black group starts, and the last lane of the
// red group before, which each red group keeps point by point (StashedBlack).
// The values are the same bits as in the fields, so the solution is too.
#include <algorithm>
#include <cstddef>
#include <utility>

#include "hydro/lane_lines.hpp"

namespace vq {

// Work storage of a pair on one thread: the black group's coefficients in
// lane storage, and the last lane of the solution of the red groups of even
// and of odd number, one value a point.
struct PairStorage {
    float *coefficients[coefficient_count];
    float *last_lane[2];
};

namespace lane_detail {

template <std::size_t... C>
VQ_LANE_INLINE void split_colours(Lanes &even, Lanes &odd, const Lanes &a, const Lanes &b, std::index_sequence<C...>)
{
    even = __builtin_shufflevector(a, b, (2 * C)...);
    odd = __builtin_shufflevector(a, b, (2 * C + 1)...);
}

// Lane 0 of out the value w, lane l the lane l - 1 of v.
template <std::size_t... C> VQ_LANE_INLINE void shift_in(Lanes &out, const Lanes &v, float w, std::index_sequence<C...>)
{
    const Lanes from = {w};
    out = __builtin_shufflevector(v, from, (C == 0 ? lane_count : C - 1)...);
}

} // namespace lane_detail

// A full red group of a y sweep, read from the fields (columns g.first +
// 2 l), its black partner's coefficients kept on the way; its solution
// written into q, and its last lane into last_lane.
struct PairedRed {
    const LineRoles &r;
    Field &q;
    const LaneGroup &g;
    const PairStorage &pair;
    float *last_lane;

    template <Take t> VQ_LANE_INLINE void gather(int k, int n, PointRun &v) const
    {
        if constexpr (t == Take::q_before || t == Take::q_after) {
            FieldLines<Columns>{r, q, g}.template gather<t>(k, n, v);
        } else {
            const Field &f = coefficient<t>(r);
            float *black = pair.coefficients[coefficient_index(t)];
            for (int p = 0; p < lane_count; ++p) {
                const float *run = f.row(k + std::min(p, n - 1)) + g.first - 1;
                const float *later = run + column_ahead * f.stride();
                __builtin_prefetch(later);
                __builtin_prefetch(later + lane_count);
                __builtin_prefetch(later + 2 * lane_count - 1);
                Lanes a, b, even;
                load(a, run);
                load(b, run + lane_count);
                lane_detail::split_colours(even, v[p], a, b, std::make_index_sequence<lane_count>{});
                if (p < n) store(at_point(black, k + p), even);
            }
        }
    }
    VQ_LANE_INLINE void scatter(int k, int n, PointRun &v) const
    {
        for (int p = 0; p < n; ++p)
            last_lane[k + p] = v[p][lane_count - 1];
        Columns::scatter(q, g, k, n, v);
    }
};

// The full black group paired with the red group just solved, read from
// what that red group kept: its coefficients, the red group's solution
// (red, in lane storage) and the last lane of the red group before it.
struct StashedBlack {
    Field &q;
    const LaneGroup &g;
    const PairStorage &pair;
    const float *red;
    const float *last_lane;

    template <Take t> VQ_LANE_INLINE void gather(int k, int n, PointRun &v) const
    {
        for (int p = 0; p < lane_count; ++p) {
            const int at = k + std::min(p, n - 1);
            if constexpr (t == Take::q_after) {
                load(v[p], at_point(red, at));
            } else if constexpr (t == Take::q_before) {
                Lanes after;
                load(after, at_point(red, at));
                lane_detail::shift_in(v[p], after, last_lane[at], std::make_index_sequence<lane_count>{});
            } else {
                load(v[p], at_point(pair.coefficients[coefficient_index(t)], at));
            }
        }
    }
    VQ_LANE_INLINE void scatter(int k, int n, PointRun &v) const { Columns::scatter(q, g, k, n, v); }
};

} // namespace vq
