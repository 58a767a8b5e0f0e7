#pragma once
// The voice program without its window: the call listener (TCP 1389) and the public voice
// listener (TCP 1856), placing and answering calls over one control connection and two
// speech connections, push-to-talk, the echo test, hang-up, and public voice messages.
//
// Control bytes on the control connection: "1", "2", "c" (callee: connection accepted),
// "k" then the nickname (caller: threads run), "a" (callee: call established), "b" (busy),
// "v" (callee cannot play), "f" (a thread failed), "s" (set-up abandoned), "e" (hang-up).
//
// Lives on the window thread; every socket notification arrives there.

#include "BlockRing.h"
#include "SpeechStreams.h"
#include "VoiceAudio.h"
#include "VoicePrompts.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace tv::voice
{

class PublicSender;
class PublicReceiver;

inline constexpr quint16 CallPort = 1389;

struct CallTexts {
    static QString idleTitle() { return QStringLiteral("My Voice Application"); }
    static QString connecting() { return QStringLiteral("Connecting  ..."); }
    static QString connectedTo(const QString& nick)
    {
        return QStringLiteral("  Connected to  %1").arg(nick);
    }
};

class CallEngine : public QObject
{
    Q_OBJECT
public:
    struct Ports {
        quint16 call = CallPort;
        quint16 publicVoice = 1856;
    };

    CallEngine(AudioDevices& devices, QHostAddress bind, VoicePrompts& prompts,
               QObject* parent = nullptr);
    CallEngine(AudioDevices& devices, QHostAddress bind, VoicePrompts& prompts, Ports ports,
               QObject* parent = nullptr);
    ~CallEngine() override;

    // Opens and closes each device once to learn whether it is usable.
    void probeDevices();
    // Opens both listeners; false when either fails.
    bool listen();

    // The main client's commands.
    void placeCall(const QString& peerIp, const QString& peerNick, const QString& ownNick);
    bool toggleVoices();       // false when a listener would not open again
    bool togglePublicVoices(); // likewise
    void addRecipient(const QString& ip) { recipients_ << ip; }
    void startPublicRecording();
    void stopPublicRecording();
    // The window's close button.
    void hangUp();
    // The talk area and the "Test" box.
    void talkPressed();
    void talkReleased();
    void toggleEcho();
    // Program end: ends what runs, waits at most 15 s for the streams, restores the volume.
    void shutdown(std::function<void()> done);

    bool busy() const { return busy_; }
    bool connected() const { return connected_; }
    bool voicesAllowed() const { return voicesAllowed_; }
    bool publicVoicesAllowed() const { return publicAllowed_; }
    bool microphoneUsable() const { return micUsable_; }
    bool speakerUsable() const { return speakerUsable_; }
    bool echo() const { return echoOn_; }
    bool talking() const { return audio_.capturing() && !echoOn_; }
    bool publicMode() const { return publicMode_; }
    QString title() const { return title_; }
    QString testLabel() const
    {
        return echoOn_ || echoLabelStop_ ? QStringLiteral("Stop") : QStringLiteral("Test");
    }
    QStringList recipients() const { return recipients_; }
    VoiceAudio& audio() { return audio_; }
    int lastPublicDeliveries() const { return lastDelivered_; }

signals:
    void visibilityRequested(bool shown);
    void titleChanged(const QString& title);
    void stateChanged(); // devices, echo label, talking, busy
    void publicMessagePlayed();
    void closingDone();

private:
    enum class Role { None, Caller, Callee };
    void setTitle(const QString& title);
    void openDevices(Role role, std::function<void(bool)> next);
    void openOutputStep(Role role, int generation, std::function<void(bool)> next);
    void watchControl(QTcpSocket* socket);
    void onControlReadable();
    void onControlByte(char c);
    void onCallConnection();
    void onPublicConnection();
    void connectSpeech(QTcpSocket*& socket);
    void tryStartCaller();
    bool startStreams(QTcpSocket* send, QTcpSocket* receive);
    void stopStreams();
    void sendControl(const QByteArray& bytes);
    void abortCall(); // local failure: "s" to the peer, then as on "s"
    void failCall();  // "f" or "s" from the peer
    void closeCallSockets();
    void reset();
    void onCaptureFinished();
    void onReceiverEnded(SpeechStream* stream);
    void onSenderEnded(SpeechStream* stream);
    void onPlayerEnded(SpeechStream* stream);
    void onPublicSent();
    void onPublicReceived();
    void retire(std::unique_ptr<SpeechStream> stream);
    void checkClosing();
    bool openListener(std::unique_ptr<QTcpServer>& server, quint16 port);

    AudioDevices& devices_;
    QHostAddress bind_;
    VoicePrompts& prompts_;
    Ports ports_;
    BlockRing outgoing_, incoming_;
    VoiceAudio audio_;
    std::unique_ptr<QTcpServer> callListener_, publicListener_;

    bool voicesAllowed_ = false, publicAllowed_ = false;
    bool micUsable_ = false, speakerUsable_ = false;
    bool busy_ = false, connected_ = false, expectNick_ = false;
    bool echoOn_ = false, echoLabelStop_ = false, echoEnding_ = false;
    bool publicMode_ = false, publicSending_ = false, publicReceiving_ = false;
    bool closing_ = false, startPending_ = false;
    Role role_ = Role::None;
    int count_ = 0;
    int generation_ = 0;
    int lastDelivered_ = 0;
    QString peerIp_, peerNick_, ownNick_, title_;
    QStringList recipients_;

    QPointer<QTcpSocket> control_, sendSocket_, receiveSocket_;
    QTimer connectTimer_, publicTimer_;
    // The callee's set-up, from "1" until the caller's nickname: as long as the caller's own
    // connect may take, then the call is abandoned.
    QTimer setupTimer_;
    std::unique_ptr<SpeechSender> sender_;
    std::unique_ptr<SpeechReceiver> receiver_;
    std::unique_ptr<SpeechPlayer> player_;
    std::unique_ptr<PublicSender> publicSender_;
    std::unique_ptr<PublicReceiver> publicReceiver_;
    std::vector<std::unique_ptr<SpeechStream>> retiring_;
    std::function<void()> closingDone_;
};

} // namespace tv::voice
