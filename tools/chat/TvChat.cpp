/*
 * Runs one outgoing private chat from its first window to the end of the program. The constructor
 * wires the chat window and the client together; start() then opens the winbus endpoint, shows the
 * window and begins the call. A connection turns typing on, a failed call puts the unavailable
 * window in place of the chat window, and a receive error leaves the text on screen with typing
 * off. Closing either window leads to finished(), and the shared finished_ flag keeps that signal
 * from going out twice.
 */
#include "TvChat.h"

#include "tv/ProgramFrame.h"

#include "ChatIcon.h"
#include "ChatWindow.h"
#include "tv/FlatButton.h"
#include "tv/Launcher.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace tv::chat
{

UnavailableWindow::UnavailableWindow(const Skin& skin, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MyMeClass"));
    setWindowTitle(QStringLiteral(" Unavailable"));
    setWindowIcon(chatIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette p = palette();
    p.setColor(QPalette::Window, skin.colour(SkinBackground));
    p.setColor(QPalette::WindowText, skin.colour(SkinText2));
    setPalette(p);
    setAutoFillBackground(true);
    // 300 pixels wide, or wider where the font needs it to show the first line whole.
    const int textWidth = fontMetrics().horizontalAdvance(
        QStringLiteral(" Tovlets is either away from desk or swamped with callers,"));
    // A text width of 280 makes the window 310 wide; at 200 the floor of 292 holds. The labels
    // take width() - 20, so the first line keeps at least 10 pixels to spare.
    setFixedSize(std::max(300 - 8, textWidth + 30), 120 - 27);
    const int id[2] = {308, 309};
    const char* lines[2] = {" Tovlets is either away from desk or swamped with callers,",
                            " please try a bit later."};
    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(QString::fromLatin1(lines[i]), this);
        l->setObjectName(QString::number(id[i]));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(5, 15 * (i + 1), width() - 20, 15);
    }
    auto* close = new FlatButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("307"));
    close->setBackground(skin.colour(SkinBackground));
    close->setGeometry((width() - 80) / 2, 65, 80, 20);
    connect(close, &QAbstractButton::clicked, this, &QWidget::close);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Centred across, with the top edge 60 above the middle: on a 1920 by 1080 screen a window
        // 292 wide goes to 814, 480.
        move(s.width() / 2 - width() / 2, s.height() / 2 - 60);
    }
}

void UnavailableWindow::closeEvent(QCloseEvent* event)
{
    // Emitted while the window still exists; WA_DeleteOnClose removes it once the close is
    // accepted.
    emit closed();
    QWidget::closeEvent(event);
}

// The skin is kept by reference and read again in showUnavailable(), so it must outlive this
// object.
TvChat::TvChat(ChatCall call, const Skin& skin, QHostAddress bindAddress, quint16 port,
               int connectLimitMs, QObject* parent)
    : QObject(parent), call_(call), skin_(skin),
      client_(call, std::move(bindAddress), port, connectLimitMs),
      launch_([](const QString& p, const QString& c) { return tv::launch(p, c); })
{
    window_ = new ChatWindow({300, QStringLiteral("Main32WClassChat"),
                              QStringLiteral("Clipboard too long. Try pasting a smaller amount."),
                              skin.colour(SkinBackground), skin.colour(SkinText)},
                             skin);
    window_->setWindowIcon(chatIcon());
    // The window shows while the call is made; it is named after the fellow once connected.
    window_->setWindowTitle(QStringLiteral("   My Chat- calling"));
    // Off until connected(), which keeps typed characters from reaching the client before there is
    // a connection.
    window_->typingPane()->setEnabled(false);

    connect(window_, &ChatWindow::characterTyped, &client_, &ChatClient::sendCharacter);
    connect(window_, &ChatWindow::viewIdRequested, this, [this] {
        launch_(QStringLiteral("Tv_Id"),
                QStringLiteral("%1^%2^%3#").arg(call_.peerIp, call_.nickname, call_.number));
    });
    connect(window_, &ChatWindow::closing, this, [this] {
        client_.close();
        if (!finished_) {
            finished_ = true;
            emit finished();
        }
    });
    connect(&client_, &ChatClient::connected, this, [this] {
        window_->setWindowTitle(QStringLiteral(" Chatting with: %1").arg(call_.peerNickname));
        window_->typingPane()->setEnabled(true);
        window_->show();
        window_->typingPane()->setFocus();
    });
    connect(&client_, &ChatClient::failed, this, &TvChat::showUnavailable);
    connect(&client_, &ChatClient::byteReceived, this, [this](char b) {
        if (!window_)
            return;
        window_->receiveByte(b);
        window_->typingPane()->setFocus();
    });
    // The fellow hanging up takes the same way out as the user closing the window: through the
    // closing handler above to finished().
    connect(&client_, &ChatClient::closed, this, [this] {
        if (window_)
            window_->close();
    });
    connect(&client_, &ChatClient::receiveFailed, this, &TvChat::showReceiveError);
}

