/*
 * Builds the main window and ties the online session, the panes, the chat listeners, the visitors
 * window and the message endpoint together. User actions and messages from other programs mostly
 * become command ids for command(), while the session's signals drive the LEDs, lists, busy
 * animation and title. Background work runs as a chain: a timer fetches a notice, the notice
 * scrolls through the title, and the end of the scroll starts a check for waiting messages.
 * Closing goes offline first when needed; destroyMain() then shuts everything down once, in a
 * fixed order, guarded by destroying_.
 */
#include "MainWindow.h"
#include "tv/CodePage.h"

#include "Background.h"
#include "ChatRoom.h"
#include "ChatRoomView.h"
#include "ChatServer.h"
#include "EffectsPlayer.h"
#include "FitCaption.h"
#include "HelpWindow.h"
#include "LeftItem.h"
#include "MyIdWindow.h"
#include "ProgramIcons.h"
#include "SiteAddresses.h"
#include "SmallWindows.h"
#include "Tv_Ftp.h"
#include "Views.h"
#include "VisitorsWindow.h"
#include "WebServer.h"
#include "WindowArrangement.h"
#include "tv/FtpJob.h"
#include "tv/InstallRoot.h"
#include "tv/Launcher.h"
#include "tv/NarrowToolTip.h"
#include "tv/RefusedChars.h"
#include "tv/ShowInBrowser.h"
#include "tv/TextFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindowStateChangeEvent>

namespace tv::client
{

namespace
{

const QString kHintText = QStringLiteral("<- Click to select a category.");

QString heFilePath()
{
    return dataDir() + QStringLiteral("/He.tvr");
}

struct ItemSpec {
    const char* caption;
    int command;
    const char* tip;
    bool permission; // permission LEDs; else View/Hide (or Edit for the two edit items)
};

// The outer index is the group number and must match kGroupCaptions and kGroupTips: entry 1 holds
// the items under "   My ID". The table is built on first use and kept.
const std::vector<std::vector<ItemSpec>>& itemSpecs()
{
    static const std::vector<std::vector<ItemSpec>> specs{
        {{" Messages", cmd::Messages, "Check all messages", false},
         {" Browser", cmd::Browser, "Show/Hide Browser", false},
         {" Visitors' Info", cmd::Visitors, "List Tovlets who viewed My Products and My ID", false},
         {" My IDs' List", cmd::AddressBook, "View/edit Address Book (ID's list)", false}},
        {{" Edit", cmd::MyIdEdit, "Edit My ID", false},
         {" Show", cmd::ShowId, "Show/Hide My ID to/from other Tovlets", true}},
        {{" Edit", cmd::ProductsEdit, "Edit My Product List and Product Pages", false},
         {" Show List", cmd::ShowList, "Show/Hide My Product List to/from other Tovlets", true},
         {" Show Pages", cmd::ShowPages, "Show/Hide My Product Pages to/from other Tovlets", true}},
        {{" Chats", cmd::Chats, "Allow/Block incoming chats", true},
         {" Sites", cmd::Sites, "Allow/Block incoming sites", true},
         {" Voice", cmd::Voice, "Allow/Block incoming voices", true},
         {" Public Voice", cmd::PublicVoice, "Allow/Block incoming Public Voices", true}}};
    return specs;
}

const char* const kGroupCaptions[4] = {"   View", "   My ID", "   My Products", "   Incoming"};
const char* const kGroupTips[4] = {"Show/Hide  windows", "View, edit and control My ID",
                                   "View, edit and control My Products",
                                   "Control incoming chats and sites"};

} // namespace

// Sets the parts up in order of need: the session comes before the panes that hold pointers to it,
// and the panes come before the signal handlers and permission LEDs that use them. The notice and
// hint timers are only prepared here and wait for startBackground().
MainWindow::MainWindow(Identity identity, ServiceSettings settings, Skin skin, QWidget* parent)
    : QWidget(parent), identity_(std::move(identity)), settings_(std::move(settings)),
      skin_(std::move(skin)), endpoint_(QStringLiteral("TheMain32WClass"))
{
    setObjectName(QStringLiteral("TheMain32WClass"));
    // the windows it owns carry the same icon, the incoming chat windows the chat icon
    setWindowIcon(buyIcon());
    setMinimumSize(536, 300);
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, skin_.colour(SkinBackground));
    pal.setColor(QPalette::WindowText, skin_.colour(SkinText));
    pal.setColor(QPalette::Base, skin_.colour(SkinListBackground));
    setPalette(pal);
    setAutoFillBackground(true);

