#pragma once
// Draws the message list's grid lines and shows a cell's whole text (the nickname, the date)
// as a plain tool tip when its column is too narrow for it.

#include <QStyledItemDelegate>

namespace tv::messages
{

class MessageListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // Whether the cell's text is wider than the room its column gives it.
    static bool cut(const QStyleOptionViewItem& option, const QModelIndex& index);
};

} // namespace tv::messages
