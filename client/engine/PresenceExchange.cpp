/*
 * Carries one request over one TCP connection, with a single timer running from the host lookup to
 * the answer. Every reported ending first calls close(), which sets done_ and detaches the socket,
 * then emits its outcome, if it has one, and finished last. sent_ separates the endings: before
 * the line is written they count as failed, afterwards as an unanswered or broken exchange.
 * Neither flag is ever reset, so an object serves one exchange.
 */
#include "PresenceExchange.h"

#include "Net.h"

#include <QHostInfo>

namespace tv::client
{

PresenceExchange::PresenceExchange(QString host, quint16 port, QHostAddress bindAddress,
                                   LineBuilder line, QObject* parent)
    : QObject(parent), host_(std::move(host)), port_(port), bind_(std::move(bindAddress)),
      line_(std::move(line))
{
    timer_.setSingleShot(true);
    timer_.setInterval(20000);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (sent_) {
            close();
            emit unanswered();
            emit finished();
        } else {
            fail();
        }
    });
}

PresenceExchange::~PresenceExchange()
{
    if (socket_)
        socket_->abort();
}

void PresenceExchange::start()
{
    timer_.start();
    QHostInfo::lookupHost(host_, this, [this](const QHostInfo& info) {
        const QHostAddress target = firstIpv4(info.addresses());
        if (target.isNull()) {
            fail();
            return;
        }
        auto* s = new QTcpSocket(this);
        socket_ = s;
        if (!bindOutgoing(*s, bind_)) {
            fail();
            return;
        }
        connect(s, &QTcpSocket::connected, this, [this] {
            const QByteArray line = line_ ? line_() : QByteArray();
            if (socket_->write(line) != line.size()) {
                fail();
                return;
            }
            socket_->flush();
            sent_ = true;
            emit sent();
        });
        connect(s, &QTcpSocket::readyRead, this, [this] {
            if (done_ || !socket_)
                return;
            // Up to two bytes are taken, but one is enough to finish, since only the first is
            // reported.
            const QByteArray answer = socket_->read(2);
            if (answer.isEmpty())
                return;
            close();
            emit answered(answer.at(0));
            emit finished();
        });
        connect(s, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (done_)
                return;
            if (!sent_) {
                // A remote close after sending is left to the disconnected handler, which finishes
                // without receiveError.
                fail();
            } else if (e != QAbstractSocket::RemoteHostClosedError) {
                close();
                emit receiveError();
                emit finished();
            }
        });
        connect(s, &QTcpSocket::disconnected, this, [this] {
            if (done_)
                return;
            // closed without an answer: the socket is closed and nothing else happens
            close();
            emit finished();
        });
        s->connectToHost(target, port_);
    });
}

void PresenceExchange::fail()
{
    if (done_)
        return;
    close();
    emit failed();
    emit finished();
}

void PresenceExchange::close()
{
    done_ = true;
    timer_.stop();
    if (QTcpSocket* s = socket_) {
        socket_ = nullptr;
        // Disconnecting comes first because abort() can emit disconnected, which would re-enter
        // the handlers. The socket may be emitting a signal at this moment, hence deleteLater.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

} // namespace tv::client
