// The client against the reference service's real FTP host: uploads, deletes and downloads in
// the user folder, one login for several requests, and the errors a real host gives.

#include "AsyncFtp.h"
#include "ClientProbe.h"
#include "FtpHosts.h"
#include "TestRoot.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace asyncftptest;
using tv::editor::AsyncFtp;

namespace
{

// The bytes cover all 256 values, so line-end characters and zero bytes turn up in binary uploads
// too. They differ on each run, so a test must keep the array to compare against.
QByteArray randomBytes(int size)
{
    QByteArray b(size, '\0');
    for (char& c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// Ties one client to a running host. The number 4711 given to configure() and the folder "4711"
// used by remote() must stay equal, or the tests would look for uploaded files in the wrong place.
class RealHostTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a host
    // that did not start.
    void SetUp() override { ASSERT_TRUE(host.ok()) << host.errorText().toStdString(); }

    // A client of the given variant for Tovlet 4711, local folder <root>/Www or Data.
    std::unique_ptr<AsyncFtp> client(AsyncFtp::Variant variant,
                                     const QString& password = QString::fromLatin1(kPassword),
                                     const QString& memberDirectory = QStringLiteral("/"))
    {
        auto ftp = std::make_unique<AsyncFtp>(variant);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns the client.
        EXPECT_TRUE(ftp->configure(host.address(), QStringLiteral("Tovlets"), password, 4711));
        // The variant picks the folder: the editor uploads from the one that www() reaches, the
        // viewer downloads into the one that data() reaches. These Windows paths must lead to the
        // same files as those two helpers.
        ftp->setFolders(variant == AsyncFtp::Variant::Editor ? QStringLiteral("C:\\Tovera\\www\\")
                                                             : QStringLiteral("C:\\Tovera\\Data\\"),
                        memberDirectory);
        ftp->setPort(host.port());
        return ftp;
    }
    QString www(const QString& name) const { return root.path(QStringLiteral("Www/") + name); }
    QString data(const QString& name) const { return root.path(QStringLiteral("Data/") + name); }
    QString remote(const QString& name) const { return host.path(QStringLiteral("4711/") + name); }

    tvtest::TestRoot root;
    RealFtpHost host;
};

TEST_F(RealHostTest, UploadsIntoTheUserFolderOnOneLoginWithProgressPerBlock)
{
    const QByteArray picture = randomBytes(20000); // 39 whole blocks and a part
    const QByteArray page = "<html>\r\nPage\r\n</html>\r\n";
    ASSERT_TRUE(writeAll(www("pic.jpg"), picture));
    ASSERT_TRUE(writeAll(www("index.htm"), page));
    auto ftp = client(AsyncFtp::Variant::Editor);
    ClientProbe probe(*ftp);

    // run() gives 0 for success, otherwise the client's error code, so the same call serves the
    // failure tests below.
    ASSERT_EQ(probe.run("pic.jpg", AsyncFtp::UploadBinary), 0);
    EXPECT_EQ(readAll(remote("pic.jpg")), picture);
    EXPECT_TRUE(ftp->loggedIn());
    EXPECT_EQ(probe.texts.mid(0, 3), QStringList({"Connecting to Tovera FTP...", "Connected!",
                                                  "Sending file: \"pic.jpg\""}));
    // The maximum is size / block + 1, here 39 + 1 = 40. The last, partial block counts as a whole
    // one because the position is rounded up, giving 40 of 40. The size check must be fatal, since
    // the lines below index from the end of the list.
    ASSERT_GE(probe.progress.size(), 3);
    EXPECT_EQ(probe.progress.first(), qMakePair(0, 40));
    EXPECT_EQ(probe.progress.at(probe.progress.size() - 2), qMakePair(40, 40)); // the last block
    EXPECT_EQ(probe.progress.last(), qMakePair(0, 40));                         // reset at the end

    // Emptied so that a "Connecting" text found below can only come from the second request.
    probe.texts.clear();
    ASSERT_EQ(probe.run("index.htm", AsyncFtp::UploadText), 0);
    // Text mode: the host keeps text with its own line ends.
    EXPECT_EQ(readAll(remote("index.htm")), QByteArray(page).replace("\r\n", "\n"));
    EXPECT_FALSE(probe.texts.contains("Connecting to Tovera FTP...")) << "logged in again";
}

// The user folder exists before the login, so the client's attempt to make it is refused by the
// host and must not stop the upload.
TEST_F(RealHostTest, AnExistingUserFolderIsEnteredAndAReplacedFileOverwritten)
{
    ASSERT_TRUE(QDir().mkpath(host.path("4711")));
    // Longer than the new file on purpose: if the host wrote over the start without truncating,
    // the old tail would remain and the comparison would fail.
    ASSERT_TRUE(writeAll(remote("Pron.tvr"), "old contents that are longer\r\n"));
    ASSERT_TRUE(writeAll(www("Pron.tvr"), ":12^\r\n"));
    auto ftp = client(AsyncFtp::Variant::Editor);
    ClientProbe probe(*ftp);
    ASSERT_EQ(probe.run("Pron.tvr", AsyncFtp::UploadText), 0);
    EXPECT_EQ(readAll(remote("Pron.tvr")), ":12^\n"); // text mode: the host's line ends
}

TEST_F(RealHostTest, DeleteRemovesTheFileAndAMissingFileStillSucceeds)
{
    ASSERT_TRUE(QDir().mkpath(host.path("4711")));
    ASSERT_TRUE(writeAll(remote("old.htm"), "x"));
    auto ftp = client(AsyncFtp::Variant::Editor);
    ClientProbe probe(*ftp);
    // The editor variant ends a delete only after the host has answered, unlike the viewer, so the
    // file can be checked as soon as run() returns.
    ASSERT_EQ(probe.run("old.htm", AsyncFtp::Delete), 0);
    EXPECT_FALSE(QFile::exists(remote("old.htm")));
    EXPECT_TRUE(probe.texts.contains("Deleting file: \"old.htm\""));
    EXPECT_TRUE(probe.texts.contains("File deleted"));
    EXPECT_EQ(probe.run("never-there.htm", AsyncFtp::Delete), 0);
}

struct FailureRow {
    const char* name;
    const char* password;
    const char* memberDirectory;
    const char* localFile; // written into Www before the request; nullptr: none
    int error;
};

class RealHostFailureTest : public RealHostTest, public ::testing::WithParamInterface<FailureRow>
{
};

// Each row fails at a different stage: the password, the member folder, or the opening of the
// local file. The last happens in startUpload before PORT or STOR is sent, so in no row may a file
// appear on the host.
TEST_P(RealHostFailureTest, EndsTheUploadWithItsError)
{
    const FailureRow row = GetParam();
    if (row.localFile) {
        ASSERT_TRUE(writeAll(www(row.localFile), "bytes"));
    }
    auto ftp = client(AsyncFtp::Variant::Editor, QString::fromLatin1(row.password),
                      QString::fromLatin1(row.memberDirectory));
    ClientProbe probe(*ftp);
    EXPECT_EQ(probe.run("up.htm", AsyncFtp::UploadBinary), row.error);
    EXPECT_FALSE(ftp->busy());
    EXPECT_FALSE(QFile::exists(remote("up.htm")));
}

// The first two rows do create up.htm locally, so a missing file cannot be the cause of their
// errors. Its name must match the one requested in the test.
INSTANTIATE_TEST_SUITE_P(
    Rows, RealHostFailureTest,
    ::testing::Values(FailureRow{"WrongPassword", "not-it", "/", "up.htm", AsyncFtp::WrongLogin},
                      FailureRow{"MissingMemberDirectory", kPassword, "/no/such/folder", "up.htm",
                                 AsyncFtp::DefaultDirectory},
                      FailureRow{"LocalFileMissing", kPassword, "/", nullptr,
                                 AsyncFtp::SendFailed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealHostTest, AHostThatRefusesTheConnectionIsAConnectError)
{
    // A delete needs no local file, which leaves the refused connection as the only reason to
    // fail.
    AsyncFtp ftp(AsyncFtp::Variant::Editor);
    ASSERT_TRUE(ftp.configure(host.address(), "Tovlets", kPassword, 4711));
    ftp.setFolders(root.path("Www/"), "/");
    ftp.setPort(host.port() + 1); // nobody listens there
    ClientProbe probe(ftp);
    EXPECT_EQ(probe.run("x.htm", AsyncFtp::Delete), AsyncFtp::ConnectFailed);
}

TEST_F(RealHostTest, TheViewerDownloadsTheCardAndQuits)
{
    ASSERT_TRUE(QDir().mkpath(host.path("4711")));
    // The card is 13 + 3000 + 2 = 3015 bytes, more than one block, so onDownloadData has to go
    // round its loop several times and the pieces must join up in order.
    const QByteArray card = ":Ann^Smith^\r\n" + QByteArray(3000, 'c') + "\r\n";
    ASSERT_TRUE(writeAll(remote("Id.tvr"), card));
    auto ftp = client(AsyncFtp::Variant::IdViewer);
    ClientProbe probe(*ftp);
    ASSERT_EQ(probe.run("Id.tvr", AsyncFtp::DownloadText), 0);
    // The client stores the bytes as they arrive and converts no line ends, even for a text
    // download.
    EXPECT_EQ(readAll(data("Id.tvr")), card);
    EXPECT_FALSE(ftp->loggedIn());
    ASSERT_FALSE(probe.steps.isEmpty());
    EXPECT_EQ(probe.steps.first(), AsyncFtp::DownloadRequested);
    EXPECT_TRUE(probe.steps.contains(AsyncFtp::CommandsSent));
    EXPECT_TRUE(probe.steps.contains(AsyncFtp::PieceWritten));
    // The order matters: the file is committed and reported complete before the connection is
    // closed.
    EXPECT_EQ(probe.steps.mid(probe.steps.size() - 2),
              QList<int>({AsyncFtp::DownloadComplete, AsyncFtp::ConnectionClosed}));
    EXPECT_TRUE(probe.texts.isEmpty()) << "the viewer shows no status texts";
}

// The step is the one expected just before ConnectionClosed.
struct DownloadFailureRow {
    const char* name;
    const char* remoteContent; // nullptr: no such file
    int error;
    int step;
};

class RealHostDownloadFailureTest : public RealHostTest,
                                    public ::testing::WithParamInterface<DownloadFailureRow>
{
};

TEST_P(RealHostDownloadFailureTest, EndsWithItsStepAndKeepsTheLocalCard)
{
    const DownloadFailureRow row = GetParam();
    ASSERT_TRUE(QDir().mkpath(host.path("4711")));
    if (row.remoteContent) {
        ASSERT_TRUE(writeAll(remote("Id.tvr"), row.remoteContent));
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A failed
    // download never commits, so this earlier card must survive and the temporary file must be
    // gone.
    ASSERT_TRUE(writeAll(data("Id.tvr"), "earlier card"));
    auto ftp = client(AsyncFtp::Variant::IdViewer);
    ClientProbe probe(*ftp);
    EXPECT_EQ(probe.run("Id.tvr", AsyncFtp::DownloadText), row.error);
    EXPECT_EQ(probe.steps.mid(probe.steps.size() - 2),
              QList<int>({row.step, AsyncFtp::ConnectionClosed}));
    EXPECT_EQ(readAll(data("Id.tvr")), "earlier card");
    EXPECT_EQ(QDir(root.path("Data")).entryList(QDir::Files), QStringList{"Id.tvr"})
        << "no temporary file left behind";
}

// A null content leaves the remote file out, while "" creates it with no bytes. The second case
// gets as far as checkDownloadDone, which sees received_ == 0 and fails before the commit.
INSTANTIATE_TEST_SUITE_P(Rows, RealHostDownloadFailureTest,
                         ::testing::Values(DownloadFailureRow{"NotFound", nullptr,
                                                              AsyncFtp::FileNotFound,
                                                              AsyncFtp::StepFileNotFound},
                                           DownloadFailureRow{"Empty", "", AsyncFtp::FileEmpty,
                                                              AsyncFtp::StepFileEmpty}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
