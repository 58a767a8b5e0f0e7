/*
 * Fetches one ID card into a file of the work folder, shows its values in a two-column list and
 * offers commands on it. The first show queues startFetch, which hands the job to the FTP source
 * or to a new PeerCardFetch; both ways meet in parseCard, which reads the file named by cardPath
 * and fills card_. The title line reports progress and failure, and cardDone tells that a fetch is
 * over, with or without a card. Button clicks go through runCommand, which works from card_.
 * Adding to the address book may first need an answer from the user, so its result arrives later
 * through the added signal.
 */
#include "IdWindow.h"

#include "CardBook.h"
#include "PeerCardFetch.h"
#include "tv/FlatButton.h"
#include "tv/Launcher.h"
#include "tv/ShowInBrowser.h"
#include "tv/Skin.h"
#include "tv/TextFile.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

namespace tv::id
{

namespace
{

constexpr int kSendEmail = 301;
constexpr int kImportSite = 302;
constexpr int kAddToList = 303;
constexpr int kViewList = 304;
constexpr int kClose = 305;
constexpr int kMailtoMax = 259;

const QString kNoData = QStringLiteral("   No Data");

// A code without a case, such as 7, gives an empty text, and ftpStep then leaves the title as it
// is.
QString stepTitle(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("  Ftp starting....");
    case 2:
        return QStringLiteral("  Command sent to server");
    case 3:
        return QStringLiteral("  Ftp in progress");
    case 4:
        return QStringLiteral("  File is empty!!!");
    case 5:
        return QStringLiteral("  File not found");
    case 6:
        return QStringLiteral("  Closed ftp get");
    case 8:
        return QStringLiteral("  About to recieve the file...");
    case 9:
        return QStringLiteral("  File is opened to write....");
    case 10:
        return QStringLiteral("  Recieve process about to complete");
    case 11:
        return QStringLiteral("  Problem in ftp connection...");
    default:
        return {};
    }
}

} // namespace

// The constructor's default set of actions; a caller can pass other functions to keep the window
// from touching the desktop.
IdActions IdActions::system()
{
    return {[](const QUrl& url) { return QDesktopServices::openUrl(url); },
            [](const QString& name, const QString& line) { return tv::launch(name, line); },
            [](const QString& address) { tv::showInBrowser(address); }};
}

QString siteAddress(const QString& web)
{
    return web.startsWith(QStringLiteral("http://")) ? web : QStringLiteral("http://") + web;
}

// The limit is applied to the finished text, so the end of the subject goes first. A card's e-mail
// value has at most 127 characters: with "mailto:" that makes 134, so the address itself stays
// whole. All three values are filled in by one arg() call, so a "%2" inside the e-mail value stays
// plain text.
QString mailtoAddress(const QString& email, const Identity& own)
{
    return QStringLiteral("mailto:%1?subject=Tovera Message: Sent by %2, Tovlet %3")
        .arg(email, own.nickname, own.number)
        .left(kMailtoMax);
}

