#pragma once
// The Thomas algorithm for the tridiagonal lines of a line relaxation,
//
//   sub_k x_{k-1} + diag_k x_k + sup_k x_{k+1} = r_k,   k = k0..k1,
//
// without pivoting (every diagonal holds 1/dt plus non-negative terms):
//
//   factorisation:   p_k0 = diag_k0,   p_k = diag_k - (sub_k / p_{k-1}) sup_{k-1}
//   elimination:     d_k0 = r_k0,      d_k = r_k - (sub_k / p_{k-1}) d_{k-1}
//   substitution:    x_k1 = d_k1 / p_k1,  x_k = (d_k - sup_k x_{k+1}) / p_k
//
// Within one relaxation the coefficients are fixed and only the right sides
// change from sweep to sweep, since r_k takes the latest values of the two
// neighbouring lines: r_k = rhs_k - a_k q_k - a'_k q'_k. So the pivots p are
// computed once per relaxation, by exactly the operations above, and each
// sweep runs only the elimination and the substitution (the multipliers
// sub_k / p_{k-1} come again from the stored pivots, off the chain of either
// recurrence).
//
// Each recurrence is one chain of dependent operations, so a thread runs
// several independent lines in step (N of them): the processor overlaps their
// chains and N lines take little longer than one. Every line's arithmetic is
// the same whatever N is.
#include <cstddef>

namespace vq {

// One factorisation step: the pivot of point k from the pivot of point k-1.
inline float next_pivot(float diag, float sub, float prev_pivot, float prev_sup)
{
    return diag - (sub / prev_pivot) * prev_sup;
}

// Pivots of N lines stored contiguously, points 1..n: b[l][k] from
// diag[l], sub[l] and sup[l] at the same k.
template <int N>
inline void factor_lines(const float *const (&diag)[N], const float *const (&sub)[N], const float *const (&sup)[N],
                         float *const (&b)[N], int n)
{
    float p[N];
    for (int l = 0; l < N; ++l) {
        p[l] = diag[l][1];
        b[l][1] = p[l];
    }
    for (int k = 2; k <= n; ++k)
        for (int l = 0; l < N; ++l) {
            p[l] = next_pivot(diag[l][k], sub[l][k], p[l], sup[l][k - 1]);
            b[l][k] = p[l];
        }
}

// One line of a sweep, every array indexed by the point k along the line.
struct TridiagonalLine {
    const float *sub; // coefficient of point k-1
    const float *sup; // coefficient of point k+1
    const float *b;   // pivots
    const float *rhs; // right side without the neighbouring lines
    const float *a;   // coupling to the line before, whose values are q
    const float *q;
    const float *a2; // coupling to the line after, whose values are q2
    const float *q2;
    float *d; // work: the eliminated right sides
};

// Forward elimination of N lines in step, points k0..k1.
template <int N> inline void eliminate(const TridiagonalLine (&l)[N], int k0, int k1)
{
    float dk[N];
    for (int n = 0; n < N; ++n) {
        dk[n] = l[n].rhs[k0] - l[n].a[k0] * l[n].q[k0] - l[n].a2[k0] * l[n].q2[k0];
        l[n].d[k0] = dk[n];
    }
    for (int k = k0 + 1; k <= k1; ++k)
        for (int n = 0; n < N; ++n) {
            const float m = l[n].sub[k] / l[n].b[k - 1];
            dk[n] = (l[n].rhs[k] - l[n].a[k] * l[n].q[k] - l[n].a2[k] * l[n].q2[k]) - m * dk[n];
            l[n].d[k] = dk[n];
        }
}

// Back substitution of N lines in step, points k1 down to k0, after their
// elimination. store(n, k, x) puts the solution of line n at point k; then
// at_point(k) runs, once per point, for work that can go on in the shadow of
// the divisions.
template <int N, class Store, class AtPoint>
inline void substitute(const TridiagonalLine (&l)[N], int k0, int k1, Store &&store, AtPoint &&at_point)
{
    float x[N];
    for (int n = 0; n < N; ++n) {
        x[n] = l[n].d[k1] / l[n].b[k1];
        store(n, k1, x[n]);
    }
    at_point(k1);
    for (int k = k1 - 1; k >= k0; --k) {
        for (int n = 0; n < N; ++n) {
            x[n] = (l[n].d[k] - l[n].sup[k] * x[n]) / l[n].b[k];
            store(n, k, x[n]);
        }
        at_point(k);
    }
}

} // namespace vq