    session_ = std::make_unique<OnlineSession>(identity_, settings_, installRoot());
    session_->startListeners();

    buildTopRow();
    buildLeftColumn();
    buildPanes();

    sounds_ = std::make_unique<EffectsPlayer>();

    // the background timers; startBackground() starts them
    messageCheck_ = new tv::FtpJob(this);
    // A result of 0 leaves the title alone. This handler only ever sets newMessage_; the Messages
    // command clears it.
    connect(messageCheck_, &tv::FtpJob::finished, this, [this](int waiting) {
        if (waiting == 0)
            return;
        newMessage_ = true;
        refreshTitle();
    });
    noticeTimer_.setInterval(kNoticePeriodMs);
    connect(&noticeTimer_, &QTimer::timeout, this, &MainWindow::noticeTick);
    marqueeTimer_.setInterval(kMarqueeTickMs);
    connect(&marqueeTimer_, &QTimer::timeout, this, &MainWindow::marqueeTick);
    hintTimer_.setInterval(kHintBlinkTickMs);
    connect(&hintTimer_, &QTimer::timeout, this, [this] {
        // The count runs on even when no text is changed, so the blinking ends after 17 ticks at
        // the latest. Going online or choosing a category stops the text changes at once, which
        // keeps the category name from being overwritten.
        ++hintTick_;
        if (!session_->online() && session_->currentCategory() == QLatin1String("-1"))
            hint_->setText(hintBlinkText(hintTick_));
        if (hintTick_ >= 17)
            hintTimer_.stop();
    });

    busyTimer_.setInterval(100);
    connect(&busyTimer_, &QTimer::timeout, this, [this] {
        // busyFrame_ runs from 0 to 6 and the pictures from GP_01 to GP_07. Frame 6 is followed by
        // (6 + 1) % 7 = 0, which is GP_01 again.
        busyFrame_ = (busyFrame_ + 1) % 7;
        busy_->setPixmap(skin_.picture(QStringLiteral("GP_0%1").arg(busyFrame_ + 1)));
    });

    // the session's signals
    OnlineSession* s = session_.get();
    // The busy state begun here lasts until displayState arrives, as showDisplayState() ends it.
    connect(s, &OnlineSession::exchangeStarted, this, [this] {
        winbus::postCommand(browser::windowClass, browser::cmdPresenceStarted);
        setBusy(true);
    });
    connect(s, &OnlineSession::exchangeSent, this, [this] { room_->emptyChatRoom(); });
    connect(s, &OnlineSession::displayState, this, &MainWindow::showDisplayState);
    connect(s, &OnlineSession::onlineLed, this, [this](bool on) {
        onlineLed_->setPixmap(
            skin_.picture(on ? QStringLiteral("Led_OnLine") : QStringLiteral("Led_OffLine")));
    });
    // A rebuilt list is filled anew; any other change only redraws the rows already there.
    connect(s, &OnlineSession::membersChanged, this,
            [this](bool rebuilt) { rebuilt ? members_->fill() : members_->redraw(); });
    connect(s, &OnlineSession::productsChanged, this, [this] { products_->fill(); });
    connect(s, &OnlineSession::productsEmptied, this, [this] { products_->empty(); });
    connect(s, &OnlineSession::beep, this, [this] {
        if (sound_)
            sounds_->beep();
    });
    connect(s, &OnlineSession::destroyRequested, this, &MainWindow::destroyMain);
    connect(s, &OnlineSession::remoteCloseRequested, this, &MainWindow::close);

    // other programs
    listening_ = endpoint_.listen();
    // Qt still reports a minimised window as visible, so minimising is tested separately.
    endpoint_.setVisibilityProvider([this] { return isVisible() && !isMinimized(); });
    connect(&endpoint_, &WinbusEndpoint::command, this, &MainWindow::command);
    connect(&endpoint_, &WinbusEndpoint::closeRequested, this, &MainWindow::close);
    connect(&endpoint_, &WinbusEndpoint::destroyRequested, this, &MainWindow::destroyMain);

