#pragma once
// The hosts the client's tests talk to: the reference service's real FTP host on a loopback
// address of its own, and a scripted host that misbehaves on purpose.

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace asyncftptest
{

inline const char* const kPassword = "Zu8-host-pw";

// The reference service's FTP host (the shared account "Tovlets" over a temporary home).
class RealFtpHost
{
public:
    RealFtpHost();
    ~RealFtpHost();
    RealFtpHost(const RealFtpHost&) = delete;
    RealFtpHost& operator=(const RealFtpHost&) = delete;

    bool ok() const { return ready_; }
    QString address() const { return address_; }
    quint16 port() const { return port_; }
    QString home() const { return home_.path(); }
    QString path(const QString& relative) const { return home() + u'/' + relative; }
    QString errorText() const { return error_; }

private:
    QTemporaryDir home_;
    QProcess process_;
    QString address_;
    quint16 port_ = 2121;
    bool ready_ = false;
    QString error_;
};

// One control connection of the scripted host, from the host's side.
class ScriptSession
{
public:
    ScriptSession(QTcpSocket& control, QHostAddress self) : control_(control), self_(self) {}
    void reply(const QByteArray& line) { raw(line + "\r\n"); }
    void raw(const QByteArray& bytes);
    void hangUp() { control_.disconnectFromHost(); }
    // Connects to the address of the last PORT (from `from`, else the host's own address),
    // sends the bytes and closes.
    bool sendData(const QByteArray& bytes, const QHostAddress& from = {});
    // Connects to the address of the last PORT and takes everything until it closes.
    std::optional<QByteArray> receiveData();
    void setPort(const QByteArray& argument);

private:
    QTcpSocket& control_;
    QHostAddress self_;
    QHostAddress dataHost_;
    quint16 dataPort_ = 0;
};

// A host run on a thread of its own: greets, then hands each command to the handler. What the
// handler leaves gets a plain answer: USER 331, PASS 230, CWD 250, PWD 257, MKD 257, TYPE,
// PORT, MODE 200, DELE, RMD 250, STOR (150, takes the data, 226), RETR (150 with the size,
// sends "Card", 226), QUIT 221 and a hang-up. Serves one connection after another.
class ScriptedHost
{
public:
    using Handler =
        std::function<bool(ScriptSession&, const QByteArray& verb, const QByteArray& arg)>;
    explicit ScriptedHost(Handler handler = {}, QByteArray greeting = "220 Ready.\r\n");
    ~ScriptedHost();
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    static QString address() { return QStringLiteral("127.153.0.2"); }
    quint16 port() const { return port_; }
    // Every command line received so far, and the data of every STOR.
    QByteArrayList commands() const;
    QByteArrayList stored() const;
    int connections() const { return connections_; }

private:
    Handler handler_;
    QByteArray greeting_;
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> stop_{false};
    std::atomic<quint16> port_{0};
    std::atomic<int> connections_{0};
    mutable std::mutex lock_;
    QByteArrayList commands_, stored_;
};

} // namespace asyncftptest
