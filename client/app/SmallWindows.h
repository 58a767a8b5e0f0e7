#pragma once
// The categories window (MyCategoreisClass).

#include "tv/Skin.h"

#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <vector>

namespace tv::client
{

class CategoriesWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CategoriesWindow(const Skin& skin, QWidget* parent = nullptr);
    QTreeWidget* tree() const { return tree_; }
    // The tree item of a catalogue ordinal (1 to 433).
    QTreeWidgetItem* itemOfOrdinal(int ordinal) const;
    // Acts as a double-click on that item.
    void activate(QTreeWidgetItem* item);
    void setEnding(bool ending) { ending_ = ending; }

signals:
    // An entry was chosen: its category id and full name.
    void chosen(int categoryId, const QString& fullName);
    // The window was closed by the user (941 to the main window).
    void closedByUser();
    // Anything else in the tree gives the focus back to the main window.
    void focusBack();

protected:
    void closeEvent(QCloseEvent*) override;

private:
    QTreeWidget* tree_;
    std::vector<QTreeWidgetItem*> ordinals_;
    bool ending_ = false;
};

} // namespace tv::client
