#pragma once
// A demo member's voice side, as Tv_Voice speaks it: it answers a call (TCP 1389: the
// control connection, then the caller's speech connection, then its own) and, each time the
// caller lets go of the talk button, speaks a short greeting back; it takes a public voice
// message (TCP 1856: "k", then "a" per packet) and answers with a short public voice message
// to the sender. One call at a time: while busy another caller gets "b", another public
// message "f".
//
// The greeting is prepared once at start: espeak-ng reads it, it is turned into 8 kHz 8-bit
// samples and encoded with the suite's LPC-10 codec into 70-byte blocks.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

class QProcess;
class QTcpServer;

namespace tvs::demo
{

// What a demo member says when it answers a call or a public voice message.
QString greetingText(const QString& nickname, const QString& city);
// 8 kHz 8-bit samples encoded block by block (the last one padded with silence).
QByteArray encodeSpeech(const QByteArray& samples);

class DemoVoice : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSetUpMs = 15000; // a call not established by then is dropped
    static constexpr int kCallMs = 180000; // the demo member hangs up after three minutes
    static constexpr int kGreetingsPerCall = 3;
    static constexpr int kBurstGapMs = 2200;   // no packet this long after one: the caller let go
    static constexpr int kPacketPaceMs = 1000; // a greeting's packets go a little faster than
                                               // they play, so the caller hears no gaps
    static constexpr int kPublicPackets = 12;  // a public message of 15 s is ten packets
    static constexpr int kPublicMs = 30000;    // a public connection open longer is closed
    static constexpr int kPublicTries = 5;     // a busy fellow is tried again this often
    static constexpr int kPublicRetryMs = 3000;

    struct Hooks {
        // Whether this member may answer a public voice message from `ip` now (the crowd
        // answers one message with one answer, and a fellow only so often).
        std::function<bool(const QString& ip)> claimPublicAnswer;
    };

    DemoVoice(QString nickname, QHostAddress address, Hooks hooks, QObject* parent = nullptr);
    ~DemoVoice() override;

    bool listen(quint16 callPort, quint16 publicPort);
    void close();
    // Where fellows take public voice messages.
    void setPublicPort(quint16 port) { publicPort_ = port; }
    void setPublicAnswerDelay(int ms) { publicDelayMs_ = ms; }

    // Reads `text` with espeak-ng in the background; greetingReady() or greetingFailed()
    // follows.
    void prepareGreeting(const QString& text);
    void setGreeting(QByteArray blocks) { greeting_ = std::move(blocks); }
    const QByteArray& greeting() const { return greeting_; }

    bool inCall() const { return control_ != nullptr; }
    bool established() const { return established_; }
    QString callerNickname() const { return callerNick_; }

signals:
    void greetingReady();
    void greetingFailed(const QString& why);
    void callEstablished(const QString& ip, const QString& caller);
    void greetingSent(const QString& ip, int blocks);
    void callEnded(const QString& ip);
    void publicTaken(const QString& ip, int packets);
    void publicAnswered(const QString& ip, bool delivered);

private:
    void onCallConnection();
    void onPublicConnection();
    void onControlReadable();
    void onSpeechReadable();
    void onCallerLetGo();
    void sendNextPacket();
    void callerAudioEnded();
    void hangUp();
    void endCall();
    void refuse(QTcpSocket* socket, const char* byte);
    void onPublicReadable();
    void endPublicIn();
    void answerPublic(const QString& ip, int tries);
    void onPublicOutReadable();
    void endPublicOut(bool delivered);

    QString nickname_;
    QHostAddress address_;
    Hooks hooks_;
    QByteArray greeting_;
    QProcess* espeak_ = nullptr;
    QTcpServer* callServer_ = nullptr;
    QTcpServer* publicServer_ = nullptr;
    quint16 publicPort_ = 1856;
    int publicDelayMs_ = 1500;

    // The call.
    QPointer<QTcpSocket> control_, speechIn_, speechOut_;
    QString peerIp_, callerNick_;
    int count_ = 0;
    bool expectNick_ = false, established_ = false;
    QByteArray inPacket_; // the caller's packet being received (never longer than one)
    int greetings_ = 0;
    QList<QByteArray> outgoing_; // the greeting's packets still to go
    QTimer setUpTimer_, callTimer_, gapTimer_, paceTimer_, lingerTimer_;

    // A public message being received, and the answer being sent.
    QPointer<QTcpSocket> publicIn_, publicOut_;
    QByteArray publicPacket_;
    int publicPackets_ = 0;
    QTimer publicInTimer_;
    QString publicOutIp_;
    int publicOutTries_ = 0;
    QList<QByteArray> publicOutgoing_;
    bool publicOutStarted_ = false;
    QTimer publicOutTimer_;
};

} // namespace tvs::demo
