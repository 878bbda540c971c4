#pragma once
// A group of sixteen lines of one colour of a sweep, solved side by side in
// the lanes (lanes.hpp) by the Thomas algorithm of tridiagonal.hpp:
//
//   factorisation:   p_k0 = diag_k0,   p_k = diag_k - (sub_k / p_{k-1}) sup_{k-1}
//   elimination:     d_k0 = r_k0,      d_k = r_k - (sub_k / p_{k-1}) d_{k-1},
//                    r_k = (rhs_k - before_k q_before,k) - after_k q_after,k
//   substitution:    x_k1 = d_k1 / p_k1,  x_k = (d_k - sup_k x_{k+1}) / p_k
//
// The lines of a group are every second line of the sweep: lines first,
// first + 2, ..., first + 30. Their neighbouring lines are of the other
// colour, so no line of a group reads another line of it.
//
// The values of a group's lines lie apart in the fields and are gathered
// into lanes sixteen points at a time: an x line is a row, and sixteen runs
// of a row, one from each of sixteen rows, are turned into sixteen points of
// the sixteen lines by a transposition in the registers; a y line is a
// column, and the sixteen columns of a group meet every row in every second
// value of a run of 31, one load of two vectors. The solution goes back the
// same way. The eliminated right sides and the coefficients that the
// substitution needs wait in lane order in work storage of the thread.
#include <algorithm>
#include <cstddef>

#include "hydro/lanes.hpp"
#include "state/field.hpp"
#include "state/momentum_terms.hpp"