    categories_ = new CategoriesWindow(skin_, this);
    connect(categories_, &CategoriesWindow::chosen, this, [this](int id, const QString& name) {
        // The hint label doubles as the display of the chosen category; showDisplayState() puts
        // the hint text back on going offline.
        hint_->setText(name);
        session_->chooseCategory(id);
    });
    connect(categories_, &CategoriesWindow::closedByUser, this,
            [this] { command(cmd::ChangeCategory); });
    connect(categories_, &CategoriesWindow::focusBack, this, [this] { activateWindow(); });

    // the incoming chat listener, the site listener, the chat room listener
    chatServer_ = std::make_unique<chat::ChatServer>(
        chat::ChatServerSelf{identity_.nickname, identity_.number, settings_.bindHostAddress()},
        skin_);
    chatServer_->setWindowIcon(chatIcon());
    chats_ = chatServer_->enableChats(true);
    sites_ = room_->enableSites(true);
    room_->startListening();

    // the visitors window hosts the personal web server
    visitors_ = new VisitorsWindow(skin_,
                                   std::make_unique<WebServer>(settings_.bindHostAddress(),
                                                               WebServer::kPort,
                                                               WebFolders::fromInstallRoot()),
                                   this);
    connect(visitors_, &VisitorsWindow::permissionLed, this, [this](int led, bool on) {
        // LED 183 stands for the ID and 184 for the product list; any other number is taken as the
        // product pages. The matching flag is stored before the LED is drawn.
        const int item = led == 183 ? cmd::ShowId : led == 184 ? cmd::ShowList : cmd::ShowPages;
        (item == cmd::ShowId ? showId_ : item == cmd::ShowList ? showList_ : showPages_) = on;
        setPermission(item, on);
    });
    connect(visitors_, &VisitorsWindow::mainCommand, this, &MainWindow::command);
    // buildLeftColumn() gives every permission LED the "no" picture, so the real flags are applied
    // here. This has to come after buildPanes(), because the voice entries also change the picture
    // of talk_.
    for (int c : {cmd::Chats, cmd::Sites, cmd::Voice, cmd::PublicVoice, cmd::ShowId, cmd::ShowList,
                  cmd::ShowPages})
        setPermission(c, permission(c));
    refreshTitle();
}

// Takes the window apart while its members still exist. QWidget's own destructor deletes remaining
// children only after skin_, session_ and the other members are gone.
MainWindow::~MainWindow()
{
    // a check under way ends before anything it could reach goes
    messageCheck_->stop();
    // the children go after this object's members: they must not call back into it
    for (QObject* child : children())
        child->disconnect(this);
    // Deleting these two by hand lets them go while the session and the skin are alive. A deleted
    // child leaves its parent's list, so QWidget does not delete it again.
    delete visitors_;
    delete categories_;
}

// ------------------------------------------------------------------ building

void MainWindow::buildTopRow()
{
    onlineLed_ = new QLabel(this);
    onlineLed_->setPixmap(skin_.picture(QStringLiteral("Led_OffLine")));
    onlineLed_->setGeometry(5, 8, 15, 15);

    onlineButton_ = new FlatButton(QStringLiteral(" Go OnLine"), this);
    onlineButton_->setObjectName(QStringLiteral("onlineButton"));
    onlineButton_->setBackground(skin_.colour(SkinBackground));
    onlineButton_->setToolTip(narrowToolTip(QStringLiteral("Go OnLine/OffLine")));
    connect(onlineButton_, &FlatButton::clicked, this, [this] { command(cmd::OnlineButton); });

    changeCategory_ = new FlatButton(QStringLiteral(" Change Category"), this);
    changeCategory_->setBackground(skin_.colour(SkinBackground));
    changeCategory_->setToolTip(narrowToolTip(QStringLiteral("Show/Hide Categories window")));
    // Shown only while online; showDisplayState() switches it.
    changeCategory_->hide();
    connect(changeCategory_, &FlatButton::clicked, this, [this] { command(cmd::ChangeCategory); });

    hint_ = new QLabel(kHintText, this);
    hint_->setObjectName(QStringLiteral("categoryHint"));
    QPalette hp = hint_->palette();
    hp.setColor(QPalette::WindowText, QColor(127, 0, 0));
    hint_->setPalette(hp);
    hint_->setToolTip(narrowToolTip(QStringLiteral("Indicates OnLine Category")));

    busy_ = new QLabel(this);
    busy_->setPixmap(skin_.picture(QStringLiteral("GP_01")));

    optionsSpot_ = new QLabel(this);
    optionsSpot_->setCursor(Qt::PointingHandCursor);
    {
        // three bars: the options menu opens here
        QPixmap bars(20, 20);
        // A new QPixmap has undefined contents, so it must be filled before painting.
        bars.fill(Qt::transparent);
        QPainter p(&bars);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 127));
        // The bars start at y = 4, 9 and 14 and are 2.5 high, which fits the 20 pixel picture.
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF(3, 4 + i * 5, 14, 2.5), 1, 1);
        optionsSpot_->setPixmap(bars);
    }
    optionsSpot_->setAlignment(Qt::AlignCenter);
    // A QLabel has no clicked signal, so this window watches the label's events itself.
    optionsSpot_->installEventFilter(this);
}

