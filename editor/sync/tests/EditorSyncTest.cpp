// The editor window's Synchronize command and closing check, wired to the synchronisation,
// against the reference service.

#include "EditorWindow.h"
#include "MessageBox.h"
#include "SyncDialog.h"
#include "SyncFixture.h"
#include "tv/Skin.h"

#include "SyncCommand.h"
#include "tv/FlatButton.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace synctest;
using namespace tv::editor;

namespace
{

// The message-box hook and the two callbacks given to syncCommands write to one list, `shown`, and
// draw on one queue, `answers`. A test therefore scripts its answers in the order the questions
// appear, whichever side asks them.
class EditorSyncTest : public SyncServiceTest
{
protected:
    void SetUp() override
    {
        SyncServiceTest::SetUp();
        MessageBox::setTestHook([this](const QString& text, const QString&, int) {
            shown << text;
            return answers.isEmpty() ? box::IdOk : answers.takeFirst();
        });
    }
    // The hook captures this fixture, so it has to be taken out before the fixture is destroyed.
    void TearDown() override { MessageBox::setTestHook({}); }

    std::unique_ptr<EditorWindow> window()
    {
        tv::Identity id{QString::number(settings.number), "Ann", "12", "Haifa"};
        auto w = std::make_unique<EditorWindow>(store, EditorContext{id, service->address()}, skin);
        const SyncCommands c = syncCommands(
            w.get(), store, settings,
            [this](const QString& text, const QString&) { shown << text; },
            [this](const QString& text, const QString&) {
                shown << text;
                // With no scripted answer a question here counts as No, while the hook above
                // answers OK. Only an explicit IdYes lets the run go on.
                return (answers.isEmpty() ? box::IdNo : answers.takeFirst()) == box::IdYes;
            });
        w->setSyncHooks({c.plan, c.run});
        w->show();
        w->start(StoreLoad{});
        return w;
    }

    tv::Skin skin;
    QStringList shown;
    QList<int> answers;
};

TEST_F(EditorSyncTest, SynchronizeWithNothingToDoSaysSo)
{
    auto w = window();
    w->synchronize();
    EXPECT_EQ(shown, QStringList{"Nothing to Synchronize!"});
}

TEST_F(EditorSyncTest, TheClosingCheckRunsTheSynchronizationAndThenCloses)
{
    add(product("Lamp", 12, "5"));
    auto w = window();
    answers = {box::IdNo, box::IdYes}; // do not quit unsynchronized; start it now
    EXPECT_TRUE(w->close()) << "the user asked to close";
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith("Your Product List is NOT synchronized with Tovera!"));
    EXPECT_TRUE(productList(12).contains("^Lamp^"));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(EditorSyncTest, AFailedRunFromTheClosingCheckKeepsTheEditorOpen)
{
    add(product("Lamp", 12, "5"));
    settings.service.ftpPassword = QStringLiteral("not-the-password");
    auto w = window();
    answers = {box::IdNo, box::IdYes};
    // The failed run's dialog waits for its OK: pressed as soon as it shows.
    QTimer poll;
    // close() does not return while the failed dialog waits, so the press has to come from a timer
    // that fires inside the dialog's own event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<SyncDialog*>(QApplication::activeModalWidget()))
            if (d->button()->text() == "OK")
                d->button()->click();
    });
    poll.start(20);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(EditorSyncTest, ARunThatWouldWithdrawEverythingIsAskedFirst)
{
    add(product("Lamp", 12, "5"));
    add(product("Bike", 12, "7"));
    {
        // The inner scope destroys the first editor window before the list is emptied and a second
        // one opens over the same store.
        auto w = window();
        w->synchronize();
        ASSERT_TRUE(productList(12).contains("^Lamp^"));
    }
    // Pra.tvr lost: the editor starts with an empty list over the logs of what was published.
    store.list().clear();
    auto w = window();
    // Drops the texts of the first run, so that the size check below counts the withdrawal
    // question alone.
    shown.clear();
    answers = {box::IdNo};
    w->synchronize();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], withdrawEverythingText(2));
    EXPECT_TRUE(productList(12).contains("^Lamp^")) << "No keeps them published";
    // After No the plan still holds both withdrawals: two products and the three further steps of
    // a run make 5.
    EXPECT_EQ(syncSteps(store), std::optional<int>(2 + 3));

    answers = {box::IdYes};
    w->synchronize();
    // Each list entry carries the nickname before the product name, so a list without "^Ann^" has
    // neither Lamp nor Bike.
    EXPECT_FALSE(productList(12).contains("^Ann^"));
}

} // namespace