IdWindow::IdWindow(std::optional<IdRequest> request, IdSetup setup, const Skin& skin, Identity own,
                   IdActions actions, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      request_(std::move(request)), setup_(std::move(setup)), own_(std::move(own)),
      actions_(std::move(actions)), list_(new QTreeWidget(this)),
      mail_(new FlatButton(QStringLiteral("Send Email"), this)),
      site_(new FlatButton(QStringLiteral("Import Site"), this)),
      add_(new FlatButton(QStringLiteral("Add to List"), this)),
      view_(new FlatButton(QStringLiteral("View List"), this)),
      close_(new FlatButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("MainVekta32WClass"));
    setWindowTitle(QStringLiteral("   Please Wait"));
    // The window deletes itself once closed, so it must be created with new and not be used after
    // its close.
    setAttribute(Qt::WA_DeleteOnClose);
    const QColor bg = skin.colour(SkinBackground);
    QPalette p = palette();
    p.setColor(QPalette::Window, bg);
    setPalette(p);
    setAutoFillBackground(true);
    setFixedSize(288 - 6, 300 - 22);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Centres by the full 288 x 300 size, not by the smaller inner size set above: a 1920 x
        // 1080 screen gives 816, 390.
        move(s.width() / 2 - 144, s.height() / 2 - 150);
    }

    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Info"), QStringLiteral("Data")});
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setSectionsClickable(false);
    list_->setWordWrap(false);
    // Item views paint their background with the Base colour, so the window's palette alone would
    // not reach the list.
    QPalette lp = list_->palette();
    lp.setColor(QPalette::Base, bg);
    lp.setColor(QPalette::Text, skin.colour(SkinText));
    list_->setPalette(lp);
    // Inside the 282 x 278 window the list is 266 x 206 and ends at y 214, above the upper button
    // row at 224.
    list_->setGeometry(8, 8, width() - 16, height() - 8 - 64);
    // Twelve average characters, or more where the longest label needs it.
    int labels = 12 * fontMetrics().averageCharWidth();
    for (int row = 0; row < kCardValues; ++row)
        labels = std::max(labels, list_->fontMetrics().horizontalAdvance(idCardLabel(row)) + 12);
    list_->setColumnWidth(0, labels);

    // Three 80-pixel buttons share the 266 pixels between the margins, which leaves gaps of 13 and
    // puts the columns at x 8, 101 and 194. The third place of the upper row stays empty.
    const int gap = (width() - 16 - 3 * 80) / 2;
    const int upper = height() - 54, lower = height() - 28;
    const std::tuple<FlatButton*, const char*, int, int, int> buttons[] = {
        {mail_, "Send an Email using you default Emailer", kSendEmail, 8, upper},
        {site_, "Import and view the Website", kImportSite, 8 + 80 + gap, upper},
        {add_, "Add address to your list", kAddToList, 8, lower},
        {view_, "View address list", kViewList, 8 + 80 + gap, lower},
        {close_, "Quit and Close", kClose, 8 + 2 * (80 + gap), lower}};
    // The command is copied into the lambda, because the table is gone by the time a button is
    // clicked.
    for (const auto& [b, tip, command, x, y] : buttons) {
        b->setBackground(bg);
        b->setToolTip(QString::fromLatin1(tip));
        b->setGeometry(x, y, 80, 20);
        connect(b, &QAbstractButton::clicked, this, [this, c = command] { runCommand(c); });
    }
    // There is no card yet; parseCard shows or enables these three according to what the card
    // holds.
    mail_->hide();
    site_->hide();
    add_->setEnabled(false);

    if (setup_.ftpSource) {
        connect(setup_.ftpSource.get(), &CardFtpSource::step, this, &IdWindow::ftpStep);
        connect(setup_.ftpSource.get(), &CardFtpSource::finished, this, &IdWindow::ftpFinished);
    }
}

// Covers a window that is deleted without being closed. After a close this is the second cancel,
// so a source must accept repeated calls.
IdWindow::~IdWindow()
{
    if (setup_.ftpSource)
        setup_.ftpSource->cancel();
}

// Compares the exact caption and gives null when no button has it.
FlatButton* IdWindow::button(const QString& caption) const
{
    for (FlatButton* b : {mail_, site_, add_, view_, close_})
        if (b->text() == caption)
            return b;
    return nullptr;
}

// The FTP name must agree with the one CardFtpSource writes into the job's local folder. Without a
// request the peer's name is used.
QString IdWindow::cardPath() const
{
    const bool ftp = request_ && request_->mode == IdRequest::Mode::Ftp;
    return setup_.workFolder + (ftp ? QStringLiteral("/Id.tvr") : QStringLiteral("/Idfrom.txt"));
}

void IdWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window gets a show event each time it reappears; the flag keeps that from fetching again.
    // The zero timer lets the show finish before the fetch begins.
    if (!started_) {
        started_ = true;
        QTimer::singleShot(0, this, &IdWindow::startFetch);
    }
}

