/*
 * Drives the chat room list as a user would, with mouse moves, popup actions and tool tips, and
 * checks colours, rows and texts. Lines are put straight into the room and the view is expected to
 * follow; no socket is opened. The launcher only records, so a menu action can be followed to its
 * command line.
 */
#include "ChatRoomView.h"
#include "ChatRoom.h"
#include "TestRoot.h"
#include "tv/Skin.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <gtest/gtest.h>

namespace
{

using namespace tv::peer;

class ChatRoomViewTest : public ::testing::Test
{
protected:
    ChatRoomViewTest()
        : room_(ChatRoomSelf{"Ann", "11", "10.0.0.1", QHostAddress("127.160.11.1")}, &members_),
          view_(room_, skin_)
    {
        room_.setLauncher([this](const QString& p, const QString& c) {
            launched_ << p + u' ' + c;
            return true;
        });
        // The width decides which lines count as too long for a tool tip, and the view must be on
        // screen before row positions and tips can be relied on.
        view_.resize(420, 180);
        view_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }
    QColor colourOf(int row) const { return view_.topLevelItem(row)->foreground(0).color(); }
    QPoint centreOf(int row) const
    {
        return view_.visualItemRect(view_.topLevelItem(row)).center();
    }

    // Order matters: view_ is built from room_ and skin_, and room_ takes the address of members_,
    // so each must be declared before its user.
    tv::Skin skin_ = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");
    tv::client::MemberList members_;
    ChatRoom room_;
    ChatRoomView view_;
    QStringList launched_;
};

TEST_F(ChatRoomViewTest, OwnLinesRedOthersGreenTheHoveredFellowBlue)
{
    room_.addLine("Ann> hi", "10.0.0.1");
    room_.addLine("Dan> hello", "10.0.0.2");
    room_.addLine("<Whisper to: Dan> psst", "10.0.0.1");
    ASSERT_EQ(view_.topLevelItemCount(), 3);
    EXPECT_EQ(view_.headerItem()->text(0), ChatRoomView::kTitle);
    EXPECT_EQ(colourOf(0), QColor(127, 0, 0));
    EXPECT_EQ(colourOf(1), QColor(0, 95, 0));
    EXPECT_EQ(colourOf(2), QColor(127, 0, 0));

    // The move goes to the viewport, since item positions are in its coordinates.
    QTest::mouseMove(view_.viewport(), centreOf(1));
    EXPECT_EQ(colourOf(1), QColor(0, 0, 255));
    EXPECT_EQ(view_.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(view_.viewport(), centreOf(0));
    EXPECT_EQ(colourOf(0), QColor(127, 0, 0)); // own lines never turn blue
    EXPECT_EQ(colourOf(1), QColor(0, 95, 0));
    EXPECT_EQ(view_.viewport()->cursor().shape(), Qt::ArrowCursor);

    view_.setGridLines(true);
    room_.addLine("Eve> " + QString(60, u'w'), "10.0.0.3");
    QTest::mouseMove(view_.viewport(), centreOf(1));
    // The picture is for looking at by eye; the test only requires that it can be saved.
    const QString png = QDir::temp().filePath("tovera-chatroom-view.png");
    EXPECT_TRUE(view_.grab().save(png));
    std::cout << "chat room view: " << png.toStdString() << "\n";
}

TEST_F(ChatRoomViewTest, RowsFollowTheLinesAndTheEmptiedRoom)
{
    for (int i = 0; i < 32; ++i)
        room_.addLine(QStringLiteral("Dan> %1").arg(i), "10.0.0.2");
    ASSERT_EQ(view_.topLevelItemCount(), 31);
    EXPECT_EQ(view_.topLevelItem(0)->text(0), "Dan> 1");
    EXPECT_EQ(view_.topLevelItem(30)->text(0), "Dan> 31");
    room_.emptyChatRoom();
    EXPECT_EQ(view_.topLevelItemCount(), 0);
}

TEST_F(ChatRoomViewTest, PopupOnlyForAFellowsLineAndItsItemsRunTheCommands)
{
    room_.addLine("Ann> mine", "10.0.0.1");
    room_.addLine("Dan> hi", "10.0.0.2");
    // Row 0 is an own line and is refused. Passing false for exec keeps the menu from opening,
    // which would block the test.
    EXPECT_FALSE(view_.openPopup(0, {}, false));
    ASSERT_TRUE(view_.openPopup(1, {}, false));
    QStringList captions;
    for (QAction* a : view_.popupMenu()->actions())
        captions << a->text();
    EXPECT_EQ(captions,
              (QStringList{" View ID", " Chat", " Whisper", " Voice Chat", " Send Site"}));
    // Index 1 is " Chat", command 602, and it acts on the line chosen by openPopup.
    view_.popupMenu()->actions().at(1)->trigger();
    EXPECT_EQ(launched_, QStringList{"Tv_Chat 10.0.0.2^Ann^11^Dan^"});
}

TEST_F(ChatRoomViewTest, LongLinesGetTheirWholeTextAsToolTipShortOnesNone)
{
    room_.addLine("Dan> short", "10.0.0.2");
    room_.addLine("Dan> <b>" + QString(120, u'x') + "</b>", "10.0.0.2");
    EXPECT_EQ(view_.toolTipFor(0), QString());
    EXPECT_EQ(view_.toolTipFor(1), "Dan> <b>" + QString(120, u'x') + "</b>");
    // A stranger's markup is shown as the characters it is.
    EXPECT_EQ(view_.topLevelItem(1)->text(0).left(8), "Dan> <b>");
}

TEST_F(ChatRoomViewTest, TheToolTipShownShowsAStrangersMarkupAsText)
{
    const QString line = "Dan> <b>bold</b> <img src=x> " + QString(120, u'x');
    room_.addLine(line, "10.0.0.2");
    const QPoint at = centreOf(0);
    QHelpEvent help(QEvent::ToolTip, at, view_.viewport()->mapToGlobal(at));
    // The help event is sent directly rather than waiting for the hover delay.
    QCoreApplication::sendEvent(view_.viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    // What the tip lays out reads as the line itself: no bold, no picture, every "<" kept;
    // it is wrapped to lines of at most 150 pixels.
    QTextDocument shown;
    // The tip is read back as HTML: markup that had not been escaped would vanish from the plain
    // text and the comparison would fail. Line breaks are removed first because wrapping may add
    // them.
    shown.setHtml(QToolTip::text());
    EXPECT_EQ(shown.toPlainText().remove(u'\n').remove(QChar::LineSeparator), line);
    QWidget* tip = nullptr;
    // Qt offers no access to the tip's widget, so it is searched for by the object name Qt gives
    // it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "qtooltip_label" && w->isVisible())
            tip = w;
    ASSERT_TRUE(tip);
    EXPECT_LE(tip->width(), 150);
    // The tip is shared by the whole application and would otherwise stay up for later tests.
    QToolTip::hideText();
}

} // namespace
