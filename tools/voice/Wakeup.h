#pragma once
// How an idle stream thread waits until it is woken or told to stop.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tv::voice
{

class Wakeup
{
public:
    void wake()
    {
        std::lock_guard guard(lock_);
        woken_ = true;
        cv_.notify_all();
    }
    void stop()
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        cv_.notify_all();
    }
    bool stopped() const
    {
        std::lock_guard guard(lock_);
        return stopped_;
    }
    // Waits until woken or stopped (at most `limit`); true when stopped. Clears the wake-up.
    bool wait(std::chrono::milliseconds limit)
    {
        std::unique_lock guard(lock_);
        cv_.wait_for(guard, limit, [this] { return woken_ || stopped_; });
        woken_ = false;
        return stopped_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable cv_;
    bool woken_ = false;
    bool stopped_ = false;
};

} // namespace tv::voice