namespace vq {

// The coefficients of a system by their role on a line: the diagonal, the
// coefficients of the points before and after along it, and its couplings
// to the lines before and after it.
struct LineRoles {
    const Field *diag, *sub, *sup, *before, *after, *rhs;
};

// x lines are rows, coupled to the rows south (aps) and north (apn).
inline LineRoles x_line_roles(const MomentumSystem &m)
{
    return {.diag = &m.apc, .sub = &m.apw, .sup = &m.ape, .before = &m.aps, .after = &m.apn, .rhs = &m.rhs};
}

// y lines are columns, coupled to the columns west (apw) and east (ape).
inline LineRoles y_line_roles(const MomentumSystem &m)
{
    return {.diag = &m.apc, .sub = &m.aps, .sup = &m.apn, .before = &m.apw, .after = &m.ape, .rhs = &m.rhs};
}

// Lines first, first + 2, ... of a group (count of them, at most
// lane_count), points k0..k1 along them.
struct LaneGroup {
    int first, count, k0, k1;
    bool full() const { return count == lane_count; }
    int line(int l) const { return first + 2 * l; }
};

// Sixteen consecutive points of the group's lines, v[p][l] for point k + p
// of line l; n of them are points of the lines (n < 16 at the end).
using PointRun = Lanes[lane_count];

// The gathers ask for the values they will need a little later: every
// line of a group is a stream of its own through memory, more streams than
// the processor's prefetchers follow.
#ifndef VQ_ROW_AHEAD
#define VQ_ROW_AHEAD 64
#endif
#ifndef VQ_COLUMN_AHEAD
#define VQ_COLUMN_AHEAD 32
#endif
inline constexpr int row_ahead = VQ_ROW_AHEAD;       // points
inline constexpr int column_ahead = VQ_COLUMN_AHEAD; // rows

// x lines: line l is row line(l), point k is column k. A group of fewer
// than sixteen lines repeats its last line in the lanes left over, and the
// last run of a row reaches past its end, into the next row or, after the
// last row, into the stagger of the field's block (field.hpp); none of
// those values is used, and none is written.
static_assert(Field::stagger_floats >= lane_count - 2, "the last run of the last row stays in the block");
struct Rows {
    // The run of f at points k.. of the lines shifted by `shift` (the line
    // before: -1, after: +1).
    VQ_LANE_INLINE static void gather(const Field &f, const LaneGroup &g, int shift, int k, int, PointRun &v)
    {
        for (int l = 0; l < lane_count; ++l) {
            const float *run = f.row(g.line(std::min(l, g.count - 1)) + shift) + k;
            __builtin_prefetch(run + row_ahead);
            load(v[l], run);
        }
        transpose(v);
    }
    VQ_LANE_INLINE static void scatter(Field &q, const LaneGroup &g, int k, int n, PointRun &v)
    {
        if (n == lane_count) {
            transpose(v);
            for (int l = 0; l < g.count; ++l)
                store(q.row(g.line(l)) + k, v[l]);
            return;
        }
        for (int p = 0; p < n; ++p)
            for (int l = 0; l < g.count; ++l)
                q.row(g.line(l))[k + p] = v[p][l];
    }
};

// y lines: line l is column line(l), point k is row k. The last run of a
// column repeats its last row in the points left over; a group of fewer
// than sixteen lines, whose run of a row would reach past it, is gathered
// value by value.
struct Columns {
    VQ_LANE_INLINE static void gather(const Field &f, const LaneGroup &g, int shift, int k, int n, PointRun &v)
    {
        if (g.full()) {
            for (int p = 0; p < lane_count; ++p) {
                const float *run = f.row(k + std::min(p, n - 1)) + g.first + shift;
                const float *later = run + column_ahead * f.stride();
                __builtin_prefetch(later);
                __builtin_prefetch(later + lane_count - 1);
                __builtin_prefetch(later + 2 * lane_count - 2);
                load_every_second(v[p], run);
            }
            return;
        }
        for (int p = 0; p < lane_count; ++p)
            for (int l = 0; l < lane_count; ++l)
                v[p][l] = p < n && l < g.count ? f.row(k + p)[g.line(l) + shift] : 0.0f;
    }
    // A full group writes every second value of a run of 31 of each row:
    // the values between, of the other colour, are written back as they
    // stand, by the thread that alone may change them now.
    VQ_LANE_INLINE static void scatter(Field &q, const LaneGroup &g, int k, int n, PointRun &v)
    {
        if (g.full()) {
            for (int p = 0; p < n; ++p)
                store_every_second(q.row(k + p) + g.first, v[p]);
            return;
        }
        for (int p = 0; p < n; ++p) {
            float *row = q.row(k + p);
            for (int l = 0; l < g.count; ++l)
                row[g.line(l)] = v[p][l];
        }
    }
};

// Lane storage of a line: point k of line l at [k * lane_count + l].
VQ_LANE_INLINE float *at_point(float *lines, int k)
{
    return lines + static_cast<std::size_t>(k) * lane_count;
}
VQ_LANE_INLINE const float *at_point(const float *lines, int k)
{
    return lines + static_cast<std::size_t>(k) * lane_count;
}

// What the solve of a group reads, by role: the coefficients of its lines
// and the latest values of the lines before and after them.
enum class Take { diag, rhs, before, q_before, after, q_after, sub, sup };

inline constexpr int coefficient_count = 6; // all but the two neighbouring lines

// The place of a coefficient among the six.
constexpr int coefficient_index(Take t)
{
    return t == Take::diag     ? 0
           : t == Take::rhs    ? 1
           : t == Take::before ? 2
           : t == Take::after  ? 3
           : t == Take::sub    ? 4
                               : 5;
}

template <Take t> const Field &coefficient(const LineRoles &r)
{
    if constexpr (t == Take::diag) return *r.diag;
    if constexpr (t == Take::rhs) return *r.rhs;
    if constexpr (t == Take::before) return *r.before;
    if constexpr (t == Take::after) return *r.after;
    if constexpr (t == Take::sub) return *r.sub;
    return *r.sup;
}

// A group read from the fields of its system and written back into q.
template <class Lines> struct FieldLines {
    const LineRoles &r;
    Field &q;
    const LaneGroup &g;

    template <Take t> VQ_LANE_INLINE void gather(int k, int n, PointRun &v) const
    {
        if constexpr (t == Take::q_before)
            Lines::gather(q, g, -1, k, n, v);
        else if constexpr (t == Take::q_after)
            Lines::gather(q, g, 1, k, n, v);
        else
            Lines::gather(coefficient<t>(r), g, 0, k, n, v);
    }
    VQ_LANE_INLINE void scatter(int k, int n, PointRun &v) const { Lines::scatter(q, g, k, n, v); }
};

// One relaxation of the group's lines, factorised on the way: the solution
// replaces q on the lines. The quotient sub_k / p_{k-1} of the
// factorisation is the elimination's multiplier, one division for both. b,
// d and s are work storage of the thread, a line in lane storage each: the
// pivots, the eliminated right sides, the coefficients sup. The source
// (FieldLines, paired_columns.hpp) says where the values come from and where
// the solution goes; the arithmetic is the same for every source.
template <class Source>
VQ_LANE_INLINE void solve_group(const Source &src, const LaneGroup &g, float *b, float *d, float *s)
{
    PointRun diag, rhs, before, q_before, after, q_after, sub, sup;
    Lanes dk{}, pk{}, prev_sup{};
    for (int k = g.k0; k <= g.k1; k += lane_count) {
        const int n = std::min(lane_count, g.k1 - k + 1);
        src.template gather<Take::diag>(k, n, diag);
        src.template gather<Take::rhs>(k, n, rhs);
        src.template gather<Take::before>(k, n, before);
        src.template gather<Take::q_before>(k, n, q_before);
        src.template gather<Take::after>(k, n, after);
        src.template gather<Take::q_after>(k, n, q_after);
        src.template gather<Take::sub>(k, n, sub);
        src.template gather<Take::sup>(k, n, sup);
        for (int i = 0; i < n; ++i) {
            const Lanes rk = rhs[i] - before[i] * q_before[i] - after[i] * q_after[i];
            if (k + i == g.k0) {
                dk = rk;
                pk = diag[i];
            } else {
                const Lanes m = sub[i] / pk;
                dk = rk - m * dk;
                pk = diag[i] - m * prev_sup;
            }
            prev_sup = sup[i];
            store(at_point(b, k + i), pk);
            store(at_point(d, k + i), dk);
            store(at_point(s, k + i), sup[i]);
        }
    }
    Lanes x, pivot;
    load(pivot, at_point(b, g.k1));
    x = dk / pivot;
    store(at_point(d, g.k1), x);
    for (int k = g.k1 - 1; k >= g.k0; --k) {
        Lanes dd, sk;
        load(dd, at_point(d, k));
        load(sk, at_point(s, k));
        load(pivot, at_point(b, k));
        x = (dd - sk * x) / pivot;
        store(at_point(d, k), x);
    }
    PointRun out;
    for (int k = g.k0; k <= g.k1; k += lane_count) {
        const int n = std::min(lane_count, g.k1 - k + 1);
        for (int i = 0; i < n; ++i)
            load(out[i], at_point(d, k + i));
        src.scatter(k, n, out);
    }
}

} // namespace vq
