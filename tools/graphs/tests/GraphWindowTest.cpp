/*
 * Runs the two statistics windows whole, from a log file on disk to the controls and the painted
 * graph. The fixture writes a log under the test's own root, reads it back through VisitLog and
 * shows the window; the tests then pick dates, press buttons and click rows, by direct calls or by
 * real key and mouse events, and look at the pickers, the lists and the graph's picture. Scripts
 * that stand in for the programs of the popup menu must be in place before a menu item is
 * triggered. Pictures are saved along the way, and each one saved also has its layout checked.
 */
#include "Graph1Window.h"
#include "Graph2Window.h"
#include "LayoutCheck.h"
#include "ReportList.h"
#include "TestRoot.h"
#include "VisitorMenu.h"

#include "tv/FlatButton.h"
#include "tv/TextFile.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>

namespace
{

using namespace tv::graphs;

// Ann and Ben in March 2009 (Ben's second visit at 9 o'clock the next day), an anonymous
// visitor, Cy in June: a range of more than 61 days.
const QByteArray kIdLog = ":05^03^2009^09^Ann^11#\r\n"
                          ":05^03^2009^14^Ben^22#\r\n"
                          ":06^03^2009^09^Ben^22#\r\n"
                          ":06^03^2009^10^Anonymous^#\r\n"
                          ":08^03^2009^16^Ann^11#\r\n"
                          "a line the server never wrote\r\n"
                          ":02^06^2009^20^Cy^33#\r\n";

// In order of first appearance this gives the pages MyPage.htm (1 visit), lamp.htm (3) and
// bike.htm (1), and the visitors Anonymous (1), Ann (3) and Ben (1). The row numbers in the Graph2
// tests depend on that order.
const QByteArray kPagesLog = ":MyPage.htm^05^03^2009^09^Anonymous^#\r\n"
                             ":lamp.htm^05^03^2009^14^Ann^11#\r\n"
                             ":lamp.htm^06^03^2009^09^Ben^22#\r\n"
                             ":bike.htm^07^03^2009^11^Ann^11#\r\n"
                             ":lamp.htm^09^03^2009^15^Ann^11#\r\n";

tv::Skin suiteSkin()
{
    return tv::Skin::loadFrom(QStringLiteral(TV_SKIN_MODULE));
}

// Saving a picture is also a check: a layout problem fails the test but lets it go on, so the
// picture and its printed path are there to look at.
QString shot(QWidget& w, const char* name)
{
    QDir().mkpath(QStringLiteral(TV_SHOTS_DIR));
    const QString path = QStringLiteral(TV_SHOTS_DIR "/") + QLatin1String(name);
    w.grab().save(path);
    EXPECT_EQ(tvtest::layoutProblems(&w), QStringList());
    std::cout << "picture: " << path.toStdString() << "\n";
    return path;
}

// Whether the picture holds a pixel of exactly this colour inside the rectangle.
bool hasColour(const QImage& image, const QRect& r, const QColor& c)
{
    // Both ends are included, as QRect's right and bottom are the last pixels inside. The match is
    // exact, so a pixel blended with its neighbours by smoothing does not count.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) == c)
                return true;
    return false;
}

// Each header text of the list fits its column.
void expectHeadersFit(ReportList* list)
{
    // The 4 pixels on top of the text's width are the least room a header must leave.
    QHeaderView* h = list->horizontalHeader();
    for (int c = 0; c < list->columnCount(); ++c) {
        EXPECT_LE(h->fontMetrics().horizontalAdvance(list->header(c)) + 4, h->sectionSize(c))
            << list->header(c).toStdString();
    }
}

// Every visible child control lies inside the window, no two overlap and a caption or a
// label's text fits its control.
void expectTidyLayout(QWidget& w)
{
    // Direct children have their geometry in the window's own coordinates, which the comparison
    // with its rectangle needs. The popup menu is left out: it is a child by ownership but is
    // placed on the screen, and may well lie over the controls.
    QList<QWidget*> controls;
    for (QWidget* c : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c->isVisible() && !qobject_cast<QMenu*>(c))
            controls << c;
    }
    for (QWidget* c : controls) {
        EXPECT_TRUE(w.rect().contains(c->geometry())) << c->metaObject()->className();
        // Rectangles that merely touch do not intersect, so controls may stand edge to edge. A
        // pair that does overlap is reported twice, once from either side.
        for (QWidget* d : controls) {
            if (c != d) {
                EXPECT_FALSE(c->geometry().intersects(d->geometry()))
                    << c->metaObject()->className() << " over " << d->metaObject()->className();
            }
        }
        if (auto* b = qobject_cast<tv::FlatButton*>(c)) {
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 4, b->width())
                << b->text().toStdString();
        }
        if (auto* d = qobject_cast<QDateEdit*>(c)) {
            EXPECT_LE(d->sizeHint().width(), d->width()) << "a date cut";
        }
        if (auto* l = qobject_cast<QLabel*>(c)) {
            // The texts' trailing blanks may touch the edge.
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text().trimmed()), l->width())
                << l->text().toStdString();
        }
    }
}

