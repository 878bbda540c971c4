#pragma once
// Hand-overs between the threads of a pipeline: counts and flags that one
// thread raises and another waits on.
//
// A waiting thread spins for a short, bounded while (a hand-over usually
// comes within microseconds) and then sleeps in the kernel until a raise
// wakes it. It never spins or yields for longer: on a busy or virtual
// machine the thread it waits for may not be running, and a waiter that
// keeps the core only delays it.
//
// Every raise bumps the epoch of a Wakeup and wakes its sleepers; a waiter
// reads the epoch before it tests its condition and sleeps only while the
// epoch is unchanged, so no raise between the test and the sleep is missed.
// All of it is sequentially consistent: a hand-over happens a few thousand
// times per relaxation, not per point.
#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vq {

// Spins of a waiting thread before it sleeps: about 1.5 ms. A relaxation's
// hand-overs come every few hundred microseconds on the full grid; a waiter
// that slept after 0.1 ms paid the kernel's wake-up at most of them, and the
// whole step on 13 threads took 1.6 times as long as with spinning waiters.
inline constexpr int hand_over_spins = 65536;

inline void spin_pause()
{
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// The place where threads sleep until something they wait for is raised.
class Wakeup {
  public:
    unsigned epoch() const { return epoch_.load(); }
    // After a raise: wakes every sleeper, or one of them (any one will do).
    void wake_all()
    {
        epoch_.fetch_add(1);
        epoch_.notify_all();
    }
    void wake_one()
    {
        epoch_.fetch_add(1);
        epoch_.notify_one();
    }
    // Sleeps while the epoch is still `seen`.
    void sleep(unsigned seen) const { epoch_.wait(seen); }

  private:
    std::atomic<unsigned> epoch_{0};
};

// Returns once ready() holds: spins a little, then sleeps on w.
template <class Ready> void wait_until(const Wakeup &w, Ready &&ready)
{
    for (int spins = 0;; ++spins) {
        const unsigned seen = w.epoch();
        if (ready()) return;
        if (spins < hand_over_spins)
            spin_pause();
        else
            w.sleep(seen);
    }
}

// A count raised by the threads that finish things, read by those that wait
// for them.
class Count {
  public:
    void reset(int v = 0) { v_.store(v); }
    int get() const { return v_.load(); }
    void set(int v) { v_.store(v); }
    int add(int d) { return v_.fetch_add(d) + d; }

  private:
    std::atomic<int> v_{0};
};

// Tasks 0, 1, 2, ... handed out in order, each to one thread.
class Claims {
  public:
    void reset() { next_.store(0); }
    int peek() const { return next_.load(); }
    // Takes task `task` if it is still the next one; false if another thread
    // took it first.
    bool take(int task) { return next_.compare_exchange_strong(task, task + 1); }

  private:
    std::atomic<int> next_{0};
};

// A flag per task in storage of the caller's (one int each), set once the
// task is done.
class DoneFlags {
  public:
    DoneFlags(int *storage, int n) : flags_(storage), n_(n)
    {
        for (int k = 0; k < n_; ++k)
            std::atomic_ref<int>(flags_[k]).store(0);
    }
    void set(int k) { std::atomic_ref<int>(flags_[k]).store(1); }
    bool done(int k) const { return std::atomic_ref<int>(flags_[k]).load() != 0; }

  private:
    int *flags_;
    int n_;
};

} // namespace vq
