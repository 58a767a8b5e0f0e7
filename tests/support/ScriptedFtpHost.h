#pragma once
// A scripted FTP host for the tests of both FTP clients: it runs on a thread of its own,
// greets, and hands each command to the test's handler, so a host can misbehave on purpose
// (split replies, silence, a dropped data connection). The good paths run against the real
// FTP host instead.

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tvtest
{

// One control connection of the scripted host, seen from the host's side.
class ScriptedFtpSession
{
public:
    ScriptedFtpSession(QTcpSocket& control, QHostAddress self) : control_(control), self_(self) {}
    void reply(const QByteArray& line) { raw(line + "\r\n"); }
    void raw(const QByteArray& bytes);
    void hangUp() { control_.disconnectFromHost(); }
    // Connects to the address of the last PORT (from `from`, else the host's own address),
    // sends the bytes and ends the data connection cleanly.
    bool sendData(const QByteArray& bytes, const QHostAddress& from = {});
    // Connects to the address of the last PORT and takes everything until it closes;
    // nullopt when the connection cannot be made.
    std::optional<QByteArray> receiveData();
    void setPort(const QByteArray& argument);
    QTcpSocket& control() { return control_; }

private:
    QTcpSocket& control_;
    QHostAddress self_;
    QHostAddress dataHost_;
    quint16 dataPort_ = 0;
};

class ScriptedFtpHost
{
public:
    // Returns true when it answered the command.
    using Handler =
        std::function<bool(ScriptedFtpSession&, const QByteArray& verb, const QByteArray& arg)>;

    // What the host answers to the commands the handler leaves.
    enum class Answers {
        // A log-on and its folder: USER 331, PASS 230, TYPE, PORT, NOOP 200, CWD 250, PWD
        // 257 "/", QUIT 221 and a hang-up; anything else 502.
        Session,
        // A member's folder with files: USER 331, PASS 230, CWD, DELE, RMD 250, PWD, MKD 257
        // "/m/7", TYPE, PORT, MODE 200, STOR (150, takes the data, 226), RETR (150 with the
        // size, sends "Card", 226), QUIT 221 and a hang-up; anything else 502.
        Files,
    };

    // Listens on `address` (a port of the system's choice) and serves one connection after
    // another until destroyed.
    ScriptedFtpHost(QHostAddress address, Answers answers, Handler handler = {},
                    QByteArray greeting = "220 Ready.\r\n");
    ~ScriptedFtpHost();
    ScriptedFtpHost(const ScriptedFtpHost&) = delete;
    ScriptedFtpHost& operator=(const ScriptedFtpHost&) = delete;

    quint16 port() const { return port_; }
    // Every command line received so far, and the data of every STOR the host took.
    QByteArrayList commands() const;
    QByteArrayList stored() const;
    int connections() const { return connections_; }

private:
    void serve(QTcpSocket& control);
    bool answer(ScriptedFtpSession& session, const QByteArray& verb, const QByteArray& arg);

    QHostAddress address_;
    Answers answers_;
    Handler handler_;
    QByteArray greeting_;
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> stop_{false};
    std::atomic<quint16> port_{0};
    std::atomic<int> connections_{0};
    mutable std::mutex lock_;
    QByteArrayList commands_, stored_;
};

} // namespace tvtest