class GraphWindowTest : public ::testing::Test
{
protected:
    // A null log means that no file is written, which is how a test gets a missing log; an empty
    // but non-null one would write an empty file. The file name decides which of the two visitor
    // logs the window stands for.
    std::unique_ptr<Graph1Window> graph1(const QByteArray& log, const char* name = "Ilist.tvr")
    {
        const auto start = graph1Start(QLatin1String(name));
        EXPECT_TRUE(start);
        if (!log.isNull())
            tv::writeBinaryFile(start->logPath, log);
        auto w = std::make_unique<Graph1Window>(
            *start, VisitLog::read(start->logPath, start->format), skin_);
        w->show();
        return w;
    }
    std::unique_ptr<Graph2Window> graph2(const QByteArray& log)
    {
        const auto start = graph2Start(QStringLiteral("H"));
        tv::writeBinaryFile(start->logPath, log);
        auto w = std::make_unique<Graph2Window>(
            *start, VisitLog::read(start->logPath, start->format), skin_);
        w->show();
        return w;
    }
    // Stand-ins for the programs the popup menu starts: each writes its command line into
    // started.txt in the install root.
    void standIns()
    {
        // For Tv_Id the script's command is: echo "Tv_Id $1" >> started.txt. The argument ^11^
        // thus leaves the line "Tv_Id ^11^". Appending keeps the lines of both programs, and
        // without the owner's execute permission the script could not be started.
        for (const char* name : {"Tv_Id", "Tv_Answering"}) {
            const QString path = root_.path(QLatin1String(name));
            tv::writeBinaryFile(path,
                                QByteArray("#!/bin/sh\necho \"") + name + " $1\" >> started.txt\n");
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    // The programs run on their own, so the file may not exist yet or may hold fewer lines; a
    // missing file counts as empty. The result of the wait is dropped on purpose: after ten
    // seconds the caller compares whatever has arrived and the failure shows it. Trimming removes
    // the last line end, which would otherwise add an empty entry.
    QByteArrayList started(int lines)
    {
        const QString out = root_.path(QStringLiteral("started.txt"));
        (void)QTest::qWaitFor(
            [&] { return tv::readFile(out).value_or(QByteArray()).count('\n') >= lines; }, 10000);
        return tv::readFile(out).value_or(QByteArray()).trimmed().split('\n');
    }

    tvtest::TestRoot root_;
    tv::Skin skin_ = suiteSkin();
};

// Day, month, year, in the order of the log lines; QDate wants them the other way round.
QDate date(int d, int m, int y)
{
    return QDate(y, m, d);
}

TEST_F(GraphWindowTest, Graph1StartsOverTheWholeLog)
{
    auto w = graph1(kIdLog);
    EXPECT_EQ(w->windowTitle(), u" ID Visitors Statistics");
    EXPECT_EQ(w->size(), QSize(600, 400));
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Centred, give or take the frame.
    EXPECT_LE((w->geometry().center() - middle).manhattanLength(), 6);
    EXPECT_EQ(w->startPicker()->date(), date(5, 3, 2009));
    EXPECT_EQ(w->endPicker()->date(), date(2, 6, 2009));
    // 26 days left in March, 30 in April, 31 in May and 2 in June make 89: the interval is the
    // difference of the two dates, not the count of days including both.
    EXPECT_EQ(w->intervalField()->text(), u"89 days");
    ReportList* list = w->visitorList();
    // "ALL" and four names. The line without a leading ":" is no visit and adds nothing, so the
    // total is 2 + 2 + 1 + 1 = 6.
    ASSERT_EQ(list->rowCount(), 5);
    EXPECT_EQ(list->cell(0, 0), u"ALL");
    EXPECT_EQ(list->cell(0, 1), u"6");
    EXPECT_EQ(list->cell(2, 0), u"Ben");
    EXPECT_EQ(list->cell(2, 1), u"2");
    EXPECT_EQ(list->header(0), u"Visitors' Names");
    EXPECT_EQ(w->button(GraphWindow::Graph)->text(), u"Graph");
    EXPECT_EQ(w->button(GraphWindow::Time)->text(), u"Time");
    // Days without visits have no point: only 5, 6 and 8 March and 2 June are there.
    EXPECT_EQ(w->graphView()->picture().points.size(), 4u);
    EXPECT_EQ(w->graphView()->picture().kind, GraphKind::Bar);
    EXPECT_EQ(w->startPicker()->toolTip(), u"Selects the start date ");
}

TEST_F(GraphWindowTest, Graph1EndBeforeStartSwapsAndFollowsTheList)
{
    auto w = graph1(kIdLog);
    // Selects Ann first, so that the later check for "ALL" shows that a new range drops the
    // selection. It has to, as rows move: Ann goes from row 1 to row 3.
    w->clickRow(1, {});
    w->pickDates(date(8, 3, 2009), date(6, 3, 2009));
    EXPECT_EQ(w->startPicker()->date(), date(6, 3, 2009));
    EXPECT_EQ(w->endPicker()->date(), date(8, 3, 2009));
    EXPECT_EQ(w->intervalField()->text(), u"2 days");
    EXPECT_EQ(w->selectedNickname(), u"ALL");
    // Ben, Anonymous and Ann in those days; Cy only later.
    ReportList* list = w->visitorList();
    ASSERT_EQ(list->rowCount(), 4);
    EXPECT_EQ(list->cell(0, 1), u"3");
    EXPECT_EQ(list->cell(1, 0), u"Ben");
    EXPECT_EQ(list->cell(3, 0), u"Ann");

    w->command(GraphWindow::Reset);
    EXPECT_EQ(w->startPicker()->date(), date(5, 3, 2009));
    EXPECT_EQ(w->intervalField()->text(), u"89 days");
    EXPECT_EQ(list->rowCount(), 5);
}

TEST_F(GraphWindowTest, ADateTypedKeyByKeyIsTakenWhenItIsFinished)
{
    auto w = graph1(kIdLog); // 5/3/2009 to 2/6/2009
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QDateEdit* end = w->endPicker();
    end->setFocus();
    // With the month section selected, the typed digits replace the month and leave the day and
    // the year alone.
    end->setSelectedSection(QDateTimeEdit::MonthSection);
    // Month "1" on the way to "10": 2/1/2009 would be before the start.
    QTest::keyClick(end, Qt::Key_1);
    // The picker follows each key while the window's range stays at the last finished date. If the
    // range were taken here, 2 January would lie before 5 March and the two dates would change
    // places in the middle of typing.
    EXPECT_EQ(end->date(), date(2, 1, 2009));
    EXPECT_EQ(w->startPicker()->date(), date(5, 3, 2009)) << "nothing swapped half typed";
    EXPECT_EQ(w->range().end, GraphWindow::toDayNumber(date(2, 6, 2009)));
    QTest::keyClick(end, Qt::Key_0);
    EXPECT_EQ(end->date(), date(2, 10, 2009));
    // Still the interval of the old range: October is complete in the picker, but Return has not
    // been pressed yet.
    EXPECT_EQ(w->intervalField()->text(), u"89 days");
    QTest::keyClick(end, Qt::Key_Return);
    EXPECT_EQ(w->startPicker()->date(), date(5, 3, 2009));
    EXPECT_EQ(w->endPicker()->date(), date(2, 10, 2009));
    EXPECT_EQ(w->range().start, GraphWindow::toDayNumber(date(5, 3, 2009)));
    EXPECT_EQ(w->range().end, GraphWindow::toDayNumber(date(2, 10, 2009)));
    // From 5 March to 2 October: 26 + 30 + 31 + 30 + 31 + 31 + 30 + 2 = 211.
    EXPECT_EQ(w->intervalField()->text(), u"211 days");

    // A finished end before the start still swaps the two.
    end->setSelectedSection(QDateTimeEdit::MonthSection);
    // The month becomes February, so the finished end is 2 February, before the start on 5 March.
    QTest::keyClick(end, Qt::Key_2);
    QTest::keyClick(end, Qt::Key_Return);
    EXPECT_EQ(w->startPicker()->date(), date(2, 2, 2009));
    EXPECT_EQ(w->endPicker()->date(), date(5, 3, 2009));

    // A day picked in the calendar is finished at once.
    QCalendarWidget* calendar = end->calendarWidget();
    calendar->setSelectedDate(date(20, 4, 2009));
    // Setting the date from code does not send the signal a user's click sends, so the test sends
    // it itself. The wait below leaves the event loop time to bring the new range in.
    emit calendar->clicked(date(20, 4, 2009));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return w->range().end == GraphWindow::toDayNumber(date(20, 4, 2009)); }, 2000));
    EXPECT_EQ(w->startPicker()->date(), date(2, 2, 2009)) << "the start keeps its date";
    EXPECT_EQ(w->intervalField()->text(), u"77 days");
}

