/*
 * Runs the real viewer window from command line to address book and observes it from outside. Peer
 * mode talks over loopback sockets to the client's own web server or to a scripted peer; FTP mode
 * gets a scripted download. Viewer builds the window on folders of its own and records what it
 * would open, launch or browse, as well as its title changes. A test sets up the source, calls run
 * to show the window and wait for cardDone, and only then sends commands by number or looks at the
 * controls.
 */
#include "IdWindow.h"
#include "LayoutCheck.h"
#include "ServiceHarness.h"
#include "TestRoot.h"
#include "WebServer.h"
#include "tv/CodePage.h"
#include "tv/FlatButton.h"
#include "tv/Skin.h"
#include "tv/TextFile.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace
{

using namespace tv::id;

// The number contains letters so that the test of a known Tovlet can store it as 51AB and still
// expect a match.
const QByteArray kCard =
    ":Dan\r\n:Dan\r\n:Levi\r\n:d@l.org\r\n:www.l.org\r\n:1\r\n:2\r\n:3\r\n:4\r\n"
    ":Main 5\r\n:Haifa\r\n:HA\r\n:31000\r\n:Israel\r\n:51ab\r\n<Info>\r\n";

// A download that plays back a fixed run of steps, for the titles of each step; the real
// download is tested against the FTP host below.
class ScriptedFtp : public CardFtpSource
{
public:
    // Step numbers are emitted in this order ahead of the final result.
    std::vector<int> steps;
    bool success = false;
    int error = 0;
    // Reaches the window only as a file, the way a finished download does.
    QByteArray card; // written into the local folder on success
    // Kept so that a test can check what the window asked for.
    CardFtpJob job;
    bool cancelled = false;

    bool start(const CardFtpJob& j) override
    {
        job = j;
        // Runs from the event loop, so start has returned before the first signal is sent. With
        // this object as context, Qt drops the call if the object is destroyed first.
        QTimer::singleShot(0, this, [this] {
            for (int s : steps)
                emit step(s);
            // The file has to be there before finished is emitted, because the window then looks
            // for the card. The folder name already ends in a slash, so the file name is simply
            // appended.
            if (success)
                tv::writeTextFile(job.localFolder + "Id.tvr", card);
            emit finished(success, error);
        });
        return true;
    }
    void cancel() override { cancelled = true; }
};

// One viewer with its surroundings: an installation root, a work folder and a record of what the
// window tried to start.
struct Viewer {
    explicit Viewer(const QString& commandLine, std::unique_ptr<CardFtpSource> ftp = {},
                    const QString& peerAddress = {})
    {
        IdSetup setup;
        setup.workFolder = work.path();
        setup.bookPath = root.path("Data/Ad.tvr");
        // Shorter than the default wait in run, so that even a connection that times out ends
        // within the test.
        setup.connectLimitMs = 3000;
        // Longer than any wait below: a fetch ends by what the peer does, not by going idle.
        setup.peerIdleLimitMs = 100000;
        // Never contacted; a test only checks that the name arrives in the download job.
        setup.ftp.host = "ftp.example";
        setup.ftpSource = std::move(ftp);
        if (!peerAddress.isEmpty())
            setup.bindAddress = QHostAddress(peerAddress);
        // These callbacks only take notes, so no mail program, browser or other tool starts during
        // a test. Returning true tells the window that the start succeeded.
        IdActions actions{[this](const QUrl& url) {
                              opened.append(url.toString());
                              return true;
                          },
                          [this](const QString& name, const QString& line) {
                              launched.append(name + u' ' + line);
                              return true;
                          },
                          [this](const QString& address) { browsed.append(address); }};
        // The own number 42 and nickname Me turn up again in the subject of the mail address.
        window = new IdWindow(parseIdCommandLine(commandLine), std::move(setup), tv::Skin(),
                              tv::Identity{"42", "Me", "12", "Haifa"}, std::move(actions));
        // Connected after construction, so the list holds only title changes made from here on.
        QObject::connect(window, &QWidget::windowTitleChanged,
                         [this](const QString& t) { titles.append(t); });
    }
    // The window goes first, while the lists its callbacks append to and the folders it uses still
    // exist; members are destroyed only after this body.
    ~Viewer() { delete window; }
    bool run(int ms = 15000)
    {
        // The spy is in place before the window is shown, so no signal is lost. wait counts only
        // signals that arrive while it runs, so cardDone must come from the event loop and not
        // from within show.
        QSignalSpy done(window, &IdWindow::cardDone);
        window->show();
        return done.wait(ms);
    }
    QString book() const
    {
        // A missing book reads as empty text, the same as an empty one.
        return tv::fromWire(tv::readFile(root.path("Data/Ad.tvr")).value_or(""));
    }

    tvtest::TestRoot root;
    QTemporaryDir work;
    QStringList opened, launched, browsed, titles;
    IdWindow* window = nullptr;
};

// A loopback address of the test's own where the peer port is free.
QString peerAddress()
{
    return tvtest::pickLoopbackAddress(50, 99, {1360});
}

TEST(IdViewerPeer, FetchesTheCardOfARunningMemberWhoLogsTheVisit)
{
    const QString address = peerAddress();
    ASSERT_FALSE(address.isEmpty());
    QTemporaryDir member;
    ASSERT_TRUE(QDir().mkpath(member.path() + "/Www") && QDir().mkpath(member.path() + "/Data"));
    ASSERT_TRUE(tv::writeBinaryFile(member.path() + "/Www/Id.tvr", kCard));
    // The client's real server answers here, so both ends of the exchange are tested together.
    tv::client::WebServer server(QHostAddress(address), 1360,
                                 {member.path(), member.path() + "/Www", member.path() + "/Data"});
    ASSERT_TRUE(server.StartWebServer());

    Viewer v(address + "^Me^42#");
    ASSERT_TRUE(v.run());
    EXPECT_EQ(v.window->windowTitle(), " Dan");
    ASSERT_EQ(v.window->list()->topLevelItemCount(), 13);
    // Rows follow the order of the card's values, and index 3 is the web site.
    EXPECT_EQ(v.window->list()->topLevelItem(3)->text(0), "Web Site");
    EXPECT_EQ(v.window->list()->topLevelItem(3)->text(1), "www.l.org");
    EXPECT_TRUE(v.window->button("Send Email")->isVisible());
    EXPECT_TRUE(v.window->button("Import Site")->isVisible());
    EXPECT_TRUE(v.window->button("Add to List")->isEnabled());
    EXPECT_TRUE(QDir(v.work.path()).isEmpty()) << "the reply is not kept";
    // The log may be written after the viewer has its card, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tv::readFile(member.path() + "/Data/Ilist.tvr").value_or("").contains("Me"); },
        5000))
        << "the member's visitor log names the visitor";

    // Command 303 is "Add to List". The number is not in the book, so no question comes up and the
    // record can be read back at once.
    v.window->runCommand(303);
    EXPECT_EQ(v.book(),
              ": Dan^Dan^Levi^d@l.org^www.l.org^1^2^3^4^Main 5^Haifa^HA^31000^Israel^51ab^\r\n");
}

