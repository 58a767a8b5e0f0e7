// The FTP mode against the reference service's real FTP host.
#include "AsyncFtpCardSource.h"
#include "FtpHosts.h"
#include "IdWindow.h"
#include "TestRoot.h"
#include "tv/FlatButton.h"
#include "tv/Skin.h"
#include "tv/TextFile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace
{

using namespace tv::id;

// Values 2 to 8 are empty, so there is no e-mail or web address, and the town is value 9, which
// the list must show in row 9.
const QByteArray kCard =
    ":Ruth\r\n:Ruth\r\n:Cohen\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:Eilat\r\n:\r\n"
    ":\r\n:Israel\r\n:1234\r\n<Info>\r\n";

// One FTP host, one data root and one viewer for each test. The destructor body runs before the
// members are destroyed, so the window goes while the host and the work folder still exist.
struct OfflineMember {
    asyncftptest::RealFtpHost host;
    tvtest::TestRoot root;
    QTemporaryDir work;
    QStringList titles;
    IdWindow* window = nullptr;

    bool run(const QString& commandLine)
    {
        IdSetup setup;
        setup.workFolder = work.path();
        setup.bookPath = root.path("Data/Ad.tvr");
        setup.ftp.host = host.address();
        setup.ftp.port = host.port();
        setup.ftp.user = QStringLiteral("Tovlets");
        setup.ftp.password = QString::fromLatin1(asyncftptest::kPassword);
        setup.ftp.memberDirectory = QStringLiteral("/");
        setup.ftpSource = std::make_unique<AsyncFtpCardSource>();
        // The actions are empty functions, and calling an empty std::function throws, so tests
        // built on this must not issue the mail, site or View List commands.
        window = new IdWindow(parseIdCommandLine(commandLine), std::move(setup), tv::Skin(),
                              tv::Identity{}, IdActions{});
        // Connected before show(), which sets the fetch going, so the titles of the fetch are
        // recorded from the first one.
        QObject::connect(window, &QWidget::windowTitleChanged,
                         [this](const QString& t) { titles.append(t); });
        QSignalSpy done(window, &IdWindow::cardDone);
        window->show();
        return done.wait(30000);
    }
    ~OfflineMember() { delete window; }
};

TEST(IdViewerFtp, FetchesTheCardOfAnOfflineMember)
{
    OfflineMember m;
    ASSERT_TRUE(m.host.ok()) << m.host.errorText().toStdString();
    ASSERT_TRUE(QDir().mkpath(m.host.path("1234")));
    ASSERT_TRUE(tv::writeBinaryFile(m.host.path("1234/Id.tvr"), kCard));
    ASSERT_TRUE(m.run("^1234^"));
    EXPECT_EQ(m.window->windowTitle(), " Ruth");
    ASSERT_EQ(m.window->list()->topLevelItemCount(), 13);
    EXPECT_EQ(m.window->list()->topLevelItem(9)->text(1), "Eilat");
    EXPECT_FALSE(m.window->button("Send Email")->isVisible());
    EXPECT_TRUE(m.titles.contains("  Ftp starting....")) << m.titles.join('|').toStdString();
    EXPECT_TRUE(m.titles.contains("  Closed ftp get")) << m.titles.join('|').toStdString();
    EXPECT_EQ(tv::readFile(m.work.path() + "/Id.tvr"), kCard) << "this run's own copy";
    EXPECT_FALSE(QFile::exists(m.root.path("Data/Id.tvr"))) << "no shared copy";

    // The card's number is not in the book yet, so the record is written at once, without a
    // question to answer.
    m.window->runCommand(303);
    EXPECT_EQ(tv::readFile(m.root.path("Data/Ad.tvr")),
              QByteArray(": Ruth^Ruth^Cohen^^^^^^^^Eilat^^^Israel^1234^\r\n"));
}

TEST(IdViewerFtp, MissingCardEndsWithNoData)
{
    OfflineMember m;
    ASSERT_TRUE(m.host.ok()) << m.host.errorText().toStdString();
    // No folder is made for 5555 on the host, so the download itself has to report the missing
    // file.
    ASSERT_TRUE(m.run("^5555^"));
    // Stops the test here if there are fewer than three titles, since mid() below would get a
    // negative start.
    ASSERT_GE(m.titles.size(), 3);
    // Just the ending is compared; how many steps a real transfer reports before it is left open.
    EXPECT_EQ(m.titles.mid(m.titles.size() - 3),
              (QStringList{"  File not found", "  Closed ftp get", "   No Data"}))
        << m.titles.join('|').toStdString();
    EXPECT_FALSE(m.window->button("Add to List")->isEnabled());
}

} // namespace