TEST_F(GraphWindowTest, AOneDayRangeSaysSo)
{
    auto w = graph1(kIdLog);
    w->pickDates(date(6, 3, 2009), date(6, 3, 2009));
    // Equal dates have a text of their own instead of "0 days"; a difference of one is written "1
    // days", without a singular.
    EXPECT_EQ(w->intervalField()->text(), u"same day");
    w->pickDates(date(6, 3, 2009), date(7, 3, 2009));
    EXPECT_EQ(w->intervalField()->text(), u"1 days");
}

// 117 visits by one nickname over two months among other visitors: the skin's marker for
// each of its days would cover the plot; slim marks keep the bars readable.
TEST_F(GraphWindowTest, AFrequentVisitorGetsSlimMarks)
{
    QByteArray log;
    int visits = 0;
    // Fred comes 1, 2, 3 times in turn, 6 visits in three days. After 57 days that is 114, and the
    // next two days add 1 and 2, so the log ends with day 58, 28 April. Ann's visit at 20 o'clock
    // follows Fred's, which start at 8, and so keeps the log in time order.
    for (int day = 0; day < 61 && visits < 117; ++day) {
        const QDate d = date(1, 3, 2009).addDays(day);
        for (int k = 0; k < 1 + day % 3 && visits < 117; ++k, ++visits)
            log += QStringLiteral(":%1^%2^%3^%4^Fred^44#\r\n")
                       .arg(d.day(), 2, 10, QChar(u'0'))
                       .arg(d.month(), 2, 10, QChar(u'0'))
                       .arg(d.year())
                       .arg(8 + k, 2, 10, QChar(u'0'))
                       .toLatin1();
        if (day % 4 == 0)
            log += QStringLiteral(":%1^%2^%3^20^Ann^11#\r\n")
                       .arg(d.day(), 2, 10, QChar(u'0'))
                       .arg(d.month(), 2, 10, QChar(u'0'))
                       .arg(d.year())
                       .toLatin1();
    }
    ASSERT_EQ(visits, 117);
    auto w = graph1(log);
    // A copy, not a reference, so the iterator found below stays valid after the window has
    // rebuilt its rows for another range.
    const auto rows = w->rows();
    const auto fred = std::find_if(rows.begin(), rows.end(),
                                   [](const VisitorRow& r) { return r.nickname == u"Fred"; });
    ASSERT_NE(fred, rows.end());
    EXPECT_EQ(fred->hits, 117);
    // The index among the rows is used as the row of the list, which holds as long as both have
    // "ALL" first and the same order.
    w->clickRow(static_cast<int>(fred - rows.begin()), {});
    w->menu()->hide();
    const GraphLayout bars = w->graphView()->layout();
    EXPECT_TRUE(bars.slimMarkers());
    const QImage barPicture = w->grab().toImage();
    shot(*w, "graph1-frequent-visitor-bars.png");
    // The marks in the marker's teal over the bars; the plot between the bars stays white.
    EXPECT_TRUE(hasColour(barPicture, bars.plot(), QColor(0, 122, 138)));
    w->command(GraphWindow::Graph);
    const GraphLayout xy = w->graphView()->layout();
    EXPECT_TRUE(xy.slimMarkers());
    const QImage xyPicture = w->grab().toImage();
    shot(*w, "graph1-frequent-visitor-xy.png");
    // The date labels under the plot are not covered.
    const QRect labels(xy.plot().left(), xy.bottom() + 3, xy.plot().width(), 20);
    EXPECT_FALSE(hasColour(xyPicture, labels, QColor(0, 122, 138)));
    EXPECT_TRUE(hasColour(xyPicture, xy.plot(), QColor(0, 122, 138)));

    // A few days apart the skin's marker stays.
    w->pickDates(date(1, 3, 2009), date(3, 3, 2009));
    // The new range has dropped the selection, so Fred must be clicked again. The old index still
    // fits, because he is the first visitor in both ranges.
    w->clickRow(static_cast<int>(fred - rows.begin()), {});
    w->menu()->hide();
    EXPECT_FALSE(w->graphView()->layout().slimMarkers());
    shot(*w, "graph1-few-days-markers.png");
}