// A peer that collects the request and sends back a fixed reply, then closes or stays connected.
// Its handlers hold pointers to this object, so it must stay where it was built.
struct ScriptedPeer {
    QTcpServer server;
    QByteArray request;
    QByteArray reply;
    bool closeAfter = true;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;

    explicit ScriptedPeer(const QString& address)
    {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(server.listen(QHostAddress(address), 1360));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                request += s->readAll();
                // TCP may deliver the request in pieces; the answer waits for the line end.
                if (!request.endsWith("\r\n"))
                    return;
                s->write(reply);
                // Qt sends what is still buffered before it closes, so the reply is not cut short.
                if (closeAfter)
                    s->disconnectFromHost();
            });
        });
    }
};

struct PeerRow {
    const char* note;
    QByteArray reply;
    bool closeAfter;
    bool card;
};
void PrintTo(const PeerRow& r, std::ostream* os)
{
    *os << r.note;
}

class IdViewerPeerReplies : public ::testing::TestWithParam<PeerRow>
{
};

// The idle limit is 100 seconds but run waits only 30, so a row whose peer stays connected passes
// only if the viewer ends the fetch because of what it received.
TEST_P(IdViewerPeerReplies, SendsTheRequestLineAndEndsClearly)
{
    const QString address = peerAddress();
    ScriptedPeer peer(address);
    peer.reply = GetParam().reply;
    peer.closeAfter = GetParam().closeAfter;
    Viewer v(address + "^Nick^1234#");
    ASSERT_TRUE(v.run(30000));
    // The token goes out exactly as on the command line, without its closing hash.
    EXPECT_EQ(peer.request, "TVR,Nick^1234\r\n");
    if (GetParam().card) {
        EXPECT_EQ(v.window->windowTitle(), " Dan");
    } else {
        // This title means that the peer was reached but sent no card; a refused connection has a
        // wording of its own.
        EXPECT_EQ(v.window->windowTitle(), "Connection attempt fail");
        EXPECT_FALSE(v.window->button("Add to List")->isEnabled());
        EXPECT_EQ(v.window->list()->topLevelItemCount(), 0);
    }
    EXPECT_TRUE(QDir(v.work.path()).isEmpty());
}

