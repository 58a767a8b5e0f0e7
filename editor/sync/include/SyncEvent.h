#pragma once
// An automatic-reset event that carries a value: one thread sets it, the worker waits for it
// with a time limit and takes the value, which resets it.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace tv::editor
{

class SyncEvent
{
public:
    void set(int value)
    {
        {
            std::lock_guard<std::mutex> l(lock_);
            value_ = value;
        }
        changed_.notify_all();
    }
    // The value once set (and the event reset), or nullopt after timeoutMs.
    std::optional<int> wait(int timeoutMs)
    {
        std::unique_lock<std::mutex> l(lock_);
        if (!changed_.wait_for(l, std::chrono::milliseconds(timeoutMs),
                               [this] { return value_.has_value(); }))
            return std::nullopt;
        const int v = *value_;
        value_.reset();
        return v;
    }
    void reset()
    {
        std::lock_guard<std::mutex> l(lock_);
        value_.reset();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<int> value_;
};

} // namespace tv::editor