// The captions name what a click will bring, not what is shown: "Bar" stands on the button while
// the graph is XY, "Date" while the scale is time. A second click on each leads back to the start.
TEST_F(GraphWindowTest, ButtonsSwitchKindAndScale)
{
    auto w = graph1(kIdLog);
    QTest::mouseClick(w->button(GraphWindow::Graph), Qt::LeftButton);
    EXPECT_EQ(w->kind(), GraphKind::XY);
    EXPECT_EQ(w->button(GraphWindow::Graph)->text(), u"Bar");
    QTest::mouseClick(w->button(GraphWindow::Time), Qt::LeftButton);
    EXPECT_EQ(w->scale(), Scale::Time);
    EXPECT_EQ(w->button(GraphWindow::Time)->text(), u"Date");
    // Hours 9, 10, 14, 16, 20: Ann's and Ben's nine o'clock visits share a bin.
    const auto& points = w->graphView()->picture().points;
    // The time scale adds up the hours over all days of the range, so six visits on four days
    // become five points.
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[0], (GraphPoint{9, 2, false}));
    QTest::mouseClick(w->button(GraphWindow::Graph), Qt::LeftButton);
    QTest::mouseClick(w->button(GraphWindow::Time), Qt::LeftButton);
    EXPECT_EQ(w->button(GraphWindow::Graph)->text(), u"Graph");
    EXPECT_EQ(w->button(GraphWindow::Time)->text(), u"Time");
}

