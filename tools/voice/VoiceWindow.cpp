/*
 * Puts a small always-on-top window in front of a CallEngine and passes control both ways. Texts
 * and numbered commands arrive through the endpoint; texts wait in hidden fields until a command
 * reads them, so they must come first. Mouse presses in two painted areas start talking or toggle
 * the echo test, and the engine's signals come back as showing, hiding, a new title or a repaint.
 * The window also serves the engine as its VoicePrompts. start() opens the endpoint and then the
 * engine's listeners.
 */
#include "VoiceWindow.h"
#include "tv/TitleFit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QStyleOptionSlider>

namespace tv::voice
{

namespace
{

// The volume slider with the skin's channel picture stretched into its groove.
class ChannelSlider final : public QSlider
{
public:
    ChannelSlider(const QPixmap& channel, QWidget* parent)
        : QSlider(Qt::Horizontal, parent), channel_(channel)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        p.drawPixmap(QRect(groove.left(), height() / 2 - 4, groove.width(), 8), channel_);
        // Only the handle is left to the style; with the groove still in subControls it would be
        // painted over the picture.
        option.subControls = QStyle::SC_SliderHandle;
        style()->drawComplexControl(QStyle::CC_Slider, &option, &p, this);
    }

private:
    QPixmap channel_;
};

// The program's own cursors: a speaking mouth while talking, an open hand over the talk area.
QCursor drawnCursor(bool talking)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(talking ? QColor(220, 40, 40) : QColor(250, 250, 250));
    p.drawEllipse(QRectF(4, 8, 18, 12));
    if (talking) {
        p.setBrush(Qt::NoBrush);
        // Qt takes arc angles in sixteenths of a degree, so this runs from -60 to +60 degrees and
        // bulges right, away from the mouth.
        p.drawArc(QRectF(20, 6, 8, 16), -60 * 16, 120 * 16);
        p.drawArc(QRectF(22, 3, 9, 22), -60 * 16, 120 * 16);
    }
    // Painting has to end before the cursor takes the pixmap. The hot spot (4, 14) is the
    // ellipse's left edge at half height: 8 + 12 / 2 = 14.
    p.end();
    return QCursor(pm, 4, 14);
}

// Light edges at the top and left with dark ones opposite make the box look raised; swapping the
// two colours makes it look sunken.
void drawBox(QPainter& p, const QRect& r, bool pressed, const QColor& fill, const QString& text)
{
    p.fillRect(r, fill);
    const QColor light = pressed ? QColor(127, 127, 127) : Qt::white;
    const QColor dark = pressed ? Qt::white : QColor(127, 127, 127);
    for (int i = 0; i < 2; ++i) {
        // For the test box at (36, 41), 74 by 18, the first ring runs from (36, 41) to (108, 57)
        // and the second from (37, 42) to (107, 56). The dark lines come last and so own the
        // corners both colours share.
        const QRect e = r.adjusted(i, i, -i - 1, -i - 1);
        p.setPen(light);
        p.drawLine(e.topLeft(), e.topRight());
        p.drawLine(e.topLeft(), e.bottomLeft());
        p.setPen(dark);
        p.drawLine(e.bottomLeft(), e.bottomRight());
        p.drawLine(e.topRight(), e.bottomRight());
    }
    p.setPen(QColor(0, 0, 127));
    p.drawText(r.translated(pressed ? 1 : 0, pressed ? 1 : 0), Qt::AlignCenter, text);
}

} // namespace

VoiceWindow::VoiceWindow(AudioDevices& devices, const QHostAddress& bind, const Skin& skin,
                         QWidget* parent)
    : VoiceWindow(devices, bind, skin, CallEngine::Ports{}, parent)
{
}

