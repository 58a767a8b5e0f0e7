/*
 * Shows a chat room's lines as a one-column list and turns mouse actions into calls on the room.
 * Row numbers here are the room's row numbers, so each added, removed or cleared line must be
 * mirrored in step, which the two connected signals see to. Colours are read back from the room's
 * own and highlighted marks after a change. A left click first has the room choose the line, then
 * opens the menu, whose entries act on that choice.
 */
#include "ChatRoomView.h"

#include "ChatRoom.h"
#include "tv/NarrowToolTip.h"
#include "tv/Skin.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace tv::peer
{

namespace
{

// Text colours for own lines, other people's lines and the line under the mouse.
const QColor kOwn(127, 0, 0);
const QColor kOther(0, 95, 0);
const QColor kHighlight(0, 0, 255);

} // namespace

// The room is held by reference and must outlive the view. The menu is a child of the view and is
// deleted with it.
ChatRoomView::ChatRoomView(ChatRoom& room, const Skin& skin, QWidget* parent)
    : QTreeWidget(parent), room_(room), menu_(new QMenu(this))
{
    setObjectName(QStringLiteral("ChatRoomView"));
    setColumnCount(1);
    setHeaderLabels({kTitle});
    header()->setStretchLastSection(true);
    header()->setSectionsClickable(false);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt reports moves just while a button is held, and hovering would highlight
    // nothing.
    setMouseTracking(true);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);

    struct Item {
        int id;
        const char* caption;
        const char* picture;
    };
    for (const Item& it :
         {Item{CmdViewId, " View ID", "POP_MEM1"}, Item{CmdChat, " Chat", "POP_MEM3"},
          Item{CmdWhisper, " Whisper", "POP_MEM4"}, Item{CmdVoiceChat, " Voice Chat", "POP_MEM5"},
          Item{CmdSendSite, " Send Site", "POP_MEM6"}}) {
        QAction* a = menu_->addAction(QIcon(skin.picture(QString::fromLatin1(it.picture))),
                                      QString::fromLatin1(it.caption));
        a->setData(it.id);
        // The id is copied into the handler because the table it comes from is gone after the
        // loop.
        connect(a, &QAction::triggered, this, [this, id = it.id] { room_.handleCommand(id); });
    }

    connect(&room_, &ChatRoom::lineAdded, this, &ChatRoomView::appendRow);
    connect(&room_, &ChatRoom::emptied, this, &ChatRoomView::rebuild);
    // The room may already hold lines that came before the view was connected.
    rebuild();
}

ChatRoomView::~ChatRoomView() = default;

void ChatRoomView::setGridLines(bool on)
{
    grid_ = on;
    viewport()->update();
}

void ChatRoomView::rebuild()
{
    clear();
    for (int i = 0; i < room_.lines().size(); ++i)
        addTopLevelItem(new QTreeWidgetItem(QStringList{room_.lines().at(i).text}));
    recolour();
}

void ChatRoomView::appendRow(bool removedOldest)
{
    // The room has dropped its first line by now, so the first row goes too, before the new one is
    // added. takeTopLevelItem hands over ownership, hence the delete.
    if (removedOldest && topLevelItemCount() > 0)
        delete takeTopLevelItem(0);
    const int row = room_.lines().size() - 1;
    auto* item = new QTreeWidgetItem(QStringList{room_.lines().at(row).text});
    addTopLevelItem(item);
    recolour();
    scrollToItem(item);
    // Adding a row can bring up the vertical scroll bar and narrow the viewport, so the column is
    // fitted again.
    header()->resizeSection(0, viewport()->width());
}

void ChatRoomView::recolour()
{
    const ChatRoomLines& lines = room_.lines();
    // Stops at the shorter of the two lists, so a row without a line behind it is left alone.
    for (int i = 0; i < topLevelItemCount() && i < lines.size(); ++i) {
        const ChatRoomLine& l = lines.at(i);
        topLevelItem(i)->setForeground(0, l.own ? kOwn : l.highlighted ? kHighlight : kOther);
        // the rows are white whatever the list's own background
        topLevelItem(i)->setBackground(0, Qt::white);
    }
}

void ChatRoomView::setHighlight(int row)
{
    // Most mouse moves stay on one row; the colours are redone just when the room reports a
    // change.
    if (room_.highlight(row))
        recolour();
    // The hand marks lines whose menu can be opened, so own lines and empty space get the arrow.
    const bool hand = row >= 0 && row < room_.lines().size() && !room_.lines().at(row).own;
    viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ChatRoomView::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Below the last row there is no valid index, and -1 clears the highlight.
    setHighlight(index.isValid() ? index.row() : -1);
    // No hover selection, no drag: the base class is not asked.
}

// The press is taken without asking the base class; the menu opens on release.
void ChatRoomView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void ChatRoomView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid())
        openPopup(index.row(), event->globalPosition().toPoint());
    event->accept();
}

void ChatRoomView::leaveEvent(QEvent* event)
{
    setHighlight(-1);
    QTreeWidget::leaveEvent(event);
}

// With exec false the line is chosen but no menu is shown, so a caller is not held up by it. An
// own line or a bad row gives false and no menu.
bool ChatRoomView::openPopup(int row, const QPoint& globalPos, bool exec)
{
    if (!room_.chooseLine(row))
        return false;
    if (exec)
        menu_->exec(globalPos);
    return true;
}

QString ChatRoomView::toolTipFor(int row) const
{
    if (row < 0 || row >= room_.lines().size())
        return {};
    const QString& text = room_.lines().at(row).text;
    // The width left for text: a 200 pixel column with a margin of 2 gives 200 - 4 - 6 = 190. A
    // text of 190 pixels gets no tip, one of 191 does.
    const int room = columnWidth(0) - 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 6;
    return fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool ChatRoomView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip = index.isValid() ? toolTipFor(index.row()) : QString();
        // Moving from a cut-off line to one that fits must take the old tip away.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tv::narrowToolTip(tip), viewport());
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

void ChatRoomView::resizeEvent(QResizeEvent* event)
{
    // The base class goes first, so that the viewport has its new width when the column is fitted
    // to it.
    QTreeWidget::resizeEvent(event);
    header()->resizeSection(0, viewport()->width());
}

void ChatRoomView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    // The row is painted first, as its white background would otherwise cover the grid line.
    QTreeWidget::drawRow(painter, option, index);
    if (grid_) {
        // The painter is shared with the rows that follow, so the grey pen is undone again.
        painter->save();
        painter->setPen(QColor(192, 192, 192));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
}

} // namespace tv::peer
