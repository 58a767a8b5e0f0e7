/*
 * Drives the editor's main window as a user or another process would, and checks its rows,
 * preview, status line, message boxes and the list file on disk. Tests of the window fill the
 * store, call open to build the window over it, then act by clicks or window calls. Message boxes
 * wait for nobody: each lands in shown and takes its reply from answers, which must be set before
 * the call that asks. Check boxes and commands may finish from the event loop, so their effects
 * are awaited. The closing tests start the editor itself, through runEditor or as a process.
 */
#include "EditorStart.h"
#include "EditorTestFixture.h"
#include "ProductListView.h"
#include "SplitPane.h"

#include "tv/PageView.h"
#include "tv/Winbus.h"

#include <QApplication>
#include <QHeaderView>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace
{

using namespace tv::editor;
using edtest::EditorFixture;

class Window : public EditorFixture
{
protected:
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < window->list()->topLevelItemCount(); ++i)
            out << window->list()->topLevelItem(i)->text(NameCol);
        return out;
    }
    // Aims at the middle of the section, because a press near its edge would resize the column
    // instead of sorting. The click goes to the viewport, whose coordinates
    // sectionViewportPosition uses.
    void clickHeader(int column)
    {
        QHeaderView* h = window->list()->header();
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                        h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }
};

// The names mix cases on purpose: in plain character order "amp" would come last. It is the one
// product with a page and also the first row, so its file is previewed without a click.
TEST_F(Window, StartsSortedByNameWithTheFirstRowPreviewed)
{
    add("Radio");
    ASSERT_TRUE(writePage(www("lamp.htm")));
    tv::editor::ProductRecord r = store->newProduct();
    r.name = "amp";
    r.page = "lamp.htm";
    // commit yields something true when it refuses a record, so false means success here; index -1
    // adds the record as a new product.
    ASSERT_FALSE(store->commit(r, -1));
    add("Bike");
    open();
    EXPECT_EQ(names(), (QStringList{"amp", "Bike", "Radio"}));
    EXPECT_EQ(window->previewedFile(), www("lamp.htm"));
    EXPECT_EQ(window->statusText(), QStringLiteral(" 1 of 3 item(s) advertised"));
}

// Rows compare by currency code first and by number second. Code 49 puts euro ahead of the others
// although 50 is more than 9.50. Among those, letters counts as -1 and is followed by 9.50, 10 and
// 1000; sorted as text, "1,000" and "10" would precede "9.50".
TEST_F(Window, SortsPricesNumericallyWithinACurrencyAndByCodeAcross)
{
    add("ten", "10");
    add("nine fifty", "9.50");
    add("letters", "abc");
    add("euro", "50", 49);
    add("thousand", "1,000");
    open();
    clickHeader(PriceCol);
    EXPECT_EQ(names(), (QStringList{"euro", "letters", "nine fifty", "ten", "thousand"}));
    clickHeader(PriceCol); // the same header again reverses
    EXPECT_EQ(names(), (QStringList{"thousand", "ten", "nine fifty", "letters", "euro"}));
    clickHeader(NameCol); // another header sorts ascending
    EXPECT_EQ(names().front(), QStringLiteral("euro"));
    EXPECT_EQ(window->list()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // The comma is dropped as a thousands separator. Text that is not wholly a number gives -1,
    // which sorts it below a price of zero or more.
    EXPECT_EQ(priceValue("1,234.5"), 1234.5);
    EXPECT_EQ(priceValue("12a"), -1);
}

// The row position decides what is selected next. Deleting b from row 1 moves c into row 1;
// deleting d from row 2 leaves nothing there, so the selection falls back to row 1, again c.
TEST_F(Window, DeletingTheLastRowSelectsTheOneBeforeAndDeletingAllShowsTheHomePage)
{
    add("a");
    add("b");
    add("c");
    add("d");
    open();
    // A middle row: the row that moves into its place is selected.
    window->list()->setCurrentItem(window->list()->topLevelItem(1));
    answers = {box::IdYes};
    window->deleteSelected();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Are you sure you want to delete \"b\"?"));
    EXPECT_EQ(shown[0].kind, box::YesNo | box::DefaultSecond);
    ASSERT_TRUE(window->list()->currentItem());
    EXPECT_EQ(window->list()->currentItem()->text(NameCol), QStringLiteral("c"));
    // The last row: the one before it.
    window->list()->setCurrentItem(window->list()->topLevelItem(2));
    answers = {box::IdYes};
    window->deleteSelected();
    EXPECT_EQ(names(), (QStringList{"a", "c"}));
    ASSERT_TRUE(window->list()->currentItem());
    EXPECT_EQ(window->list()->currentItem()->text(NameCol), QStringLiteral("c"));

    // No keeps the list.
    window->list()->selectAll();
    // The single Yes queued for the previous question is used up, so this one gets no Yes and both
    // products stay.
    window->deleteSelected();
    EXPECT_EQ(shown.back().text, QStringLiteral("Are you sure you want to delete 2 products?"));
    EXPECT_EQ(store->list().count(), 2);

    answers = {box::IdYes};
    window->list()->selectAll();
    window->deleteSelected();
    EXPECT_EQ(store->list().count(), 0);
    EXPECT_TRUE(window->previewedFile().endsWith("/MyPage.htm"));
    EXPECT_TRUE(QFile::exists(www("MyPage.htm")));
    EXPECT_EQ(window->statusText(), QStringLiteral(" 0 of 0 item(s) advertised"));
    EXPECT_FALSE(store->list().dirty()) << "Pra.tvr is written at each delete";
    QFile pra(store->praPath());
    ASSERT_TRUE(pra.open(QIODevice::ReadOnly));
    EXPECT_EQ(pra.readAll(), "mira\r\n");
}

