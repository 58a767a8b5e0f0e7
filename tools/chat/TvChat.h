#pragma once
// Tv_Chat's windows: the chat window (Main32WClassChat), titled "   My Chat- calling" while
// the call is made and after the fellow once it is connected, and the unavailable window
// (MyMeClass) in its place when the call cannot be made.

#include "ChatClient.h"
#include "ChatWindow.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace tv
{
class Skin;
class WinbusEndpoint;
} // namespace tv

namespace tv::chat
{

// Command ids of Tv_Chat's own controls.
enum TvChatCommand {
    CmdClientClearText = 301,
    CmdClientViewId = 302,
    CmdClientPin = 303,
    CmdClientMinimise = 304,
    CmdClientRestore = 305,
    CmdClientTopMost = 306,
    CmdUnavailableClose = 307,
};

class UnavailableWindow : public QWidget
{
    Q_OBJECT
public:
    explicit UnavailableWindow(const Skin& skin, QWidget* parent = nullptr);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
};

class TvChat : public QObject
{
    Q_OBJECT
public:
    using Launch = std::function<bool(const QString& program, const QString& commandLine)>;

    TvChat(ChatCall call, const Skin& skin, QHostAddress bindAddress = QHostAddress::Any,
           quint16 port = kChatPort, int connectLimitMs = ChatClient::kConnectLimitMs,
           QObject* parent = nullptr);
    ~TvChat() override;

    void setLauncher(Launch launch) { launch_ = std::move(launch); }
    // Opens the window endpoint and starts the call.
    void start();

    ChatWindow* chatWindow() const { return window_; }
    UnavailableWindow* unavailableWindow() const { return unavailable_; }
    // The "Receive Error" message, while it is shown.
    QWidget* receiveErrorBox() const { return receiveError_; }
    ChatClient& client() { return client_; }

signals:
    // The program's work is over: the chat ended or the unavailable window was closed.
    void finished();

private:
    void showUnavailable();
    void showReceiveError();

    ChatCall call_;
    const Skin& skin_;
    ChatClient client_;
    QPointer<ChatWindow> window_;
    QPointer<UnavailableWindow> unavailable_;
    QPointer<QWidget> receiveError_;
    std::unique_ptr<WinbusEndpoint> endpoint_;
    Launch launch_;
    bool finished_ = false;
};

} // namespace tv::chat