// The last row sends 1,048,576 bytes without a colon or a line end, so the viewer has to give up
// by itself.
INSTANTIATE_TEST_SUITE_P(
    Rows, IdViewerPeerReplies,
    ::testing::Values(PeerRow{"a card in one piece", kCard, true, true},
                      PeerRow{"a card ends at its <Info> line though the fellow stays connected",
                              kCard, false, true},
                      PeerRow{"a refusal page is no card", "<body><h1>Forbidden</h1></body>", true,
                              false},
                      PeerRow{"a refusal page from a fellow that stays connected",
                              "<body><h1>Forbidden</h1></body>", false, false},
                      PeerRow{"nothing at all", "", true, false},
                      PeerRow{"a megabyte of garbage from a peer that never closes",
                              QByteArray(1 << 20, '\x07'), false, false}));

TEST(IdViewerPeer, NobodyListeningIsAFailedConnection)
{
    // The port was picked because it is free, and no server is started on it.
    Viewer v(peerAddress() + "^Nick^1234#");
    ASSERT_TRUE(v.run());
    EXPECT_EQ(v.window->windowTitle(), "Connection attempt failed");
    EXPECT_FALSE(v.window->button("Add to List")->isEnabled());
}

TEST(IdViewer, ARefusedCommandLineFetchesNothing)
{
    // cardDone must come even when there is nothing to fetch, or run would time out.
    Viewer v("example.org^Nick^1#");
    ASSERT_TRUE(v.run());
    EXPECT_EQ(v.window->windowTitle(), "   No Data");
}

struct FtpRow {
    const char* note;
    std::vector<int> steps;
    bool success;
    int error;
    QStringList titles;
};
void PrintTo(const FtpRow& r, std::ostream* os)
{
    *os << r.note;
}

class IdViewerFtpSteps : public ::testing::TestWithParam<FtpRow>
{
};

// The whole list of titles is compared, so a missing, extra or misplaced one fails the row.
TEST_P(IdViewerFtpSteps, EachStepHasItsTitle)
{
    auto ftp = std::make_unique<ScriptedFtp>();
    ftp->steps = GetParam().steps;
    ftp->success = GetParam().success;
    ftp->error = GetParam().error;
    ftp->card = kCard;
    // The window takes over the download object, so a plain pointer is kept to read the job
    // afterwards. It may be used only while the viewer exists.
    ScriptedFtp* script = ftp.get();
    Viewer v("^1234^", std::move(ftp));
    ASSERT_TRUE(v.run());
    EXPECT_EQ(v.titles, GetParam().titles);
    EXPECT_EQ(script->job.number, "1234");
    EXPECT_EQ(script->job.host, "ftp.example");
    EXPECT_EQ(script->job.localFolder, v.work.path() + "/");
}

