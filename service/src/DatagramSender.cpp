#include "DatagramSender.h"

#include <QtGlobal>

#if !defined(Q_OS_UNIX)
#error "the reference service's datagram sender needs POSIX sockets"
#endif

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <algorithm>

namespace tvs
{

namespace
{

// Datagrams handed to the kernel per call.
constexpr int kBatch = 64;
// A send buffer the kernel cannot free fast enough is waited out this long at a time, at most
// this many times in a row for one datagram, before that datagram counts as failed.
constexpr int kStallWaitMs = 10;
constexpr int kStallTries = 1000;

union SocketAddress {
    sockaddr any;
    sockaddr_in v4;
    sockaddr_in6 v6;
};

// `to` as an address of the socket's family; false when the socket cannot reach it.
bool toSocketAddress(const QHostAddress& to, quint16 port, int family, SocketAddress& out,
                     socklen_t& length)
{
    std::memset(&out, 0, sizeof out);
    bool isV4 = false;
    const quint32 v4 = to.toIPv4Address(&isV4);
    if (family == AF_INET) {
        if (!isV4)
            return false;
        out.v4.sin_family = AF_INET;
        out.v4.sin_port = htons(port);
        out.v4.sin_addr.s_addr = htonl(v4);
        length = sizeof out.v4;
        return true;
    }
    out.v6.sin6_family = AF_INET6;
    out.v6.sin6_port = htons(port);
    if (isV4) { // an IPv4 peer of a dual-stack socket: its mapped address
        out.v6.sin6_addr.s6_addr[10] = 0xff;
        out.v6.sin6_addr.s6_addr[11] = 0xff;
        const quint32 n = htonl(v4);
        std::memcpy(&out.v6.sin6_addr.s6_addr[12], &n, 4);
    } else {
        const Q_IPV6ADDR a = to.toIPv6Address();
        std::memcpy(&out.v6.sin6_addr, &a, 16);
        out.v6.sin6_scope_id = static_cast<uint32_t>(to.scopeId().toUInt());
    }
    length = sizeof out.v6;
    return true;
}

// The lane that carries every datagram to one address.
size_t laneOf(const SocketAddress& a, size_t lanes)
{
    size_t h = 0;
    if (a.any.sa_family == AF_INET) {
        h = a.v4.sin_addr.s_addr;
    } else {
        for (unsigned char b : a.v6.sin6_addr.s6_addr)
            h = h * 131 + b;
    }
    h ^= h >> 16;
    h *= 0x45d9f3b;
    h ^= h >> 16;
    return h % lanes;
}

} // namespace

struct DatagramSender::Lane {
    struct Datagram {
        QByteArray payload;
        SocketAddress to;
        socklen_t length;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Datagram> staged; // the owner's thread only, until handOff()
    std::vector<Datagram> pending;
    bool stopping = false;
    std::thread thread;
    pthread_t handle{};
};

DatagramSender::DatagramSender(QObject* parent) : QObject(parent)
{
}

DatagramSender::~DatagramSender()
{
    // What is queued still goes; then the senders end.
    handOff();
    for (auto& lane : lanes_) {
        {
            std::lock_guard lock(lane->mutex);
            lane->stopping = true;
        }
        lane->wake.notify_one();
    }
    for (auto& lane : lanes_)
        lane->thread.join();
    if (socket_ >= 0)
        ::close(socket_);
}

bool DatagramSender::bind(const QHostAddress& address, QString* error)
{
    auto fail = [&](const char* what) {
        if (error)
            *error = QStringLiteral("cannot %1 the datagram socket on %2: %3")
                         .arg(QLatin1String(what), address.toString(),
                              QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    if (socket_ >= 0)
        return true;
    bool isV4 = false;
    address.toIPv4Address(&isV4);
    // A specific IPv4 address: an IPv4 socket; anything else (any address, IPv6): a socket of
    // both kinds.
    const bool anyV4 = address == QHostAddress(QHostAddress::AnyIPv4);
    family_ = isV4 || anyV4 ? AF_INET : AF_INET6;
    const int fd = ::socket(family_, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail("create");
    if (family_ == AF_INET6) {
        const int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    // Room for a burst of announcements in the kernel; more only waits for the buffer.
    const int buffer = 4 * 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    SocketAddress local;
    socklen_t length = 0;
    if (anyV4 || address == QHostAddress(QHostAddress::Any) ||
        address == QHostAddress(QHostAddress::AnyIPv6)) {
        std::memset(&local, 0, sizeof local);
        local.any.sa_family = static_cast<sa_family_t>(family_);
        length = family_ == AF_INET ? sizeof local.v4 : sizeof local.v6;
    } else if (!toSocketAddress(address, 0, family_, local, length)) {
        errno = EAFNOSUPPORT;
        ::close(fd);
        return fail("bind");
    }
    if (::bind(fd, &local.any, length) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return fail("bind");
    }
    socket_ = fd;

    // All senders share the one socket, so every datagram leaves from the same port.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t lanes = std::clamp<unsigned>(cores / 2, 1, 4);
    for (size_t i = 0; i < lanes; ++i)
        lanes_.push_back(std::make_unique<Lane>());
    for (auto& lane : lanes_) {
        lane->thread = std::thread([this, l = lane.get()] { runLane(*l); });
        lane->handle = lane->thread.native_handle();
    }
    return true;
}

void DatagramSender::send(const QByteArray& payload, const QHostAddress& to, quint16 port)
{
    Lane::Datagram d{payload, {}, 0};
    if (lanes_.empty() || !toSocketAddress(to, port, family_, d.to, d.length)) {
        ++failed_;
        return;
    }
    lanes_[laneOf(d.to, lanes_.size())]->staged.push_back(std::move(d));
    peak_ = std::max(peak_, ++queued_);
    if (!handOffPosted_) {
        handOffPosted_ = true;
        QMetaObject::invokeMethod(this, &DatagramSender::handOff, Qt::QueuedConnection);
    }
}

void DatagramSender::handOff()
{
    handOffPosted_ = false;
    for (auto& lane : lanes_) {
        if (lane->staged.empty())
            continue;
        {
            std::lock_guard lock(lane->mutex);
            if (lane->pending.empty()) {
                lane->pending.swap(lane->staged);
            } else {
                lane->pending.insert(lane->pending.end(),
                                     std::make_move_iterator(lane->staged.begin()),
                                     std::make_move_iterator(lane->staged.end()));
                lane->staged.clear();
            }
        }
        lane->wake.notify_one();
    }
}

void DatagramSender::runLane(Lane& lane)
{
    std::vector<Lane::Datagram> work;
#if defined(__linux__)
    mmsghdr messages[kBatch];
#else
    struct {
        msghdr msg_hdr;
    } messages[kBatch];
#endif
    iovec pieces[kBatch];
    for (;;) {
        {
            std::unique_lock lock(lane.mutex);
            lane.wake.wait(lock, [&] { return lane.stopping || !lane.pending.empty(); });
            if (lane.pending.empty())
                return; // stopping, with nothing left
            work.swap(lane.pending);
        }
        size_t next = 0;
        int stalls = 0;
        while (next < work.size()) {
            const size_t n = std::min<size_t>(kBatch, work.size() - next);
            for (size_t i = 0; i < n; ++i) {
                Lane::Datagram& d = work[next + i];
                pieces[i].iov_base = d.payload.data();
                pieces[i].iov_len = static_cast<size_t>(d.payload.size());
                std::memset(&messages[i], 0, sizeof messages[i]);
                messages[i].msg_hdr.msg_name = &d.to;
                messages[i].msg_hdr.msg_namelen = d.length;
                messages[i].msg_hdr.msg_iov = &pieces[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            ++calls_;
#if defined(__linux__)
            const int r = ::sendmmsg(socket_, messages, static_cast<unsigned>(n), 0);
#else
            int r = 0; // one call per datagram where the kernel takes no batches
            while (size_t(r) < n &&
                   ::sendto(socket_, pieces[r].iov_base, pieces[r].iov_len, 0,
                            &work[next + size_t(r)].to.any, work[next + size_t(r)].length) >= 0)
                ++r;
            if (r == 0)
                r = -1;
#endif
            if (r > 0) {
                next += size_t(r);
                stalls = 0;
                finished(size_t(r), 0);
                continue;
            }
            const int e = r < 0 ? errno : EAGAIN;
            if (e == EINTR)
                continue;
            if ((e == EAGAIN || e == EWOULDBLOCK || e == ENOBUFS || e == ENOMEM) &&
                ++stalls < kStallTries) {
                pollfd p{socket_, POLLOUT, 0};
                ::poll(&p, 1, kStallWaitMs);
                continue;
            }
            // The first datagram cannot go at all (an address the host cannot reach): only it
            // is lost, as any datagram may be.
            ++next;
            stalls = 0;
            finished(1, 1);
        }
        work.clear(); // the payloads are released here, off the servers' thread
    }
}

void DatagramSender::finished(size_t count, size_t failed)
{
    sent_ += count - failed;
    failed_ += failed;
    if (queued_.fetch_sub(count) != count)
        return;
    {
        std::lock_guard lock(idleMutex_);
    }
    idle_.notify_all();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (queued_.load() == 0)
                emit drained();
        },
        Qt::QueuedConnection);
}

bool DatagramSender::flush(int timeoutMs)
{
    handOff();
    std::unique_lock lock(idleMutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return queued_.load() == 0; });
}

double DatagramSender::senderCpuSeconds() const
{
    double total = 0;
    for (const auto& lane : lanes_) {
        clockid_t clock;
        timespec t{};
        if (pthread_getcpuclockid(const_cast<std::thread&>(lane->thread).native_handle(), &clock) ==
                0 &&
            clock_gettime(clock, &t) == 0)
            total += double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    return total;
}

} // namespace tvs
