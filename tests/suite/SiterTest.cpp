/*
 * Checks the list of sites kept as text lines in a file, and the window that sends one of those
 * sites to another user. Entries travel from the file through SiterWindow's list and fields, then
 * over a loopback connection to a ChatRoom in the same process, which hands the finished address
 * to a callback. Tests that touch files hold a TestRoot before they ask for a path. A receiver
 * must have sites switched on before the window sends, and results that cross the connection are
 * waited for, not read at once.
 */
#include "ChatRoom.h"
#include "LayoutCheck.h"
#include "SiterWindow.h"
#include "SitesFile.h"
#include "TestRoot.h"
#include "tv/FlatButton.h"
#include "tv/InstallRoot.h"
#include "tv/Skin.h"
#include "tv/TextFile.h"
#include "tv/Winbus.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#ifdef TV_WINBUS_PEER
#include "WinbusPeer.h"
#endif

namespace
{

using namespace tv::site;

struct LineRow {
    // Serves only as the row's label in test output; the parser does not get it.
    const char* note;
    QByteArray line;
    // An empty optional means that the parser must ignore the line.
    std::optional<SiteEntry> entry;
};
// GoogleTest finds this overload by the argument's namespace and prints the note instead of a byte
// dump of the row.
void PrintTo(const LineRow& r, std::ostream* os)
{
    *os << r.note;
}

class SitesFileLine : public ::testing::TestWithParam<LineRow>
{
};

TEST_P(SitesFileLine, EntryOrIgnored)
{
    // Compares two optionals, so an ignored line matches only a row that expects none; an entry
    // with blank fields would still differ.
    EXPECT_EQ(parseSiteLine(GetParam().line), GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SitesFileLine,
    ::testing::Values(
        LineRow{"a web site", ":1^www.a.org^news#", SiteEntry{1, "www.a.org", "news"}},
        LineRow{"a local page", ":2^lamp.htm^my lamp#", SiteEntry{2, "lamp.htm", "my lamp"}},
        LineRow{"no closing #: the note runs to the end", ":1^a.org^n", SiteEntry{1, "a.org", "n"}},
        LineRow{"empty note", ":1^a.org^#", SiteEntry{1, "a.org", ""}},
        LineRow{"one caret", ":1^a.org#", std::nullopt},
        LineRow{"three carets", ":1^a^b^c#", std::nullopt},
        LineRow{"no leading colon", "1^a.org^n#", std::nullopt},
        LineRow{"empty line", "", std::nullopt}));

TEST(SitesFile, WrittenWithCrLfAndReadBackIgnoringOtherLines)
{
    tvtest::TestRoot root;
    const QString path = sitesFilePath();
    ASSERT_TRUE(writeSitesFile(path, {{1, "www.a.org", "news"}, {2, "lamp.htm", ""}}));
    // The empty note keeps its caret: without it the second line would have one caret and be
    // ignored when read back.
    EXPECT_EQ(tv::readFile(path), QByteArray(":1^www.a.org^news#\r\n:2^lamp.htm^#\r\n"));
    // Neither appended line is an entry: the first has no leading colon, the second only one
    // caret. The two entries before them must still come back in order.
    ASSERT_TRUE(tv::appendLine(path, "garbage"));
    ASSERT_TRUE(tv::appendLine(path, ":1^only one caret#"));
    EXPECT_EQ(readSitesFile(path),
              (std::vector<SiteEntry>{{1, "www.a.org", "news"}, {2, "lamp.htm", ""}}));
    // A file that does not exist reads as an empty list, not as a failure.
    EXPECT_TRUE(readSitesFile(root.path("Data/missing.tvr")).empty());
}

TEST(SitesFile, BrowsedFileFromElsewhereIsCopiedWithUnderscores)
{
    tvtest::TestRoot root;
    const QString elsewhere = root.path("Elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(tv::writeBinaryFile(elsewhere + "/my lamp page.htm", "<p>lamp</p>"));
    // The result is the bare file name inside the web folder, not a path, because that name is
    // what later goes into the site field and the address.
    EXPECT_EQ(importLocalSite(elsewhere + "/my lamp page.htm", tv::wwwDir()),
              QStringLiteral("my_lamp_page.htm"));
    EXPECT_EQ(tv::readFile(tv::wwwDir() + "/my_lamp_page.htm"), QByteArray("<p>lamp</p>"));
    // A file already in the web folder is taken as it is.
    ASSERT_TRUE(tv::writeBinaryFile(tv::wwwDir() + "/a b.htm", "x"));
    EXPECT_EQ(importLocalSite(tv::wwwDir() + "/a b.htm", tv::wwwDir()), QStringLiteral("a b.htm"));
    // The name with its blank came back unchanged, so no second copy under an underscored name may
    // appear either.
    EXPECT_FALSE(QFile::exists(tv::wwwDir() + "/a_b.htm"));
}

class SiterTest : public ::testing::Test
{
protected:
    // The called user's side: a chat room listening on its own loopback address that records the
    // addresses it would show. The callback captures this, so a Receiver has to stay where it was
    // built.
    struct Receiver {
        explicit Receiver(const QString& ip)
            : room(tv::peer::ChatRoomSelf{"Dan", "12", ip, QHostAddress(ip)}, &members)
        {
            room.setShowSite([this](const QString& a) { shown << a; });
        }
        // Declared before room, because room is constructed with a pointer to it and must be
        // destroyed first.
        tv::client::MemberList members;
        tv::peer::ChatRoom room;
        QStringList shown;
    };
    // Opens a window that sends to peer and uses from as its own address, which is also the host
    // put into the address of a local page. Nothing here deletes the window; it goes away by
    // itself after a send, so tests that look at it afterwards hold it in a QPointer.
    SiterWindow* open(const QString& peer, const QString& from)
    {
        auto* w = new SiterWindow({peer, QHostAddress(from)}, sitesFilePath(), tv::wwwDir(), skin_);
        w->show();
        return w;
    }
    tvtest::TestRoot root_;
    tv::Skin skin_ = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");
};

TEST_F(SiterTest, AWebSiteGoesWithoutHttpAndALocalPageAsAPageOfTheSender)
{
    Receiver dan("127.190.1.2");
    ASSERT_TRUE(dan.room.enableSites(true));

    QPointer<SiterWindow> w = open("127.190.1.2", "127.190.1.1");
    w->siteField()->setText("http://www.example.org/news");
    QSignalSpy sent(w.data(), &SiterWindow::sent);
    w->button("Send")->click();
    // Checked without waiting: the signal has to come while the click is being handled.
    EXPECT_EQ(sent.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dan.shown.size() == 1; }, 5000));
    // The typed address already had its scheme, and the receiver must show it exactly once,
    // neither lost nor doubled.
    EXPECT_EQ(dan.shown.at(0), "http://www.example.org/news");
    // The QPointer turns null when the window is deleted, which shows that a successful send
    // closes it for good.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));

    w = open("127.190.1.2", "127.190.1.1");
    w->setMode(LocalSite);
    w->siteField()->setText("lamp.htm");
    w->button("Send")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dan.shown.size() == 2; }, 5000));
    EXPECT_EQ(dan.shown.at(1), "http://127.190.1.1:1360/lamp.htm");
}

