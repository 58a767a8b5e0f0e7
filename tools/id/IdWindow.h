#pragma once
// Tv_Id's window (class MainVekta32WClass): fetches one fellow Tovlet's ID card, from the
// fellow's client or from the FTP host, shows it and acts on it.

#include "CardBook.h"
#include "CardFtpSource.h"
#include "IdCard.h"
#include "IdCommandLine.h"
#include "tv/Identity.h"

#include <QHostAddress>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTreeWidget;

namespace tv
{
class FlatButton;
class Skin;
} // namespace tv

namespace tv::id
{

class PeerCardFetch;

// What the window hands to the desktop and to the suite's other programs.
struct IdActions {
    std::function<bool(const QUrl&)> openUrl;                          // mailto:
    std::function<bool(const QString&, const QString&)> launchProgram; // name, command line
    std::function<void(const QString&)> showInBrowser;                 // a web address
    static IdActions system();
};

// Where the window fetches from and keeps its files.
struct IdSetup {
    // A folder of this run's own: the peer's reply and the FTP copy of the card go there, so
    // two viewers never mix their cards.
    QString workFolder;
    QString bookPath;                             // the address book file
    QHostAddress bindAddress = QHostAddress::Any; // outgoing connections
    quint16 peerPort = 1360;
    int connectLimitMs = 10000;
    int peerIdleLimitMs = 30000; // a fellow that stops sending without closing
    CardFtpJob ftp;              // host, account, folder; number and local folder filled in
    std::unique_ptr<CardFtpSource> ftpSource; // null: FTP mode cannot fetch
};

// The address an "Import Site" hands to the browser: "http://" in front unless the value
// already begins with exactly "http://".
QString siteAddress(const QString& web);
// The e-mail address handed to the desktop for "Send Email" (at most 259 characters).
QString mailtoAddress(const QString& email, const Identity& own);

class IdWindow : public QWidget
{
    Q_OBJECT
public:
    IdWindow(std::optional<IdRequest> request, IdSetup setup, const Skin& skin, Identity own,
             IdActions actions = IdActions::system(), QWidget* parent = nullptr);
    ~IdWindow() override;

    // Command 310: starts the fetch (the window issues it itself once shown).
    void startFetch();
    // Command 306 (after a successful FTP fetch) and the end of a peer fetch: parses the card
    // file of this run.
    void parseCard();
    // The buttons: 301 Send Email, 302 Import Site, 303 Add to List, 304 View List, 305 Close.
    void runCommand(int command);

    const std::optional<IdCard>& card() const { return card_; }
    QTreeWidget* list() const { return list_; }
    FlatButton* button(const QString& caption) const;
    // The open "Tovlet exists" question, if any.
    QMessageBox* question() const { return question_; }
    // What "Add to List" last told the user (added or updated, what was shortened), while
    // it is shown.
    QMessageBox* notice() const { return notice_; }

signals:
    // The fetch and the parse are over (with or without a card).
    void cardDone();
    // "Add to List" finished writing (or found nothing to write).
    void added(bool written);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ftpStep(int code);
    void ftpFinished(bool success, int error);
    void addToList();
    void tellAdded(AddResult result, const QStringList& shortened);
    QString cardPath() const;

    std::optional<IdRequest> request_;
    IdSetup setup_;
    Identity own_;
    IdActions actions_;
    std::optional<IdCard> card_;
    bool started_ = false;
    QTreeWidget* list_;
    FlatButton *mail_, *site_, *add_, *view_, *close_;
    PeerCardFetch* peer_ = nullptr;
    QPointer<QMessageBox> question_;
    QPointer<QMessageBox> notice_;
};

} // namespace tv::id