// A known step sets one title and the result sets the last: steps 1, 2, 3, 5, 6 give five titles,
// then "   No Data". In the third row step 11 is unknown, so three steps give only two titles. The
// error codes 15, 14 and 12 all end in the same title.
INSTANTIATE_TEST_SUITE_P(
    Rows, IdViewerFtpSteps,
    ::testing::Values(FtpRow{"file not found",
                             {1, 2, 3, 5, 6},
                             false,
                             15,
                             {"  Ftp starting....", "  Command sent to server", "  Ftp in progress",
                              "  File not found", "  Closed ftp get", "   No Data"}},
                      FtpRow{"file empty",
                             {4, 6},
                             false,
                             14,
                             {"  File is empty!!!", "  Closed ftp get", "   No Data"}},
                      FtpRow{"connection problem, an unknown step changes nothing",
                             {7, 11, 6},
                             false,
                             12,
                             {"  Problem in ftp connection...", "  Closed ftp get", "   No Data"}},
                      FtpRow{"a card arrives",
                             {1, 8, 9, 10, 6},
                             true,
                             0,
                             {"  Ftp starting....", "  About to recieve the file...",
                              "  File is opened to write....",
                              "  Recieve process about to complete", "  Closed ftp get", " Dan"}}));

// A successful transfer is not enough: the content must also parse as a card.
TEST(IdViewer, AFileFromTheFtpHostThatIsNoCardSaysNoData)
{
    auto ftp = std::make_unique<ScriptedFtp>();
    ftp->steps = {1, 8, 9, 10, 6};
    ftp->success = true;
    ftp->card = "this is not an ID card\r\n";
    Viewer v("^1234^", std::move(ftp));
    ASSERT_TRUE(v.run());
    EXPECT_EQ(v.window->windowTitle(), "   No Data");
    EXPECT_FALSE(v.window->button("Add to List")->isEnabled());
}

TEST(IdViewer, AddToListSaysAddedThenUpdatedAndWhatWasShortened)
{
    auto ftp = std::make_unique<ScriptedFtp>();
    ftp->success = true;
    // first and last names of 120 characters: the line would not fit the book
    ftp->card = ":Dan\r\n:" + QByteArray(120, 'f') + "\r\n:" + QByteArray(120, 'l') +
                "\r\n:d@l.org\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:Main 5\r\n:Haifa\r\n:\r\n:\r\n"
                ":Israel\r\n:51ab\r\n<Info>\r\n";
    Viewer v("^1^", std::move(ftp));
    ASSERT_TRUE(v.run());
    QSignalSpy added(v.window, &IdWindow::added);
    v.window->runCommand(303);
    // The signal may already have come during runCommand, and wait would miss that one, so the
    // count is checked first.
    ASSERT_TRUE(added.count() || added.wait(5000));
    ASSERT_TRUE(v.window->notice());
    EXPECT_TRUE(v.window->notice()->text().startsWith("The card was added to your list."));
    EXPECT_TRUE(v.window->notice()->text().contains("shortened: First, Last."))
        << v.window->notice()->text().toStdString();
    EXPECT_LE(tv::readFile(v.root.path("Data/Ad.tvr")).value_or("").size(), 256)
        << "one line of at most 255 characters and its line end";
    v.window->notice()->close();
    // Lets pending events run, so that the closed notice is dealt with before the next command.
    QTest::qWait(0);
    // The number is in the book by now, so the same command asks before it changes anything.
    v.window->runCommand(303);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.window->question(); }, 5000));
    v.window->question()->button(QMessageBox::Yes)->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return v.window->notice() &&
                   v.window->notice()->text().startsWith("The card's details were updated");
        },
        5000));
}

