#pragma once
// The main client's background work: the notice fetched every 15 minutes and run through
// the title, and the blinking category hint at start-up.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <optional>

namespace tv::client
{

constexpr int kNoticeMax = 127;
constexpr int kNoticePeriodMs = 900000;
constexpr int kMarqueeTickMs = 200;
constexpr int kHintBlinkTickMs = 150;

QString plainTitle(const QString& number);
QString newMessageTitle(const QString& number);

// The title at marquee tick `tick` (from 1) for the notice; nullopt when the marquee is over
// (tick n + 6).
std::optional<QString> marqueeTitle(const QString& notice, int tick);

// The category hint text at blink tick `tick` (1-17); tick 17 and later give the still text.
QString hintBlinkText(int tick);

// Fetches the notice: connect, "GET Ms.txt \r\n", gather until the host closes, keep the
// first 127 characters. Asynchronous. Once connected, the notice is what arrived, also when
// the receiving ends in an error or the host goes silent past the time-out (received());
// a failure to connect ends silently (failed()).
class NoticeFetch : public QObject
{
    Q_OBJECT
public:
    NoticeFetch(QString host, quint16 port, QHostAddress bindAddress, QObject* parent = nullptr);
    void start();
    void setTimeout(int ms) { timer_.setInterval(ms); }

signals:
    void received(const QString& notice);
    void failed();

private:
    void finish(bool ok);

    QString host_;
    quint16 port_;
    QHostAddress bind_;
    QPointer<QTcpSocket> socket_;
    QByteArray text_;
    QTimer timer_;
    bool done_ = false;
    bool connected_ = false;
};

} // namespace tv::client
