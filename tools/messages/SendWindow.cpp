/*
 * Lets the user record a voice message, type a text or do both, and sends the result through the
 * MessageSender it owns. Recording, playing and sending exclude one another: record(), play() and
 * send() check the other activities before they start. The text box doubles as a status display,
 * so play() and send() keep the user's text in typed_ and make the box read-only until
 * playbackEnded() or sendEnded() restores it. Audio devices are opened on first use and held until
 * closeEvent(). Closing during a send only hides the window, and sendEnded() closes it later.
 */
#include "SendWindow.h"

#include "DeviceOpening.h"
#include "VoicePlayer.h"
#include "VoiceRecorder.h"
#include "VolumeSlider.h"
#include "tv/AudioDevices.h"
#include "tv/FlatButton.h"
#include "tv/RefusedChars.h"
#include "tv/Skin.h"
#include "tv/TitleFit.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>

namespace tv::messages
{

namespace
{

const QString kSending = QStringLiteral("Sending the message. Please wait...");

} // namespace

SendWindow::SendWindow(std::unique_ptr<MessageSender> sender, AudioDevices& devices,
                       const Skin& skin, Prompter prompter, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), sender_(std::move(sender)),
      devices_(devices), prompter_(std::move(prompter)), player_(new VoicePlayer(this)),
      micOn_(skin.picture(QStringLiteral("Voice_V_In"))),
      micOff_(skin.picture(QStringLiteral("Voice_V_dIn"))),
      speakerOn_(skin.picture(QStringLiteral("Voice_V_Out"))),
      speakerOff_(skin.picture(QStringLiteral("Voice_V_dOut"))), speaker_(new QLabel(this)),
      mic_(new QLabel(this)),
      volume_(new VolumeSlider(skin.picture(QStringLiteral("Voice_V")), this)),
      record_(new FlatButton(QStringLiteral("Record"), this)),
      play_(new FlatButton(QStringLiteral("Play"), this)),
      send_(new FlatButton(QStringLiteral("Send"), this)),
      close_(new FlatButton(QStringLiteral("Close"), this)), text_(new QPlainTextEdit(this)),
      progress_(new QProgressBar(this))
{
    setObjectName(QStringLiteral("MyAnswering32WClass"));
    // An accepted close deletes the window, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(plainTitle());
    const QColor bg = skin.colour(SkinBackground);
    QPalette p = palette();
    p.setColor(QPalette::Window, bg);
    setPalette(p);
    setAutoFillBackground(true);

    for (FlatButton* b : {record_, play_, send_, close_})
        b->setBackground(bg);
    record_->setToolTip(QStringLiteral("Start/Stop recording"));
    play_->setToolTip(QStringLiteral("Play what you've just recorded"));
    send_->setToolTip(QStringLiteral("Send the message"));
    close_->setToolTip(QStringLiteral("Close this window"));
    text_->setToolTip(QStringLiteral("Type a text message, up to 256 characters"));
    text_->setFrameShape(QFrame::Box);
    tv::refuseChars(text_);
    QPalette tp = text_->palette();
    tp.setColor(QPalette::Text, QColor(0, 0, 127));
    text_->setPalette(tp);
    // Cuts the text back to the limit after any edit, pasting included. setPlainText() fires this
    // signal again, but the nested call finds 256 characters and does nothing. It also resets the
    // cursor, hence the restore: a character typed at position 100 of a full text leaves the
    // cursor at 101 and drops the last character. While the box is read-only it shows status text,
    // which is left alone.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        if (text_->isReadOnly())
            return;
        const QString t = text_->toPlainText();
        if (t.size() > MessageSender::kMaxText) {
            QTextCursor c = text_->textCursor();
            const int pos = c.position();
            text_->setPlainText(t.left(MessageSender::kMaxText));
            c = text_->textCursor();
            c.setPosition(std::min(pos, MessageSender::kMaxText));
            text_->setTextCursor(c);
        }
    });
    progress_->setRange(0, kProgressMax);
    progress_->setTextVisible(false);
    progress_->hide();
    volume_->setValue(audio::DefaultSliderPosition);
    showDevices();

    connect(record_, &QAbstractButton::clicked, this, &SendWindow::record);
    connect(play_, &QAbstractButton::clicked, this, &SendWindow::play);
    connect(send_, &QAbstractButton::clicked, this, &SendWindow::send);
    connect(close_, &QAbstractButton::clicked, this, [this] {
        // The box is refused while recording or playing; the title bar's button is not.
        if ((recorder_ && recorder_->active()) || player_->playing())
            return;
        close();
    });
    connect(volume_, &VolumeSlider::applied, this, &SendWindow::applyVolume);
    connect(player_, &VoicePlayer::finished, this, &SendWindow::playbackEnded);
    connect(sender_.get(), &MessageSender::progress, this, &QWidget::setWindowTitle);
    connect(sender_.get(), &MessageSender::sent, this, &SendWindow::sendEnded);
    animation_.setInterval(350);
    connect(&animation_, &QTimer::timeout, this, &SendWindow::animate);

    resize(tv::widthForTitle(plainTitle(), 210 - 6), 255 - 22); // the title whole
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // On an available area of 1920 by 1040 at the origin, right() is 1919 and bottom() is
        // 1039, so the window goes to 734, 259.
        const QRect s = screen->availableGeometry();
        move(s.right() / 2 - 225, s.bottom() / 4);
    }
    text_->setFocus();
}

