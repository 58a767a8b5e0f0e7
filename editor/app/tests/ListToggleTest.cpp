// The list's check boxes clicked as a user clicks them: mouse presses and releases on the
// box of each row, in a varied order, un-advertising and advertising mixed, fast enough that
// some clicks on one row pair into double clicks.

#include "EditorTestFixture.h"
#include "ProductListView.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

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
    saveShot(*window, "editor-list-toggled.png");
}

} // namespace
