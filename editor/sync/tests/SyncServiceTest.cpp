// Synchronisation end to end: the editor's store against the reference service's request
// server and its real FTP host.

#include "AsyncFtp.h"
#include "FilesLog.h"
#include "PublishedLog.h"
#include "SyncFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace synctest;
using namespace tv::editor;
using Outcome = SyncWorker::Outcome;

namespace
{

// Adds a common starting point to the fixture: a store whose products have already been published
// by one successful run.
class SyncE2E : public SyncServiceTest
{
protected:
    // Two published products: a bike with a page and a picture, a lamp with neither.
    void publishTwo()
    {
        // The files must be on disk before sync(), because a changed page that cannot be read
        // makes the plan fail.
        ASSERT_TRUE(writeAll(www("bike.htm"), "<html>bike</html>"));
        ASSERT_TRUE(writeAll(www("bike.jpg"), QByteArray(3000, 'j')));
        add(product("Bike", 12, "9.50", "bike.htm", "bike.jpg"));
        add(product("Lamp", 12, "", ""));
        const RunResult first = sync();
        ASSERT_EQ(first.outcome, Outcome::Done) << first.error.toStdString();
    }
};

TEST_F(SyncE2E, AFirstRunPublishesProductsAndFiles)
{
    publishTwo();
    const QByteArray list = productList(12);
    EXPECT_TRUE(list.contains("^Ann^Bike^12^Haifa^9.50^166^")) << list.toStdString();
    // An empty price goes as "NONE" with currency 0.
    EXPECT_TRUE(list.contains("^Ann^Lamp^12^Haifa^NONE^0^")) << list.toStdString();
    EXPECT_EQ(readAll(remote("bike.jpg")), QByteArray(3000, 'j'));
    EXPECT_EQ(readAll(remote("bike.htm")), "<html>bike</html>");
    EXPECT_TRUE(readAll(remote("index.htm")).contains("Bike"));
    EXPECT_TRUE(remoteExists("Id.tvr"));
    EXPECT_EQ(readAll(remote("Pron.tvr")), "1\n12"); // text mode: the host's line ends

    // The logs hold what the service has; the flags say nothing is left to do.
    EXPECT_EQ(PublishedLog::load(store.publishedLogPath()).records.size(), 2u);
    EXPECT_EQ(FilesLog::load(store.filesLogPath()).entries.size(), 2u);
    EXPECT_EQ(at("Bike").flags & flag::PublishBits, 0u);
    // Pra.tvr has the cleared flags at once.
    EXPECT_FALSE(store.list().dirty());
    EXPECT_TRUE(readAll(store.praPath()).contains(":10^Bike^12^9.50^166^")) << "flags written";
}

TEST_F(SyncE2E, ASecondRunWithNothingChangedHasNothingToDo)
{
    publishTwo();
    // The result is 0 and not 3: the final files are counted only when there is other work.
    EXPECT_EQ(planSteps(), 0);
}

TEST_F(SyncE2E, OnlyAChangedPictureIsUploadedBeforeTheThreeFinalFiles)
{
    publishTwo();
    // What the next run uploads reappears on the host; what it leaves alone stays away.
    QFile::remove(remote("bike.htm"));
    QFile::remove(remote("bike.jpg"));
    QFile::remove(remote("index.htm"));
    QFile::remove(remote("Id.tvr"));
    QFile::remove(remote("Pron.tvr"));
    // The new picture differs in both length and content from the 3000 bytes published first, so
    // an old copy cannot pass for it.
    ASSERT_TRUE(writeAll(www("bike.jpg"), QByteArray(5000, 'k')));
    // Only the picture flag is raised; the page and record flags were cleared by the first run.
    at("Bike").flags |= flag::PictureChanged;
    // One upload and the three final files.
    ASSERT_EQ(planSteps(), 1 + 3);

    const RunResult run = sync();
    ASSERT_EQ(run.outcome, Outcome::Done) << run.error.toStdString();
    // The last position reported equals the planned count, so progress ends exactly at its total.
    EXPECT_EQ(run.overallSteps, 4);
    EXPECT_EQ(readAll(remote("bike.jpg")), QByteArray(5000, 'k'));
    // The page was removed from the host above and its flag is clear, so its absence proves it was
    // not sent again.
    EXPECT_FALSE(remoteExists("bike.htm"));
    EXPECT_TRUE(remoteExists("index.htm"));
    EXPECT_TRUE(remoteExists("Id.tvr"));
    EXPECT_TRUE(remoteExists("Pron.tvr"));
    EXPECT_FALSE(run.texts.join('|').contains("Sending product")) << "no product line was sent";
}

TEST_F(SyncE2E, UnadvertisingWithdrawsTheProductAndDeletesItsFiles)
{
    publishTwo();
    at("Bike").flags &= ~(flag::Advertised | flag::PublishBits);
    ASSERT_EQ(planSteps(), 1 + 2 + 3); // one withdrawal, two deletions

    const RunResult run = sync();
    ASSERT_EQ(run.outcome, Outcome::Done) << run.error.toStdString();
    EXPECT_TRUE(run.texts.contains("Deleting product: \"Bike\""));
    const QByteArray list = productList(12);
    EXPECT_FALSE(list.contains("^Bike^")) << list.toStdString();
    EXPECT_TRUE(list.contains("^Lamp^"));
    EXPECT_FALSE(remoteExists("bike.htm"));
    EXPECT_FALSE(remoteExists("bike.jpg"));
    // The lamp stays published (without files of its own): so does the index page, now
    // without the bike.
    EXPECT_TRUE(readAll(remote("index.htm")).contains("Lamp"));
    EXPECT_FALSE(readAll(remote("index.htm")).contains("Bike"));
    EXPECT_EQ(PublishedLog::load(store.publishedLogPath()).records.size(), 1u);
    EXPECT_TRUE(FilesLog::load(store.filesLogPath()).entries.empty());
    EXPECT_EQ(planSteps(), 0);
}

TEST_F(SyncE2E, AFileSharedByTwoProductsStaysWhileOneStillUsesIt)
{
    ASSERT_TRUE(writeAll(www("shared.jpg"), "pic"));
    ASSERT_TRUE(writeAll(www("a.htm"), "a"));
    ASSERT_TRUE(writeAll(www("b.htm"), "b"));
    add(product("A", 12, "1", "a.htm", "shared.jpg"));
    add(product("B", 12, "2", "b.htm", "shared.jpg"));
    // Three uploads (a.htm, b.htm and shared.jpg), two sends and the three final files: 8 steps.
    ASSERT_EQ(planSteps(), 3 + 2 + 3); // the shared picture goes up once
    ASSERT_EQ(sync().outcome, Outcome::Done);

    // Withdrawing A frees a.htm, which only A names, while B still holds shared.jpg in use.
    at("A").flags &= ~(flag::Advertised | flag::PublishBits);
    ASSERT_EQ(sync().outcome, Outcome::Done);
    EXPECT_FALSE(remoteExists("a.htm"));
    EXPECT_TRUE(remoteExists("shared.jpg"));
    EXPECT_TRUE(remoteExists("b.htm"));
}

// Cancels from inside the status text handler, at the moment the session announces the file, so
// the stop falls within the upload step.
TEST_F(SyncE2E, CancellingDuringAnUploadKeepsTheFileForTheNextRun)
{
    ASSERT_TRUE(writeAll(www("big.jpg"), QByteArray(200000, 'b')));
    add(product("Boat", 12, "100", "", "big.jpg"));
    const RunResult cancelled = sync([](SyncSession& session, const QString& text) {
        if (text.startsWith("Sending file"))
            session.cancel();
    });
    EXPECT_EQ(cancelled.outcome, Outcome::Cancelled);
    // A file is logged only once it has gone up completely. Together with the flag that stays set,
    // this makes the next plan upload it again.
    EXPECT_TRUE(FilesLog::load(store.filesLogPath()).entries.empty());
    EXPECT_TRUE(at("Boat").flags & flag::PictureChanged);
    EXPECT_TRUE(QFileInfo(www("big.jpg")).isWritable()) << "the file was left read-only";

    // One upload, one send and the three final files. The send is still pending, so the product
    // line had not gone out when the upload was cancelled.
    ASSERT_EQ(planSteps(), 1 + 1 + 3);
    const RunResult again = sync();
    ASSERT_EQ(again.outcome, Outcome::Done) << again.error.toStdString();
    EXPECT_EQ(readAll(remote("big.jpg")), QByteArray(200000, 'b'));
}

TEST_F(SyncE2E, AFailedRunKeepsWhatSucceededInTheLogs)
{
    add(product("Lamp", 12, "5", ""));
    settings.service.ftpPassword = QStringLiteral("not-the-password");
    const RunResult failed = sync();
    EXPECT_EQ(failed.outcome, Outcome::Failed);
    EXPECT_EQ(failed.error, AsyncFtp::errorText(AsyncFtp::WrongLogin));
    // The product line went out before the FTP uploads failed, and is recorded.
    EXPECT_TRUE(productList(12).contains("^Lamp^"));
    EXPECT_EQ(PublishedLog::load(store.publishedLogPath()).records.size(), 1u);
    EXPECT_EQ(at("Lamp").flags & flag::RecordChanged, 0u);

    // The final uploads are still owed: the next run makes them, and then nothing is left.
    EXPECT_EQ(planSteps(), 3);
    settings.service.ftpPassword = service->ftpPassword();
    const RunResult again = sync();
    ASSERT_EQ(again.outcome, Outcome::Done) << again.error.toStdString();
    EXPECT_TRUE(readAll(remote("index.htm")).contains("Lamp"));
    EXPECT_EQ(readAll(remote("Pron.tvr")), "1\n12");
    EXPECT_EQ(planSteps(), 0);
}

TEST_F(SyncE2E, WithdrawingTheLastProductDeletesTheIndexPage)
{
    publishTwo();
    at("Bike").flags &= ~(flag::Advertised | flag::PublishBits);
    at("Lamp").flags &= ~(flag::Advertised | flag::PublishBits);
    const RunResult run = sync();
    ASSERT_EQ(run.outcome, Outcome::Done) << run.error.toStdString();
    EXPECT_FALSE(productList(12).contains("^Ann^"));
    EXPECT_FALSE(remoteExists("index.htm"));
    EXPECT_EQ(readAll(remote("Pron.tvr")), "0");
}

// Plans and runs by hand instead of through sync(), because the page has to disappear between the
// two.
TEST_F(SyncE2E, APageThatVanishedAfterPlanningFailsTheUpload)
{
    ASSERT_TRUE(writeAll(www("gone.htm"), "page"));
    add(product("Kite", 12, "3", "gone.htm"));
    const SyncPlan plan = SyncPlan::make(store);
    ASSERT_TRUE(plan.ok);
    QFile::remove(www("gone.htm"));
    SyncSession session(store, plan, settings);
    QString error;
    bool ended = false;
    QObject::connect(&session, &SyncSession::finished, &session,
                     [&](SyncWorker::Outcome, const QString& e) {
                         error = e;
                         ended = true;
                     });
    // The handler is connected before the start, so that the end of the session cannot be missed.
    ASSERT_TRUE(session.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));
    EXPECT_EQ(error, "Problem in send file");
    // The flag survives the failure, so the page remains due for upload.
    EXPECT_TRUE(at("Kite").flags & flag::PageChanged);
}

