// The editor window's Synchronize command and closing check, wired to the synchronisation,
// against the reference service.

#include "EditorWindow.h"
#include "MessageBox.h"
#include "SyncDialog.h"
#include "SyncFixture.h"
#include "tv/Skin.h"

#include <QTest>

using namespace synctest;
using namespace tv::editor;

namespace
{

// Runs an editor window against the test service with message boxes replaced by a hook, so that no
// box waits for a user. Each text lands in shown, and the reply is the next entry of answers, or
// OK when there is none.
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
    // The hook holds a pointer to this fixture and must not outlive it.
    void TearDown() override { MessageBox::setTestHook({}); }

    std::unique_ptr<EditorWindow> window()
    {
        tv::Identity id{QString::number(settings.number), "Ann", "12", "Haifa"};
        auto w = std::make_unique<EditorWindow>(store, EditorContext{id, service->address()}, skin);
        // Messages of the synchronization go to the same list as the message boxes, so a test sees
        // them all in order.
        const SyncCommands c =
            syncCommands(w.get(), store, settings,
                         [this](const QString& text, const QString&) { shown << text; });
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

TEST_F(EditorSyncTest, TheClosingCheckOffersTheRunAndClosesOnceSynchronized)
{
    // Added before the window opens, so that the closing check finds one product waiting to be
    // sent.
    add(product("Lamp", 12, "5"));
    auto w = window();
    answers = {box::IdNo, box::IdYes}; // do not quit unsynchronized; start it now
    w->close();
    EXPECT_TRUE(w->isVisible()) << "the editor closed without synchronizing";
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith("Your Product List is NOT synchronized with Tovera!"));
    EXPECT_TRUE(productList(12).contains("^Lamp^"));

    // Emptied so that the second close shows whether it asks anything: after the run nothing is
    // left to synchronize.
    shown.clear();
    w->close();
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
    EXPECT_FALSE(w->isVisible());
}

} // namespace