// Without a download object in the setup, as when the program is built without TV_ID_ASYNCFTP, FTP
// mode must still finish and report.
TEST(IdViewer, FtpModeWithoutAClientSaysNoData)
{
    Viewer v("^1234^");
    ASSERT_TRUE(v.run());
    EXPECT_EQ(v.window->windowTitle(), "   No Data");
}

// A card in which at most the e-mail and the web site have content; the nickname X and the number
// 1 are always there.
QByteArray cardBytes(const QByteArray& email, const QByteArray& web)
{
    return ":X\n:\n:\n:" + email + "\n:" + web + "\n:\n:\n:\n:\n:\n:\n:\n:\n:\n:1\n";
}

TEST(IdViewer, ButtonsFollowTheCard)
{
    struct Case {
        QByteArray email, web;
        bool mail, site, add;
    };
    // In the first case a nickname and a number alone are not worth adding: the thirteen values
    // decide.
    for (const Case& c : {Case{"", "", false, false, false}, Case{"a@b", "", true, false, true},
                          Case{"", "w.org", false, true, true}}) {
        auto ftp = std::make_unique<ScriptedFtp>();
        ftp->success = true;
        ftp->card = cardBytes(c.email, c.web);
        Viewer v("^1^", std::move(ftp));
        ASSERT_TRUE(v.run());
        EXPECT_EQ(v.window->windowTitle(), " X");
        EXPECT_EQ(v.window->button("Send Email")->isVisible(), c.mail) << c.email.constData();
        EXPECT_EQ(v.window->button("Import Site")->isVisible(), c.site) << c.web.constData();
        EXPECT_EQ(v.window->button("Add to List")->isEnabled(), c.add);
        // Sent directly, past the disabled button, so the command itself has to refuse a card
        // without values and must not create the book.
        v.window->runCommand(303);
        EXPECT_EQ(QFile::exists(v.root.path("Data/Ad.tvr")), c.add) << "nothing to add";
    }
}

struct SiteRow {
    const char* note;
    QString web;
    QString address;
};
void PrintTo(const SiteRow& r, std::ostream* os)
{
    *os << r.note;
}

class IdViewerSites : public ::testing::TestWithParam<SiteRow>
{
};

TEST_P(IdViewerSites, ImportSiteHandsTheAddressToTheBrowser)
{
    auto ftp = std::make_unique<ScriptedFtp>();
    ftp->success = true;
    ftp->card = cardBytes("", tv::toWire(GetParam().web));
    Viewer v("^1^", std::move(ftp));
    ASSERT_TRUE(v.run());
    v.window->runCommand(302);
    EXPECT_EQ(v.browsed, QStringList{GetParam().address});
}

INSTANTIATE_TEST_SUITE_P(Rows, IdViewerSites,
                         ::testing::Values(SiteRow{"bare host", "www.l.org", "http://www.l.org"},
                                           SiteRow{"already an address", "http://www.l.org",
                                                   "http://www.l.org"},
                                           SiteRow{"capitals are not recognised",
                                                   "HTTP://www.l.org", "http://HTTP://www.l.org"}));

// Mail goes out as an address to open, while the list is a program to launch, recorded as its
// name, a blank and its argument.
TEST(IdViewer, MailAndViewListGoToTheirPrograms)
{
    auto ftp = std::make_unique<ScriptedFtp>();
    ftp->success = true;
    ftp->card = kCard;
    Viewer v("^1^", std::move(ftp));
    ASSERT_TRUE(v.run());
    v.window->runCommand(301);
    v.window->runCommand(304);
    EXPECT_EQ(v.opened,
              QStringList{"mailto:d@l.org?subject=Tovera Message: Sent by Me, Tovlet 42"});
    EXPECT_EQ(v.launched, QStringList{"Tv_Address I"});
}

