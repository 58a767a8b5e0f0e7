#include "PeerCardFetch.h"

#include "tv/Caret.h"

namespace tv::id
{

PeerCardFetch::PeerCardFetch(QString replyPath, QObject* parent)
    : QObject(parent), replyPath_(std::move(replyPath))
{
    timer_.setSingleShot(true);
    connect(&socket_, &QTcpSocket::connected, this, &PeerCardFetch::onConnected);
    connect(&socket_, &QTcpSocket::readyRead, this, &PeerCardFetch::onReadyRead);
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        // Takes what is still buffered before finish() aborts the socket and discards it.
        onReadyRead();
        finish(connected_ ? Outcome::Received : Outcome::ConnectFailed);
    });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (!connected_) {
            finish(Outcome::ConnectFailed);
            return;
        }
        // The fellow closing (or resetting) after its reply ends the reply.
        onReadyRead();
        finish(Outcome::Received);
    });
    connect(&timer_, &QTimer::timeout, this,
            [this] { finish(connected_ ? Outcome::Received : Outcome::ConnectFailed); });
}

void PeerCardFetch::start(const QString& ip, const QString& token, const QHostAddress& bindAddress,
                          quint16 port)
{
    request_ = "TVR," + toWire(token) + "\r\n";
    if (bindAddress != QHostAddress::Any && !socket_.bind(bindAddress)) {
        // Deferred, so that the caller always hears the outcome after start() returns.
        QTimer::singleShot(0, this, [this] { finish(Outcome::ConnectFailed); });
        return;
    }
    timer_.start(connectLimitMs_);
    socket_.connectToHost(QHostAddress(ip), port);
}

void PeerCardFetch::onConnected()
{
    connected_ = true;
    reply_.setFileName(replyPath_);
    if (!reply_.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        socket_.write(request_) != request_.size()) {
        finish(Outcome::SendFailed);
        return;
    }
    timer_.start(idleLimitMs_);
}

void PeerCardFetch::onReadyRead()
{
    if (done_ || !reply_.isOpen())
        return;
    const QByteArray piece = socket_.read(kReplyMax - received_);
    if (!piece.isEmpty()) {
        reply_.write(piece);
        received_ += piece.size();
        timer_.start(idleLimitMs_);
    }
    // A line that begins with "<" ends the card (its "<Info>" marker): whatever follows is
    // not read, so a fellow that keeps the connection open does not hold the card back.
    bool ended = false;
    for (char c : piece) {
        if (atLineStart_ && c == '<')
            ended = true;
        atLineStart_ = c == '\n';
    }
    if (ended || received_ >= kReplyMax)
        finish(Outcome::Received);
}

void PeerCardFetch::finish(Outcome outcome)
{
    if (done_)
        return;
    done_ = true;
    timer_.stop();
    // done_ is already set here, because abort() can emit disconnected, whose handler calls
    // finish() again.
    socket_.abort();
    reply_.close();
    emit finished(outcome);
}

} // namespace tv::id
