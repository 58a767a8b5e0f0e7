#pragma once
// The chat room list in the bottom pane of the main window: own lines red, others green,
// the hovered line blue; a click on a fellow's line opens the popup menu (601-605).

#include <QTreeWidget>

class QMenu;

namespace tv
{
class Skin;
}

namespace tv::peer
{

class ChatRoom;

class ChatRoomView : public QTreeWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle =
        QStringLiteral("Tovlets'  Zumble   (Category's Public Chat Room)");

    ChatRoomView(ChatRoom& room, const Skin& skin, QWidget* parent = nullptr);
    ~ChatRoomView() override;

    // Grid lines option of the options menu (off at start).
    void setGridLines(bool on);
    bool gridLines() const { return grid_; }

    // The popup menu of the chat room (601-605); shown by a click on a fellow's line.
    QMenu* popupMenu() const { return menu_; }
    // What a click on `row` does: choose it and open the menu at `globalPos`. False for an
    // own line. With `exec` false the menu is only prepared (tests drive it themselves).
    bool openPopup(int row, const QPoint& globalPos, bool exec = true);

    // The tool tip a row shows: its whole text when it is wider than the column, else empty.
    QString toolTipFor(int row) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    void rebuild();
    void appendRow(bool removedOldest);
    void recolour();
    void setHighlight(int row);

    ChatRoom& room_;
    QMenu* menu_;
    bool grid_ = false;
};

} // namespace tv::peer