TEST_F(Window, TheTwentyFirstCheckBoxIsRefusedAndStaysClear)
{
    for (int i = 0; i < 21; ++i)
        add(QStringLiteral("p%1").arg(i, 2, 10, QChar('0')), {}, 166, i < 20);
    open();
    QTreeWidgetItem* last = window->list()->itemOf(store->list().find("p20", 1));
    ASSERT_TRUE(last);
    last->setCheckState(StateCol, Qt::Checked); // what a click on the box does
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 3000)); // once the click returned
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Sorry! but no more than 20 items may be advertised."));
    EXPECT_EQ(shown[0].title, QStringLiteral("Product List Editor"));
    // The row is looked up anew after each change, since the list may have rebuilt its rows and a
    // pointer kept from before would then dangle.
    last = window->list()->itemOf(store->list().find("p20", 1));
    EXPECT_EQ(last->checkState(StateCol), Qt::Unchecked);
    EXPECT_EQ(window->statusText(), QStringLiteral(" 20 of 21 item(s) advertised"));

    // Un-advertising one then lets it through, and the colours follow the change bits.
    window->list()->itemOf(store->list().find("p03", 1))->setCheckState(StateCol, Qt::Unchecked);
    // The count has to reach 19 before p20 is ticked again; ticked while 20 are still advertised,
    // it would be refused once more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->list().advertisedCount() == 19; }, 3000));
    last = window->list()->itemOf(store->list().find("p20", 1));
    last->setCheckState(StateCol, Qt::Checked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->list().advertisedCount() == 20; }, 3000));
    last = window->list()->itemOf(store->list().find("p20", 1));
    EXPECT_EQ(last->checkState(StateCol), Qt::Checked);
    EXPECT_EQ(last->background(NameCol).color(), QColor(255, 225, 225));
    EXPECT_EQ(last->foreground(NameCol).color(), QColor(128, 0, 0));
}

// Closing with work left to synchronize can ask two questions. Yes to the first closes the window.
// No leads to the second, and with either answer to that one close returns false; Yes also starts
// the run.
TEST_F(Window, QuitWithoutSynchronizingNoAndNoKeepsTheEditorOpen)
{
    add("a", {}, 166, true);
    open();
    int runs = 0;
    // The first hook plans the work, and its non-zero 4 makes the list count as not synchronized;
    // an empty optional would mean that planning failed. The second hook starts the run, which is
    // only counted here.
    window->setSyncHooks({[] { return std::optional<int>(4); }, [&runs] { ++runs; }});
    answers = {box::IdNo, box::IdNo};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(
        shown[0].text,
        QStringLiteral(
            "Your Product List is NOT synchronized with Tovera!\nQuit without synchronizing?"));
    EXPECT_EQ(shown[1].text, QStringLiteral("Start synchronization now?"));
    EXPECT_EQ(runs, 0);

    answers = {box::IdNo, box::IdYes};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(runs, 1);

    // Yes closes, writing a dirty list.
    store->list().setDirty();
    QFile::remove(store->praPath());
    answers = {box::IdYes};
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(QFile::exists(store->praPath()));
}

