#pragma once
// Hand-overs between the threads of a pipeline: counts and flags that one
// thread raises and another waits on.
//
// A waiting thread spins for a bounded while and then sleeps in the kernel
// until a raise wakes it. It never spins or yields for longer: on a busy or
// virtual machine the thread it waits for may not be running, and a waiter
// that keeps the core only delays it. The bound is a time, not a count of
// pauses: a pause takes from about ten to over a hundred cycles from one
// processor to another.
//
// Every raise bumps the epoch of a Wakeup; a waiter reads the epoch before it
// tests its condition and sleeps only while the epoch is unchanged, so no
// raise between the test and the sleep is missed. A sleeper counts itself
// before it sleeps, and a raise calls the kernel only when it reads a
// sleeper: both sides write, then read the other's word, in one sequentially
// consistent order, so either the raiser sees the sleeper or the sleeper sees
// the new epoch. A hand-over among threads that are awake thus costs no system
// call: on a virtual machine a wake-up costs the waker some 8 us and the
// sleeper some 30 us more before it runs, and the recurrences of the line
// relaxation hand over a few hundred times per relaxation.
#include <atomic>
#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vq {

using SpinTime = std::chrono::microseconds;

inline void spin_pause()
{
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// A bounded spin: spin() pauses and tells whether the bound still holds. The
// clock is read every few pauses only (a read costs some 40 ns, a pause 10-50).
class SpinBound {
  public:
    explicit SpinBound(SpinTime bound) : bound_(bound) { restart(); }
    void restart()
    {
        pauses_ = 0;
        end_ = std::chrono::steady_clock::now() + bound_;
    }
    bool spin()
    {
        spin_pause();
        if (++pauses_ % pauses_per_look != 0) return true;
        return std::chrono::steady_clock::now() < end_;
    }

  private:
    static constexpr unsigned pauses_per_look = 16;
    SpinTime bound_;
    std::chrono::steady_clock::time_point end_;
    unsigned pauses_ = 0;
};

// The place where threads sleep until something they wait for is raised.
// The waiters that share the work raised here may join it; they say when
// they spin with nothing to do (idle), so that a raise that one of them will
// do for leaves the sleepers alone while another waiter will see it anyway.
class Wakeup {
  public:
    unsigned epoch() const { return epoch_.load(); }

    // After a raise: wakes every sleeper.
    void wake_all()
    {
        epoch_.fetch_add(1);
        if (sleepers_.load() > 0) epoch_.notify_all();
    }
    // After a raise that any one member will do for: one sleeper is woken
    // unless a member is idle, and will see it itself.
    void wake_one()
    {
        epoch_.fetch_add(1);
        if (idle_.load() == 0 && sleepers_.load() > 0) epoch_.notify_one();
    }
    // The same, but one sleeper is woken only when every member sleeps: a
    // member that is busy will look for more once it is done.
    void wake_one_if_all_asleep()
    {
        epoch_.fetch_add(1);
        const int sleeping = sleepers_.load();
        if (sleeping > 0 && sleeping >= members_.load()) epoch_.notify_one();
    }

    // Sleeps while the epoch is still `seen`.
    void sleep(unsigned seen)
    {
        sleepers_.fetch_add(1);
        epoch_.wait(seen);
        sleepers_.fetch_sub(1);
    }

    // A member from join to leave; idle from start_idle to stop_idle.
    void join() { members_.fetch_add(1); }
    void leave() { members_.fetch_sub(1); }
    void start_idle() { idle_.fetch_add(1); }
    void stop_idle() { idle_.fetch_sub(1); }

  private:
    // Apart from the counts the hand-overs raise, which their waiters read.
    alignas(64) std::atomic<unsigned> epoch_{0};
    std::atomic<int> sleepers_{0};
    std::atomic<int> members_{0};
    std::atomic<int> idle_{0};
};

// Returns once ready() holds: spins for at most `spin`, then sleeps on w.
template <class Ready> void wait_until(Wakeup &w, SpinTime spin, Ready &&ready)
{
    SpinBound bound(spin);
    for (;;) {
        const unsigned seen = w.epoch();
        if (ready()) return;
        if (!bound.spin()) w.sleep(seen);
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