TEST_F(GraphWindowTest, Graph1VisitorClickMarksAndOffersTheMenu)
{
    standIns();
    auto w = graph1(kIdLog);
    w->clickRow(1, w->mapToGlobal(QPoint(450, 40))); // Ann
    EXPECT_EQ(w->selectedNickname(), u"Ann");
    const GraphPicture& pic = w->graphView()->picture();
    EXPECT_EQ(pic.caption, u"Ann");
    std::vector<bool> marks;
    for (const GraphPoint& p : pic.points)
        marks.push_back(p.marked);
    // The points are 5, 6 and 8 March and 2 June; Ann came on the first and the third of them.
    EXPECT_EQ(marks, (std::vector<bool>{true, false, true, false}));
    ASSERT_TRUE(w->menu()->isVisible());
    EXPECT_EQ(w->menu()->pos(), w->mapToGlobal(QPoint(451, 41)));
    w->menu()->actions().at(0)->trigger();
    w->menu()->actions().at(1)->trigger();
    QByteArrayList lines = started(2);
    // The two programs run side by side and may write in either order, so the lines are sorted
    // before they are compared.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (QByteArrayList{"Tv_Answering S11^Ann", "Tv_Id ^11^"}));
    w->menu()->hide();

    // Anonymous visitors have nobody to reach; the first row is everybody.
    w->clickRow(3, {});
    EXPECT_EQ(w->selectedNickname(), u"Anonymous");
    EXPECT_FALSE(w->menu()->isVisible());
    w->clickRow(0, {});
    EXPECT_EQ(w->selectedNickname(), u"ALL");
    EXPECT_TRUE(w->graphView()->picture().caption.isEmpty());
    EXPECT_FALSE(w->menu()->isVisible());
}

