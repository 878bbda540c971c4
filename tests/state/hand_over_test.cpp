#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "state/hand_over.hpp"

namespace vq {

// A waiter that has run out of its spin sleeps; every raise must still
// reach it, whether it comes at once or after the waiter has gone to sleep.
TEST(HandOver, WaitersSeeEveryRaiseAndWakeFromSleep)
{
    for (const int pause_every : {0, 1, 7}) {
        Wakeup w;
        Count c;
        constexpr int raises = 200;
        std::thread producer([&] {
            for (int k = 1; k <= raises; ++k) {
                if (pause_every > 0 && k % pause_every == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(300)); // beyond the spin
                c.set(k);
                w.wake_all();
            }
        });
        int seen = 0;
        for (int k = 1; k <= raises; ++k) {
            wait_until(w, SpinTime{20}, [&] { return c.get() >= k; });
            seen = c.get();
            EXPECT_GE(seen, k) << "pause every " << pause_every;
        }
        producer.join();
        EXPECT_EQ(seen, raises);
    }
}

TEST(HandOver, EachTaskIsClaimedOnce)
{
    Claims claims;
    constexpr int tasks = 10000;
    std::vector<int> taken(tasks, 0);
    const auto take_all = [&] {
        for (int k = claims.peek(); k < tasks; k = claims.peek())
            if (claims.take(k)) ++taken[k];
    };
    std::thread a(take_all), b(take_all);
    take_all();
    a.join();
    b.join();
    for (int k = 0; k < tasks; ++k)
        ASSERT_EQ(taken[k], 1) << "task " << k;
}

} // namespace vq
