#pragma once
// The thread schedule of line relaxations whose recurrences run on one
// solving thread per system, while helper threads do ahead of them what does
// not lie on their path.
//
// The work of one system, in the order its solving thread needs it:
//   chunks  its rows assembled and their x lines factorised, a chunk of rows
//           at a time; the first x sweep takes them as they come;
//   blocks  its y lines factorised, a block of columns at a time, once every
//           chunk is done; all of them before the first y sweep;
//   bands   the copies of the bands of columns of every y sweep, numbered
//           through all passes (band g is band g % bands of the y sweep of
//           pass g / bands), into slots that go round; band g is copied once
//           the x sweep of its pass is finished and its slot is free.
// Helpers take whatever piece of either system is due; the solving threads
// wait only for what they are about to use, and a piece they need that no
// helper has taken yet they do themselves: a sleeping helper would first
// have to wake, and on a busy machine it may not run at all. Every value is
// computed by the same operations in the same order whichever thread
// computes it, so the result does not depend on the number of threads.
//
// The solving threads are the critical path: they spin long before they
// sleep, since what they wait for is under way on another thread, and they
// wake a helper only when every helper sleeps (at the end of an x sweep).
// Helpers sleep sooner, as their waits are the long ones (a whole x sweep
// after the first); a helper that takes a piece while the next is due too
// wakes another if none is idle, so that the wake-ups when several pieces
// fall due at once cost the helpers, not the solving threads.
//
// Work, the numerics of one system, provides
//   int chunks, blocks, bands, passes;
//   int chunk_of_row(int j);               the chunk that holds row j
//   void do_chunk(int c), do_block(int b), copy_band(int g, int slot);
//   void sweep_x(int pass, wait_for_row);  wait_for_row(j) before row j
//   void start_y(int pass), solve_band(int band, int slot);
//   void do_all_alone();                   the whole relaxation, one thread
#include <algorithm>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "state/hand_over.hpp"

