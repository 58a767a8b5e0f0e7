/*
 * Shows the messages kept by MessageCenter as rows tied to its entries by file name, and turns
 * clicks into reading, playing, replying and deleting. check() starts a background collection that
 * ends in checked(), which rebuilds the rows. A click runs through clicked() to openEntry(), which
 * shows a text or starts playback; playbackEnded() then closes the device. playing() and
 * center_.checking() serve as locks: checking, opening and deleting are refused while either
 * holds. The device's own volume is saved at the first play and put back in closeEvent(), which
 * puts the close off while a collection runs.
 */
#include "CenterWindow.h"
#include "tv/CodePage.h"

#include "DeviceOpening.h"
#include "MessageListDelegate.h"
#include "MessageSender.h"
#include "VoicePlayer.h"
#include "VolumeSlider.h"
#include "tv/AudioDevices.h"
#include "tv/FlatButton.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

namespace tv::messages
{

namespace
{

// Column 0 of a row holds its message's file name under this role. It is the key that leads from a
// row to the entry in MessageCenter and, through itemOf(), back again.
constexpr int kFileRole = Qt::UserRole + 1;

const QString kBusyText = QStringLiteral(
    "Please wait untill the message stops before sending a new one!\n\t   Press \"Retry\" when "
    "ready.");

const QString kDeleteWaits =
    QStringLiteral("Please wait until the message stops playing, then delete the messages.");

// Ten characters of a date, each as wide as a digit (the widest of its characters), and the
// cell's margins: "30/12/2026" fits whole.
int dateColumnWidth(const QTreeWidget& list)
{
    const QFontMetrics m = list.fontMetrics();
    const int margin =
        2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    return 10 * std::max(m.averageCharWidth(), m.horizontalAdvance(u'0')) + margin;
}

} // namespace

// The center and the devices are held by reference, so both must outlive the window. Construction
// only lists what is already kept on disk; a collection starts when check() is called.
CenterWindow::CenterWindow(MessageCenter& center, AudioDevices& devices, const Skin& skin,
                           Prompter prompter, Launcher launcher, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), center_(center), devices_(devices),
      prompter_(std::move(prompter)), launcher_(std::move(launcher)),
      player_(new VoicePlayer(this)), textNew_(skin.picture(QStringLiteral("Voice_V_tnew"))),
      voiceNew_(skin.picture(QStringLiteral("Voice_V_vnew"))),
      textRead_(skin.picture(QStringLiteral("Voice_V_t"))),
      voiceRead_(skin.picture(QStringLiteral("Voice_V_v"))),
      speakerOn_(skin.picture(QStringLiteral("Voice_V_Out"))),
      speakerOff_(skin.picture(QStringLiteral("Voice_V_dOut"))),
      viewIdIcon_(skin.picture(QStringLiteral("POP_MEM1"))),
      sendIcon_(skin.picture(QStringLiteral("POP_MEM8"))), list_(new QTreeWidget(this)),
      text_(new QPlainTextEdit(this)), speaker_(new QLabel(this)),
      slider_(new VolumeSlider(skin.picture(QStringLiteral("Voice_V")), this)),
      check_(new FlatButton(QStringLiteral("Check"), this)),
      delete_(new FlatButton(QStringLiteral("Delete Selected"), this)),
      close_(new FlatButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("MyAnswering32WClass"));
    // An accepted close deletes the window, so closeEvent() has to finish all saving and restoring
    // before it accepts, and nobody may keep a pointer past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle);
    const QColor bg = skin.colour(SkinBackground);
    QPalette p = palette();
    p.setColor(QPalette::Window, bg);
    setPalette(p);
    setAutoFillBackground(true);