TEST_F(SiterTest, TheSelectedEntrysTypeDecidesTheKindAndEmptySiteSendsNothing)
{
    ASSERT_TRUE(writeSitesFile(sitesFilePath(), {{2, "lamp.htm", "mine"}}));
    Receiver dan("127.190.2.2");
    ASSERT_TRUE(dan.room.enableSites(true));
    QPointer<SiterWindow> w = open("127.190.2.2", "127.190.2.1");
    // With nothing selected and the site field empty, send() returns false and the window must
    // stay open.
    EXPECT_FALSE(w->send());
    EXPECT_FALSE(w.isNull());
    w->setMode(LocalSite);
    ASSERT_EQ(w->list()->topLevelItemCount(), 1);
    w->selectRow(0);
    EXPECT_EQ(w->siteField()->text(), "lamp.htm");
    EXPECT_EQ(w->noteField()->text(), "mine");
    w->setMode(WebSite); // the selected local entry still decides
    EXPECT_TRUE(w->send());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dan.shown.size() == 1; }, 5000));
    // Had the window's mode decided, the page would have arrived as a web site named lamp.htm,
    // without the sender's address.
    EXPECT_EQ(dan.shown.at(0), "http://127.190.2.1:1360/lamp.htm");
}

TEST_F(SiterTest, ListCommandsAndCloseWriteTheFileSendKeepsItsOldContent)
{
    ASSERT_TRUE(writeSitesFile(sitesFilePath(), {{1, "www.a.org", "a"}}));
    const QByteArray before = *tv::readFile(sitesFilePath());

    QPointer<SiterWindow> w = open("127.190.3.2", "127.190.3.1");
    EXPECT_EQ(w->windowTitle(), "   Send Site");
    EXPECT_EQ(w->objectName(), "MainSite32WClass");
    EXPECT_FALSE(w->button("Browse...")->isVisible());
    w->siteField()->setText("www.b.org");
    w->noteField()->setText("b");
    w->button("Add")->click();
    EXPECT_TRUE(w->modified());
    // One row came from the file and one from Add.
    EXPECT_EQ(w->list()->topLevelItemCount(), 2);
    w->send(); // changes then Send: the file is untouched
    EXPECT_EQ(tv::readFile(sitesFilePath()), before);

    w = open("127.190.3.2", "127.190.3.1");
    w->setMode(LocalSite);
    EXPECT_TRUE(w->button("Browse...")->isVisible());
    EXPECT_EQ(w->button("Add")->x(), 95);
    w->siteField()->setText("lamp.htm");
    w->button("Add")->click();
    w->setMode(WebSite);
    w->selectRow(0);
    w->siteField()->setText("www.c.org");
    w->button("Update")->click();
    w->siteField()->setText("www.z.org");
    w->button("Add")->click();
    w->selectRow(1);
    w->button("Delete")->click();
    EXPECT_TRUE(w->siteField()->text().isEmpty());
    w->list()->sortItems(1, Qt::AscendingOrder);

    const QString png = QDir::temp().filePath("tovera-siter.png");
    EXPECT_TRUE(w->grab().save(png));
    EXPECT_EQ(tvtest::layoutProblems(&*w), QStringList());
    std::cout << "Tv_Siter window: " << png.toStdString() << "\n";

    w->button("Close")->click();
    // Close writes the entries of both types, including the local page that web mode was hiding.
    EXPECT_EQ(tv::readFile(sitesFilePath()), QByteArray(":1^www.c.org^a#\r\n:2^lamp.htm^#\r\n"));
}

