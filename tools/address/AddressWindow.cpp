/*
 * Shows the address book as a names list beside the card of the chosen entry, and turns clicks
 * into changes to a shared AddressList. Clicking a name runs selectEntry(), which sets selected_,
 * refills the card and rebuilds the popup menu. Clicking a card row runs modifyRow(), and the
 * modify window's stored signal comes back through store(). Menu items and buttons meet in
 * runCommand(). The selection is kept as a key and looked up anew each time, because erasing or
 * saving can move the records and leave a stored pointer dangling.
 */
#include "AddressWindow.h"

#include "ModifyWindow.h"
#include "tv/FlatButton.h"
#include "tv/Identity.h"
#include "tv/Launcher.h"
#include "tv/ShowInBrowser.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTreeWidget>

namespace tv::address
{

namespace
{

const QString kTitle = QStringLiteral("   My ID's List");
constexpr int kKeyRole = Qt::UserRole;
constexpr int kSendMessage = 149;
constexpr int kSendMail = 150;
constexpr int kHomePage = 151;
constexpr int kErase = 303;
constexpr int kUpdate = 304;
constexpr int kQuit = 305;
constexpr int kClosedToMain = 870;

QTreeWidget* makeList(QWidget* parent, const QStringList& headers, const QColor& bg,
                      const QColor& text)
{
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(true);
    QPalette p = list->palette();
    p.setColor(QPalette::Base, bg);
    p.setColor(QPalette::Text, text);
    list->setPalette(p);
    return list;
}

} // namespace

AddressActions AddressActions::system()
{
    return {[](const QUrl& url) { return QDesktopServices::openUrl(url); },
            [](const QString& name, const QString& line) { return tv::launch(name, line); },
            [](const QString& address) { tv::showInBrowser(address); }};
}

// Commands are numbered by position, not by meaning. An entry with a web site but no e-mail gets "
// Get Home Page" as 149 + 1 = 150, the number that otherwise means mail; runCommand() tells the
// two apart.
std::vector<MenuItem> entryMenuItems(const AddressRecord& entry)
{
    std::vector<MenuItem> items{{QStringLiteral(" Send Message"), kSendMessage}};
    if (entry.hasEmail())
        items.push_back({QStringLiteral(" Send E-Mail"), kSendMessage + int(items.size())});
    if (entry.hasWeb())
        items.push_back({QStringLiteral(" Get Home Page"), kSendMessage + int(items.size())});
    return items;
}

QString mailtoAddress(const QString& email, const std::optional<Identity>& own)
{
    // The three-argument arg() fills all markers in one pass, so a "%2" inside the e-mail text is
    // not expanded.
    if (own)
        return QStringLiteral("mailto:%1?subject=Tovera Message: Sent by %2, Tovlet %3")
            .arg(email, own->nickname, own->number);
    return QStringLiteral("mailto:%1?subject=Tovera Message").arg(email);
}

// The list is held by reference and must outlive the window. background_ has to stay declared
// before names_ and card_ in the class, since members are initialised in that order and makeList()
// already uses the colour.
AddressWindow::AddressWindow(AddressList& list, const Skin& skin, std::optional<Identity> own,
                             AddressActions actions, QWidget* parent)
    : QWidget(parent), list_(list), own_(std::move(own)), actions_(std::move(actions)),
      messagePicture_(skin.picture(QStringLiteral("POP_MEM8"))),
      mailPicture_(skin.picture(QStringLiteral("POP_MEM9"))),
      webPicture_(skin.picture(QStringLiteral("POP_MEM10"))),
      background_(skin.colour(SkinBackground)),
      names_(makeList(this, {QStringLiteral("#"), QStringLiteral("Name")}, background_,
                      skin.colour(SkinText))),
      card_(makeList(this, {QStringLiteral("Info"), QStringLiteral("Data")}, background_,
                     skin.colour(SkinText))),
      erase_(new FlatButton(QStringLiteral("Erase"), this)),
      update_(new FlatButton(QStringLiteral("Update"), this)),
      quit_(new FlatButton(QStringLiteral("Quit"), this))
{
    setObjectName(QStringLiteral("Main32AddressClass"));
    setWindowTitle(kTitle);
    // The window deletes itself once closed, so it must be created with new, and pointers to it
    // end with the close.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette p = palette();
    p.setColor(QPalette::Window, background_);
    setPalette(p);
    setAutoFillBackground(true);
    // The size without the frame is 464 by 378, while the centring below uses half of the full 470
    // by 400.
    setFixedSize(470 - 6, 400 - 22);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.width() / 2 - 235, s.height() / 2 - 200);
    }

    const int avg = fontMetrics().averageCharWidth();
    const int namesWidth = 30 * avg;
    // 378 - 8 - 36 = 334, so the lists end at 342 and leave 8 pixels above the buttons at 350.
    const int listsHeight = height() - 8 - 36;
    names_->setGeometry(8, 8, namesWidth, listsHeight);
    // Without this the style's minimum section size would keep the key column from shrinking to
    // one pixel.
    names_->header()->setMinimumSectionSize(1);
    names_->setColumnWidth(0, 1);
    // Starts 6 pixels after the names list and ends at 456, which leaves the same margin of 8 as
    // on the left.
    card_->setGeometry(8 + namesWidth + 6, 8, width() - namesWidth - 22, listsHeight);
    // Twelve average characters, or more where the longest label needs it.
    int labels = 12 * avg;
    for (int row = 0; row < kCardRows; ++row)
        labels = std::max(labels, card_->fontMetrics().horizontalAdvance(cardRowLabel(row)) + 12);
    card_->setColumnWidth(0, labels);
    card_->setWordWrap(false);
    card_->setTextElideMode(Qt::ElideRight);
    names_->setCursor(Qt::PointingHandCursor);
    card_->setCursor(Qt::PointingHandCursor);
    connect(names_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        selectEntry(item->data(0, kKeyRole).toInt(), QCursor::pos());
    });
    connect(card_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        modifyRow(card_->indexOfTopLevelItem(item), QCursor::pos());
    });

    const int y = height() - 28;
    // With a width of 464, Update starts at 290 and Quit at 376, 6 pixels apart.
    const std::tuple<FlatButton*, const char*, int, int> buttons[] = {
        {erase_, "Erase the highlight address.", kErase, 8},
        {update_, "Update and save the addresses list.", kUpdate, width() - 8 - 80 - 86},
        {quit_, "Quit and Close.", kQuit, width() - 8 - 80}};
    for (const auto& [b, tip, command, x] : buttons) {
        b->setBackground(background_);
        b->setToolTip(QString::fromLatin1(tip));
        b->setGeometry(x, y, 80, 20);
        // The command is copied into the lambda, because the array it comes from is gone when the
        // button is clicked.
        connect(b, &QAbstractButton::clicked, this, [this, c = command] { runCommand(c); });
    }
    // Shown only while an entry is selected: selectEntry() brings it up and erase() hides it
    // again.
    erase_->hide();
    fillNames();
}

