/*
 * Collects the library's progress texts and sets up the port and account that the tests connect
 * with. Texts arrive through a C-style callback and are stored under a lock, and the queries work
 * on a copy, so one thread can read while another still logs.
 */
#include "FtpTestSupport.h"

#include "tv/ServiceSettings.h"


#include <algorithm>

namespace ftptest
{

void ProgressLog::record(void* context, const char* text)
{
    auto* self = static_cast<ProgressLog*>(context);
    {
        // The lock is released before the hook runs, since the hook may make library calls that
        // log again and would otherwise block on it.
        std::lock_guard<std::mutex> l(self->lock_);
        self->texts_.emplace_back(text);
    }
    if (self->hook_ && !self->inHook_) {
        self->inHook_ = true;
        if (self->hook_(text))
            self->hook_ = nullptr;
        self->inHook_ = false;
    }
}

int ProgressLog::indexOf(const std::string& text, bool prefix) const
{
    const auto all = texts();
    // With prefix set, rfind from position 0 can match only at the start.
    for (size_t i = 0; i < all.size(); ++i)
        if (prefix ? all[i].rfind(text, 0) == 0 : all[i] == text)
            return int(i);
    return -1;
}

std::vector<std::string> ProgressLog::texts() const
{
    std::lock_guard<std::mutex> l(lock_);
    return texts_;
}

bool ProgressLog::has(const std::string& text) const
{
    const auto all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
}

bool ProgressLog::anyContains(const std::string& part) const
{
    const auto all = texts();
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

void ProgressLog::clear()
{
    std::lock_guard<std::mutex> l(lock_);
    texts_.clear();
}

void useFtpPort(quint16 port)
{
    // Loads everything first, so saving changes the port alone.
    tv::ServiceSettings s = tv::ServiceSettings::load();
    s.ftpPort = port;
    s.save();
}

void storeAccount(const char* host, const char* password)
{
    useFtpPort(1);
    func32_ChakOffLineMessage(nullptr, host, "Tovlets", password, "0");
}

} // namespace ftptest
