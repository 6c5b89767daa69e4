#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Runs call on this thread. If it has not returned within the limit, the whole test program is
// ended with a message naming the case: a hang fails the test instead of stalling the run.
template <typename Call>
void callWithDeadline (const std::string& what, Call&& call, std::chrono::seconds limit = std::chrono::seconds (20))
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    std::thread watchdog ([&] {
        std::unique_lock<std::mutex> lock (mutex);
        if (! finished.wait_for (lock, limit, [&] { return done; }))
        {
            std::fprintf (stderr, "Still running after %d s, giving up: %s\n", (int) limit.count(), what.c_str());
            std::fflush (stderr);
            std::abort();
        }
    });

    call();

    {
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
}