SendWindow::~SendWindow() = default;

QString SendWindow::plainTitle() const
{
    return QStringLiteral("  Message to ") + sender_->recipient().nickname;
}

void SendWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    speaker_->setGeometry(4, 8, 24, 16);
    volume_->setGeometry(35, 5, 76, 30);
    record_->setGeometry(w - 78, 10, 70, 51);
    mic_->setGeometry(4, 41, 24, 16);
    play_->setGeometry(35, 41, 76, 20);
    text_->setGeometry(10, 79, w - 20, 100);
    send_->setGeometry(10, 189, 76, 20);
    close_->setGeometry(w - 84, 189, 76, 20);
    progress_->setGeometry(0, height() - 12, w, 12);
}

void SendWindow::showDevices()
{
    mic_->setPixmap(micUsable_ && devices_.hasInput() ? micOn_ : micOff_);
    speaker_->setPixmap(speakerUsable_ && devices_.hasOutput() ? speakerOn_ : speakerOff_);
}

// Opens the microphone once and builds the recorder on it. After a failure micUsable_ is false,
// which makes record() return before it gets here again. The recorder holds a reference to
// *input_, so it must be destroyed before the device.
bool SendWindow::openInput()
{
    if (!input_) {
        input_ = openDevice<AudioInput>(
            devices_.hasInput(), [this] { return devices_.openInput(); }, prompter_, this);
        micUsable_ = input_ != nullptr;
        showDevices();
        if (input_) {
            recorder_ = std::make_unique<VoiceRecorder>(*input_, sender_->voicePath());
            connect(recorder_.get(), &VoiceRecorder::blockWritten, progress_,
                    &QProgressBar::setValue);
            // Only the bar disappears at the limit; the button keeps its "Stop" label until
            // record() handles the next press.
            connect(recorder_.get(), &VoiceRecorder::limitReached, progress_, &QWidget::hide);
            connect(recorder_.get(), &VoiceRecorder::finished, this, &SendWindow::recordingEnded);
        }
    }
    return input_ != nullptr;
}

// Works like openInput(): a failure clears speakerUsable_, and play() then refuses further
// presses.
bool SendWindow::openOutput()
{
    if (!output_) {
        output_ = openDevice<AudioOutput>(
            devices_.hasOutput(), [this] { return devices_.openOutput(); }, prompter_, this);
        speakerUsable_ = output_ != nullptr;
        showDevices();
    }
    return output_ != nullptr;
}

// One button starts and stops, so the recorder's state and then the button's label decide what a
// press means. The label has to be tested after the recorder: "Stop" on an idle recorder means the
// recording ended without a press, and that press must not start a new one over it.
void SendWindow::record()
{
    if (player_->playing() || sender_->sending())
        return;
    if (recorder_ && recorder_->active() && !recorder_->recording()) {
        // Stopped by itself (or stopping): the press only sets the label back.
        record_->setText(QStringLiteral("Record"));
        return;
    }
    if (recorder_ && recorder_->recording()) {
        recorder_->stop();
        record_->setText(QStringLiteral("Record"));
        progress_->hide();
        return;
    }
    if (record_->text() == QLatin1String("Stop")) {
        // The 136th block is in: the press only sets the label back.
        record_->setText(QStringLiteral("Record"));
        return;
    }
    if (!micUsable_ || !openInput())
        return;
    progress_->setValue(0);
    progress_->show();
    if (!recorder_->start()) {
        progress_->hide();
        return;
    }
    // Set only once recording has really started. play() refuses to run without this flag, and the
    // sender leaves the voice file out of the message.
    sender_->setRecorded(true);
    record_->setText(QStringLiteral("Stop"));
    setWindowTitle(QStringLiteral("  Recording..."));
}