TEST_F(GraphWindowTest, Graph1HeaderClicksSortAndReverse)
{
    auto w = graph1(kIdLog);
    QHeaderView* header = w->visitorList()->horizontalHeader();
    auto names = [&] {
        QStringList n;
        for (int r = 0; r < w->visitorList()->rowCount(); ++r)
            n << w->visitorList()->cell(r, 0);
        return n.join(u',');
    };
    // Ignoring letter case, "Ann" comes before "Anonymous", as "n" precedes "o" in the third
    // place. A second click on the same header turns the order round.
    emit header->sectionClicked(0);
    EXPECT_EQ(names(), u"ALL,Ann,Anonymous,Ben,Cy");
    emit header->sectionClicked(0);
    EXPECT_EQ(names(), u"ALL,Cy,Ben,Anonymous,Ann");
    // A new column starts ascending, and equal hits keep the order they had. From Cy 1, Ben 2,
    // Anonymous 1, Ann 2 this gives Cy and Anonymous, then Ben and Ann; a sort that did not keep
    // ties in order could swap them within the pairs.
    emit header->sectionClicked(1);
    EXPECT_EQ(names(), u"ALL,Cy,Anonymous,Ben,Ann");
    // The click goes to the row as now sorted.
    w->clickRow(1, {});
    EXPECT_EQ(w->selectedNickname(), u"Cy");
}

TEST_F(GraphWindowTest, Graph2ListsAndTheVisitsOfASelection)
{
    standIns();
    auto w = graph2(kPagesLog);
    EXPECT_EQ(w->windowTitle(), u" Products' Visitors Statistics");
    EXPECT_EQ(w->size(), QSize(600, 414));
    ASSERT_EQ(w->pageList()->rowCount(), 3);
    EXPECT_EQ(w->pageList()->cell(1, 0), u"lamp.htm");
    EXPECT_EQ(w->pageList()->cell(1, 1), u"3");
    EXPECT_EQ(w->visitorList()->cell(1, 0), u"Ann");
    EXPECT_EQ(w->visitorList()->cell(1, 1), u"3");
    EXPECT_EQ(w->visitList()->header(0), u"Name");

    // There is no "ALL" row in these lists, so row 0 is a real entry and row 1 is lamp.htm,
    // visited by Ann, Ben and Ann again. The visit list shows the other half of a visit: nicknames
    // for a page, pages for a nickname.
    w->clickPage(1);
    EXPECT_EQ(w->windowTitle(), u"lamp.htm Statistics");
    EXPECT_EQ(w->visitList()->header(0), u"Nickname");
    ASSERT_EQ(w->visitList()->rowCount(), 3);
    EXPECT_EQ(w->visitList()->cell(1, 0), u"Ben");
    EXPECT_EQ(w->visitList()->cell(1, 1), u"6/3/09");
    EXPECT_EQ(w->visitList()->cell(1, 2), u"9");
    EXPECT_FALSE(w->menu()->isVisible());

    w->clickVisitor(1, w->mapToGlobal(QPoint(300, 200)));
    EXPECT_EQ(w->windowTitle(), u"Ann Statistics");
    EXPECT_EQ(w->visitList()->header(0), u"File Name");
    // Ann's visits are lamp.htm, bike.htm, lamp.htm. Finding bike.htm in the second row shows that
    // the page selected before no longer counts; otherwise Ben's visit to lamp.htm would stand
    // there.
    EXPECT_EQ(w->visitList()->cell(1, 0), u"bike.htm");
    ASSERT_TRUE(w->menu()->isVisible());
    w->menu()->actions().at(1)->trigger();
    EXPECT_EQ(started(1), (QByteArrayList{"Tv_Answering S11^Ann"}));
    w->menu()->hide();

    w->clickVisitor(0, {}); // Anonymous: no menu
    EXPECT_FALSE(w->menu()->isVisible());
    // A click beside the rows arrives as -1 and clears the selection. The title then begins with
    // two blanks, while the title at the start has one.
    w->clickPage(-1);
    EXPECT_EQ(w->windowTitle(), u"  Products' Visitors Statistics");
    EXPECT_EQ(w->visitList()->rowCount(), 0);

    // Selects a page again, so that the reset has a title and a visit list to clear.
    w->clickPage(2);
    w->command(GraphWindow::Reset);
    EXPECT_EQ(w->windowTitle(), u"  Products' Visitors Statistics");
    EXPECT_EQ(w->visitList()->rowCount(), 0);
    EXPECT_EQ(w->visitList()->header(0), u"Name");
}

TEST_F(GraphWindowTest, Graph2ListsStayOverTheWholeLog)
{
    auto w = graph2(kPagesLog);
    w->pickDates(date(9, 3, 2009), date(9, 3, 2009));
    EXPECT_EQ(w->pageList()->rowCount(), 3);
    // The range narrows the graph and nothing else: 9 March has one visit, so one point is left
    // while all three pages stay listed.
    EXPECT_EQ(w->graphView()->picture().points.size(), 1u);
}

