/*
 * Builds a tree of category roots and their entries from the catalogue functions and reports the
 * entry a user double-clicks. Each entry carries its ordinal, which also indexes the table that
 * itemOfOrdinal reads. activate checks the ordinal, hides the window and emits the category id
 * with the full name. Unless setEnding(true) was called, a close is refused and only signalled, so
 * the window can be shown again with its tree intact.
 */
#include "SmallWindows.h"
#include "tv/CodePage.h"
#include "tv/TitleFit.h"

#include "MainWindow.h"
#include "Tv_Category.h"
#include "tv/FlatButton.h"
#include "tv/ShowInBrowser.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tv::client
{

CategoriesWindow::CategoriesWindow(const Skin& skin, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("MyCategoreisClass"));
    setWindowTitle(QStringLiteral("  In order to go online click on sub-category"));
    QPalette back = palette();
    back.setColor(QPalette::Window, skin.colour(SkinBackground));
    setPalette(back);
    setAutoFillBackground(true);
    resize(widthForTitle(windowTitle(), 240), 410); // its title whole in the title bar
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("109"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    QPalette pal = tree_->palette();
    pal.setColor(QPalette::Text, QColor(127, 0, 0));
    tree_->setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(tree_);

    const QIcon rootIcon = skin.icon(QStringLiteral("IDR_CAT1"));
    const QIcon entryIcon = skin.icon(QStringLiteral("IDR_CAT2"));
    // without its two icons from a loaded module the tree stays empty
    const bool icons = skin.has(QStringLiteral("IDR_CAT1")) && skin.has(QStringLiteral("IDR_CAT2"));
    // Returning here also leaves ordinals_ empty and the tree's signals unconnected, so
    // itemOfOrdinal finds nothing. A skin that is not loaded does not stop the filling.
    if (skin.loaded() && !icons)
        return;
    ordinals_.assign(size_t(func32_Get_CatNum()), nullptr);
    // Ordinals start at 1 and run on across roots: if the first root has 3 entries they get 1 to
    // 3, and the second root begins at 4. Slot 0 of the table stays null.
    int ordinal = 1;
    for (int r = 0; r < func32_Get_RootNum(); ++r) {
        auto* root = new QTreeWidgetItem(tree_, {tv::fromWire(func32_Get_RootName(r))});
        if (icons)
            root->setIcon(0, rootIcon);
        for (int k = 0; k < func32_Get_CatNum(r); ++k, ++ordinal) {
            auto* item = new QTreeWidgetItem(root, {tv::fromWire(func32_Get_CatName(ordinal))});
            if (icons)
                item->setIcon(0, entryIcon);
            item->setData(0, Qt::UserRole, ordinal);
            if (size_t(ordinal) < ordinals_.size())
                ordinals_[size_t(ordinal)] = item;
        }
    }
    connect(tree_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { activate(item); });
    connect(tree_, &QTreeWidget::itemClicked, this, &CategoriesWindow::focusBack);
}

QTreeWidgetItem* CategoriesWindow::itemOfOrdinal(int ordinal) const
{
    return ordinal > 0 && size_t(ordinal) < ordinals_.size() ? ordinals_[size_t(ordinal)] : nullptr;
}

void CategoriesWindow::activate(QTreeWidgetItem* item)
{
    const int ordinal = item ? item->data(0, Qt::UserRole).toInt() : 0;
    // A root item carries no ordinal and reads as 0, so it ends here like a null item. With a
    // count of 434 the valid range is 1 to 433.
    if (ordinal < 1 || ordinal > func32_Get_CatNum() - 1) {
        emit focusBack();
        return;
    }
    const QString fullName = tv::fromWire(func32_Get_FullName(ordinal));
    // Hidden first, so a directly connected handler of chosen finds the window already off the
    // screen.
    hide();
    emit chosen(func32_Get_OrdToID(ordinal), fullName);
}

void CategoriesWindow::closeEvent(QCloseEvent* e)
{
    if (!ending_) {
        e->ignore();
        emit closedByUser();
        return;
    }
    QWidget::closeEvent(e);
}

} // namespace tv::client