void IdWindow::startFetch()
{
    // Set here too, so that a call made before the window is shown is not followed by a second
    // fetch from showEvent.
    started_ = true;
    if (!request_) {
        setWindowTitle(kNoData);
        emit cardDone();
        return;
    }
    if (request_->mode == IdRequest::Mode::Ftp) {
        // A copy, so the account data in setup_ stays as given while number and folder are filled
        // in for this fetch.
        CardFtpJob job = setup_.ftp;
        job.number = request_->number;
        job.localFolder = setup_.workFolder + u'/';
        // A refused job emits nothing, so the end has to be announced here. Once started, the
        // download ends in ftpFinished.
        if (!setup_.ftpSource || !setup_.ftpSource->start(job)) {
            setWindowTitle(kNoData);
            emit cardDone();
        }
        return;
    }
    // A repeated call drops the earlier fetch together with its connection; on the first call the
    // pointer is null and nothing happens.
    delete peer_;
    peer_ = new PeerCardFetch(cardPath(), this);
    peer_->setConnectLimit(setup_.connectLimitMs);
    peer_->setIdleLimit(setup_.peerIdleLimitMs);
    connect(peer_, &PeerCardFetch::finished, this, [this](PeerCardFetch::Outcome outcome) {
        switch (outcome) {
        case PeerCardFetch::Outcome::ConnectFailed:
            setWindowTitle(QStringLiteral("Connection attempt failed"));
            QFile::remove(cardPath());
            emit cardDone();
            return;
        // The reply file may already have been created before sending failed, so it is removed
        // here.
        case PeerCardFetch::Outcome::SendFailed:
            setWindowTitle(QStringLiteral("Connection attempt fail"));
            QFile::remove(cardPath());
            emit cardDone();
            return;
        // The failure title is set first on purpose of order: parseCard replaces it with the
        // nickname when the reply holds a card, and otherwise it remains.
        case PeerCardFetch::Outcome::Received:
            setWindowTitle(QStringLiteral("Connection attempt fail"));
            parseCard();
            return;
        }
    });
    peer_->start(request_->ip, request_->token, setup_.bindAddress, setup_.peerPort);
}

void IdWindow::ftpStep(int code)
{
    const QString title = stepTitle(code);
    if (!title.isEmpty())
        setWindowTitle(title);
}

void IdWindow::ftpFinished(bool success, int)
{
    if (success) {
        // Queued, so that the source's signal handling has returned before the file is parsed.
        // parseCard then emits cardDone, which is why this branch does not.
        QTimer::singleShot(0, this, &IdWindow::parseCard); // command 306
        return;
    }
    setWindowTitle(kNoData);
    emit cardDone();
}

void IdWindow::parseCard()
{
    const QString path = cardPath();
    const std::optional<QByteArray> bytes = readFile(path);
    // The peer's reply is of no use once read; the FTP copy stays until the run ends.
    if (!request_ || request_->mode == IdRequest::Mode::Peer)
        QFile::remove(path);
    if (!bytes) {
        setWindowTitle(QStringLiteral("No Data"));
        emit cardDone();
        return;
    }
    card_ = parseIdCard(*bytes);
    list_->clear();
    // A card fetched from the FTP host that is no card says so; a fellow's reply that holds
    // none leaves the last title, as a failed peer fetch does.
    if (!card_ && request_ && request_->mode == IdRequest::Mode::Ftp)
        setWindowTitle(kNoData);
    if (card_) {
        // The nickname keeps the blank that replaced its ":", so the title is set in a little like
        // the other titles.
        setWindowTitle(card_->nickname);
        // Goes by the values actually read: a card that stopped after four gives rows 0 to 3, not
        // 13 rows with empty ones. The tooltip shows a value in full where the column is too
        // narrow.
        for (int row = 0; row < int(card_->values.size()); ++row) {
            auto* item = new QTreeWidgetItem(QStringList{idCardLabel(row), card_->value(row)});
            item->setToolTip(1, card_->value(row));
            list_->addTopLevelItem(item);
        }
        mail_->setVisible(!card_->email().isEmpty());
        site_->setVisible(!card_->web().isEmpty());
        add_->setEnabled(card_->hasAnyValue());
    }
    emit cardDone();
}

