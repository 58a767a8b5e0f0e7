#pragma once
// The voice program's small window (class RealTimeSpeech32WClass, "My Voice Application"):
// speaker and microphone pictures, the volume slider, the "Test" box and the talk area.
// Hidden controls 569, 570, 572 and 574 carry the main client's texts; its commands 571,
// 573, 575, 576 and 629 arrive through the window's endpoint.

#include "CallEngine.h"
#include "VoicePrompts.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QCursor>
#include <QWidget>

#include <memory>

class QLineEdit;
class QListWidget;
class QSlider;

namespace tv::voice
{

class VoiceWindow : public QWidget, private VoicePrompts
{
    Q_OBJECT
public:
    static QString className() { return QStringLiteral("RealTimeSpeech32WClass"); }

    VoiceWindow(AudioDevices& devices, const QHostAddress& bind, const Skin& skin,
                QWidget* parent = nullptr);
    VoiceWindow(AudioDevices& devices, const QHostAddress& bind, const Skin& skin,
                CallEngine::Ports ports, QWidget* parent = nullptr);
    ~VoiceWindow() override;

    enum class Start { Ok, NoSoundDriver, ListenFailed, AlreadyRunning };
    // Probes the devices, opens the listeners and the endpoint.
    Start start();

    CallEngine& engine() { return engine_; }
    QRect talkArea() const { return QRect(120, 10, width() - 130, 50); }
    QRect testArea() const { return QRect(36, 41, 74, 18); }
    QSlider* volumeSlider() const { return slider_; }

signals:
    // The program should end (WM_DESTROY handled, or a listener failed on a toggle).
    void finished();
    // A command of the main client has been carried out.
    void commandDone(int id);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    void inform(const QString& title, const QString& text) override;
    void ask(const QString& title, const QString& text, std::function<void()> ok) override;
    void onCommand(int id);
    void onText(int control, const QString& text);
    void connectionFailure();
    void refresh();

    const Skin& skin_;
    AudioDevices& devices_;
    CallEngine engine_;
    WinbusEndpoint endpoint_;
    QLineEdit* peerNick_ = nullptr;
    QLineEdit* peerIp_ = nullptr;
    QLineEdit* ownNick_ = nullptr;
    QListWidget* recipients_ = nullptr;
    QSlider* slider_ = nullptr;
    QCursor talking_, notTalking_;
    bool pressed_ = false;
};

} // namespace tv::voice