VoiceWindow::VoiceWindow(AudioDevices& devices, const QHostAddress& bind, const Skin& skin,
                         CallEngine::Ports ports, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      skin_(skin), devices_(devices), engine_(devices, bind, *this, ports, this),
      endpoint_(className()), talking_(drawnCursor(true)), notTalking_(drawnCursor(false))
{
    setObjectName(className());
    setWindowTitle(CallTexts::idleTitle());
    setFixedSize(240, 66);
    setMouseTracking(true);
    // Centres the 240 pixel window at the top edge: on a screen from 0 to 1919 it starts at 1919 /
    // 2 - 120 = 839.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().right() / 2 - 120, 0);

    // The hidden controls the main client fills before its commands.
    peerNick_ = new QLineEdit(this);
    peerIp_ = new QLineEdit(this);
    ownNick_ = new QLineEdit(this);
    recipients_ = new QListWidget(this);
    for (QWidget* w : std::initializer_list<QWidget*>{peerNick_, peerIp_, ownNick_, recipients_})
        w->hide();
    peerNick_->setObjectName(QStringLiteral("569"));
    peerIp_->setObjectName(QStringLiteral("570"));
    ownNick_->setObjectName(QStringLiteral("572"));
    recipients_->setObjectName(QStringLiteral("574"));

    slider_ = new ChannelSlider(skin_.picture(QStringLiteral("Voice_V")), this);
    slider_->setRange(0, 255);
    slider_->setPageStep(16);
    slider_->setValue(audio::DefaultSliderPosition);
    slider_->setGeometry(36, 6, 74, 20);
    slider_->setFocusPolicy(Qt::NoFocus);
    // Page steps and the end of a drag set the volume; line steps and dragging do not.
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        // actionTriggered comes before the slider's value changes, so the volume is applied from a
        // queued call: a page step up from 100 would still read 100 here and reads 116 there.
        if (action == QAbstractSlider::SliderPageStepAdd ||
            action == QAbstractSlider::SliderPageStepSub)
            QMetaObject::invokeMethod(
                this, [this] { engine_.audio().applySlider(slider_->value()); },
                Qt::QueuedConnection);
    });
    connect(slider_, &QSlider::sliderReleased, this,
            [this] { engine_.audio().applySlider(slider_->value()); });

    connect(&engine_, &CallEngine::visibilityRequested, this, [this](bool shown) {
        if (shown) {
            show();
            raise();
        } else {
            hide();
        }
    });
    connect(&engine_, &CallEngine::titleChanged, this, [this](const QString& title) {
        setWindowTitle(title);
        // a fellow's long nickname widens the window so the title bar shows it whole
        setFixedSize(tv::widthForTitle(title, 240), 66);
    });
    connect(&engine_, &CallEngine::stateChanged, this, &VoiceWindow::refresh);

    connect(&endpoint_, &WinbusEndpoint::command, this, &VoiceWindow::onCommand);
    connect(&endpoint_, &WinbusEndpoint::textSet, this, &VoiceWindow::onText);
    connect(&endpoint_, &WinbusEndpoint::stringAdded, this,
            [this](int control, const QString& text) {
                // Each recipient goes into both the hidden list and the engine; refresh() empties
                // the list again once the engine has none.
                if (control == 574) {
                    recipients_->addItem(text);
                    engine_.addRecipient(text);
                }
            });
    connect(&endpoint_, &WinbusEndpoint::closeRequested, this, [this] { engine_.hangUp(); });
    // The window disappears at once, but finished() waits for the engine to report that its
    // shutdown is done.
    connect(&endpoint_, &WinbusEndpoint::destroyRequested, this, [this] {
        hide();
        engine_.shutdown([this] { emit finished(); });
    });
    endpoint_.setVisibilityProvider([this] { return isVisible(); });
}

VoiceWindow::~VoiceWindow() = default;

// The order matters: the endpoint is opened before the devices are probed, so a second program
// leaves with AlreadyRunning without probing them or opening the engine's listeners.
VoiceWindow::Start VoiceWindow::start()
{
    if (!devices_.hasInput())
        return Start::NoSoundDriver;
    if (!endpoint_.listen())
        return Start::AlreadyRunning;
    engine_.probeDevices();
    if (!engine_.listen()) {
        // Undoes the earlier step, so a program that could not start no longer takes commands
        // while its error box is up.
        endpoint_.close();
        return Start::ListenFailed;
    }
    refresh();
    return Start::Ok;
}

void VoiceWindow::onText(int control, const QString& text)
{
    switch (control) {
    case 569:
        peerNick_->setText(text);
        break;
    case 570:
        peerIp_->setText(text);
        break;
    case 572:
        ownNick_->setText(text);
        break;
    default:
        break;
    }
}