struct AnswerRow {
    const char* note;
    QMessageBox::StandardButton answer;
    QString book;
};
void PrintTo(const AnswerRow& r, std::ostream* os)
{
    *os << r.note;
}

class IdViewerKnownTovlet : public ::testing::TestWithParam<AnswerRow>
{
};

// The second record has the number of kCard in capitals; the first must come through both answers
// unchanged.
const QByteArray kKnownBook = ": A^Al^Adams^^^^^^^^^^^^1^\r\n"
                              ": Old^Old^Name^^^^^^^^^^^^51AB^\r\n";

TEST_P(IdViewerKnownTovlet, AsksAndUpdatesInPlaceOnlyOnYes)
{
    auto ftp = std::make_unique<ScriptedFtp>();
    ftp->success = true;
    ftp->card = kCard;
    Viewer v("^1^", std::move(ftp));
    // Written after the viewer is built, since its root decides the path, and before the window is
    // shown.
    ASSERT_TRUE(tv::writeBinaryFile(v.root.path("Data/Ad.tvr"), kKnownBook));
    ASSERT_TRUE(v.run());
    QSignalSpy added(v.window, &IdWindow::added);
    v.window->runCommand(303);
    // The question is already there when runCommand returns, so it must not block; a box that
    // waited for its answer would hang the test here.
    QMessageBox* box = v.window->question();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), "Tovlet exists");
    EXPECT_EQ(box->text(),
              "This Tovlet is allready in your list! Do you want to update its details?");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    box->button(GetParam().answer)->click();
    // The signal comes after No as well. It marks the end of the command, not a change to the
    // book.
    ASSERT_TRUE(added.count() || added.wait(5000));
    EXPECT_EQ(v.book(), GetParam().book);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IdViewerKnownTovlet,
    ::testing::Values(
        AnswerRow{
            "yes", QMessageBox::Yes,
            ": A^Al^Adams^^^^^^^^^^^^1^\r\n"
            ": Dan^Dan^Levi^d@l.org^www.l.org^1^2^3^4^Main 5^Haifa^HA^31000^Israel^51ab^\r\n"},
        AnswerRow{"no", QMessageBox::No, QString::fromLatin1(kKnownBook)}));

// Measures with the fonts of the machine it runs on. The card fills in the web site and e-mail so
// that both optional buttons are visible and take part.
TEST(IdViewer, ControlsFitTheWindowWithoutOverlap)
{
    auto ftp = std::make_unique<ScriptedFtp>();
    ftp->success = true;
    ftp->card = kCard;
    Viewer v("^1^", std::move(ftp));
    ASSERT_TRUE(v.run());
    QList<QWidget*> controls{v.window->list()};
    for (const char* caption : {"Send Email", "Import Site", "Add to List", "View List", "Close"}) {
        tv::FlatButton* b = v.window->button(caption);
        controls.append(b);
        // Leaves 4 pixels of the button's width free, so a caption never touches the border.
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width() - 4) << caption;
    }
    for (int i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(v.window->rect().contains(controls[i]->geometry())) << i;
        // Starting at i + 1 compares each pair once and never a control with itself.
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry())) << i << j;
    }
    QTreeWidget* list = v.window->list();
    // The field names in the first column must fit with 8 pixels to spare, or they would be shown
    // cut off.
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        EXPECT_LE(list->fontMetrics().horizontalAdvance(list->topLevelItem(row)->text(0)),
                  list->columnWidth(0) - 8);
    EXPECT_EQ(tvtest::layoutProblems(&*v.window), QStringList());
    // Saves a picture only when the variable names a folder; an ordinary run writes none.
    if (const QByteArray dir = qgetenv("TV_SCREENSHOT_DIR"); !dir.isEmpty())
        v.window->grab().save(QString::fromLocal8Bit(dir) + "/id.png");
}

} // namespace
