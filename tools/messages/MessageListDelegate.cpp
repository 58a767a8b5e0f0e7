#include "MessageListDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace tv::messages
{

void MessageListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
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
    return !text.isEmpty() && option.fontMetrics.horizontalAdvance(text) + 8 > option.rect.width();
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
