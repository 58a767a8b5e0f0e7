/*
 * Places the main window's controls by hand and lets the user drag the two borders between the
 * three stacked panes. A resize runs the whole layout: top row, left column, then panes, with
 * widths measured from the button captions so that a wider font pushes neighbours along. The
 * borders are kept as y positions in window coordinates, shared by the pane layout and the drag
 * handlers. A drag starts either on the window's right strip or on a split mark, whose events come
 * through the event filter, and both ways end in the same move code.
 */
#include "LeftItem.h"
#include "MainWindow.h"
#include "tv/CodePage.h"

#include "Background.h"
#include "ChatRoom.h"
#include "ChatRoomView.h"
#include "ChatServer.h"
#include "EffectsPlayer.h"
#include "FitCaption.h"
#include "HelpWindow.h"
#include "MyIdWindow.h"
#include "ProgramIcons.h"
#include "SiteAddresses.h"
#include "SmallWindows.h"
#include "Tv_Ftp.h"
#include "Views.h"
#include "VisitorsWindow.h"
#include "WebServer.h"
#include "WindowArrangement.h"
#include "tv/FtpJob.h"
#include "tv/InstallRoot.h"
#include "tv/Launcher.h"
#include "tv/NarrowToolTip.h"
#include "tv/RefusedChars.h"
#include "tv/ShowInBrowser.h"
#include "tv/TextFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindowStateChangeEvent>

namespace tv::client
{

namespace
{

constexpr int kLedSize = 15;

} // namespace

// ------------------------------------------------------------------ layout

void MainWindow::resizeEvent(QResizeEvent*)
{
    layoutAll();
}

namespace
{

// A flat button's width for its captions: at least `least`, and room for the widest caption
// with its blanks inside the bevel and a little air (a font wider than the system's own
// would otherwise run the caption into the bevel).
int buttonWidth(const QWidget* b, std::initializer_list<QString> captions, int least)
{
    int width = least;
    for (const QString& c : captions)
        width = std::max(width, b->fontMetrics().horizontalAdvance(c) + 2 * 2 + 2 * 4);
    return width;
}

} // namespace

// Items of closed groups are measured too, so opening or closing a group does not change the
// column's width. Both minimums agree: 16 + 74 = 90.
int MainWindow::leftColumnWidth() const
{
    // the group buttons, and the items beside their 16 pixel LED column
    int width = 90;
    for (const FlatButton* b : groupButtons_)
        if (b)
            width = std::max(width, buttonWidth(b, {b->text()}, 90));
    for (const auto& items : groupItems_)
        for (const Item& item : items)
            width = std::max(width, 16 + buttonWidth(item.button, {item.button->text()}, 74));
    return width;
}

// Needs the session and the controls to exist, since they are used here without a null check.
void MainWindow::layoutAll()
{
    const int w = width();
    const bool online = session_->online();
    // Both captions are measured, whichever is showing, so going on or off line does not shift the
    // row. At the minimum of 70 the next button starts at 25 + 70 + 10 = 105.
    const int onlineWidth = buttonWidth(
        onlineButton_, {QStringLiteral(" Go OnLine"), QStringLiteral(" Go OffLine")}, 70);
    onlineButton_->setGeometry(25, 5, onlineWidth, 20);
    const int changeX = std::max(105, 25 + onlineWidth + 10);
    const int changeWidth = buttonWidth(changeCategory_, {changeCategory_->text()}, 90);
    changeCategory_->setGeometry(changeX, 5, changeWidth, 20);
    // the hint starts after " Change Category" while online and reaches the busy picture in
    // both states, so a long full name is not cut
    const int hintX = online ? changeX + changeWidth + 5 : changeX;
    // Ends 5 pixels before the busy picture; in a narrow window the width stops at 0 instead of
    // going negative.
    hint_->setGeometry(hintX, 8, std::max(0, w - 60 - hintX), 15);
    busy_->setGeometry(w - 55, 2, 25, 25);
    optionsSpot_->setGeometry(w - 30, 2, 25, 24);
    layoutLeftColumn();
    layoutPanes();
}

// Stacks rows 22 pixels apart, and a closed group's items take no height. With all four groups
// closed the buttons sit at y 30, 52, 74 and 96, and the links box at 118.
void MainWindow::layoutLeftColumn()
{
    const int column = leftColumnWidth();
    int y = 30;
    for (int g = 0; g < 4; ++g) {
        groupButtons_[size_t(g)]->setGeometry(5, y, column, 20);
        y += 22;
        for (Item& item : groupItems_[size_t(g)]) {
            const bool open = groupOpen_[size_t(g)];
            item.button->setVisible(open);
            item.led->setVisible(open);
            if (open) {
                // the LED pictures are 15 by 15, beside the item's 20 pixel row
                item.led->setGeometry(5, y + 2, kLedSize, kLedSize);
                item.button->setGeometry(21, y, column - 16, 20);
                y += 22;
            }
        }
    }
    links_->setGeometry(5, y, column, 22);
}

void MainWindow::layoutPanes()
{
    const int w = width(), h = height();
    const int top = 30, bottom = h - 28;
    const int x = 5 + leftColumnWidth() + 10, right = w - 11;
    // Goes back to equal thirds on the first layout or when a border no longer fits. At height 418
    // the borders are 150 and 270; shrinking to 310 makes bottom 282, and 270 > 262 resets them to
    // 114 and 198.
    if (!panesInitialised_ || border2_ > bottom - 20 || border1_ < top + 20) {
        const int third = (bottom - top) / 3;
        border1_ = top + third;
        border2_ = top + 2 * third;
        panesInitialised_ = true;
    }
    members_->setGeometry(x, top, right - x, border1_ - top);
    products_->setGeometry(x, border1_, right - x, border2_ - border1_);
    chatRoom_->setGeometry(x, border2_, right - x, bottom - border2_);
    splitMarks_[0]->setGeometry(right, border1_ - 4, 10, 8);
    splitMarks_[1]->setGeometry(right, border2_ - 4, 10, 8);
    chatInput_->setGeometry(x, h - 24, right - x - 30, 20);
    talk_->setGeometry(right - 28, h - 25, 28, 22);
}

void MainWindow::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (p.x() >= width() - 11) {
        // A press within 20 pixels of a border takes hold of it; when both are that close, the
        // upper one wins.
        if (std::abs(p.y() - border1_) <= 20)
            dragging_ = 0;
        else if (std::abs(p.y() - border2_) <= 20)
            dragging_ = 1;
        if (dragging_ >= 0) {
            setCursor(Qt::SizeVerCursor);
            return;
        }
    }
    QWidget::mousePressEvent(e);
}

void MainWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (dragging_ < 0) {
        QWidget::mouseMoveEvent(e);
        return;
    }
    const int y = int(e->position().y());
    // These limits must match those in layoutPanes. The clamps leave each pane 20 pixels, which
    // also keeps a drag from triggering the reset to thirds there.
    const int top = 30, bottom = height() - 28;
    if (dragging_ == 0)
        border1_ = std::clamp(y, top + 20, border2_ - 20);
    else
        border2_ = std::clamp(y, border1_ + 20, bottom - 20);
    layoutPanes();
}

void MainWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (dragging_ >= 0) {
        dragging_ = -1;
        unsetCursor();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == optionsSpot_ && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton)
            openOptionsMenu(me->globalPosition().toPoint());
        return true;
    }
    for (int i = 0; i < 2; ++i) {
        if (watched != splitMarks_[i])
            continue;
        if (event->type() == QEvent::MouseButtonPress) {
            dragging_ = i;
            return true;
        }
        if (event->type() == QEvent::MouseMove && dragging_ >= 0) {
            auto* me = static_cast<QMouseEvent*>(event);
            // The mark reports positions in its own coordinates, while the borders are in the
            // window's, so the event is rebuilt with a mapped position before it is passed on.
            QMouseEvent moved(QEvent::MouseMove, mapFromGlobal(me->globalPosition()),
                              me->globalPosition(), me->button(), me->buttons(), me->modifiers());
            mouseMoveEvent(&moved);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            dragging_ = -1;
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tv::client