    list_->setColumnCount(3);
    list_->setHeaderLabels(
        {QStringLiteral("     Type"), QStringLiteral(" Name"), QStringLiteral(" Date")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setMouseTracking(true);
    list_->setIconSize(QSize(44, 16));
    list_->setItemDelegate(new MessageListDelegate(list_));
    list_->header()->setSectionsClickable(true);
    list_->header()->setSortIndicatorShown(false);
    list_->header()->setStretchLastSection(false);
    // This sets the mode of all sections, so it has to come before the exception made for section
    // 1.
    list_->header()->setSectionResizeMode(QHeaderView::Interactive);
    // Name takes what Type and Date leave.
    list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    QPalette lp = list_->palette();
    lp.setColor(QPalette::Text, QColor(0, 0, 127));
    list_->setPalette(lp);
    // The header's section index is cast straight to SortColumn, so the enum's values must follow
    // the order of the columns.
    connect(list_->header(), &QHeaderView::sectionClicked, this,
            [this](int section) { sortBy(static_cast<SortColumn>(section)); });
    // A click on an entry's check box only marks it for deletion: the box toggles on the
    // button's release, before the click is reported.
    connect(list_, &QTreeWidget::pressed, this, [this] { checkToggled_ = false; });
    // Filling or redecorating a row changes column 0 too and sets the flag with no user click.
    // That does no harm, because the next press clears it before the click is judged.
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
        if (column == 0)
            checkToggled_ = true;
    });
    connect(list_, &QTreeWidget::itemClicked, this, &CenterWindow::clicked);

    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::Box);
    text_->setPlainText(kNoData);
    QPalette tp = text_->palette();
    tp.setColor(QPalette::Text, QColor(0, 0, 127));
    text_->setPalette(tp);

    // The boxes are small: their captions take the small dialog font.
    QFont small = font();
    small.setPixelSize(10);
    for (FlatButton* b : {check_, delete_, close_}) {
        b->setBackground(bg);
        b->setFont(small);
    }
    check_->setToolTip(QStringLiteral("Check and Retrieve new messages"));
    delete_->setToolTip(QStringLiteral("Delete the selected message(s)"));
    close_->setToolTip(QStringLiteral("Close this window"));
    speaker_->setPixmap(devices_.hasOutput() ? speakerOn_ : speakerOff_);
    slider_->setValue(audio::DefaultSliderPosition);

    connect(check_, &QAbstractButton::clicked, this, &CenterWindow::check);
    connect(delete_, &QAbstractButton::clicked, this, &CenterWindow::deleteSelected);
    connect(close_, &QAbstractButton::clicked, this, [this] {
        // Refused while playing or checking; the title bar's button is not.
        if (playing() || center_.checking())
            return;
        close();
    });
    connect(slider_, &VolumeSlider::applied, this, &CenterWindow::applyVolume);
    connect(player_, &VoicePlayer::finished, this, &CenterWindow::playbackEnded);
    // Progress texts of a collection replace the window title; checked() puts kTitle back.
    connect(&center_, &MessageCenter::progress, this, &QWidget::setWindowTitle);
    connect(&center_, &MessageCenter::checkFinished, this, &CenterWindow::checked);
    animation_.setInterval(350);
    connect(&animation_, &QTimer::timeout, this, &CenterWindow::animate);

    resize(360 - 6, 290 - 22);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->availableGeometry();
        // Centres a width of 360 and puts the top a quarter of the way down: with an available
        // area of 1920 by 1040 at the origin, right() is 1919 and bottom() 1039, which gives x =
        // 959 - 180 = 779 and y = 259.
        move(s.right() / 2 - 180, s.bottom() / 4);
    }
    center_.loadKept();
    fill();
}

CenterWindow::~CenterWindow() = default;

// Lays everything out by hand from the bottom edge up. At 354 by 268, bottom is 242: the text
// field takes y 138 to 238 and the list the top 136 pixels, which leaves a gap of 2. The boxes are
// placed from the right edge: Close at x 310, Delete at 216, Check at 172. Column widths the user
// dragged are reset at each resize.
void CenterWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    const int bottom = h - 26;
    text_->setGeometry(0, bottom - 4 - 100, w, 100);
    list_->setGeometry(0, 0, w, bottom - 4 - 100 - 2);
    const int dateWidth = dateColumnWidth(*list_);
    list_->setColumnWidth(0, 65);
    list_->setColumnWidth(2, dateWidth);
    speaker_->setGeometry(4, bottom + 3, 24, 16);
    slider_->setGeometry(32, bottom - 2, 76, 26);
    close_->setGeometry(w - 4 - 40, bottom + 2, 40, 20);
    delete_->setGeometry(w - 4 - 40 - 4 - 90, bottom + 2, 90, 20);
    check_->setGeometry(w - 4 - 40 - 4 - 90 - 4 - 40, bottom + 2, 40, 20);
}