void SendWindow::recordingEnded()
{
    setWindowTitle(plainTitle());
}

void SendWindow::play()
{
    if (!speakerUsable_ || player_->playing() || (recorder_ && recorder_->active()) ||
        !sender_->hasRecording() || sender_->sending())
        return;
    if (!openOutput())
        return;
    if (firstPlay_) {
        firstPlay_ = false;
        // The device's volume is saved before it is changed, because closeEvent() puts the saved
        // value back.
        savedVolume_.saveOnce(output_->volume());
        volume_->setValue(kFirstPlaySlider);
        output_->setVolume(kFirstPlayVolume);
    }
    if (!player_->play(*output_, sender_->voicePath()))
        return;
    play_->setText(QStringLiteral("Playing..."));
    setWindowTitle(QStringLiteral(" Playing..."));
    // The text must be saved and the box made read-only before the first animation step overwrites
    // it; otherwise the typed message would be lost.
    typed_ = text_->toPlainText();
    text_->setReadOnly(true);
    animationStep_ = 0;
    // Shows the first step at once instead of after the timer's first 350 ms.
    animate();
    animation_.start();
}

void SendWindow::animate()
{
    static const QString dots[3] = {QStringLiteral("Playing ."), QStringLiteral("Playing .."),
                                    QStringLiteral("Playing ...")};
    // Steps 0, 1 and 2 show one, two and three dots, and step 3 starts again with one.
    text_->setPlainText(dots[animationStep_++ % 3]);
}

void SendWindow::playbackEnded()
{
    // The timer stops first so that no later tick can write dots over the restored text.
    animation_.stop();
    text_->setPlainText(typed_);
    text_->setReadOnly(false);
    play_->setText(QStringLiteral("Play"));
    setWindowTitle(plainTitle());
}

// Moving the slider before the output is open changes no device volume.
void SendWindow::applyVolume(int position)
{
    if (!output_)
        return;
    savedVolume_.saveOnce(output_->volume());
    output_->setVolume(volumeForSlider(position));
}

void SendWindow::send()
{
    if ((recorder_ && recorder_->active()) || player_->playing() || sender_->sending())
        return;
    typed_ = text_->toPlainText();
    text_->setReadOnly(true);
    text_->setPlainText(kSending);
    send_->setDown(true);
    // A false return means no send was started, so no sent() signal will follow; calling
    // sendEnded() directly gives the user the text back and shows the error.
    if (!sender_->send(typed_))
        sendEnded(false);
}

// Reached from the sender's signal and directly from send(). After a success closeAfterSend_ is
// set and the window closes. After a failure the typed text returns to the box, and the error
// prompt appears only if the user has not already closed the window, since a hidden one just
// finishes closing.
void SendWindow::sendEnded(bool ok)
{
    send_->setDown(false);
    setWindowTitle(plainTitle());
    send_->setText(QStringLiteral("Send"));
    if (ok) {
        text_->clear();
        emit messageSent();
        closeAfterSend_ = true;
        close();
        return;
    }
    // Nothing is lost: the recording and the text stay for another try.
    text_->setPlainText(typed_);
    text_->setReadOnly(false);
    if (closeAfterSend_) {
        close();
        return;
    }
    prompter_(this, Prompt{Prompt::Icon::Error, Prompt::Buttons::Ok, QStringLiteral("Error"),
                           QStringLiteral("FTP Send Error")});
}

void SendWindow::closeEvent(QCloseEvent* event)
{
    if (sender_->sending()) {
        // The send runs to its end out of sight; the window closes then.
        closeAfterSend_ = true;
        hide();
        event->ignore();
        return;
    }
    animation_.stop();
    if (recorder_)
        recorder_->stop();
    // The recorder goes before input_ because it refers to that device.
    recorder_.reset();
    input_.reset();
    if (output_) {
        // The volume can be put back only while the output is still open, so this comes before the
        // reset.
        if (const auto v = savedVolume_.saved())
            output_->setVolume(*v);
        output_.reset();
    }
    event->accept();
}

} // namespace tv::messages