// The pointers are QPointers, so a window that has already deleted itself reads as null and its
// delete does nothing. Deleting here, while the members are still alive, lets handlers that
// capture this run without harm.
TvChat::~TvChat()
{
    client_.close();
    delete window_.data();
    delete unavailable_.data();
}

void TvChat::start()
{
    // Several chats may run at once; each is found as one of its class.
    endpoint_ = std::make_unique<WinbusEndpoint>(QStringLiteral("Main32WClassChat"), QString(),
                                                 nullptr, Instances::Many);
    connect(endpoint_.get(), &WinbusEndpoint::command, this, [this](int id) {
        // the controls' ids do what their clicks do
        if (id == CmdUnavailableClose) {
            if (unavailable_)
                unavailable_->close();
        } else if (id == ToFrontCommand) {
            bringToFront(unavailable_ ? static_cast<QWidget*>(unavailable_) : window_.data());
        } else if (window_ && id >= CmdClientClearText && id <= CmdClientTopMost) {
            // Ids 301 to 306 belong to the chat window; 307 was taken above, and an id that
            // matches no branch is ignored.
            window_->handleCommand(id);
        }
    });
    // After a failed call the chat window still exists but is hidden, so visibility is tested
    // first; otherwise the close would go to the hidden window and not to the unavailable one on
    // screen.
    auto closeAll = [this] {
        if (window_ && window_->isVisible())
            window_->close();
        else if (unavailable_)
            unavailable_->close();
        else if (window_)
            window_->close();
    };
    connect(endpoint_.get(), &WinbusEndpoint::closeRequested, this, closeAll);
    connect(endpoint_.get(), &WinbusEndpoint::destroyRequested, this, closeAll);
    endpoint_->setVisibilityProvider([this] { return window_ && window_->isVisible(); });
    endpoint_->listen();
    cascade(window_, QStringLiteral("chat"));
    window_->show();
    // Comes last, so that the endpoint and the window are in place before the call can report a
    // result.
    client_.start();
}

void TvChat::showReceiveError()
{
    // The conversation stays readable; nothing more can be typed into it. The user closes
    // the window, which ends the program.
    if (window_)
        window_->typingPane()->setEnabled(false);
    // A child of the chat window, so it goes when that window is deleted. open() returns at once,
    // and receiveError_ turns null when the box is dismissed.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Windows Sockets Error"),
                                QStringLiteral("Receive Error"), QMessageBox::Ok, window_);
    box->setObjectName(QStringLiteral("receiveError"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowIcon(chatIcon());
    box->open();
    receiveError_ = box;
}

void TvChat::showUnavailable()
{
    // Hidden, not closed: a close would run the closing handler and emit finished() before the
    // user has seen the unavailable window.
    if (window_)
        window_->hide();
    unavailable_ = new UnavailableWindow(skin_);
    connect(unavailable_, &UnavailableWindow::closed, this, [this] {
        if (!finished_) {
            finished_ = true;
            emit finished();
        }
    });
    unavailable_->show();
}

} // namespace tv::chat