// Creates the four group buttons with their items and LEDs, and records them in groupItems_, where
// setLed() later finds them by command id. Positions are left to the layout code.
void MainWindow::buildLeftColumn()
{
    columnPicture_ = new QLabel(this);
    columnPicture_->setPixmap(skin_.picture(QStringLiteral("MYbkt")));
    columnPicture_->setGeometry(5, 30, 100, 240);
    // Puts the picture behind its siblings, so it cannot cover them.
    columnPicture_->lower();

    groupItems_.resize(4);
    for (int g = 0; g < 4; ++g) {
        auto* b = new FlatButton(QString::fromLatin1(kGroupCaptions[g]), this);
        b->setBackground(skin_.colour(SkinBackground));
        b->setToolTip(narrowToolTip(QString::fromLatin1(kGroupTips[g])));
        connect(b, &FlatButton::clicked, this, [this, g] { command(cmd::GroupView + g); });
        groupButtons_[size_t(g)] = b;
        for (const ItemSpec& spec : itemSpecs()[size_t(g)]) {
            auto* item =
                new LeftItem(QString::fromLatin1(spec.caption), this, [this] { playHover(); });
            item->setBackground(skin_.colour(SkinBackground));
            item->setToolTip(narrowToolTip(QString::fromLatin1(spec.tip)));
            QFont small = item->font();
            small.setPointSizeF(small.pointSizeF() * 0.9);
            item->setFont(small);
            // The id is copied for the click handler, which runs long after this pass of the loop.
            const int id = spec.command;
            connect(item, &FlatButton::clicked, this, [this, id] { command(id); });
            auto* led = new QLabel(this);
            led->setObjectName(QStringLiteral("Led%1").arg(id));
            // Three starting pictures: permission items show "no", the two edit items a fixed edit
            // mark, and the rest "hidden".
            const bool edit = id == cmd::MyIdEdit || id == cmd::ProductsEdit;
            led->setPixmap(skin_.picture(spec.permission ? QStringLiteral("Led_NoPermision")
                                         : edit          ? QStringLiteral("Led_Edit")
                                                         : QStringLiteral("Led_Hide")));
            // Items and LEDs start hidden, as their group is shown on demand through
            // toggleGroup().
            item->hide();
            led->hide();
            groupItems_[size_t(g)].push_back({id, item, led, spec.permission});
        }
    }
    links_ = new QComboBox(this);
    links_->setObjectName(QStringLiteral("113"));
    links_->addItems(siteLinkNames());
    links_->setCurrentIndex(0);
    // activated fires only when the user picks an entry, even the current one again. Setting index
    // 0 above therefore opens no page.
    connect(links_, &QComboBox::activated, this, [this](int i) { openLink(i); });
}

