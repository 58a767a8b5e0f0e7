#pragma once
// The sliced waits and the socket handles that the blocking client's pieces share: every wait
// runs in slices so that the reply time-out and a cancellation can end it, and every socket
// the library hands out is known by its handle.

#include "FtpState.h"

#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <QTcpServer>

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <optional>

namespace tvftp
{

constexpr int kSliceMs = 25;

// The time-out may be shortened for tests.
int timeoutMs();

enum class WaitEnd { Ready, Closed, Failed, TimedOut, Cancelled };
enum class Timed { No, Yes };

// The reply timer fired (or a caller said so): ends the wait under way.
void expire(TvProgress* w);

// Runs `step(sliceMs)` until it gives a result, the time-out passes (when timed) or a
// cancellation arrives.
template <class Step> WaitEnd waitUntil(Timed timed, Step step)
{
    abortWait = false;
    ++waiting;
    const QDeadlineTimer deadline(timed == Timed::Yes ? qint64(timeoutMs()) : qint64(-1));
    WaitEnd end;
    for (;;) {
        if (abortWait.exchange(false)) {
            end = WaitEnd::Cancelled;
            break;
        }
        if (timed == Timed::Yes && deadline.hasExpired()) {
            expire(state().window);
            abortWait = false;
            end = WaitEnd::TimedOut;
            break;
        }
        const int slice = timed == Timed::Yes
                              ? int(std::min<qint64>(kSliceMs, deadline.remainingTime()))
                              : kSliceMs;
        if (const std::optional<WaitEnd> r = step(std::max(slice, 0))) {
            end = *r;
            break;
        }
    }
    --waiting;
    return end;
}

// Waits until the stream has bytes to read (Ready), ended cleanly (Closed) or failed.
WaitEnd waitReadable(QAbstractSocket& s);

// recv(): bytes read, 0 when the peer closed, -1 on a failure, time-out or cancellation.
qsizetype recvSome(QAbstractSocket& s, char* buf, qsizetype max);

bool writeAll(QAbstractSocket& s, const char* data, qsizetype length);

// A pause that a cancellation cuts short: false when cancelled.
bool pause(int ms);

std::shared_ptr<QAbstractSocket> stream(TvSocket h);
std::shared_ptr<QTcpServer> listener(TvSocket h);
TvSocket enroll(std::shared_ptr<QAbstractSocket> s);
void forget(TvSocket h);

// Closes a data or listening socket without a progress text.
void drop(TvSocket h);

// Formats a command and sends it through getreply (a command too long to send whole is
// refused).
int vcommand(TvProgress* w, TvSocket ctrl, const char* format, va_list args);
int commandf(TvProgress* w, TvSocket ctrl, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

} // namespace tvftp