namespace vq {

// How long a solving thread spins for the piece it is about to use before it
// sleeps: several times the longest piece (a band copy, some 0.2 ms on the
// full grid), so that it sleeps only when the thread doing it has lost its
// core.
inline constexpr SpinTime solver_spin{2000};
// How long a helper spins with nothing due before it sleeps: a few of the
// intervals at which a y sweep frees a slot (some 0.2 ms), so that helpers
// stay awake through a y sweep and sleep through an x sweep.
inline constexpr SpinTime helper_spin{1000};

template <class Work, int Slots> class LinePipeline {
  public:
    // chunk_storage: one int per chunk, kept by the caller.
    LinePipeline(Work &work, int *chunk_storage, Wakeup &helpers)
        : w_(work), chunk_done_(chunk_storage, work.chunks), helpers_(helpers), total_(work.bands * work.passes)
    {
        for (Count &r : ready_)
            r.reset();
    }

    bool finished() const
    {
        return chunk_claims_.peek() >= w_.chunks && block_claims_.peek() >= w_.blocks && band_claims_.peek() >= total_;
    }

    // Whether a piece of helper work is due.
    bool due() const
    {
        if (chunk_claims_.peek() < w_.chunks) return true;
        if (block_claims_.peek() < w_.blocks) return chunks_done_.get() >= w_.chunks;
        const int g = band_claims_.peek();
        return g < total_ && g / w_.bands < open_sweeps_.get() && g - released_.get() < Slots;
    }

    // Does one piece of helper work if one is due; false if none is.
    bool help_once()
    {
        const int c = chunk_claims_.peek();
        if (c < w_.chunks) {
            take_chunk(c, Taker::helper);
            return true;
        }
        const int b = block_claims_.peek();
        if (b < w_.blocks) {
            if (chunks_done_.get() < w_.chunks) return false;
            take_block(b, Taker::helper);
            return true;
        }
        const int g = band_claims_.peek();
        if (g >= total_) return false;
        if (g / w_.bands >= open_sweeps_.get()) return false;
        if (g - released_.get() >= Slots) return false;
        take_band(g, Taker::helper);
        return true;
    }

    // The solving thread.
    void solve()
    {
        for (int pass = 0; pass < w_.passes; ++pass) {
            w_.sweep_x(pass, [&](int j) {
                if (pass > 0 || w_.chunks == 0) return;
                const int c = w_.chunk_of_row(j);
                if (chunk_done_.done(c)) return;
                take_chunk(c, Taker::solver);
                wait_until(solver_, solver_spin, [&] { return chunk_done_.done(c); });
            });
            open_sweeps_.set(pass + 1);
            helpers_.wake_one_if_all_asleep(); // the bands of this pass are due
            if (pass == 0) {
                // Every chunk is done, so the blocks are due.
                for (int b = block_claims_.peek(); b < w_.blocks; b = block_claims_.peek())
                    take_block(b, Taker::solver);
                wait_until(solver_, solver_spin, [&] { return blocks_done_.get() >= w_.blocks; });
            }
            w_.start_y(pass);
            for (int band = 0; band < w_.bands; ++band) {
                const int g = pass * w_.bands + band;
                const auto ready = [&] { return ready_[g % Slots].get() == g + 1; };
                if (!ready()) {
                    take_band(g, Taker::solver);
                    wait_until(solver_, solver_spin, ready);
                }
                w_.solve_band(band, g % Slots);
                released_.set(g + 1);
                helpers_.wake_one_if_all_asleep(); // a slot is free
            }
        }
    }

  private:
    enum class Taker { solver, helper };

    // Each piece, if it is still the next of its kind to take: its work, then
    // the raise for those that wait on it.
    void take_chunk(int c, Taker who)
    {
        if (!claimed(chunk_claims_, c, w_.chunks, who)) return;
        w_.do_chunk(c);
        chunk_done_.set(c);
        if (chunks_done_.add(1) == w_.chunks) helpers_.wake_one_if_all_asleep(); // the blocks are due
        solver_.wake_all();
    }
    void take_block(int b, Taker who)
    {
        if (!claimed(block_claims_, b, w_.blocks, who)) return;
        w_.do_block(b);
        if (blocks_done_.add(1) == w_.blocks) solver_.wake_all();
    }
    void take_band(int g, Taker who)
    {
        if (!claimed(band_claims_, g, total_, who)) return;
        w_.copy_band(g, g % Slots);
        ready_[g % Slots].set(g + 1);
        solver_.wake_all();
    }

    // Takes task k of `claims`; once the last task of the system is taken,
    // the sleeping helpers wake to see that nothing is left. A helper that
    // takes a piece while another is due first calls another helper to it,
    // if none is idle.
    bool claimed(Claims &claims, int k, int count, Taker who)
    {
        if (!claims.take(k)) return false;
        if (k + 1 == count && finished())
            helpers_.wake_all();
        else if (who == Taker::helper && due())
            helpers_.wake_one();
        return true;
    }

    Work &w_;
    DoneFlags chunk_done_;
    Wakeup &helpers_;
    Wakeup solver_;
    int total_;
    Claims chunk_claims_, block_claims_, band_claims_;
    Count chunks_done_, blocks_done_, released_, open_sweeps_;
    Count ready_[Slots];
};

// A helper: does whatever piece of work of the pipelines is due until none
// is left, sleeping on `helpers` when none is due for a while.
template <class Pipeline> void help_pipelines(Pipeline *const *p, int n, Wakeup &helpers)
{
    helpers.join();
    SpinBound bound(helper_spin);
    bool idle = false;
    for (;;) {
        const unsigned seen = helpers.epoch();
        bool all_done = true;
        bool worked = false;
        for (int k = 0; k < n; ++k) {
            if (p[k]->finished()) continue;
            all_done = false;
            if (p[k]->help_once()) worked = true;
        }
        if (all_done) break;
        if (worked) {
            if (idle) helpers.stop_idle();
            idle = false;
        } else if (!idle) {
            helpers.start_idle();
            idle = true;
            bound.restart();
        } else if (!bound.spin()) {
            helpers.stop_idle();
            idle = false;
            helpers.sleep(seen);
        }
    }
    if (idle) helpers.stop_idle();
    helpers.leave();
}

// Runs n pipelines (n = 1 or 2) on `threads` threads: thread k < n solves
// system k, the others help. With no more threads than systems, each thread
// does all the work of its systems itself, in the order it is needed.
template <class Pipeline, class Work>
void run_pipelines(Pipeline *const *p, Work *const *work, int n, int threads, Wakeup &helpers)
{
#pragma omp parallel num_threads(threads)
    {
        int tid = 0, team = 1;
#ifdef _OPENMP
        tid = omp_get_thread_num();
        team = omp_get_num_threads();
#endif
        if (team <= n) {
            for (int k = tid; k < n; k += team)
                work[k]->do_all_alone();
        } else if (tid < n) {
            p[tid]->solve();
        } else {
            help_pipelines(p, n, helpers);
        }
    }
}

} // namespace vq
