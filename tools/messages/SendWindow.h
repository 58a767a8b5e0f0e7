#pragma once
// Send mode: a small window where the user records a voice message, plays it back, types a
// text message and sends both to a fellow Tovlet's folder on the FTP host.

#include "MessageSender.h"
#include "Prompts.h"
#include "Volume.h"

#include <QTimer>
#include <QWidget>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace tv
{
class AudioDevices;
class AudioInput;
class AudioOutput;
class FlatButton;
class Skin;
} // namespace tv

namespace tv::messages
{

class VoicePlayer;
class VoiceRecorder;
class VolumeSlider;

class SendWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kProgressMax = 135;

    SendWindow(std::unique_ptr<MessageSender> sender, AudioDevices& devices, const Skin& skin,
               Prompter prompter = messageBoxes(), QWidget* parent = nullptr);
    ~SendWindow() override;

    QString plainTitle() const;

    // The boxes' actions, as their clicks run them.
    void record();
    void play();
    void send();

    MessageSender& sender() { return *sender_; }
    VoiceRecorder* recorder() const { return recorder_.get(); }
    VoicePlayer* player() const { return player_; }
    QPlainTextEdit* textField() const { return text_; }
    QProgressBar* progressBar() const { return progress_; }
    FlatButton* recordBox() const { return record_; }
    FlatButton* playBox() const { return play_; }
    FlatButton* sendBox() const { return send_; }
    FlatButton* closeBox() const { return close_; }
    VolumeSlider* volumeSlider() const { return volume_; }

signals:
    // The message reached the recipient's folder; the window closes next.
    void messageSent();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool openInput();
    bool openOutput();
    void playbackEnded();
    void recordingEnded();
    void animate();
    void sendEnded(bool ok);
    void applyVolume(int position);
    void showDevices();

    std::unique_ptr<MessageSender> sender_;
    AudioDevices& devices_;
    Prompter prompter_;
    std::unique_ptr<AudioInput> input_;
    std::unique_ptr<AudioOutput> output_;
    std::unique_ptr<VoiceRecorder> recorder_;
    VoicePlayer* player_;
    bool micUsable_ = true, speakerUsable_ = true;
    bool firstPlay_ = true;
    bool closeAfterSend_ = false;
    SavedVolume savedVolume_;
    QPixmap micOn_, micOff_, speakerOn_, speakerOff_;

    QLabel* speaker_;
    QLabel* mic_;
    VolumeSlider* volume_;
    FlatButton* record_;
    FlatButton* play_;
    FlatButton* send_;
    FlatButton* close_;
    QPlainTextEdit* text_;
    QProgressBar* progress_;
    QTimer animation_;
    int animationStep_ = 0;
    QString typed_; // what was typed, while the field shows something else
};

} // namespace tv::messages
