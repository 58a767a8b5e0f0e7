// The main window's command table: what each command id does, and the options menu and the
// links box that issue commands.
#include "AboutWindow.h"
#include "ChatRoom.h"
#include "ChatRoomView.h"
#include "ChatServer.h"
#include "MainWindow.h"
#include "SiteAddresses.h"
#include "SmallWindows.h"
#include "Views.h"
#include "VisitorsWindow.h"
#include "tv/InstallRoot.h"
#include "tv/Launcher.h"
#include "tv/ShowInBrowser.h"

#include <QComboBox>
#include <QMenu>

namespace tv::client
{

// Carries out one command id, whether it comes from a button, the options menu, the visitors
// window or another program through endpoint_. An id taken by one of the three handlers below
// never reaches the switch, and an id nobody knows is ignored.
void MainWindow::command(int id)
{
    // the views, the chat room and the options menu first
    if (members_->handleCommand(id) || products_->handleCommand(id) || room_->handleCommand(id))
        return;
    switch (id) {
    case cmd::GroupView:
    case cmd::GroupMyId:
    case cmd::GroupProducts:
    case cmd::GroupIncoming:
        // The four group ids must be consecutive: buildLeftColumn() issues GroupView + g for group
        // g, and the difference gives back g as the index into groupOpen_.
        toggleGroup(id - cmd::GroupView);
        break;
    case cmd::OnlineButton:
        // A category of "-1" means none is chosen yet, so the button opens the category list
        // instead of going online. closeEvent() also sends this command, relying on the first
        // branch to go offline.
        if (session_->online())
            session_->goOffline();
        else if (session_->currentCategory() != QLatin1String("-1"))
            session_->goOnline();
        else
            showCategories();
        break;
    case cmd::MyIdEdit:
        if (myId_)
            myId_->close();
        else
            openMyId(QStringLiteral("  My ID"));
        break;
    case cmd::Chats:
        // The flag takes the value enableChats() returns, not the one asked for, and the LED
        // follows it.
        chats_ = chatServer_->enableChats(!chats_);
        setPermission(id, chats_);
        break;
    case cmd::Sites:
        sites_ = room_->enableSites(!sites_);
        setPermission(id, sites_);
        break;
    case cmd::ShowId:
    case cmd::ShowList:
    case cmd::ShowPages:
        // The offset from ShowId is added to 500, so ShowId becomes 500 and the order of these ids
        // matters. Flags and LEDs are not touched here; the handler of permissionLed in the
        // constructor sets them.
        visitors_->command(500 + (id - cmd::ShowId));
        break;
    case cmd::ProductsEdit:
        launch(QStringLiteral("Tv_Editor"));
        break;
    case cmd::AddressBook:
        // The running program is found by its window class, so this toggles a separate process.
        // AddressClosed below also puts the LED back to hidden.
        if (winbus::find(QStringLiteral("Main32AddressClass"))) {
            winbus::postDestroy(QStringLiteral("Main32AddressClass"));
            setLed(id, QStringLiteral("Led_Hide"));
        } else {
            launch(QStringLiteral("Tv_Address"), QStringLiteral("M"));
            setLed(id, QStringLiteral("Led_View"));
        }
        break;
    case cmd::Voice:
        winbus::postCommand(kVoiceClass, 573);
        // Public voice follows voice in both directions. With voice on and public voice off, one
        // press gives off and off, and the next gives on and on.
        voice_ = !voice_;
        publicVoice_ = voice_;
        setPermission(cmd::Voice, voice_);
        setPermission(cmd::PublicVoice, publicVoice_);
        break;
    case cmd::PublicVoice:
        // Public voice can only be switched while voice is on; otherwise the command does nothing.
        if (voice_) {
            winbus::postCommand(kVoiceClass, 629);
            publicVoice_ = !publicVoice_;
            setPermission(id, publicVoice_);
        }
        break;
    case cmd::Messages:
        if (winbus::find(QStringLiteral("MyAnswering32WClass"))) {
            setLed(id, QStringLiteral("Led_Hide"));
            winbus::postDestroy(QStringLiteral("MyAnswering32WClass"));
        } else {
            setLed(id, QStringLiteral("Led_View"));
            // Opening the messages ends the new-message title; a later check that finds some sets
            // it again.
            newMessage_ = false;
            refreshTitle();
            launch(QStringLiteral("Tv_Answering"), QStringLiteral("A"));
        }
        break;
    case cmd::Browser:
        browserShown_ = !browserShown_;
        browserShown_ ? showBrowser() : hideBrowser();
        setLed(id, browserShown_ ? QStringLiteral("Led_View") : QStringLiteral("Led_Hide"));
        break;
    case cmd::Visitors: {
        const bool show = !visitors_->isVisible();
        visitors_->setVisible(show);
        if (show)
            visitors_->raise();
        setLed(id, show ? QStringLiteral("Led_View") : QStringLiteral("Led_Hide"));
        break;
    }
    case cmd::RefreshProducts:
        session_->refreshProducts();
        break;
    case cmd::AddressClosed:
        setLed(cmd::AddressBook, QStringLiteral("Led_Hide"));
        break;
    case cmd::AnsweringClosed:
        setLed(cmd::Messages, QStringLiteral("Led_Hide"));
        break;
    case cmd::BrowserShown:
        // Unlike Browser above, this flips only the flag and the LED and gives the browser no
        // order to show or hide.
        browserShown_ = !browserShown_;
        setLed(cmd::Browser,
               browserShown_ ? QStringLiteral("Led_View") : QStringLiteral("Led_Hide"));
        break;
    case cmd::ChangeCategory:
        toggleCategories();
        break;
    case cmd::LoadProducts:
        session_->loadProductList();
        break;
    case cmd::Sound:
        sound_ = !sound_;
        // The busy sound may be playing in the middle of an exchange, so switching sound off has
        // to stop it here too.
        if (!sound_)
            sounds_->stop(SoundPlayer::Sound::Busy);
        break;
    case cmd::Arrange:
        arrangeWindows(true);
        break;
    case cmd::Lock:
        lock_ = !lock_;
        break;
    case cmd::MembersGrid:
        membersGrid_ = !membersGrid_;
        members_->setGridLines(membersGrid_);
        break;
    case cmd::ProductsGrid:
        productsGrid_ = !productsGrid_;
        products_->setGridLines(productsGrid_);
        break;
    case cmd::MessagesGrid:
        messagesGrid_ = !messagesGrid_;
        chatRoom_->setGridLines(messagesGrid_);
        break;
    case cmd::HomePage:
        showInBrowser(siteHomePage(settings_));
        break;
    case cmd::About: {
        auto* about = new AboutWindow(skin_, this);
        about->show();
        break;
    }
    case cmd::StartupHelp:
        // The flag is set to on before the window opens, because openHelpWindow() hands heFlag_
        // over as the last known value. Unticking the box and pressing OK is then seen as a change
        // and writes 0.
        writeHeFlag(true);
        heFlag_ = true;
        openHelpWindow();
        break;
    default:
        break;
    }
}

void MainWindow::toggleCategories()
{
    if (categories_->isVisible())
        categories_->hide();
    else
        showCategories();
}

void MainWindow::showCategories()
{
    categories_->show();
    categories_->raise();
}

// Builds the menu afresh at each opening, so its ticks show the flags of that moment, and passes
// the chosen entry's id to command().
void MainWindow::openOptionsMenu(const QPoint& at)
{
    QMenu menu(this);
    // An entry given nullopt is a plain action; one given a bool gets a check mark. The id travels
    // as the action's data.
    auto add = [&](int id, const char* text, std::optional<bool> checked) {
        QAction* a = menu.addAction(QString::fromLatin1(text));
        a->setData(id);
        if (checked) {
            a->setCheckable(true);
            a->setChecked(*checked);
        }
    };
    add(cmd::Sound, " Sound", sound_);
    menu.addSeparator();
    add(cmd::Arrange, " Arrange Windows", std::nullopt);
    add(cmd::Lock, " Lock Windows", lock_);
    menu.addSeparator();
    add(cmd::MembersGrid, " Members Grid Lines", membersGrid_);
    add(cmd::ProductsGrid, " Product Grid Lines", productsGrid_);
    add(cmd::MessagesGrid, " Messages Grid Lines", messagesGrid_);
    menu.addSeparator();
    add(cmd::HomePage, " Tovera HomePage", std::nullopt);
    add(cmd::About, " About Tovera", std::nullopt);
    menu.addSeparator();
    // This tick is read from the He file, not from heFlag_. A missing file shows as unticked and
    // is not created.
    add(cmd::StartupHelp, " Tovera Startup Help", readHeFlag(false));
    // exec() returns null when the menu is dismissed without a choice.
    if (QAction* chosen = menu.exec(at))
        command(chosen->data().toInt());
}

// Opens the link at this position of the links box. An index outside the list is ignored, and a
// link without an address opens the help page.
void MainWindow::openLink(int index)
{
    if (index < 0 || index >= siteLinkNames().size())
        return;
    const QString address = siteLinkAddress(settings_, index);
    showInBrowser(address.isEmpty() ? helpPageAddress() : address);
}

} // namespace tv::client
