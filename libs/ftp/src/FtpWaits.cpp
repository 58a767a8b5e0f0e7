// The blocking client's sliced waits and socket handles, its process-wide state, its
// progress texts, and the reply timer and busy byte that its callers drive.

#include "FtpWaits.h"

#include <QThread>

#include <cstdio>

namespace tvftp
{

std::atomic<int> waiting{0};
std::atomic<bool> abortWait{false};

State& state()
{
    static State s;
    return s;
}

namespace
{

std::mutex busyLock;
unsigned char busyByte = 0;

constexpr int kDefaultTimeoutMs = 20000;

} // namespace

// The time-out may be shortened for tests.
int timeoutMs()
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue("TV_FTP_TIMEOUT_MS", &ok);
    return ok && v > 0 ? v : kDefaultTimeoutMs;
}

// The reply timer fired (or a caller said so): ends the wait under way.
void expire(TvProgress* w)
{
    show(w, "Timer has Expired\n");
    if (waiting.load() > 0) {
        state().cancel = true;
        abortWait = true;
        std::lock_guard<std::mutex> l(busyLock);
        busyByte = 0;
    }
}

// Waits until the stream has bytes to read (Ready), ended cleanly (Closed) or failed.
WaitEnd waitReadable(QAbstractSocket& s)
{
    return waitUntil(Timed::Yes, [&](int ms) -> std::optional<WaitEnd> {
        if (s.bytesAvailable() > 0)
            return WaitEnd::Ready;
        if (s.state() != QAbstractSocket::ConnectedState)
            return s.error() == QAbstractSocket::RemoteHostClosedError ||
                           s.error() == QAbstractSocket::UnknownSocketError
                       ? WaitEnd::Closed
                       : WaitEnd::Failed;
        s.waitForReadyRead(ms);
        return std::nullopt;
    });
}

// recv(): bytes read, 0 when the peer closed, -1 on a failure, time-out or cancellation.
qsizetype recvSome(QAbstractSocket& s, char* buf, qsizetype max)
{
    switch (waitReadable(s)) {
    case WaitEnd::Ready:
        return s.read(buf, max);
    case WaitEnd::Closed:
        return 0;
    default:
        return -1;
    }
}

bool writeAll(QAbstractSocket& s, const char* data, qsizetype length)
{
    if (s.state() != QAbstractSocket::ConnectedState || s.write(data, length) != length)
        return false;
    return waitUntil(Timed::Yes, [&](int ms) -> std::optional<WaitEnd> {
               if (s.bytesToWrite() == 0)
                   return WaitEnd::Ready;
               if (s.state() != QAbstractSocket::ConnectedState)
                   return WaitEnd::Failed;
               s.waitForBytesWritten(ms);
               return std::nullopt;
           }) == WaitEnd::Ready;
}

// A pause that a cancellation cuts short: false when cancelled.
bool pause(int ms)
{
    const QDeadlineTimer until(ms);
    return waitUntil(Timed::No, [&](int slice) -> std::optional<WaitEnd> {
               if (until.hasExpired())
                   return WaitEnd::Ready;
               QThread::msleep(ulong(std::min<qint64>(slice, until.remainingTime())));
               return std::nullopt;
           }) == WaitEnd::Ready;
}

std::shared_ptr<QAbstractSocket> stream(TvSocket h)
{
    auto& st = state();
    const auto it = st.streams.find(h);
    if (it == st.streams.end() || it->second->thread() != QThread::currentThread())
        return {};
    return it->second;
}

std::shared_ptr<QTcpServer> listener(TvSocket h)
{
    auto& st = state();
    const auto it = st.listeners.find(h);
    if (it == st.listeners.end() || it->second->thread() != QThread::currentThread())
        return {};
    return it->second;
}

TvSocket enroll(std::shared_ptr<QAbstractSocket> s)
{
    const TvSocket h = TvSocket(s->socketDescriptor());
    if (h == TV_INVALID_SOCKET)
        return TV_INVALID_SOCKET;
    state().streams[h] = std::move(s);
    return h;
}

void forget(TvSocket h)
{
    auto& st = state();
    st.streams.erase(h);
    st.listeners.erase(h);
    if (st.ctrl == h)
        st.ctrl = TV_INVALID_SOCKET;
    if (st.listen == h)
        st.listen = TV_INVALID_SOCKET;
    if (st.data == h)
        st.data = TV_INVALID_SOCKET;
}

// Closes a data or listening socket without a progress text.
void drop(TvSocket h)
{
    if (const auto s = stream(h))
        s->abort();
    if (const auto l = listener(h))
        l->close();
    forget(h);
}

int vcommand(TvProgress* w, TvSocket ctrl, const char* format, va_list args)
{
    char text[1024];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    if (n < 0 || n >= int(sizeof text)) {
        // A cut command could name something else; refuse it whole.
        show(w, "Sending Error");
        return 0;
    }
    return getreply(w, ctrl, text);
}

int commandf(TvProgress* w, TvSocket ctrl, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int commandf(TvProgress* w, TvSocket ctrl, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = vcommand(w, ctrl, format, args);
    va_end(args);
    return r;
}

void show(TvProgress* w, const char* text)
{
    if (w && w->show)
        w->show(w->context, text);
}

void showf(TvProgress* w, const char* format, ...)
{
    if (!w || !w->show)
        return;
    char text[4400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    w->show(w->context, text);
}

} // namespace tvftp

using namespace tvftp;

extern "C" {

void mytimerproc(TvProgress* w, unsigned int, uintptr_t, unsigned long)
{
    // No lock: this ends a wait that another thread may be holding the lock for.
    expire(w);
}

void myaborttimerproc(TvProgress*, unsigned int, uintptr_t, unsigned long)
{
}

void set_busy(unsigned char busy)
{
    std::lock_guard<std::mutex> l(busyLock);
    busyByte = busy;
}

unsigned char check_busy(void)
{
    std::lock_guard<std::mutex> l(busyLock);
    return busyByte;
}

} // extern "C"
