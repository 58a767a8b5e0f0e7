// The list's check boxes clicked as a user clicks them: mouse presses and releases on the
// box of each row, in a varied order, un-advertising and advertising mixed, fast enough that
// some clicks on one row pair into double clicks.

#include "EditorTestFixture.h"
#include "ProductListView.h"
#include "Screenshots.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <cstdio>
#include <random>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{

using namespace tv::editor;
using edtest::EditorFixture;

class ListToggle : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
#if defined(__GLIBC__)
        // Freed memory is scribbled over, so that a row used after it was freed shows at
        // once instead of now and then.
        mallopt(M_PERTURB, 0xa5);
#endif
    }
    void TearDown() override
    {
#if defined(__GLIBC__)
        mallopt(M_PERTURB, 0);
#endif
        EditorFixture::TearDown();
    }

    // The centre of the check box of a record's row, scrolled into view first.
    QPoint checkBoxAt(int record)
    {
        ProductListView* list = window->list();
        QTreeWidgetItem* item = list->itemOf(record);
        EXPECT_TRUE(item);
        if (!item)
            return {};
        list->scrollToItem(item);
        const QModelIndex index = list->indexFromItem(item, StateCol);
        QStyleOptionViewItem opt;
        opt.initFrom(list->viewport());
        opt.rect = list->visualRect(index);
        opt.features =
            QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
        opt.decorationSize = list->iconSize();
        opt.showDecorationSelected = true;
        const QRect box =
            list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list);
        return box.center();
    }

    bool advertised(int record) const
    {
        return store->list().at(record).advertised();
    }
};

TEST_F(ListToggle, FiftyClickedCheckBoxesInVariedOrderLeaveTheEditorAliveAndTheBoxesTrue)
{
    for (int i = 0; i < 20; ++i)
        add(QStringLiteral("item %1").arg(i, 2, 10, QChar('0')), QString::number(10 + i), 166,
            i % 2 == 0);
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ProductListView* list = window->list();
    ASSERT_EQ(list->topLevelItemCount(), 20);

    // A fixed order: the same run each time. Late rows (scrolled to) come up often, and one
    // row in three is clicked twice in a row, as a hurried user does.
    std::mt19937 random(28);
    std::uniform_int_distribution<int> pick(0, 19);
    int clicks = 0;
    int record = store->list().find(QStringLiteral("item 19"), 1);
    while (clicks < 50) {
        const bool before = advertised(record);
        const QPoint at = checkBoxAt(record);
        ASSERT_FALSE(at.isNull());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        ++clicks;
        // The toggle may finish from the event loop; the box and the record then agree.
        ASSERT_TRUE(QTest::qWaitFor([&] { return advertised(record) != before; }, 3000))
            << "click " << clicks << " on " << store->list().at(record).name.toStdString();
        QTreeWidgetItem* item = list->itemOf(record);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->checkState(StateCol), before ? Qt::Unchecked : Qt::Checked);
        if (pick(random) % 3 != 0)
            record = list->recordOf(list->topLevelItem(pick(random)));
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->statusText(),
              QStringLiteral(" %1 of 20 item(s) advertised").arg(store->list().advertisedCount()));
    EXPECT_TRUE(tvtest::saveScreenshots(window.get(), "editor-list-toggled"));
}

// The editor killed right after its changes: a commit, a check box and a delete are each on
// disk already. The editor here is this test program run again as a child process
// (TV_EDITOR_CHILD set), which makes the changes, says so, and waits to be killed.
TEST(EditorKilled, AfterItsChangesLosesNone)
{
    if (qEnvironmentVariableIsSet("TV_EDITOR_CHILD")) {
        // The child: the parent's install root and identity come through the environment.
        ProductStore store;
        store.load("mira", 80, "Lyon");
        ASSERT_EQ(store.list().count(), 2);
        tv::editor::MessageBox::setTestHook(
            [](const QString&, const QString&, int) { return tv::editor::box::IdYes; });
        tv::Skin skin;
        EditorWindow window(store, EditorContext{{"1234", "mira", "80", "Lyon"}, "x"}, skin);
        window.resize(900, 600);
        window.show();
        window.start({});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        {
            ProductSheet sheet(window, -1);
            sheet.nameEdit()->setText("Kite");
            sheet.confirm();
        }
        ProductListView* list = window.list();
        list->fill();
        const int lamp = store.list().find("Lamp", 1);
        QTreeWidgetItem* item = list->itemOf(lamp);
        ASSERT_TRUE(item);
        const QRect row = list->visualItemRect(item);
        const int box = list->style()->pixelMetric(QStyle::PM_IndicatorWidth);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(row.left() + 2 + box / 2, row.center().y()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !store.list().at(lamp).advertised(); }, 5000));
        list->clearSelection();
        list->itemOf(store.list().find("Bike", 1))->setSelected(true);
        window.deleteSelected();
        ASSERT_EQ(store.list().count(), 2);
        std::fputs("changed\n", stdout);
        std::fflush(stdout);
        QTest::qWait(60000); // killed long before
        return;
    }
    tvtest::TestRoot root;
    ASSERT_TRUE(tv::ensureInstallFolders());
    ASSERT_TRUE(tv::IdentityStore().write({"1234", "mira", "80", "Lyon"}));
    {
        ProductStore store;
        store.load("mira", 80, "Lyon");
        for (const char* name : {"Lamp", "Bike"}) {
            ProductRecord r = store.newProduct();
            r.name = QString::fromLatin1(name);
            ASSERT_FALSE(store.commit(r, -1));
        }
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TV_EDITOR_CHILD", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=EditorKilled.AfterItsChangesLosesNone"});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            child.waitForReadyRead(50);
            out += child.readAllStandardOutput();
            return out.contains("changed\n") || child.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_TRUE(out.contains("changed\n"))
        << out.toStdString() << child.readAllStandardError().toStdString();
    child.kill(); // SIGKILL: no close, no destructor runs
    ASSERT_TRUE(child.waitForFinished(10000));

    ProductStore after;
    ASSERT_EQ(after.load("mira", 80, "Lyon").pra, PraRead::Ok);
    EXPECT_GE(after.list().find("Kite", 1), 0) << "the commit was lost";
    EXPECT_LT(after.list().find("Bike", 1), 0) << "the delete was lost";
    const int lamp = after.list().find("Lamp", 1);
    ASSERT_GE(lamp, 0);
    EXPECT_FALSE(after.list().at(lamp).advertised()) << "the check box was lost";
}

} // namespace
