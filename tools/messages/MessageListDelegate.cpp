/*
 * Draws each cell in the standard way with grid lines on top, and answers tool tip requests by
 * measuring the text against the column. Measurement and tip both take the display text from the
 * model, so the tip holds the whole text even where the cell shortens it.
 */
#include "MessageListDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace tv::messages
{

void MessageListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // The lines come after the base class so the cell's background cannot cover them; save and
    // restore keep the grey pen from reaching the next cell.
    painter->save();
    painter->setPen(QColor(192, 192, 192));
    const QRect r = option.rect;
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

bool MessageListDelegate::cut(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    // The room the style leaves the text: its focus-frame margin on both sides.
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // With a style margin of 2 this is 2 * (2 + 1) = 6, so a text 95 wide counts as cut in a
    // column of 100.
    const int margin =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1);
    return !text.isEmpty() &&
           option.fontMetrics.horizontalAdvance(text) + margin > option.rect.width();
}

bool MessageListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (cut(option, index)) {
        // A sender's nickname is shown as plain text, never as markup.
        QToolTip::showText(event->globalPos(),
                           index.data(Qt::DisplayRole).toString().toHtmlEscaped(), view);
    } else {
        QToolTip::hideText();
    }
    return true;
}

} // namespace tv::messages
