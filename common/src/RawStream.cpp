/*
 * Takes a connected socket away from QAbstractSocket and runs it on a raw descriptor, so that an
 * orderly close and an error code reach the owner as separate signals. takeOver duplicates the
 * descriptor and carries over what Qt had already buffered; start hands those bytes out first and
 * only then begins reading. Writes go out at once where possible, and the rest waits in a queue
 * until the write notifier fires. Any slot may close or delete the stream, so the code checks for
 * that after emitting received.
 */
#include "tv/RawStream.h"

#include <QAbstractSocket>
#include <QPointer>
#include <QSocketNotifier>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tv
{

std::unique_ptr<RawStream> RawStream::takeOver(QAbstractSocket& socket)
{
#ifdef Q_OS_WIN
    (void)socket;
    return {}; // the socket keeps the connection; its errors are all there is
#else
    // A null result here or below leaves the caller's socket connected and still in charge.
    if (socket.state() != QAbstractSocket::ConnectedState)
        return {};
    // Bytes left in Qt's write buffer would be lost by the abort below, so the takeover is refused
    // unless all of them have gone to the system.
    socket.flush();
    if (socket.bytesToWrite() > 0)
        return {};
    const int fd = ::fcntl(int(socket.socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return {};
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // Must come before abort, which discards Qt's read buffer.
    const QByteArray early = socket.readAll();
    // Closing the socket closes only its own descriptor: the connection stays open on ours.
    const QSignalBlocker quiet(&socket);
    socket.abort();
    return std::unique_ptr<RawStream>(new RawStream(fd, early));
#endif
}

RawStream::RawStream(qintptr fd, QByteArray early) : fd_(fd), early_(std::move(early))
{
    reader_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    reader_->setEnabled(false);
    connect(reader_.get(), &QSocketNotifier::activated, this, &RawStream::readAvailable);
    writer_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    writer_->setEnabled(false);
    connect(writer_.get(), &QSocketNotifier::activated, this, &RawStream::flushPending);
}

// Connect to received before calling this, as buffered bytes are emitted from inside the call.
void RawStream::start()
{
    if (!isOpen())
        return;
    QPointer<RawStream> self(this);
    if (!early_.isEmpty()) {
        // The exchange empties early_ first, so a second start cannot deliver the same bytes
        // again.
        emit received(std::exchange(early_, {}));
        if (!self || !isOpen())
            return;
    }
    reader_->setEnabled(true);
}

RawStream::~RawStream()
{
    end();
}

// Can be called repeatedly: released notifiers are null and fd_ is -1 the second time.
void RawStream::end()
{
    // The stream may end inside a notifier's own signal: the notifiers go once it is over.
    for (auto* n : {reader_.release(), writer_.release()}) {
        if (n) {
            n->setEnabled(false);
            n->disconnect(this);
            n->deleteLater();
        }
    }
#ifndef Q_OS_WIN
    if (fd_ >= 0)
        ::close(int(fd_));
#endif
    fd_ = -1;
}

void RawStream::close()
{
    end();
}

// True means queued, not sent; false means the stream was already closed.
bool RawStream::write(const QByteArray& bytes)
{
    if (!isOpen())
        return false;
    pending_ += bytes;
    flushPending();
    return true;
}

void RawStream::flushPending()
{
#ifndef Q_OS_WIN
    while (isOpen() && !pending_.isEmpty()) {
        const ssize_t n =
            ::send(int(fd_), pending_.constData(), size_t(pending_.size()), MSG_NOSIGNAL);
        if (n > 0) {
            // A send may take only part: with 10000 bytes queued and 4096 accepted, 5904 stay for
            // the next round.
            pending_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The kernel buffer is full; the notifier calls this method again once there is room.
            writer_->setEnabled(true);
            return;
        }
        // A send that fails loses what was queued; the receive side reports the end.
        pending_.clear();
        break;
    }
    // An idle socket is nearly always writable, so an enabled notifier would fire without pause.
    if (writer_)
        writer_->setEnabled(false);
#endif
}

void RawStream::readAvailable()
{
#ifndef Q_OS_WIN
    QPointer<RawStream> self(this);
    char buffer[4096];
    for (;;) {
        if (!isOpen())
            return;
        const ssize_t n = ::recv(int(fd_), buffer, sizeof buffer, 0);
        if (n > 0) {
            emit received(QByteArray(buffer, qsizetype(n)));
            if (!self)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        const int code = n == 0 ? 0 : errno;
        // Ended before the signal, so slots see a closed stream and may delete it; nothing touches
        // the object afterwards.
        end();
        if (code == 0)
            emit closed();
        else
            emit failed(code);
        return;
    }
#endif
}

} // namespace tv