// Clicks a column header as the user does, on the header's own viewport.
void clickHeader(QTreeWidget* list, int column)
{
    QHeaderView* h = list->header();
    // The middle of the section in viewport coordinates: a section starting at 60 and 100 wide is
    // clicked at x 110. The widths are real only once the window has been laid out, so it must be
    // exposed first.
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                    h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

// Reads one column from top to bottom as displayed, so the result shows the current sort order.
QStringList column(QTreeWidget* list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

TEST_F(SiterTest, HeaderClicksSortByTypeSiteOrNoteWithoutRegardToCase)
{
    ASSERT_TRUE(writeSitesFile(sitesFilePath(), {{1, "b.org", "Zed"},
                                                 {2, "local.htm", "a local one"},
                                                 {1, "A.org", "apple"},
                                                 {1, "c.org", "Mid"}}));
    SiterWindow* w = open("127.190.4.2", "127.190.4.1");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTreeWidget* list = w->list();
    // The local entry is left out and the web entries stand in file order, before any sorting.
    ASSERT_EQ(column(list, 1), (QStringList{"b.org", "A.org", "c.org"}));

    clickHeader(list, 1);
    EXPECT_EQ(column(list, 1), (QStringList{"A.org", "b.org", "c.org"}));
    // Type sorts by the entries' type number: the entries shown are all of one type, so
    // they are equal and keep the order they had (not the file's, not the text's).
    clickHeader(list, 0);
    EXPECT_EQ(column(list, 1), (QStringList{"A.org", "b.org", "c.org"}));
    clickHeader(list, 2);
    // Only a comparison that ignores case gives this order; by character code it would be Mid,
    // Zed, apple.
    EXPECT_EQ(column(list, 2), (QStringList{"apple", "Mid", "Zed"}));
    clickHeader(list, 2); // a second click still sorts ascending
    EXPECT_EQ(column(list, 2), (QStringList{"apple", "Mid", "Zed"}));
    clickHeader(list, 0);
    // The types are equal again, so the order left by the note sort (apple, Mid, Zed) stays, seen
    // here through the sites.
    EXPECT_EQ(column(list, 1), (QStringList{"A.org", "c.org", "b.org"}));

    // The window shows one type at a time, so to see the numeric rule give the shown rows
    // type numbers that sort differently as text.
    list->topLevelItem(0)->setData(0, SiterWindow::kTypeRole, 10); // A.org
    list->topLevelItem(1)->setData(0, SiterWindow::kTypeRole, 9);  // c.org
    list->topLevelItem(2)->setData(0, SiterWindow::kTypeRole, 1);  // b.org
    // Sorting by site first puts the rows at A, b, c, so the order expected next can come only
    // from the type sort.
    clickHeader(list, 1);
    clickHeader(list, 0);
    // As numbers 1, 9, 10 give b, c, A. As text "10" would come before "9" and give b, A, c.
    EXPECT_EQ(column(list, 1), (QStringList{"b.org", "c.org", "A.org"}));

    // The clicked row is still the right entry after sorting.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(2)).center());
    // By place in the unsorted list the third row would be c.org with the note Mid, so the fields
    // must be filled from the row's own entry.
    EXPECT_EQ(w->siteField()->text(), "A.org");
    EXPECT_EQ(w->noteField()->text(), "apple");
    w->close();
}

TEST_F(SiterTest, ABrowsedPageWithBlanksIsSentAsItsCopyAndTheReceiverShowsIt)
{
    Receiver dan("127.190.8.2");
    ASSERT_TRUE(dan.room.enableSites(true));
    const QString elsewhere = root_.path("Elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(tv::writeBinaryFile(elsewhere + "/my lamp.htm", "<p>lamp</p>"));
    QPointer<SiterWindow> w = open("127.190.8.2", "127.190.8.1");
    w->setMode(LocalSite);
    // Hands over the chosen path directly, so no file dialog has to be operated.
    w->browseChosen(elsewhere + "/my lamp.htm");
    // The field takes the name of the copy, so the address sent later contains no blank.
    EXPECT_EQ(w->siteField()->text(), "my_lamp.htm");
    EXPECT_EQ(tv::readFile(tv::wwwDir() + "/my_lamp.htm"), QByteArray("<p>lamp</p>"));
    ASSERT_TRUE(w->send());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dan.shown.size() == 1; }, 5000));
    EXPECT_EQ(dan.shown.at(0), "http://127.190.8.1:1360/my_lamp.htm");
}