bool CenterWindow::playing() const
{
    return player_->playing();
}

Answer CenterWindow::ask(Prompt::Icon icon, Prompt::Buttons buttons, const QString& title,
                         const QString& text)
{
    return prompter_(this, Prompt{icon, buttons, title, text});
}

// Picks one of four pictures from text or voice and new or read, and stores the same state as
// words, such as "new voice", for accessibility. openEntry() calls it again once a message is
// marked read.
void CenterWindow::decorate(QTreeWidgetItem* item, const MessageEntry& e) const
{
    const QPixmap& picture =
        e.isText() ? (e.isNew() ? textNew_ : textRead_) : (e.isNew() ? voiceNew_ : voiceRead_);
    item->setIcon(0, QIcon(picture));
    item->setData(0, Qt::AccessibleTextRole,
                  QString::fromLatin1(e.isNew() ? "new " : "read ") +
                      (e.isText() ? QStringLiteral("text") : QStringLiteral("voice")));
}

// Rebuilds all rows from the center's list. The old items are deleted, and with them their check
// marks, and the rows return to the list's own order, whatever header was clicked before. Pointers
// to items must not be kept across a call.
void CenterWindow::fill()
{
    list_->clear();
    for (const MessageEntry& e : center_.list().entries()) {
        auto* item = new QTreeWidgetItem(list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, kFileRole, e.fileName);
        item->setText(1, tv::fromWire(e.name.nickname));
        item->setText(2, tv::fromWire(e.name.day + '/' + e.name.month + '/' + e.name.year));
        decorate(item, e);
    }
}

QTreeWidgetItem* CenterWindow::itemOf(const QByteArray& fileName) const
{
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->data(0, kFileRole).toByteArray() == fileName)
            return item;
    }
    return nullptr;
}

// Reorders only the rows; the center's list keeps its order. The pointers in order point into that
// list, so it must not change before the rows are back in place.
void CenterWindow::sortBy(SortColumn column)
{
    std::vector<const MessageEntry*> order;
    for (const MessageEntry& e : center_.list().entries())
        order.push_back(&e);
    sortEntries(order, column, sortState_.click(column));
    // Items keep their check boxes: they are taken out and put back in the new order.
    std::vector<QTreeWidgetItem*> items;
    // takeTopLevelItem() hands over ownership of the row, so each one taken here has to be added
    // again below or it would leak.
    for (const MessageEntry* e : order)
        if (QTreeWidgetItem* item = itemOf(e->fileName))
            items.push_back(list_->takeTopLevelItem(list_->indexOfTopLevelItem(item)));
    for (QTreeWidgetItem* item : items)
        list_->addTopLevelItem(item);
}

void CenterWindow::check()
{
    if (playing() || center_.checking())
        return;
    text_->setPlainText(QStringLiteral("Checking Server. Please wait..."));
    // The box stays pressed for as long as the collection runs; checked() releases it, or the next
    // lines do when none was started.
    check_->setDown(true);
    if (!center_.startCheck())
        check_->setDown(false);
}

void CenterWindow::checked(bool ftpOk, int added, const QByteArrayList& leftOnHost)
{
    check_->setDown(false);
    // True only for the first collection that ends. That one leaves "No Data" when it brings
    // nothing, while a later successful one with added == 0 shows "No new messages".
    const bool opening = !opened_;
    opened_ = true;
    // With closing_ set the window is already hidden, so this box and the one about files left on
    // the host are skipped.
    if (!ftpOk && !closing_)
        ask(Prompt::Icon::Error, Prompt::Buttons::Ok, QStringLiteral("Error"),
            QStringLiteral("FTP Get error"));
    setWindowTitle(kTitle);
    fill();
    // A check the user asked for says when it brought nothing.
    text_->setPlainText(ftpOk && added == 0 && !opening ? kNothingNew : kNoData);
    if (!leftOnHost.isEmpty() && !closing_) {
        QStringList names;
        for (const QByteArray& name : leftOnHost)
            names << QStringLiteral("    ") + tv::fromWire(name);
        ask(Prompt::Icon::Information, Prompt::Buttons::Ok, kTitle.trimmed(),
            QStringLiteral("These files on the server are not Tovera messages and were left "
                           "there:\n") +
                names.join(u'\n'));
    }
    emit checkDone();
    // closeEvent() turned down the user's close while the collection ran; it is made again here,
    // after the list and the signal are done.
    if (closing_)
        close();
}