// Creates the three lists, the split marks, the chat line and the talk button. The views keep a
// pointer to the session and to skin_, so both must outlive them or at least their last use.
void MainWindow::buildPanes()
{
    ViewContext ctx{session_.get(), &skin_, [this](int id) { command(id); }};
    members_ = new MembersView(ctx, this);
    members_->setToolTip(QString());
    products_ = new ProductsView(ctx, this);
    peer::ChatRoomSelf self{identity_.nickname, identity_.number, settings_.localIpText(),
                            settings_.bindHostAddress()};
    // The room works on the session's own member list, not a copy, so the session must exist first
    // and changes to the list are seen by both. The view in turn needs the room.
    room_ = std::make_unique<peer::ChatRoom>(self, &session_->members());
    chatRoom_ = new peer::ChatRoomView(*room_, skin_, this);
    for (QTreeWidget* v :
         {static_cast<QTreeWidget*>(members_), static_cast<QTreeWidget*>(products_),
          static_cast<QTreeWidget*>(chatRoom_)}) {
        QPalette p = v->palette();
        p.setColor(QPalette::Base, skin_.colour(SkinListBackground));
        v->setPalette(p);
    }
    for (auto*& mark : splitMarks_) {
        mark = new QLabel(this);
        mark->setPixmap(skin_.picture(QStringLiteral("MAIN_SCAL1")));
        mark->setCursor(Qt::SizeVerCursor);
        // Labels have no drag handling of their own; the mouse events on the marks come to this
        // window through its event filter.
        mark->installEventFilter(this);
    }
    chatInput_ = new QLineEdit(this);
    chatInput_->setMaxLength(200);
    refuseChars(chatInput_, kCaretOnly); // receivers drop a line holding a "^"
    chatInput_->setToolTip(narrowToolTip(QStringLiteral(
        "Type message and press Enter to transmit to all Online Tovlets in current Category.")));
    QPalette ip = chatInput_->palette();
    ip.setColor(QPalette::Text, skin_.colour(SkinText2));
    chatInput_->setPalette(ip);
    connect(chatInput_, &QLineEdit::returnPressed, this, &MainWindow::sendChatRoomLine);
    talk_ = new FlatButton(QString(), this);
    talk_->setObjectName(QStringLiteral("talk"));
    talk_->setBackground(skin_.colour(SkinBackground));
    talk_->setToolTip(
        narrowToolTip(QStringLiteral("Public Voices\n\rPress to speak and release to transmit "
                                     "Voice Message to all Online Tovlets in current Category.")));
    talk_->setPicture(skin_.picture(QStringLiteral("Voice_V_In")));
    // Press and release are handled apart because talking lasts as long as the button is held.
    connect(talk_, &FlatButton::pressed, this, [this] { pushToTalk(true); });
    connect(talk_, &FlatButton::released, this, [this] { pushToTalk(false); });
}

// ------------------------------------------------------------------ state

bool MainWindow::permission(int itemCommand) const
{
    // Reads the flag behind a permission item. An id that is not a permission reads as false.
    switch (itemCommand) {
    case cmd::Chats:
        return chats_;
    case cmd::Sites:
        return sites_;
    case cmd::Voice:
        return voice_;
    case cmd::PublicVoice:
        return publicVoice_;
    case cmd::ShowId:
        return showId_;
    case cmd::ShowList:
        return showList_;
    case cmd::ShowPages:
        return showPages_;
    default:
        return false;
    }
}

// Sets the LED of the item with this command id by searching every group. An id without an item in
// the left column changes nothing.
void MainWindow::setLed(int itemCommand, const QString& picture)
{
    for (auto& group : groupItems_) {
        for (Item& item : group) {
            if (item.command == itemCommand)
                item.led->setPixmap(skin_.picture(picture));
        }
    }
}

// Draws a permission LED; the caller must already have stored the flag, since the talk picture
// below is worked out from the members and not from `on`.
void MainWindow::setPermission(int itemCommand, bool on)
{
    setLed(itemCommand,
           on ? QStringLiteral("Led_YesPermision") : QStringLiteral("Led_NoPermision"));
    // Talking shows as possible only when both flags are on. With voice on and public voice off,
    // the button gets the disabled picture.
    if (itemCommand == cmd::Voice || itemCommand == cmd::PublicVoice)
        talk_->setPicture(skin_.picture(voice_ && publicVoice_ ? QStringLiteral("Voice_V_In")
                                                               : QStringLiteral("Voice_V_dIn")));
}

// Flips one group, 0 to 3, between open and closed and lays the column out again. The index is not
// checked here.
void MainWindow::toggleGroup(int group)
{
    groupOpen_[size_t(group)] = !groupOpen_[size_t(group)];
    layoutLeftColumn();
}

// Starts or ends the busy animation. The sound setting matters only for starting the sound;
// stopping is unconditional, so a sound begun before the setting changed still ends.
void MainWindow::setBusy(bool on)
{
    if (on) {
        if (sound_)
            sounds_->play(SoundPlayer::Sound::Busy);
        // Frame 0 is the resting picture GP_01, so the first timer tick shows GP_02.
        busyFrame_ = 0;
        busyTimer_.start();
    } else {
        sounds_->stop(SoundPlayer::Sound::Busy);
        busyTimer_.stop();
        busy_->setPixmap(skin_.picture(QStringLiteral("GP_01")));
    }
}

