#include "Background.h"
#include "tv/CodePage.h"

#include "Net.h"

#include <QHostInfo>

namespace tv::client
{

QString plainTitle(const QString& number)
{
    return QStringLiteral(" Tovera 2001     (My Tovlet Number: %1)").arg(number);
}

QString newMessageTitle(const QString& number)
{
    return plainTitle(number) + QStringLiteral("      ** New Message **");
}

// For "Hi", ticks 1, 3 and 5 show it whole and 2 and 4 blank it, 6 shows it whole again, 7 shows
// "i", and 8, which is n + 6, ends the run.
std::optional<QString> marqueeTitle(const QString& notice, int tick)
{
    const int n = int(notice.size());
    if (tick <= 0 || tick >= n + 6)
        return std::nullopt;
    if (tick <= 5)
        return tick % 2 == 1 ? notice : QStringLiteral(" ");
    return notice.mid(tick - 6);
}

// The indent runs 0, 2, 4, 2 spaces over each four ticks: tick 1 none, 2 two, 3 four, 4 two.
QString hintBlinkText(int tick)
{
    static const QString still = QStringLiteral("<- Click to select a category.");
    if (tick >= 17 || tick <= 0)
        return still;
    if (tick % 2 == 0)
        return QStringLiteral("  ") + still;
    if (tick % 4 == 3)
        return QStringLiteral("    ") + still;
    return still;
}

NoticeFetch::NoticeFetch(QString host, quint16 port, QHostAddress bindAddress, QObject* parent)
    : QObject(parent), host_(std::move(host)), port_(port), bind_(std::move(bindAddress))
{
    timer_.setSingleShot(true);
    timer_.setInterval(20000);
    connect(&timer_, &QTimer::timeout, this, [this] { finish(false); });
}

void NoticeFetch::start()
{
    // Covers the whole fetch, lookup included; arriving data does not restart it.
    timer_.start();
    QHostInfo::lookupHost(host_, this, [this](const QHostInfo& info) {
        const QHostAddress target = firstIpv4(info.addresses());
        if (target.isNull()) {
            finish(false);
            return;
        }
        auto* s = new QTcpSocket(this);
        socket_ = s;
        if (!bindOutgoing(*s, bind_)) {
            finish(false);
            return;
        }
        connect(s, &QTcpSocket::connected, this, [this] {
            connected_ = true;
            socket_->write(QByteArrayLiteral("GET Ms.txt \r\n"));
        });
        connect(s, &QTcpSocket::readyRead, this, [this] {
            // keep reading so the host can finish, but hold only what is kept
            const QByteArray chunk = socket_->readAll();
            if (text_.size() < kNoticeMax)
                text_ += chunk.left(kNoticeMax - text_.size());
        });
        connect(s, &QTcpSocket::disconnected, this, [this] { finish(true); });
        connect(s, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            // the host closing is the normal end of the notice
            finish(e == QAbstractSocket::RemoteHostClosedError);
        });
        s->connectToHost(target, port_);
    });
}

void NoticeFetch::finish(bool ok)
{
    if (done_)
        return;
    done_ = true;
    timer_.stop();
    // what arrived before a receive error or a silent spell is still the notice
    ok = ok || connected_;
    if (QTcpSocket* s = socket_) {
        if (ok)
            text_ += s->readAll().left(std::max<qsizetype>(0, kNoticeMax - text_.size()));
        socket_ = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    if (ok)
        emit received(tv::fromWire(text_.left(kNoticeMax)));
    else
        emit failed();
}

} // namespace tv::client