void CenterWindow::clicked(QTreeWidgetItem* item, int)
{
    const bool toggled = std::exchange(checkToggled_, false);
    if (!item || toggled)
        return;
    // Taken as a copy because the menu below runs its own event loop, and a fill() during that
    // time would delete the item.
    const QByteArray fileName = item->data(0, kFileRole).toByteArray();
    if (!openEntry(fileName))
        return;
    QMenu menu(this);
    QAction* view = menu.addAction(QIcon(viewIdIcon_), QStringLiteral(" View ID"));
    QAction* reply = menu.addAction(QIcon(sendIcon_), QStringLiteral(" Send Message"));
    // Events go on while the menu is open, so a voice message started by openEntry() keeps playing
    // and may end before a choice is made. Dismissing the menu gives a null action, which matches
    // neither branch.
    QAction* chosen = menu.exec(QCursor::pos());
    if (chosen == view)
        viewId(fileName);
    else if (chosen == reply)
        sendMessage(fileName);
}

// Text goes straight into the field; a voice message needs an open device, which stays in output_
// until playbackEnded(). The return value tells clicked() whether to offer the popup: false when
// busy or when the list has no such entry.
bool CenterWindow::openEntry(const QByteArray& fileName)
{
    if (playing() || center_.checking())
        return false;
    const MessageEntry* e = center_.list().find(fileName);
    if (!e)
        return false;
    if (e->isText()) {
        text_->setPlainText(center_.readText(fileName).value_or(kNoData));
    } else if (devices_.hasOutput()) {
        if (!output_)
            output_ = devices_.openOutput();
        speaker_->setPixmap(output_ ? speakerOn_ : speakerOff_);
        if (output_) {
            if (firstPlay_) {
                firstPlay_ = false;
                // The level found on the device has to be saved before setVolume() changes it,
                // since closeEvent() restores this value.
                savedVolume_.saveOnce(output_->volume());
                slider_->setValue(kFirstPlaySlider);
                // Set after the slider has moved, so the first play uses kFirstPlayVolume whatever
                // moving the slider did to volume_.
                volume_ = kFirstPlayVolume;
            }
            output_->setVolume(volume_);
            // The player works on the device owned by output_, so it must stay open while playing.
            // When play() refuses, the device is given up at once.
            if (player_->play(*output_, center_.filePath(fileName))) {
                setWindowTitle(QStringLiteral(" Playing..."));
                animationStep_ = 0;
                // Shows the first step now; the timer alone would leave the old text standing for
                // 350 ms.
                animate();
                animation_.start();
            } else {
                output_.reset();
            }
        }
    }
    center_.markRead(fileName);
    center_.save();
    // The entry is looked up again after markRead(), so the picture shows its present state.
    if (QTreeWidgetItem* item = itemOf(fileName))
        if (const MessageEntry* now = center_.list().find(fileName))
            decorate(item, *now);
    return true;
}

void CenterWindow::animate()
{
    // The step counter runs on and the remainder picks the text: steps 0, 1, 2 give one, two and
    // three dots, and step 3 gives one again.
    static const QString dots[3] = {QStringLiteral("Playing ."), QStringLiteral("Playing .."),
                                    QStringLiteral("Playing ...")};
    text_->setPlainText(dots[animationStep_++ % 3]);
}

void CenterWindow::playbackEnded()
{
    animation_.stop();
    // The device is closed after each message.
    if (output_)
        volume_ = output_->volume();
    output_.reset();
    setWindowTitle(kTitle);
    text_->setPlainText(kNoData);
    emit playbackDone();
}