// Brings the top row in line with the session after an exchange. It ends the busy state first,
// whatever the outcome was.
void MainWindow::showDisplayState(OnlineSession::Display state)
{
    setBusy(false);
    if (state == OnlineSession::Display::Online) {
        onlineButton_->setText(QStringLiteral(" Go OffLine"));
        changeCategory_->show();
    } else {
        onlineButton_->setText(QStringLiteral(" Go OnLine"));
        changeCategory_->hide();
        // While closing, the request to wait set by closeEvent() must stay readable, so the usual
        // hint is not put back.
        if (!session_->closing())
            hint_->setText(kHintText);
    }
    layoutAll();
}

// Sets the resting title, with or without the new-message mark. It also replaces whatever piece of
// a notice the marquee left there.
void MainWindow::refreshTitle()
{
    setWindowTitle(newMessage_ ? newMessageTitle(identity_.number) : plainTitle(identity_.number));
}

// Takes ownership of the new player and destroys the old one. A null pointer is ignored, because
// the other methods use sounds_ without testing it.
void MainWindow::setSoundPlayer(std::unique_ptr<SoundPlayer> player)
{
    if (player)
        sounds_ = std::move(player);
}

void MainWindow::playHover()
{
    if (sound_)
        sounds_->play(SoundPlayer::Sound::Hover);
}

// ------------------------------------------------------------------ windows

void MainWindow::arrangeWindows(bool withBrowser)
{
    // A widget may have no screen; 1024 by 768 is then assumed.
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
    const WindowArrangement a = arrangementFor(screen.size());
    setGeometry(a.main);
    categories_->setGeometry(a.categories);
    visitors_->setGeometry(a.visitors);
    // the browser is another program: it is told where to go
    if (withBrowser)
        placeBrowser(a.browser);
}

// Opens the ID window in the mode its title implies: a title starting with "  My ID" means
// editing, anything else a first run. An accepted change reaches the session whole, while the chat
// room and the chat server get only the nickname.
void MainWindow::openMyId(const QString& title)
{
    const bool firstRun = !title.startsWith(QLatin1String("  My ID"));
    auto* w = new MyIdWindow(identity_, skin_,
                             firstRun ? MyIdWindow::Mode::FirstRun : MyIdWindow::Mode::Edit,
                             idFilePath(), IdentityStore(), this);
    w->setWindowTitle(title);
    // Kept so that the MyIdEdit command can close the window again and destroyMain() can take it
    // down.
    myId_ = w;
    connect(w, &MyIdWindow::identityChanged, this, [this](const Identity& id) {
        identity_ = id;
        session_->setIdentity(id);
        room_->setNickname(id.nickname);
        chatServer_->setNickname(id.nickname);
    });
    if (firstRun) {
        // centred on the screen
        const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
        // Moving up and left by half the window's size centres it: a window 300 wide starts 150
        // left of the screen's centre.
        w->move(screen.center() - QPoint(w->width() / 2, w->height() / 2));
    }
    w->show();
    w->raise();
}

void MainWindow::openHelpWindow()
{
    auto* help = new HelpWindow(skin_, heFlag_, this);
    // The window writes the He file itself; this only keeps the copy in memory equal to it.
    connect(help, &HelpWindow::flagChanged, this, [this](bool on) { heFlag_ = on; });
    help->show();
    help->raise();
}

// Reads the start-up help flag from the first line of the He file. A missing file counts as on
// when it may be created and as off otherwise; "1" gives true, while "0" or an empty file gives
// false.
bool MainWindow::readHeFlag(bool createWhenMissing)
{
    const auto lines = readLines(heFilePath());
    if (!lines) {
        if (!createWhenMissing)
            return false;
        writeTextFile(heFilePath(), "1\n");
        return true; // also when it cannot be created
    }
    return !lines->isEmpty() && decimalValue(lines->at(0)) > 0;
}

// Replaces the file with "1" or "0" on a line of its own, the form readHeFlag() expects, and
// returns whether the write succeeded.
bool MainWindow::writeHeFlag(bool on)
{
    return writeTextFile(heFilePath(), QByteArray::number(on ? 1 : 0) + "\n");
}