// Callable without the buttons, so the e-mail and web commands check the card themselves and do
// nothing when the value is missing.
void IdWindow::runCommand(int command)
{
    switch (command) {
    case kSendEmail:
        if (card_ && !card_->email().isEmpty())
            actions_.openUrl(QUrl(mailtoAddress(card_->email(), own_)));
        return;
    case kImportSite:
        if (card_ && !card_->web().isEmpty())
            actions_.showInBrowser(siteAddress(card_->web()));
        return;
    case kAddToList:
        addToList();
        return;
    case kViewList:
        actions_.launchProgram(QStringLiteral("Tv_Address"), QStringLiteral("I"));
        return;
    case kClose:
        close();
        return;
    default:
        return;
    }
}

void IdWindow::addToList()
{
    // question_ is set while the question is open and becomes null when the box deletes itself, so
    // a second request cannot stack another one. These early returns emit no signal.
    if (!card_ || !card_->hasAnyValue() || question_)
        return;
    const CardInBook found = findCard(setup_.bookPath, *card_);
    if (found == CardInBook::Unreadable) {
        emit added(false);
        return;
    }
    // addCard reads the book again. Keep ensures that a record which another program stored since
    // findCard is not overwritten without asking.
    if (found == CardInBook::No) {
        QStringList shortened;
        const AddResult result = addCard(setup_.bookPath, *card_, ExistingCard::Keep, &shortened);
        tellAdded(result, shortened);
        emit added(result == AddResult::Added);
        return;
    }
    question_ = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Tovlet exists"),
        QStringLiteral("This Tovlet is allready in your list! Do you want to update its details?"),
        QMessageBox::Yes | QMessageBox::No, this);
    question_->setAttribute(Qt::WA_DeleteOnClose);
    // Runs after addToList has returned, since open() does not wait. Only a click on Yes updates;
    // closing the box counts as No.
    connect(question_, &QMessageBox::finished, this, [this](int) {
        const bool yes =
            question_ && question_->clickedButton() == question_->button(QMessageBox::Yes);
        QStringList shortened;
        const AddResult result = addCard(
            setup_.bookPath, *card_, yes ? ExistingCard::Update : ExistingCard::Keep, &shortened);
        // After a No the user gets no notice, only the signal is emitted.
        if (yes)
            tellAdded(result, shortened);
        // An update can come back as Added when the record left the book while the question was
        // open; both mean that the file was written.
        emit added(result == AddResult::Updated || result == AddResult::Added);
    });
    question_->open();
}

void IdWindow::tellAdded(AddResult result, const QStringList& shortened)
{
    QString text;
    switch (result) {
    case AddResult::Added:
        text = QStringLiteral("The card was added to your list.");
        break;
    case AddResult::Updated:
        text = QStringLiteral("The card's details were updated in your list.");
        break;
    case AddResult::Kept:
        return;
    case AddResult::Failed:
        text = QStringLiteral("The card could not be written to your list.");
        break;
    }
    // After a failed write nothing was stored, so the shortened values are not mentioned.
    // Otherwise their labels follow, as in "Nickname, Email.".
    if (result != AddResult::Failed && !shortened.isEmpty())
        text += QStringLiteral("\nTo fit the list, these were shortened: ") +
                shortened.join(QStringLiteral(", ")) + u'.';
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Add to List"), text,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("addedNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    // The pointer clears itself when the user closes the box, as the box is deleted then.
    notice_ = box;
}

void IdWindow::closeEvent(QCloseEvent* event)
{
    // Deletion follows only later, from the event loop; cancelling now keeps the download from
    // reporting to a closed window in between.
    if (setup_.ftpSource)
        setup_.ftpSource->cancel();
    event->accept();
}

} // namespace tv::id
