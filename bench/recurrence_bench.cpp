// The floor of a line sweep on this machine: the two recurrences of the
// right-hand side of a factorised tridiagonal line, on data that sits in the
// first-level cache, one line after another, each line's right side taking
// the previous line's solution (as a sweep does).
//
//   forward       d'(k) = d(k) - m(k) * d'(k-1)            (multiply, subtract)
//   back          x(k)  = (d'(k) - c(k) * x(k+1)) / b(k)   (multiply, subtract, divide)
//
//   bench_recurrence [points_per_line] [lines]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Line {
    std::vector<float> m, b, c, r, s, d, x;
    explicit Line(int n) : m(n), b(n), c(n), r(n), s(n), d(n), x(n)
    {
        for (int k = 0; k < n; ++k) {
            const float t = static_cast<float>(k % 17) * 0.01f;
            m[k] = 0.05f + t;
            b[k] = 2.0f + t;
            c[k] = 0.1f - t * 0.5f;
            r[k] = 1.0f + t;
            s[k] = 0.2f + t;
            x[k] = 0.0f;
        }
    }
};

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Both recurrences per line; the right side of the next line reads this
// line's solution, so the lines form one chain as in a sweep.
float sweep(Line &L, int n, int lines)
{
    float *__restrict m = L.m.data();
    float *__restrict b = L.b.data();
    float *__restrict c = L.c.data();
    float *__restrict r = L.r.data();
    float *__restrict s = L.s.data();
    float *__restrict d = L.d.data();
    float *__restrict x = L.x.data();
    for (int l = 0; l < lines; ++l) {
        float dk = r[0] - s[0] * x[0];
        d[0] = dk;
        for (int k = 1; k < n; ++k) {
            dk = (r[k] - s[k] * x[k]) - m[k] * dk;
            d[k] = dk;
        }
        float xk = d[n - 1] / b[n - 1];
        x[n - 1] = xk;
        for (int k = n - 2; k >= 0; --k) {
            xk = (d[k] - c[k] * xk) / b[k];
            x[k] = xk;
        }
    }
    return x[0];
}

float forward_only(Line &L, int n, int lines)
{
    float dk = 0.0f;
    for (int l = 0; l < lines; ++l) {
        for (int k = 1; k < n; ++k) {
            dk = L.r[k] - L.m[k] * dk;
            L.d[k] = dk;
        }
    }
    return dk;
}

float back_only(Line &L, int n, int lines)
{
    float xk = 0.0f;
    for (int l = 0; l < lines; ++l) {
        for (int k = n - 2; k >= 0; --k) {
            xk = (L.r[k] - L.c[k] * xk) / L.b[k];
            L.x[k] = xk;
        }
    }
    return xk;
}

} // namespace

int main(int argc, char **argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 1099;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 20000;
    Line L(n);
    double best[3] = {1e30, 1e30, 1e30};
    float sink = 0.0f;
    for (int rep = 0; rep < 5; ++rep) {
        double t0 = now();
        sink += sweep(L, n, lines);
        double t1 = now();
        sink += forward_only(L, n, lines);
        double t2 = now();
        sink += back_only(L, n, lines);
        double t3 = now();
        best[0] = std::min(best[0], t1 - t0);
        best[1] = std::min(best[1], t2 - t1);
        best[2] = std::min(best[2], t3 - t2);
    }
    const double pts = static_cast<double>(n) * static_cast<double>(lines);
    std::printf("bare recurrences, %d points per line, %d lines (checksum %g)\n", n, lines, static_cast<double>(sink));
    std::printf("forward only:              %.2f ns per point\n", 1e9 * best[1] / pts);
    std::printf("back substitution only:    %.2f ns per point\n", 1e9 * best[2] / pts);
    std::printf("both, lines chained:       %.2f ns per point per sweep\n", 1e9 * best[0] / pts);
    return 0;
}