TEST_F(SyncE2E, APageChosenWithSelectIsUploaded)
{
    // A page taken as it is (not saved by the sheet) is committed like any other change.
    ASSERT_TRUE(writeAll(www("chosen.htm"), "<html>chosen</html>"));
    ProductRecord r = store.newProduct();
    r.name = QStringLiteral("Chair");
    r.category = 12;
    r.price = QStringLiteral("20");
    r.page = QStringLiteral("chosen.htm");
    ASSERT_FALSE(store.commit(r, -1));
    ASSERT_EQ(sync().outcome, Outcome::Done);
    EXPECT_EQ(readAll(remote("chosen.htm")), "<html>chosen</html>");
    EXPECT_TRUE(readAll(remote("index.htm")).contains("chosen.htm"));

    // Committed again unchanged in the file: nothing to upload; a new version of the file
    // goes up again.
    r = at("Chair");
    r.price = QStringLiteral("25");
    ASSERT_FALSE(store.commit(r, store.list().find("Chair", 12)));
    EXPECT_EQ(at("Chair").flags & flag::PageChanged, 0u);
    ASSERT_EQ(sync().outcome, Outcome::Done);
    ASSERT_TRUE(writeAll(www("chosen.htm"), "<html>chosen again</html>"));
    r = at("Chair");
    r.price = QStringLiteral("30");
    ASSERT_FALSE(store.commit(r, store.list().find("Chair", 12)));
    ASSERT_EQ(sync().outcome, Outcome::Done);
    EXPECT_EQ(readAll(remote("chosen.htm")), "<html>chosen again</html>");
}

} // namespace