void VoiceWindow::onCommand(int id)
{
    switch (id) {
    case 571:
        engine_.placeCall(peerIp_->text(), peerNick_->text(), ownNick_->text());
        break;
    case 573:
        if (!engine_.toggleVoices())
            connectionFailure();
        break;
    case 629:
        if (!engine_.togglePublicVoices())
            connectionFailure();
        break;
    case 575:
        engine_.startPublicRecording();
        if (!engine_.publicMode())
            recipients_->clear();
        break;
    case 576:
        engine_.stopPublicRecording();
        break;
    default:
        break;
    }
    // Reached for unknown numbers too, and also while a failure box is still open, because that
    // box does not block. So commandDone tells that the command was handled, not that it
    // succeeded.
    refresh();
    emit commandDone(id);
}

void VoiceWindow::connectionFailure()
{
    auto* box = new QMessageBox(
        QMessageBox::Critical, QStringLiteral("Error"),
        QStringLiteral("Internet Connection Error. You will not be able to use the Tovera Voice "
                       "Chat"),
        QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this,
            [this] { engine_.shutdown([this] { emit finished(); }); });
    box->open();
}

void VoiceWindow::inform(const QString& title, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("voicePrompt"));
    box->open();
}

// finished comes however the box is closed, so ok also runs after Escape. It must hold a callable,
// since calling an empty std::function throws. With this as the connection's context, ok is
// dropped if the window is destroyed first.
void VoiceWindow::ask(const QString& title, const QString& text, std::function<void()> ok)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("voicePrompt"));
    connect(box, &QMessageBox::finished, this, [ok = std::move(ok)] { ok(); });
    box->open();
}

void VoiceWindow::refresh()
{
    if (engine_.recipients().isEmpty())
        recipients_->clear();
    // Lets the box spring back when talking ended without a release inside it, but only after the
    // capture has stopped too.
    if (!engine_.talking() && pressed_ && !engine_.audio().capturing())
        pressed_ = false;
    update();
}

void VoiceWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor background = skin_.colour(SkinBackground);
    p.fillRect(rect(), background);
    p.drawPixmap(8, 8,
                 skin_.picture(engine_.speakerUsable() ? QStringLiteral("Voice_V_Out")
                                                       : QStringLiteral("Voice_V_dOut")));
    p.drawPixmap(8, 42,
                 skin_.picture(engine_.microphoneUsable() ? QStringLiteral("Voice_V_In")
                                                          : QStringLiteral("Voice_V_dIn")));
    drawBox(p, testArea(), engine_.echo(), background, engine_.testLabel());
    drawBox(p, talkArea(), pressed_, background, QStringLiteral("Click and hold\n to talk"));
}

void VoiceWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    // Talking needs a connected call, a microphone and no echo test running; a press on the test
    // box goes to the engine without such checks.
    if (talkArea().contains(at) && engine_.connected() && engine_.microphoneUsable() &&
        !engine_.echo()) {
        pressed_ = true;
        engine_.talkPressed();
        setCursor(talking_);
        update();
    } else if (testArea().contains(at)) {
        engine_.toggleEcho();
        update();
    }
}

// Also reached when the press was refused, for instance without a call, so talkReleased() can
// arrive at the engine with no talkPressed() before it.
void VoiceWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // A button released outside the area does not stop talking.
    if (event->button() != Qt::LeftButton || !talkArea().contains(event->position().toPoint()) ||
        engine_.echo())
        return;
    engine_.talkReleased();
    pressed_ = false;
    setCursor(notTalking_);
    update();
}

// Mouse tracking is on, so this runs with no button held as well and keeps the cursor in step with
// talking; during the echo test the cursor stays as it was.
void VoiceWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (engine_.echo())
        return;
    if (talkArea().contains(event->position().toPoint()))
        setCursor(engine_.talking() ? talking_ : notTalking_);
    else
        unsetCursor();
}

// The ignored event keeps the window up; hiding it is left to the engine's visibilityRequested.
void VoiceWindow::closeEvent(QCloseEvent* event)
{
    // The close button hangs up a connected call and does nothing else.
    event->ignore();
    engine_.hangUp();
}

} // namespace tv::voice