TEST_F(Window, SynchronizeWithNothingToDoSaysSo)
{
    open();
    window->runCommand(40004);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 3000));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Nothing to Synchronize!"));
    window->setSyncHooks({[] { return std::optional<int>(); }, {}});
    window->runCommand(40004);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 3000));
    EXPECT_EQ(shown.back().title, QStringLiteral("Error!"));
    EXPECT_TRUE(window->close()); // a failed plan does not keep the editor open
}

TEST_F(Window, ACommandThatOpensASheetReturnsToItsSenderFirst)
{
    // A winbus connection (or any caller) that delivers 40002 must not find its own event
    // loop running the modal sheet: it may be freed meanwhile.
    add("Lamp");
    open();
    window->list()->setCurrentItem(window->list()->topLevelItem(0));
    bool returned = false, openedInside = false, opened = false;
    QTimer poll;
    // The timer fires only while an event loop runs. If runCommand ran the sheet itself, this poll
    // would meet it before returned is set, and openedInside would stay true from then on.
    // Rejecting the sheet ends its modal loop, which would otherwise block the test.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* sheet = qobject_cast<ProductSheet*>(QApplication::activeModalWidget())) {
            opened = true;
            openedInside = openedInside || !returned;
            sheet->reject();
        }
    });
    poll.start(5);
    window->runCommand(40002);
    returned = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 5000));
    EXPECT_FALSE(openedInside) << "the sheet ran inside the command's caller";
}

// Clearing the check box causes a write, which fails, yet the change stays in memory: the box
// remains clear and the status says 0 of 1. Each close tries the write again, so the first is
// refused and the second succeeds once the folder is gone.
TEST_F(Window, AListThatCannotBeWrittenIsReportedAndKeptOpen)
{
    add("Lamp", {}, 166, true);
    open();
    // A folder where Pra.tvr should be: the write fails even for a user who may write
    // anywhere (tests may run as root).
    ASSERT_TRUE(QFile::remove(store->praPath()));
    ASSERT_TRUE(QDir().mkdir(store->praPath()));
    window->list()->topLevelItem(0)->setCheckState(StateCol, Qt::Unchecked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 3000));
    EXPECT_EQ(shown[0].text, "Cannot write to \"" + QDir::toNativeSeparators(store->praPath()) +
                                 "\"!\nPlease check and remove write protection from this file.");
    EXPECT_EQ(shown[0].title, "Error!");
    EXPECT_EQ(window->list()->topLevelItem(0)->checkState(StateCol), Qt::Unchecked);
    EXPECT_EQ(window->statusText(), " 0 of 1 item(s) advertised");
    // Closing would lose the change: the editor stays until the file can be written.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(QDir().rmdir(store->praPath()));
    EXPECT_TRUE(window->close());
    QFile pra(store->praPath());
    ASSERT_TRUE(pra.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pra.readAll().startsWith("mira\r\n:2^Lamp^"));
}

// The file holds the user's name, one valid record and a line without a record's form. Reading
// reports the error but keeps the record that came before it.
TEST_F(Window, DamagedListIsReportedAndWhatWasReadIsShown)
{
    ASSERT_TRUE(edtest::EditorFixture::writeFileForTest(
        store->praPath(), "mira\r\n:2^Good^1^^0^^^^01/01/26^0^0#\r\nbroken\r\n"));
    loaded = store->load("mira", 80, "Lyon");
    open();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("An error occurred when reading data"));
    EXPECT_EQ(shown[0].title, QStringLiteral("File Read Error"));
    EXPECT_EQ(names(), QStringList{"Good"});
}

