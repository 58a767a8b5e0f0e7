#pragma once
// The main window (TheMain32WClass): the top row, the left column of groups, the three
// report lists, the chat input and the push-to-talk button. It owns the online session and
// routes every command of the suite to the piece that handles it.

#include "MyIdWindow.h"
#include "OnlineSession.h"
#include "SoundPlayer.h"
#include "tv/FlatButton.h"
#include "tv/Identity.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class QComboBox;
namespace tv
{
class FtpJob;
}

namespace tv::peer
{
class ChatRoom;
class ChatRoomView;
} // namespace tv::peer
namespace tv::chat
{
class ChatServer;
}

namespace tv::client
{

class MembersView;
class ProductsView;
class VisitorsWindow;
class CategoriesWindow;
class LeftItem;

// The voice program's window (Tv_Voice).
inline const QString kVoiceClass = QStringLiteral("RealTimeSpeech32WClass");
// How long the closing main client waits for Tv_Voice to end (as long as a tool start).
constexpr int kVoiceEndWaitMs = 2000;

// Window commands of the main window.
namespace cmd
{
constexpr int GroupView = 30, GroupMyId = 31, GroupProducts = 32, GroupIncoming = 33;
constexpr int OnlineButton = 80, MyIdEdit = 81, Chats = 82, ShowId = 83, ShowList = 84,
              ShowPages = 85, ProductsEdit = 86, AddressBook = 87, Voice = 88, Sites = 89,
              Messages = 90, Browser = 91, Visitors = 92, PublicVoice = 93;
constexpr int Links = 113;
constexpr int RefreshProducts = 403;
constexpr int AddressClosed = 870, AnsweringClosed = 901, BrowserShown = 911;
constexpr int ChangeCategory = 941;
constexpr int LoadProducts = 1019;
constexpr int Sound = 159, Arrange = 160, Lock = 161, MembersGrid = 162, ProductsGrid = 163,
              MessagesGrid = 164, HomePage = 165, About = 166, StartupHelp = 167;
} // namespace cmd

class MainWindow : public QWidget
{
    Q_OBJECT
public:
    MainWindow(Identity identity, ServiceSettings settings, Skin skin, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Runs a window command as if a control or another program had sent it.
    void command(int id);

    OnlineSession& session() { return *session_; }
    bool soundOn() const { return sound_; }
    // Every sound the window makes goes through this player (a null one keeps the current).
    void setSoundPlayer(std::unique_ptr<SoundPlayer> player);
    bool newMessage() const { return newMessage_; }
    QString categoryHint() const { return hint_->text(); }
    QString onlineCaption() const { return onlineButton_->text(); }
    bool changeCategoryShown() const { return changeCategory_->isVisible(); }
    // The busy animation (and its sound) runs during a presence exchange.
    bool busy() const { return busyTimer_.isActive(); }
    // False when another main window holds the window's name: this start must end.
    bool soleInstance() const { return listening_; }
    CategoriesWindow* categoriesWindow() const { return categories_; }
    bool permission(int itemCommand) const;
    bool groupOpen(int group) const { return groupOpen_[size_t(group)]; }
    MembersView* membersView() const { return members_; }
    ProductsView* productsView() const { return products_; }
    QLineEdit* chatInput() const { return chatInput_; }
    peer::ChatRoom& chatRoom() { return *room_; }
    chat::ChatServer& chatServer() { return *chatServer_; }
    VisitorsWindow* visitorsWindow() const { return visitors_; }
    MyIdWindow* myIdWindow() const { return myId_; }
    const Identity& identity() const { return identity_; }

    // The My ID window (first-run form unless the title is "  My ID") and the help window.
    void openMyId(const QString& title);
    void openHelpWindow();
    void startBackground();
    // One notice tick (every 15 minutes): offline only the title is refreshed; online the
    // notice is fetched and run through the title, then the offline messages are checked.
    void noticeTick();
    // Asks the FTP host on a worker thread whether offline messages wait; none starts while
    // one runs or once the window is ending.
    void startMessageCheck();
    bool messageCheckRunning() const;
    tv::FtpJob* messageCheck() const { return messageCheck_; }
    // Places the main, visitors and categories windows (command 160; at start-up without
    // the browser).
    void arrangeWindows(bool withBrowser);
    // The He file: its flag, created holding "1" when missing.
    static bool readHeFlag(bool createWhenMissing);
    static bool writeHeFlag(bool on);

signals:
    // The window has been destroyed in the suite's sense: the program ends.
    void ended();

protected:
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void changeEvent(QEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        int command;
        LeftItem* button;
        QLabel* led;
        bool permissionLed; // YesPermision/NoPermision, else View/Hide or Edit
    };

    void buildTopRow();
    void buildLeftColumn();
    void buildPanes();
    void layoutAll();
    int leftColumnWidth() const;
    void layoutLeftColumn();
    void layoutPanes();
    void setLed(int itemCommand, const QString& picture);
    void setPermission(int itemCommand, bool on);
    void toggleGroup(int group);
    void showDisplayState(OnlineSession::Display state);
    void setBusy(bool on);
    void refreshTitle();
    void openOptionsMenu(const QPoint& at);
    void openLink(int index);
    void marqueeTick();
    void toggleCategories();
    void showCategories();
    void sendChatRoomLine();
    void pushToTalk(bool pressed);
    void playHover();
    void destroyMain();

    Identity identity_;
    ServiceSettings settings_;
    Skin skin_;
    std::unique_ptr<OnlineSession> session_;
    WinbusEndpoint endpoint_;

    // options and permissions, in memory only
    bool sound_ = true, lock_ = false;
    bool listening_ = false;
    bool membersGrid_ = true, productsGrid_ = true, messagesGrid_ = false;
    bool chats_ = false, sites_ = false, voice_ = true, publicVoice_ = true;
    bool showId_ = true, showList_ = true, showPages_ = true;
    bool newMessage_ = false;
    bool browserShown_ = false;
    bool heFlag_ = true;
    std::array<bool, 4> groupOpen_{};
    struct Hidden {
        bool visitors = false, categories = false, browser = false;
    } hiddenByMinimise_;
    bool destroying_ = false;

    QLabel* onlineLed_ = nullptr;
    FlatButton* onlineButton_ = nullptr;
    FlatButton* changeCategory_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* busy_ = nullptr;
    QLabel* optionsSpot_ = nullptr;
    QLabel* columnPicture_ = nullptr;
    std::array<FlatButton*, 4> groupButtons_{};
    std::vector<std::vector<Item>> groupItems_;
    QComboBox* links_ = nullptr;
    MembersView* members_ = nullptr;
    ProductsView* products_ = nullptr;
    std::unique_ptr<peer::ChatRoom> room_;
    std::unique_ptr<chat::ChatServer> chatServer_;
    peer::ChatRoomView* chatRoom_ = nullptr;
    VisitorsWindow* visitors_ = nullptr;
    QPointer<MyIdWindow> myId_;
    QLabel* splitMarks_[2] = {nullptr, nullptr};
    QLineEdit* chatInput_ = nullptr;
    FlatButton* talk_ = nullptr;
    CategoriesWindow* categories_ = nullptr;

    // pane borders, y of the bottom of the first two panes
    int border1_ = 0, border2_ = 0;
    int dragging_ = -1;
    bool panesInitialised_ = false;

    QTimer busyTimer_;
    int busyFrame_ = 0;
    QTimer noticeTimer_, marqueeTimer_, hintTimer_;
    // The offline-message check; ended (and waited for) when the window ends.
    tv::FtpJob* messageCheck_ = nullptr;
    QString notice_;
    int marqueeTickCount_ = 0, hintTick_ = 0;
    std::unique_ptr<SoundPlayer> sounds_;
    bool movedOnce_ = false;
};

} // namespace tv::client
