// The installed editor program, started twice over one install root against the reference
// service: what the first process published, a second process withdraws.

#include "PublishedLog.h"
#include "SyncFixture.h"

#include "tv/Identity.h"
#include "tv/Winbus.h"

#include <QProcess>
#include <QTest>

using namespace synctest;
using namespace tv::editor;

namespace
{

const QString kEditorClass = QStringLiteral("QLDXProductEditor");

class RestartSync : public SyncServiceTest
{
protected:
    void SetUp() override
    {
        SyncServiceTest::SetUp();
        settings.service.bindAddress = service->address();
        ASSERT_TRUE(settings.service.save());
        ASSERT_TRUE(
            tv::IdentityStore().write({QString::number(settings.number), "Ann", "12", "Haifa"}));
        ASSERT_TRUE(writeAll(www("bike.htm"), "<html>bike</html>"));
        ASSERT_TRUE(writeAll(www("lamp.htm"), "<html>lamp</html>"));
    }
    void TearDown() override
    {
        if (editor.state() != QProcess::NotRunning) {
            tv::winbus::postDestroy(kEditorClass);
            if (!editor.waitForFinished(10000))
                editor.kill();
        }
    }

    // Pra.tvr as an editor writes it; `advertised` are the names to publish.
    void writeList(const QStringList& advertised, bool changed)
    {
        QByteArray pra = "Ann\r\n";
        for (const char* name : {"Bike", "Lamp"}) {
            const QString n = QString::fromLatin1(name);
            quint32 flags = 2;
            if (advertised.contains(n))
                flags |= flag::Advertised | (changed ? flag::RecordChanged | flag::PageChanged : 0);
            pra += ":" + QByteArray::number(flags) + "^" + name + "^12^5^166^^" +
                   n.toLower().toLatin1() + ".htm^^30/12/26^0^0#\r\n";
        }
        ASSERT_TRUE(writeAll(store.praPath(), pra));
    }

    // Starts the editor program, posts Synchronize, and waits until `done` holds (the run's
    // dialog closes by itself when it succeeds).
    void runEditorSync(const std::function<bool()>& done)
    {
        editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        editor.start(QStringLiteral(TV_EDITOR_PROGRAM), {});
        ASSERT_TRUE(editor.waitForStarted(10000));
        ASSERT_TRUE(tv::winbus::waitForWindow(kEditorClass, 20000));
        ASSERT_TRUE(tv::winbus::postCommand(kEditorClass, 40004));
        ASSERT_TRUE(QTest::qWaitFor(done, 60000)) << productList(12).toStdString();
        // Nothing is left to synchronise: a close request ends it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                tv::winbus::postClose(kEditorClass);
                return editor.waitForFinished(500);
            },
            30000));
        EXPECT_EQ(editor.exitCode(), 0);
    }
    bool listed(const char* name) const
    {
        return productList(12).contains(QByteArray("^Ann^") + name + "^12^");
    }
    size_t logged() const { return PublishedLog::load(store.publishedLogPath()).records.size(); }

    QProcess editor;
};

TEST_F(RestartSync, AProductPublishedByOneProcessIsWithdrawnByTheNext)
{
    writeList({"Bike", "Lamp"}, true);
    runEditorSync([&] { return listed("Bike") && listed("Lamp") && logged() == 2; });
    ASSERT_TRUE(remoteExists("bike.htm"));

    // A new process: one product un-advertised, then the other.
    writeList({"Lamp"}, false);
    runEditorSync([&] { return !listed("Bike") && logged() == 1; });
    EXPECT_TRUE(listed("Lamp"));
    EXPECT_FALSE(remoteExists("bike.htm"));
    EXPECT_TRUE(remoteExists("lamp.htm"));

    writeList({}, false);
    runEditorSync([&] { return !listed("Lamp") && logged() == 0; });
    EXPECT_FALSE(listed("Bike"));
    EXPECT_FALSE(remoteExists("lamp.htm"));
}

} // namespace
