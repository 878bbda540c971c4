// Copies of bands of columns for the y sweeps (line_bands.hpp).
#include "hydro/line_bands.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vq {

namespace {

// Copies columns i0..i0+n-1 of rows j = 2..ny of each field f[k] into
// out[k], column after column (out[k][c * len + j] = f[k](i0 + c, j)). Each
// row contributes a short contiguous run and each column comes out
// contiguous. Every row is a new stretch of memory that no prefetcher of the
// processor foresees, so the rows a few steps ahead are asked for early.
constexpr int gather_ahead = 24; // rows

template <int K>
void gather_columns(const Field *const (&f)[K], const int (&i0)[K], int n, int ny, std::size_t len,
                    float *const (&out)[K])
{
    const std::size_t st = f[0]->stride();
    int j = 2;
#if defined(__SSE2__)
    if (n == 4 * (n / 4)) {
        for (; j + 3 <= ny; j += 4) {
            const bool ahead = j + gather_ahead + 3 <= ny + 1;
            for (int k = 0; k < K; ++k) {
                const float *r0 = f[k]->data() + i0[k] + static_cast<std::size_t>(j) * st;
                if (ahead) {
                    for (int r = 0; r < 4; ++r) {
                        const float *a = r0 + static_cast<std::size_t>(gather_ahead + r) * st;
                        __builtin_prefetch(a);
                        __builtin_prefetch(a + n - 1);
                    }
                }
                for (int c = 0; c < n; c += 4) {
                    __m128 a = _mm_loadu_ps(r0 + c);
                    __m128 b = _mm_loadu_ps(r0 + st + c);
                    __m128 d = _mm_loadu_ps(r0 + 2 * st + c);
                    __m128 e = _mm_loadu_ps(r0 + 3 * st + c);
                    _MM_TRANSPOSE4_PS(a, b, d, e);
                    float *o = out[k] + static_cast<std::size_t>(c) * len + static_cast<std::size_t>(j);
                    _mm_storeu_ps(o, a);
                    _mm_storeu_ps(o + len, b);
                    _mm_storeu_ps(o + 2 * len, d);
                    _mm_storeu_ps(o + 3 * len, e);
                }
            }
        }
    }
#endif
    for (; j <= ny; ++j)
        for (int k = 0; k < K; ++k) {
            const float *r = f[k]->data() + i0[k] + static_cast<std::size_t>(j) * st;
            for (int c = 0; c < n; ++c)
                out[k][static_cast<std::size_t>(c) * len + static_cast<std::size_t>(j)] = r[c];
        }
}

} // namespace

void prepare_band(const MomentumSystem &sys, const Field &q, int band, int nx, int ny, float *slot)
{
    const int i0 = band_first_column(band);
    const std::size_t part = band_part(ny);
    const Field *const f[band_fields] = {&sys.rhs, &sys.apw, &sys.ape, &sys.aps, &sys.apn, &q};
    const int first[band_fields] = {i0, i0, i0, i0, i0, i0 + 1};
    float *const out[band_fields] = {slot,           slot + part, slot + 2 * part, slot + 3 * part, slot + 4 * part,
                                     slot + 5 * part};
    gather_columns(f, first, band_width(band, nx), ny, band_column_length(ny), out);
}

ShadowCopy shadow_copy(const MomentumSystem &sys, const Field &q, int band, int nx, int ny, float *slot)
{
    ShadowCopy sc;
    if (band >= band_count(nx)) return sc;
    const int i0 = band_first_column(band);
    sc.n = band_width(band, nx);
    sc.stride = q.stride();
    sc.len = band_column_length(ny);
    const Field *const f[band_fields] = {&sys.rhs, &sys.apw, &sys.ape, &sys.aps, &sys.apn, &q};
    for (int k = 0; k < band_fields; ++k) {
        sc.src[k] = f[k]->data() + i0 + (k == band_fields - 1 ? 1 : 0);
        sc.out[k] = slot + static_cast<std::size_t>(k) * band_part(ny);
    }
    return sc;
}

} // namespace vq