// Pictures of both programs, looked at by eye and checked for what a broken drawing or
// layout would change.
TEST_F(GraphWindowTest, Pictures)
{
    auto w1 = graph1(kIdLog);
    w1->clickRow(1, {});
    w1->menu()->hide();
    const QImage bars = w1->grab().toImage();
    shot(*w1, "graph1-bars-months.png");
    expectTidyLayout(*w1);
    // The rectangle comes from the graph view's layout and the picture is of the whole window; the
    // colour checks use the same coordinates for both. It is also used again further down, after
    // the kind, the range and the scale have changed.
    const QRect plot = w1->graphView()->layout().plot();
    // Front faces of the bars in grey 191, the plot white, the marker above Ann's bars.
    EXPECT_TRUE(hasColour(bars, plot.adjusted(2, 2, -2, -2), QColor(191, 191, 191)));
    EXPECT_EQ(bars.pixelColor(plot.right() - 3, plot.top() + 3), QColor(Qt::white));
    EXPECT_TRUE(hasColour(bars, plot, QColor(191, 191, 191)));
    // Over 61 days: month labels, each on the first of a month.
    const auto labels = w1->graphView()->layout().xLabels(w1->graphView()->textSizes());
    ASSERT_FALSE(labels.empty());
    // The log spans 89 days, more than 61, so the axis goes back to 1 March and its first label is
    // that month, though the first visit was on the 5th.
    EXPECT_EQ(labels.front().text, u"3/09");

    w1->command(GraphWindow::Graph);
    shot(*w1, "graph1-xy-months.png");
    // Three days apart: the labels change from months to single days and begin with the first date
    // itself.
    w1->pickDates(date(5, 3, 2009), date(8, 3, 2009));
    shot(*w1, "graph1-xy-days.png");
    EXPECT_EQ(w1->graphView()->layout().xLabels(w1->graphView()->textSizes()).front().text,
              u"5/3/09");
    w1->command(GraphWindow::Time);
    const QImage xyTime = w1->grab().toImage();
    shot(*w1, "graph1-xy-time.png");
    // The XY points are dark blue squares.
    EXPECT_TRUE(hasColour(xyTime, plot.adjusted(2, 2, -2, -2), QColor(0, 0, 127)));

    auto w2 = graph2(kPagesLog);
    w2->clickPage(1);
    shot(*w2, "graph2-bars-days.png");
    expectTidyLayout(*w2);
    for (ReportList* list : {w2->pageList(), w2->visitorList(), w2->visitList(), w1->visitorList()})
        expectHeadersFit(list);
    w2->clickVisitor(1, {});
    w2->menu()->hide();
    // The header text changes with the selection, so the fit is checked once more with the longer
    // text in place.
    expectHeadersFit(w2->visitList()); // "File Name"
    w2->clickPage(1);
    w2->command(GraphWindow::Time);
    shot(*w2, "graph2-bars-time.png");
    w2->pickDates(date(6, 3, 2009), date(6, 3, 2009));
    // The second press returns to the date scale. On the time scale the axis would span 24 hours
    // and the check for three days below would fail.
    w2->command(GraphWindow::Time);
    shot(*w2, "graph2-one-day.png");
    // One bar in the middle third of a three-day range.
    const GraphLayout l = w2->graphView()->layout();
    EXPECT_EQ(l.axis().xmax - l.axis().xmin, 3);
}

