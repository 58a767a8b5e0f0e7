/*
 * Raises and reports the process's limit on open file descriptors on Unix, and tells when a
 * descriptor comes near it. On other systems the functions answer 0 or false, and callers must
 * read 0 as no known limit.
 */
#include "tv/DescriptorLimit.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include <algorithm>

namespace tv
{

#ifdef Q_OS_UNIX
namespace
{
constexpr rlim_t kRaiseCap = 65536;
} // namespace
#endif

int raiseDescriptorLimit()
{
#ifdef Q_OS_UNIX
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0)
        return 0;
    // The soft limit may go up to the hard one: 1024 soft and 4096 hard asks for 4096. A soft
    // limit already higher is left alone.
    const rlim_t wanted = std::min(r.rlim_max, kRaiseCap);
    if (r.rlim_cur < wanted) {
        rlimit raised = r;
        raised.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            r = raised;
    }
    return int(std::min<rlim_t>(r.rlim_cur, kRaiseCap));
#else
    return 0;
#endif
}

int descriptorLimit()
{
#ifdef Q_OS_UNIX
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return 0;
    return int(std::min<rlim_t>(r.rlim_cur, 1 << 30));
#else
    return 0;
#endif
}

bool nearDescriptorLimit(qintptr descriptor, int margin)
{
#ifdef Q_OS_UNIX
    const int limit = descriptorLimit();
    // With a limit of 1024 and a margin of 24, descriptors from 1000 up count as near.
    return limit > 0 && descriptor >= 0 && descriptor >= qintptr(limit) - margin;
#else
    Q_UNUSED(descriptor);
    Q_UNUSED(margin);
    return false;
#endif
}

} // namespace tv