// With no device open the level is only kept in volume_, for openEntry() to set on a later play;
// the very first play uses its own level instead.
void CenterWindow::applyVolume(int position)
{
    volume_ = volumeForSlider(position);
    if (!output_)
        return;
    savedVolume_.saveOnce(output_->volume());
    output_->setVolume(volume_);
}

void CenterWindow::viewId(const QByteArray& fileName)
{
    const MessageEntry* e = center_.list().find(fileName);
    // The number comes from a file name: it goes on a command line only as a number.
    if (!e || !isTovletNumber(e->name.number) || !launcher_)
        return;
    // The number is framed by carets: 1234 would go out as ^1234^.
    launcher_(QStringLiteral("Tv_Id"), u'^' + tv::fromWire(e->name.number) + u'^');
}

void CenterWindow::sendMessage(const QByteArray& fileName)
{
    const MessageEntry* e = center_.list().find(fileName);
    if (!e || !isTovletNumber(e->name.number) || !launcher_)
        return;
    // Number and nickname are copied because the box below runs an event loop in which the list
    // may change, leaving e dangling.
    const QByteArray number = e->name.number;
    QByteArray nickname = e->name.nickname;
    // The caret separates the fields of the command line, so one inside a nickname would split it;
    // '#' is replaced as well. Number 1234 with nickname A^B gives S1234^A-B.
    nickname.replace('^', '-').replace('#', '-');
    // Each Retry tests again whether playback has ended, and the box returns if it has not. Any
    // other answer gives up the reply.
    while (playing()) {
        if (ask(Prompt::Icon::Information, Prompt::Buttons::RetryCancel,
                QStringLiteral("Voice Device Busy"), kBusyText) != Answer::Retry)
            return;
    }
    launcher_(QStringLiteral("Tv_Answering"),
              u'S' + tv::fromWire(number) + u'^' + tv::fromWire(nickname));
}

void CenterWindow::deleteSelected()
{
    if (center_.checking())
        return;
    if (playing()) {
        ask(Prompt::Icon::Information, Prompt::Buttons::Ok, QStringLiteral("Delete Messages"),
            kDeleteWaits);
        return;
    }
    int marked = 0;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        const bool on = item->checkState(0) == Qt::Checked;
        // Both states are passed on, so a mark left from before is cleared on rows that are not
        // checked now.
        center_.setDeleteMark(item->data(0, kFileRole).toByteArray(), on);
        marked += on ? 1 : 0;
    }
    const QString title = QStringLiteral("Delete Messages");
    if (marked == 0) {
        ask(Prompt::Icon::Information, Prompt::Buttons::Ok, title,
            QStringLiteral("Please select message to delete"));
        return;
    }
    if (ask(Prompt::Icon::Question, Prompt::Buttons::YesNo, title,
            QStringLiteral("Are you sure you want to delete the selected messages?")) !=
        Answer::Yes) {
        // Takes the marks back in the center, so a later deleteMarked() cannot act on a refused
        // choice. The check boxes stay as the user set them.
        for (const MessageEntry& e : center_.list().entries())
            center_.setDeleteMark(e.fileName, false);
        return;
    }
    center_.deleteMarked();
    fill();
}

void CenterWindow::closeEvent(QCloseEvent* event)
{
    if (center_.checking()) {
        // The collection runs to its end out of sight, so nothing it brings is lost.
        closing_ = true;
        hide();
        // An ignored close keeps the object alive despite WA_DeleteOnClose, so checked() can still
        // run and close it for good.
        event->ignore();
        return;
    }
    animation_.stop();
    // Holds a value only if a device was used. Since the device is closed after each message, it
    // is opened once more just to put the old level back.
    if (const auto v = savedVolume_.saved()) {
        if (!output_ && devices_.hasOutput())
            output_ = devices_.openOutput();
        if (output_)
            output_->setVolume(*v);
    }
    output_.reset();
    center_.save();
    winbus::postCommand(QStringLiteral("TheMain32WClass"), 901);
    event->accept();
}

} // namespace tv::messages