AddressWindow::~AddressWindow() = default;

FlatButton* AddressWindow::button(const QString& caption) const
{
    for (FlatButton* b : {erase_, update_, quit_})
        if (b->text() == caption)
            return b;
    return nullptr;
}

void AddressWindow::fillNames()
{
    names_->clear();
    for (const AddressRecord& r : list_.entries()) {
        auto* item = new QTreeWidgetItem(
            QStringList{QString::number(r.key),
                        r[AddressField::Last] + QStringLiteral("  ") + r[AddressField::First]});
        // The click handler and erase() read the key from here, since a row's position stops
        // matching its key once entries are erased or merged.
        item->setData(0, kKeyRole, r.key);
        names_->addTopLevelItem(item);
    }
}

void AddressWindow::showCard()
{
    // Cleared before the lookup, so a missing entry leaves an empty card and not the previous one.
    card_->clear();
    const AddressRecord* entry = selected_ ? list_.find(*selected_) : nullptr;
    if (!entry)
        return;
    for (int row = 0; row < kCardRows; ++row) {
        auto* item =
            new QTreeWidgetItem(QStringList{cardRowLabel(row), (*entry)[cardRowField(row)]});
        item->setToolTip(1, (*entry)[cardRowField(row)]);
        card_->addTopLevelItem(item);
    }
}

void AddressWindow::selectEntry(int key, std::optional<QPoint> menuAt)
{
    // An unknown key leaves the current selection, card and menu as they were.
    const AddressRecord* entry = list_.find(key);
    if (!entry)
        return;
    selected_ = key;
    showCard();
    setWindowTitle((*entry)[AddressField::Nickname]);
    erase_->show();
    // An open modify window follows the selection: it keeps its row but shows the new entry's
    // value, and text typed without Apply or OK is replaced.
    if (modify_ && modify_->isVisible() && modify_->row() >= 0)
        modify_->fill(modify_->row(), (*entry)[cardRowField(modify_->row())],
                      (*entry)[AddressField::Nickname]);

    // The items depend on the entry, so the menu is built anew for each selection, even when no
    // position is given to show it at.
    delete menu_;
    menu_ = new QMenu(this);
    for (const MenuItem& item : entryMenuItems(*entry)) {
        const QPixmap& picture = item.caption == QStringLiteral(" Send Message")  ? messagePicture_
                                 : item.caption == QStringLiteral(" Send E-Mail") ? mailPicture_
                                                                                  : webPicture_;
        QAction* action = menu_->addAction(QIcon(picture), item.caption);
        connect(action, &QAction::triggered, this, [this, c = item.command] { runCommand(c); });
    }
    // popup() returns at once; the chosen item arrives later through its triggered signal.
    if (menuAt)
        menu_->popup(*menuAt);
}

