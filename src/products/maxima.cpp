#include "products/maxima.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "io/grid_file.hpp"
#include "products/cell_centre.hpp"

namespace vq {

void Maxima::started(const RunView &s)
{
    // every field of the maxima is one a checkpoint keeps, or the arrival level
    for (const auto &[name, f] : saved_fields())
        f->allocate(s.grid.nx, s.grid.ny);
    arrival_level_.allocate(s.grid.nx, s.grid.ny);
    arrival_.fill(never_reached);
    wet_since_.fill(-1.0f);
    const float dry = std::numeric_limits<float>::infinity();
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i) {
            const bool wet = s.flow.eta(i, j) - s.bed.zb(i, j) >= wet_depth;
            arrival_level_(i, j) = wet ? s.flow.eta(i, j) + arrival_rise : dry;
        }
    last_time_ = s.clock.time;
    speed_is_squared_ = true;
}

namespace {

// The rows j of the fields one step of the maxima reads and writes.
struct MaximaRow {
    const float *eta;
    const float *zb;
    const float *vs;    // y velocity on the south faces
    const float *vn;    // y velocity on the north faces
    const float *level; // arrival level
    float *hmax;
    float *smax2; // the square of the speed until the end of the run
    float *fmax;
    float *dvmax;
    float *hrmax;
    float *since;
    float *twet;
    float *arrival;
};

// One cell's share of a step.
[[gnu::always_inline]] inline void update_cell(const MaximaRow &r, int i, float uc, float t, float t_before)
{
    const float vc = 0.5f * (r.vs[i] + r.vn[i]);
    const float h = r.eta[i] - r.zb[i];
    const bool wet = h >= wet_depth;
    // speed and flux count only where there is water to speak of
    const float depth = wet ? h : 0.0f;
    const float speed2 = wet ? uc * uc + vc * vc : 0.0f;
    r.hmax[i] = std::max(r.hmax[i], depth);
    r.smax2[i] = std::max(r.smax2[i], speed2); // the root is taken once, at the end
    r.fmax[i] = std::max(r.fmax[i], depth * speed2);
    const float speed = std::sqrt(speed2);
    r.dvmax[i] = std::max(r.dvmax[i], depth * speed);
    r.hrmax[i] = std::max(r.hrmax[i], depth * (speed + Maxima::rating_speed_offset));
    // A cell wet now has been wet since the step began; a spell that ended
    // with the step before is added whole.
    const float since = r.since[i];
    const bool in_spell = since >= 0.0f;
    if (wet && !in_spell) r.since[i] = t_before;
    if (!wet && in_spell) {
        r.twet[i] = r.twet[i] + (t_before - since);
        r.since[i] = -1.0f;
    }
    if (r.arrival[i] < 0.0f) {
        const float level = r.level[i];
        const bool dry_at_start = level == std::numeric_limits<float>::infinity();
        if (dry_at_start ? wet : r.eta[i] >= level) r.arrival[i] = t;
    }
}

} // namespace

void Maxima::stepped(const RunView &s)
{
    const float t = s.clock.time, t_before = last_time_;
    const int nx = s.grid.nx;
    // Rows are independent: on a large grid they are shared among the threads
    // the model runs on, so that the maxima keep their small share of a step.
    const bool large = static_cast<long>(s.grid.nx) * static_cast<long>(s.grid.ny) >= 16384;
    (void)large;
#ifdef _OPENMP
#pragma omp parallel for schedule(static) if (large)
#endif
    for (int j = 1; j <= s.grid.ny; ++j) {
        const MaximaRow r{.eta = s.flow.eta.row(j),
                          .zb = s.bed.zb.row(j),
                          .vs = s.flow.v.row(south_face_row(j)),
                          .vn = s.flow.v.row(j),
                          .level = arrival_level_.row(j),
                          .hmax = hmax_.row(j),
                          .smax2 = smax_.row(j),
                          .fmax = fmax_.row(j),
                          .dvmax = dvmax_.row(j),
                          .hrmax = hrmax_.row(j),
                          .since = wet_since_.row(j),
                          .twet = twet_.row(j),
                          .arrival = arrival_.row(j)};
        const float *u = s.flow.u.row(j);
        // the edge columns as centre_u takes them, the inner ones in between
        update_cell(r, 1, centre_u(s.flow, s.grid.nx, 1, j), t, t_before);
        for (int i = 2; i <= nx - 1; ++i)
            update_cell(r, i, 0.5f * (u[i] + u[i + 1]), t, t_before);
        update_cell(r, nx, centre_u(s.flow, s.grid.nx, nx, j), t, t_before);
    }
    last_time_ = t;
}

void Maxima::save(StateWriter &w)
{
    for (const auto &[name, f] : saved_fields())
        w.part(name, f->data(), f->value_bytes());
    w.value("maxima.last_time", last_time_);
    w.value("maxima.speed_is_squared", speed_is_squared_);
}

void Maxima::resume(const RunView &s, const StateReader &r)
{
    started(s);
    for (const auto &[name, f] : saved_fields())
        r.copy(name, f->data(), f->value_bytes());
    last_time_ = r.value<float>("maxima.last_time");
    speed_is_squared_ = r.value<bool>("maxima.speed_is_squared");
}

void Maxima::finished(const RunView &s)
{
    for (int j = 1; j <= s.grid.ny; ++j)
        for (int i = 1; i <= s.grid.nx; ++i) {
            if (wet_since_(i, j) >= 0.0f) {
                twet_(i, j) = twet_(i, j) + (last_time_ - wet_since_(i, j));
                wet_since_(i, j) = -1.0f;
            }
            if (speed_is_squared_) smax_(i, j) = std::sqrt(smax_(i, j));
        }
    speed_is_squared_ = false;
    if (write_grid_files_) write_maxima_files(s, *this);
}

void write_maxima_files(const RunView &s, const Maxima &m)
{
    // The header of the snapshots, so that the same reader takes both.
    const GridHeader h{s.grid.nx, s.grid.ny, 0.0f, 0.0f, s.grid.dx};
    const struct {
        const char *name;
        const Field &f;
        int decimals;
    } files[] = {
        {"output/max_depth.mdt", m.max_depth(), Maxima::value_decimals},
        {"output/max_speed.mdt", m.max_speed(), Maxima::value_decimals},
        {"output/max_momentum_flux.mdt", m.max_momentum_flux(), Maxima::value_decimals},
        {"output/max_depth_velocity.mdt", m.max_depth_velocity(), Maxima::value_decimals},
        {"output/max_hazard_rating.mdt", m.max_hazard_rating(), Maxima::value_decimals},
        {"output/arrival_time.mdt", m.arrival_time(), Maxima::time_decimals},
        {"output/time_wet.mdt", m.time_wet(), Maxima::time_decimals},
    };
    for (const auto &f : files)
        write_grid_file(f.name, h, f.decimals, [&](int i, int j) { return f.f(i, j); });
}

} // namespace vq