TEST_F(Window, LooksFinishedWithProductsAndThePreview)
{
    ASSERT_TRUE(writePage(www("lamp.htm")));
    tv::editor::ProductRecord r = store->newProduct();
    r.name = "Brass desk lamp";
    r.price = "45";
    r.page = "lamp.htm";
    r.webSite = "www.example.org";
    ASSERT_FALSE(store->commit(r, -1));
    add("Road bike", "350", 49, true);
    add("Old radio", "12.50");
    open();
    QSignalSpy loadedSpy(window->preview(), &tv::PageView::loadFinished);
    window->previewRecord(store->list().find("Brass desk lamp", 1));
    ASSERT_TRUE(loadedSpy.wait(5000));
    QTest::qWait(50);
    for (QWidget* w : std::initializer_list<QWidget*>{window->list(), window->preview()})
        EXPECT_TRUE(inside(*window, w)) << w->objectName().toStdString();
    // Both rectangles are mapped to window coordinates, because a widget's own geometry is
    // relative to its parent and could not be compared across panes.
    const QRect listRect(window->list()->mapTo(window.get(), QPoint()), window->list()->size());
    const QRect previewRect(window->preview()->mapTo(window.get(), QPoint()),
                            window->preview()->size());
    EXPECT_FALSE(listRect.intersects(previewRect));
    // The split starts at one half; a double click on the bar brings it back there.
    window->split()->setFraction(0.2);
    QTest::mouseDClick(window->split()->handle(1), Qt::LeftButton);
    EXPECT_NEAR(window->split()->sizes()[0], window->split()->height() / 2, 8);
    auto* bar = window->findChild<QToolBar*>("toolbar");
    ASSERT_TRUE(bar);
    QStringList tips;
    for (QAction* a : bar->actions())
        if (!a->isSeparator())
            tips << a->toolTip();
    EXPECT_EQ(tips,
              (QStringList{"Create a new product", "Modify product's properties",
                           "Delete selected product(s)", "Synchronize your list with Tovera"}));
    // Its pictures are the skin's strip 101, one 21 by 20 cell per command.
    const QImage strip = skin.picture("101").toImage();
    ASSERT_EQ(strip.size(), QSize(84, 20));
    // Counts commands and not actions, since separators have no cell in the strip. The third
    // command, for example, is cut from x = 2 * 21 = 42, and four cells fill the width of 84.
    int cell = 0;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        // Both images need the same pixel format, or QImage would call them different whatever
        // they show.
        EXPECT_EQ(a->icon().pixmap(QSize(21, 20)).toImage().convertToFormat(strip.format()),
                  strip.copy(cell * 21, 0, 21, 20))
            << a->text().toStdString();
        ++cell;
    }
    saveShot(*window, "editor-main.png");
}

// An endpoint listening under the editor's window class plays the editor already running.
// runEditor sends it the raise command and returns; code starts at -1, so the 0 shows that it was
// set.
TEST_F(Window, ASecondStartShowsTheFirstAndEnds)
{
    tv::WinbusEndpoint first(QString::fromLatin1(kWindowClass));
    ASSERT_TRUE(first.listen());
    QSignalSpy commands(&first, &tv::WinbusEndpoint::command);
    int code = -1;
    EXPECT_EQ(runEditor(&code), StartResult::SecondInstance);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(commands.wait(3000));
    EXPECT_EQ(commands.front().front().toInt(), kRaiseCommand);
}

// The start ends early on this path but must still release the window class, or the next start
// would take itself for a second instance.
TEST_F(Window, WithoutAnIdentityTheEditorSaysSoAndEnds)
{
    QFile::remove(tv::IdentityStore().filePath());
    int code = -1;
    EXPECT_EQ(runEditor(&code), StartResult::NoIdentity);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              QStringLiteral("You must first install main program in order to run the editor"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Error!"));
    // Its window class is free again for the next start.
    EXPECT_FALSE(tv::winbus::find(QString::fromLatin1(kWindowClass)));
}

TEST_F(Window, TheProgramStartedTwiceKeepsOneWindowAndClosesOnRequest)
{
    add("Lamp");
    QProcess first, second;
    first.start(QStringLiteral(TV_EDITOR_EXE), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The second process is started only once the first can be found by its window class;
    // otherwise the two would race, and either could be the one that stays.
    ASSERT_TRUE(tv::winbus::waitForWindow(QString::fromLatin1(kWindowClass), 20000));
    second.start(QStringLiteral(TV_EDITOR_EXE), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(tv::winbus::find(QString::fromLatin1(kWindowClass)));
    // Nothing to synchronise: a close request ends it.
    ASSERT_TRUE(tv::winbus::postClose(QString::fromLatin1(kWindowClass)));
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(tv::wwwDir() + "/MyPage.htm")); // the empty preview was written
}

} // namespace