// ------------------------------------------------------------------ chat room and voice

void MainWindow::sendChatRoomLine()
{
    // The input is cleared only when the room took the line, so a refused text stays for another
    // try.
    if (room_->sendChatRoomLine(chatInput_->text()))
        chatInput_->clear();
}

void MainWindow::pushToTalk(bool pressed)
{
    // A release is always passed on, even when the press before it was dropped for lack of other
    // members.
    if (!pressed) {
        winbus::postCommand(kVoiceClass, 576);
        return;
    }
    const auto& recs = session_->members().records();
    // With fewer than two records there is nobody besides this user to talk to.
    if (recs.size() < 2)
        return;
    const int own = identity_.number.toInt();
    for (const MemberRecord& m : recs) {
        // Skips the user's own record and addresses of two characters or fewer, which cannot be
        // real ones.
        if (m.number != own && m.ip.size() > 2)
            winbus::addString(kVoiceClass, 574, m.ip);
    }
    // Sent after the loop, so the addresses are posted before the command that follows them.
    winbus::postCommand(kVoiceClass, 575);
}

// ------------------------------------------------------------------ background

void MainWindow::startBackground()
{
    // The marquee timer is not started here; it waits for a notice to arrive.
    noticeTimer_.start();
    hintTimer_.start();
}

// Runs once per notice period. While offline it only restores the title; while online it fetches a
// notice, whose arrival starts the marquee and, after that, the message check.
void MainWindow::noticeTick()
{
    if (!session_->online()) {
        refreshTitle();
        return;
    }
    auto* fetch = new NoticeFetch(settings_.noticeHost, settings_.noticePort,
                                  settings_.bindHostAddress(), this);
    connect(fetch, &NoticeFetch::received, this, [this, fetch](const QString& text) {
        notice_ = text;
        // Counting from 0 again makes a notice that arrives during a scroll start from its
        // beginning.
        marqueeTickCount_ = 0;
        marqueeTimer_.start();
        // The fetch is still emitting this signal, so it may only be deleted later. The failed
        // signal deletes it the same way, which covers both outcomes.
        fetch->deleteLater();
    });
    connect(fetch, &NoticeFetch::failed, fetch, &QObject::deleteLater);
    fetch->start();
}

// Shows the next piece of the notice in the title. When marqueeTitle() has nothing more to give,
// the timer stops, the normal title returns and the message check begins.
void MainWindow::marqueeTick()
{
    ++marqueeTickCount_;
    if (const auto title = marqueeTitle(notice_, marqueeTickCount_)) {
        setWindowTitle(*title);
        return;
    }
    marqueeTimer_.stop();
    refreshTitle();
    startMessageCheck();
}

// Starts the check for waiting messages with the current FTP settings and ID number; its result
// arrives at the finished handler in the constructor.
void MainWindow::startMessageCheck()
{
    // destroyMain() stops the running check, and this test keeps a new one from starting
    // afterwards.
    if (destroying_)
        return;
    const QByteArray host = tv::toWire(settings_.ftpHost);
    const QByteArray user = tv::toWire(settings_.ftpUser);
    const QByteArray password = tv::toWire(settings_.ftpPassword);
    const QByteArray number = tv::toWire(identity_.number);
    // The lambda holds its own copies of the byte arrays, so the pointers from constData() stay
    // valid while the job runs, even after this method has returned.
    messageCheck_->start([=] {
        return func32_ChakOffLineMessage(nullptr, host.constData(), user.constData(),
                                         password.constData(), number.constData());
    });
}

bool MainWindow::messageCheckRunning() const
{
    return messageCheck_->running();
}

// ------------------------------------------------------------------ window life

void MainWindow::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::WindowStateChange) {
        if (isMinimized()) {
            // Starts a fresh record of what this minimise hides. Windows the user had already
            // closed are not recorded and so do not reappear on restore.
            hiddenByMinimise_ = {};
            // A pinned visitors window stays on the screen while the main window is minimised.
            if (visitors_->isVisible() && !visitors_->pinned()) {
                visitors_->hide();
                hiddenByMinimise_.visitors = true;
            }
            if (categories_->isVisible()) {
                categories_->hide();
                hiddenByMinimise_.categories = true;
            }
            if (browserShown_) {
                hideBrowser();
                hiddenByMinimise_.browser = true;
            }
            chatServer_->minimiseChats();
            winbus::postCommand(QStringLiteral("Main32WClassChat"), 304);
        } else if (static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized) {
            // Reached only when the old state was minimised, so changes such as normal to
            // maximised touch no other window.
            if (hiddenByMinimise_.visitors)
                visitors_->show();
            if (hiddenByMinimise_.categories)
                categories_->show();
            if (hiddenByMinimise_.browser)
                showBrowser();
            // Cleared after use, so the record cannot be applied a second time.
            hiddenByMinimise_ = {};
            chatServer_->restoreChats();
            winbus::postCommand(QStringLiteral("Main32WClassChat"), 305);
        }
    }
    QWidget::changeEvent(e);
}

