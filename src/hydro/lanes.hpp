#pragma once
// Sixteen lines of a sweep side by side, one value of each in a vector of
// sixteen lanes, so that one instruction advances sixteen recurrences.
//
// Each lane does exactly the single-precision operation that the scalar code
// does (no contraction, no reassociation across lanes), so a line solved in a
// lane gives the same bits as the same line solved alone. The vector width of
// the processor decides how many instructions a lane operation takes (one on
// AVX-512, two on AVX2, four on SSE2), never its result.
#include <cstring>
#include <utility>

namespace vq {

inline constexpr int lane_count = 16;

typedef float Lanes __attribute__((vector_size(lane_count * sizeof(float))));

#define VQ_LANE_INLINE [[gnu::always_inline]] inline

VQ_LANE_INLINE void load(Lanes &v, const float *p)
{
    std::memcpy(&v, p, sizeof v);
}

VQ_LANE_INLINE void store(float *p, const Lanes &v)
{
    std::memcpy(p, &v, sizeof v);
}

namespace lane_detail {

// Index c of the pair (a, b) after the swap of the blocks of h values:
// lanes with the h bit set take, in the first result, the values of b from
// h lanes lower, and in the second the values of a from h lanes higher.
constexpr int first_of_swap(int c, int h)
{
    return (c & h) ? lane_count + c - h : c;
}
constexpr int second_of_swap(int c, int h)
{
    return (c & h) ? lane_count + c : c + h;
}
// Index c of every second value of 31 values p[0..30] held in a = p[0..15]
// and b = p[15..30]: p[2c] is a[2c] for c < 8 and b[2c - 15] after.
constexpr int every_second_of(int c)
{
    return c < lane_count / 2 ? 2 * c : lane_count + 2 * c - (lane_count - 1);
}

// Index c of the first (a = p[0..15]) and second (b = p[15..30]) results of
// putting the lanes of v into every second value of 31 values p[0..30],
// the values between kept: p[2m] = v[m].
constexpr int spread_first(int c)
{
    return c % 2 == 0 ? lane_count + c / 2 : c;
}
constexpr int spread_second(int c)
{
    return c % 2 == 1 ? lane_count + (lane_count - 1 + c) / 2 : c;
}

template <int H, std::size_t... C> VQ_LANE_INLINE void swap_blocks(Lanes &a, Lanes &b, std::index_sequence<C...>)
{
    const Lanes x = __builtin_shufflevector(a, b, first_of_swap(C, H)...);
    const Lanes y = __builtin_shufflevector(a, b, second_of_swap(C, H)...);
    a = x;
    b = y;
}

// Rows r and r + h of every pair exchange their off-diagonal h x h blocks.
template <int H> VQ_LANE_INLINE void swap_stage(Lanes (&r)[lane_count])
{
    for (int a = 0; a < lane_count; ++a)
        if ((a & H) == 0) swap_blocks<H>(r[a], r[a + H], std::make_index_sequence<lane_count>{});
}

template <std::size_t... C>
VQ_LANE_INLINE void pick_every_second(Lanes &v, const Lanes &a, const Lanes &b, std::index_sequence<C...>)
{
    v = __builtin_shufflevector(a, b, every_second_of(C)...);
}

template <std::size_t... C> VQ_LANE_INLINE void spread(Lanes &a, Lanes &b, const Lanes &v, std::index_sequence<C...>)
{
    a = __builtin_shufflevector(a, v, spread_first(C)...);
    b = __builtin_shufflevector(b, v, spread_second(C)...);
}

} // namespace lane_detail

// r[k][l] becomes r[l][k]: sixteen runs of sixteen values, one per line,
// become sixteen points of the sixteen lines, and back.
VQ_LANE_INLINE void transpose(Lanes (&r)[lane_count])
{
    lane_detail::swap_stage<8>(r);
    lane_detail::swap_stage<4>(r);
    lane_detail::swap_stage<2>(r);
    lane_detail::swap_stage<1>(r);
}

// p[0], p[2], ..., p[30]: reads p[0..30] and nothing beyond.
VQ_LANE_INLINE void load_every_second(Lanes &v, const float *p)
{
    Lanes a, b;
    load(a, p);
    load(b, p + lane_count - 1);
    lane_detail::pick_every_second(v, a, b, std::make_index_sequence<lane_count>{});
}

// p[0], p[2], ..., p[30] = v, the values between rewritten as they stand:
// reads and writes p[0..30] and nothing beyond.
VQ_LANE_INLINE void store_every_second(float *p, const Lanes &v)
{
    Lanes a, b;
    load(a, p);
    load(b, p + lane_count - 1);
    lane_detail::spread(a, b, v, std::make_index_sequence<lane_count>{});
    store(p, a);
    store(p + lane_count - 1, b);
}

} // namespace vq