void AddressWindow::modifyRow(int row, QPoint clickAt)
{
    const AddressRecord* entry = selected_ ? list_.find(*selected_) : nullptr;
    if (!entry || row < 0 || row >= kCardRows)
        return;
    // Must be read before fill() and show(), because only a window that was not open is placed; an
    // open one stays where the user put it.
    const bool wasOpen = modify_ && modify_->isVisible();
    if (!modify_) {
        modify_ = new ModifyWindow(background_, this);
        connect(modify_, &ModifyWindow::stored, this, &AddressWindow::store);
    }
    modify_->fill(row, (*entry)[cardRowField(row)], (*entry)[AddressField::Nickname]);
    if (!wasOpen) {
        const QRect frame = frameGeometry();
        // The default argument is a null point, which stands for no click and puts the window by
        // the vertical centre of the frame.
        const int top = clickAt.isNull() ? frame.center().y() : clickAt.y();
        modify_->move(frame.center().x() - modify_->frameGeometry().width() / 2, top + 10);
        modify_->show();
    }
}

void AddressWindow::store(int row, const QString& value)
{
    if (!selected_ || !list_.setValue(*selected_, row, value))
        return;
    // Reads the value back from the list, so the card shows what was really stored: "a^b" appears
    // as "a~b".
    showCard();
}

void AddressWindow::runCommand(int command)
{
    const AddressRecord* entry = selected_ ? list_.find(*selected_) : nullptr;
    switch (command) {
    case kSendMessage:
        if (entry)
            actions_.launchProgram(QStringLiteral("Tv_Answering"),
                                   QStringLiteral("S%1^%2").arg((*entry)[AddressField::Number],
                                                                (*entry)[AddressField::Nickname]));
        return;
    case kSendMail:
        if (entry && entry->hasEmail()) {
            actions_.openUrl(QUrl(mailtoAddress((*entry)[AddressField::Email], own_)));
            return;
        }
        // Without an e-mail, 150 was given to the home page item, so it is handled as 151. With no
        // web site either, nothing happens.
        [[fallthrough]];
    case kHomePage:
        if (entry && entry->hasWeb())
            actions_.showInBrowser((*entry)[AddressField::WebSite]);
        return;
    case kErase:
        erase();
        return;
    case kUpdate:
        update();
        return;
    case kQuit:
        close();
        return;
    default:
        return;
    }
}

void AddressWindow::erase()
{
    // Refused while the modify window is open, as that window would go on showing a row of an
    // entry that no longer exists.
    if (!selected_ || (modify_ && modify_->isVisible()))
        return;
    for (int i = 0; i < names_->topLevelItemCount(); ++i) {
        if (names_->topLevelItem(i)->data(0, kKeyRole).toInt() == *selected_) {
            // takeTopLevelItem() hands over ownership of the item, so it has to be deleted here.
            delete names_->takeTopLevelItem(i);
            break;
        }
    }
    list_.erase(*selected_);
    selected_.reset();
    card_->clear();
    erase_->hide();
    setWindowTitle(kTitle);
}

// Hides QWidget::update(): within this class, a plain update() call saves the list and does not
// ask for a repaint.
void AddressWindow::update()
{
    const AddressList::SaveResult result = list_.save();
    const bool ok = result == AddressList::SaveResult::Saved;
    // erase() takes an entry out of both lists and save() only adds, so a different count means
    // merged records.
    if (ok) {
        // Cards the ID viewer added meanwhile are now in the list too.
        if (int(list_.entries().size()) != names_->topLevelItemCount())
            fillNames();
    } else {
        auto* box = new QMessageBox(
            QMessageBox::Warning, QStringLiteral("Tovera"),
            result == AddressList::SaveResult::Refused
                ? QStringLiteral("The address list could not be read, so it was not replaced.")
                : QStringLiteral("The address list could not be saved."),
            QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Does not block, so saved(false) goes out while the message is still on screen.
        box->open();
    }
    emit saved(ok);
}

void AddressWindow::closeEvent(QCloseEvent* event)
{
    // The modify window is a top-level window of its own and would not receive this close event.
    if (modify_)
        modify_->close();
    winbus::postCommand(QStringLiteral("TheMain32WClass"), kClosedToMain);
    emit closing();
    event->accept();
}

} // namespace tv::address