// With the lock on, the categories and visitors windows move along by the same distance. A move
// from 100,100 to 110,105 shifts both by 10,5, which keeps their places relative to this window.
void MainWindow::moveEvent(QMoveEvent* e)
{
    if (lock_ && movedOnce_) {
        const QPoint delta = e->pos() - e->oldPos();
        categories_->move(categories_->pos() + delta);
        visitors_->move(visitors_->pos() + delta);
    }
    // The first move event only sets this flag, so the initial placement does not drag the other
    // windows along.
    movedOnce_ = true;
    QWidget::moveEvent(e);
}

// Decides between three cases: a close during shutdown is accepted, a close while online first
// goes offline, and any other close goes straight to destroyMain().
void MainWindow::closeEvent(QCloseEvent* e)
{
    if (destroying_) {
        e->accept();
        return;
    }
    if (session_->online()) {
        // Must be set before going offline, because showDisplayState() reads it to decide whether
        // the hint below may be replaced.
        session_->setClosing(true);
        hint_->setText(QStringLiteral("Please wait; going OffLine before closing."));
        // This command is a toggle; it goes offline here because online() has just been found
        // true.
        command(cmd::OnlineButton);
        showMinimized();
        e->ignore();
        return;
    }
    e->ignore();
    destroyMain();
}

// Ends the program's work in order: background check, voice program, timers, chats and listeners,
// lists, owned windows, then the other programs, and last the endpoint and this window.
void MainWindow::destroyMain()
{
    if (destroying_)
        return;
    // Set before anything else, because the closing below can lead back here or to closeEvent(); a
    // repeated call then returns at once.
    destroying_ = true;
    messageCheck_->stop();
    // Tv_Voice is told first and waited for, so it has ended before its main client does.
    if (winbus::postDestroy(kVoiceClass))
        winbus::waitForWindowGone(kVoiceClass, kVoiceEndWaitMs);
    setBusy(false);
    noticeTimer_.stop();
    marqueeTimer_.stop();
    chatServer_->closeAllChats();
    // Listeners stop before the lists are emptied, so that no late message fills them again.
    session_->stopListeners();
    session_->members().clear();
    members_->empty();
    session_->products().clear();
    products_->empty();
    room_->emptyChatRoom();
    room_->stopListening();
    room_->enableSites(false);
    // Both owned windows are told of the ending before their close() call.
    visitors_->setEnding(true);
    visitors_->close();
    if (myId_)
        myId_->close();
    categories_->setEnding(true);
    categories_->close();
    winbus::postCommand(browser::windowClass, browser::cmdClose);
    // every product list and every ID viewer, whisper and send-site tool that is open
    winbus::postDestroyAll(QStringLiteral("MainProd32WClass"));
    winbus::postDestroy(QStringLiteral("Vekta32MainClass"));
    // The two statistics windows share one class, so their titles tell them apart.
    winbus::postDestroy(QStringLiteral("Pondo32WClass"), QStringLiteral(" ID Visitors Statistics"));
    winbus::postDestroy(QStringLiteral("Pondo32WClass"),
                        QStringLiteral(" Product List Visitors Statistics"));
    for (const char* cls : {"QLDXProductEditor", "MainSite32WClass", "MainWhisper32WClass",
                            "Main32AddressClass", "MainVekta32WClass", "MyAnswering32WClass"}) {
        // Classes without an open window are skipped; for the others every open window gets the
        // request.
        if (winbus::find(QLatin1String(cls)))
            winbus::postCloseAll(QLatin1String(cls));
    }
    endpoint_.close();
    close();
    // Emitted last, when the listeners are stopped and the other programs have been told.
    emit ended();
}

} // namespace tv::client