TEST_F(GraphWindowTest, HoverOverABarsLowerPartShowsTheReadOut)
{
    auto w = graph1(kIdLog);
    w->pickDates(date(5, 3, 2009), date(8, 3, 2009));
    GraphView* view = w->graphView();
    const GraphLayout l = view->layout();
    const GraphPoint first = view->picture().points.front();
    const QRect bar = l.bar(first);
    const QPoint low(bar.left() + l.barWidth() / 2, l.bottom() - 3);
    // The move is handled through the event loop, so the test waits for the read-out instead of
    // looking at once. The pointer is 3 pixels above the bottom of the plot and half way across
    // the bar, within its lower part.
    QTest::mouseMove(view, low);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->hoverText().isEmpty(); }, 2000));
    EXPECT_EQ(view->hoverText(), u"5/3/2009 - 2");
    const QRect box = view->hoverBox();
    // The box stands up and to the right of the pointer, with its lower left corner exactly on it.
    // The rectangle is copied here because it is needed again after the box has gone.
    EXPECT_EQ(box.bottomLeft(), low);
    const QImage shown = view->grab().toImage();
    EXPECT_EQ(shown.pixelColor(box.left() + 2, box.center().y()), QColor(Qt::yellow));
    EXPECT_TRUE(hasColour(shown, box, QColor(Qt::red)));
    shot(*w, "graph1-hover.png");

    // Off the bar the box goes and the graph is back.
    QTest::mouseMove(view, QPoint(l.plot().right() - 2, l.plot().top() + 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hoverText().isEmpty(); }, 2000));
    const QImage after = view->grab().toImage();
    EXPECT_FALSE(hasColour(after, box, QColor(Qt::yellow)));
}

TEST_F(GraphWindowTest, MissingOrEmptyLogsOpenWithANote)
{
    // The null log leaves Plist.tvr unwritten, so reading fails and the note names the file. The
    // window still opens, with "ALL" as its one row and a range of a single day.
    auto missing = graph1(QByteArray(), "Plist.tvr");
    EXPECT_EQ(missing->windowTitle(), u" Product List Visitors Statistics");
    EXPECT_TRUE(missing->graphView()->picture().points.empty());
    EXPECT_TRUE(missing->graphView()->picture().note.contains(u"Plist.tvr"));
    EXPECT_EQ(missing->visitorList()->rowCount(), 1); // "ALL" with no hits
    EXPECT_EQ(missing->intervalField()->text(), u"same day");
    shot(*missing, "graph1-missing.png");

    // This file can be opened but holds no visit: the first line lacks the leading ":", the second
    // has five "^" where the product pages log needs six. The note must appear here too.
    auto empty = graph2("junk\r\n:only^five^carets^here^and^#\r\n");
    EXPECT_TRUE(empty->graphView()->picture().points.empty());
    EXPECT_FALSE(empty->graphView()->picture().note.isEmpty());
    EXPECT_EQ(empty->pageList()->rowCount(), 0);
    // Buttons and clicks on row 0 of empty lists have to be harmless: nothing is there to draw or
    // to select.
    empty->command(GraphWindow::Time);
    empty->command(GraphWindow::Graph);
    empty->clickPage(0);
    empty->clickVisitor(0, {});
    empty->command(GraphWindow::Reset);
    shot(*empty, "graph2-empty.png");
}

} // namespace

namespace
{

// Real mouse events on the lists: the hand over a row, the arrow beside the rows, no
// selection from hovering; a click reaches the window as a row.
TEST_F(GraphWindowTest, ListsTrackTheMouseAndTakeClicks)
{
    auto w = graph1(kIdLog);
    ReportList* list = w->visitorList();
    QWidget* vp = list->viewport();
    // The rectangle of an item is given in the viewport's coordinates, so the mouse events must go
    // to the viewport and not to the list.
    const QPoint onBen = list->visualItemRect(list->item(2, 0)).center();
    QTest::mouseMove(vp, onBen);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return vp->cursor().shape() == Qt::PointingHandCursor; }, 2000));
    EXPECT_TRUE(list->selectedItems().isEmpty());
    // Near the lower edge of the viewport, below the last of the five rows, so the point belongs
    // to no row.
    QTest::mouseMove(vp, QPoint(5, vp->height() - 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return vp->cursor().shape() == Qt::ArrowCursor; }, 2000));

    QTest::mouseClick(vp, Qt::LeftButton, {}, onBen);
    EXPECT_EQ(w->selectedNickname(), u"Ben");
    EXPECT_TRUE(w->menu()->isVisible());
    w->menu()->hide();
    // The same empty spot, now clicked: it counts as a click on no row and takes the selection
    // from Ben back to "ALL".
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(5, vp->height() - 5));
    EXPECT_EQ(w->selectedNickname(), u"ALL");

    auto w2 = graph2(kPagesLog);
    ReportList* pages = w2->pageList();
    QTest::mouseClick(pages->viewport(), Qt::LeftButton, {},
                      pages->visualItemRect(pages->item(2, 0)).center());
    EXPECT_EQ(w2->windowTitle(), u"bike.htm Statistics");
}

} // namespace