TEST_F(SiterTest, CaretAndHashAreRefusedAsTypedSoTheEntrySurvivesTheFile)
{
    QPointer<SiterWindow> w = open("127.190.9.2", "127.190.9.1");
    // Typed key by key, because the refusal is tested on typing. A caret let through would add a
    // third one to the line, and the entry would be ignored on reading.
    QTest::keyClicks(w->siteField(), "www.a^b#c.org");
    QTest::keyClicks(w->noteField(), "50% off^ #1");
    EXPECT_EQ(w->siteField()->text(), "www.abc.org");
    // Only the two marks are dropped; the blank between them stays, so "off^ #1" becomes "off 1".
    EXPECT_EQ(w->noteField()->text(), "50% off 1");
    w->add();
    w->closeAndSave();
    EXPECT_EQ(readSitesFile(sitesFilePath()),
              (std::vector<SiteEntry>{{WebSite, "www.abc.org", "50% off 1"}}));
}

#ifdef TV_WINBUS_PEER
TEST_F(SiterTest, ASentSiteOpensAtTheReceiversBrowser)
{
    tvtest::WinbusPeer browser({"--class", "ToveraBrowsr"});
    ASSERT_TRUE(browser.waitReady());
    tv::client::MemberList none;
    // No show callback is set here, so the room passes the site on to the browser window.
    tv::peer::ChatRoom dan(
        tv::peer::ChatRoomSelf{"Dan", "12", "127.190.5.2", QHostAddress("127.190.5.2")}, &none);
    ASSERT_TRUE(dan.enableSites(true));
    SiterWindow* w = open("127.190.5.2", "127.190.5.1");
    w->siteField()->setText("HTTP://www.example.org");
    ASSERT_TRUE(w->send());
    ASSERT_TRUE(browser.waitReceived(2));
    // The address must be in the browser's field before the command that follows it. The
    // upper-case scheme is recognised too and comes out once, in lower case.
    EXPECT_EQ(browser.received(),
              (QStringList{"settext 1010 http://www.example.org", "command 1135"}));
}

TEST_F(SiterTest, SitesOffRefusesSites)
{
    tv::client::MemberList none;
    tv::peer::ChatRoom dan(
        tv::peer::ChatRoomSelf{"Dan", "12", "127.190.6.2", QHostAddress("127.190.6.2")}, &none);
    QStringList shown;
    dan.setShowSite([&](const QString& a) { shown << a; });
    ASSERT_TRUE(dan.enableSites(true));
    // The return value tells whether sites are on now, so switching them off gives false.
    EXPECT_FALSE(dan.enableSites(false));
    SiterWindow* w = open("127.190.6.2", "127.190.6.1");
    w->siteField()->setText("www.refused.org");
    // The sender is not told about the refusal: send() succeeds although the receiver drops the
    // site.
    ASSERT_TRUE(w->send());
    ASSERT_TRUE(dan.enableSites(true));
    w = open("127.190.6.2", "127.190.6.1");
    w->siteField()->setText("www.taken.org");
    ASSERT_TRUE(w->send());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 5000));
    // Leaves time for a refused site to turn up late, so that the comparison below would catch it.
    QTest::qWait(50);
    EXPECT_EQ(shown, QStringList{"http://www.taken.org"});
}
#endif

TEST(SiterProgram, ClosedByTheMainClientWithoutSendingOrWriting)
{
    tvtest::TestRoot root;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(TV_SITER_PROGRAM), {"127.190.7.2"});
    // The close can be posted only to a window that already exists, so the program's start is
    // waited for.
    ASSERT_TRUE(tv::winbus::waitForWindow("MainSite32WClass", 10000));
    ASSERT_TRUE(tv::winbus::postClose("MainSite32WClass"));
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    // The test began without a sites file, and closing from outside must not create one.
    EXPECT_FALSE(QFile::exists(sitesFilePath()));
}

} // namespace
