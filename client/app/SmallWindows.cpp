#include "SmallWindows.h"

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
    resize(240, 410);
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
    if (skin.loaded() && !icons)
        return;
    ordinals_.assign(size_t(func32_Get_CatNum()), nullptr);
    int ordinal = 1;
    for (int r = 0; r < func32_Get_RootNum(); ++r) {
        auto* root = new QTreeWidgetItem(tree_, {QString::fromLatin1(func32_Get_RootName(r))});
        if (icons)
            root->setIcon(0, rootIcon);
        for (int k = 0; k < func32_Get_CatNum(r); ++k, ++ordinal) {
            auto* item =
                new QTreeWidgetItem(root, {QString::fromLatin1(func32_Get_CatName(ordinal))});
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
    if (ordinal < 1 || ordinal > func32_Get_CatNum() - 1) {
        emit focusBack();
        return;
    }
    const QString fullName = QString::fromLatin1(func32_Get_FullName(ordinal));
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

HelpWindow::HelpWindow(const Skin& skin, bool lastFlag, QWidget* parent)
    : QWidget(parent), last_(lastFlag)
{
    setObjectName(QStringLiteral("MyHelpClass"));
    setWindowTitle(QStringLiteral("  Help"));
    setAutoFillBackground(true);
    setGeometry(150, 120, 220, 110);
    auto* picture = new QLabel(this);
    picture->setPixmap(skin.picture(QStringLiteral("bmp040_MAIN")));
    picture->setGeometry(13, 2, 193, 52);
    check_ = new QCheckBox(QStringLiteral("Show step-by-step guide at startup."), this);
    check_->setObjectName(QStringLiteral("233"));
    check_->setChecked(true);
    QFont small = check_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    check_->setFont(small);
    check_->setGeometry(6, 58, 212, 20);
    auto* okButton = new FlatButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("234"));
    okButton->setBackground(skin.colour(SkinBackground));
    okButton->setGeometry(80, 82, 60, 22);
    connect(okButton, &FlatButton::clicked, this, &HelpWindow::ok);
}

void HelpWindow::ok()
{
    const bool on = check_->isChecked();
    if (on)
        showInBrowser(QStringLiteral("file:///C:/Tovera/Help/help11.htm"));
    if (on != last_) {
        MainWindow::writeHeFlag(on);
        last_ = on;
        emit flagChanged(on);
    }
    close();
    deleteLater();
}

AboutWindow::AboutWindow(const Skin& skin, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MyAboutClass"));
    setWindowTitle(QStringLiteral("  About"));
    setAutoFillBackground(true);
    setGeometry(150, 60, 220, 225);
    auto* picture = new QLabel(this);
    picture->setPixmap(skin.picture(QStringLiteral("bmp040_MAIN")));
    picture->setGeometry(13, 2, 193, 52);
    text_ = new QTextEdit(this);
    text_->setReadOnly(true);
    text_->setGeometry(6, 58, 208, 130);
    text_->setPlainText(QStringLiteral(
        "Tovera 2001\n\nA marketplace for Tovlets:\nmeet, chat, talk and trade\nwith members "
        "who share your interests.\n\nMade by the Tovera team:\nprotocols and servers,\nwindows "
        "and pictures,\nvoice and messages,\nproduct pages and graphs.\n\nThanks to every Tovlet "
        "who\ntried the early versions\nand told us what to mend.\n\nHappy trading!"));
    auto* okButton = new FlatButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("582"));
    okButton->setBackground(skin.colour(SkinBackground));
    okButton->setGeometry(80, 196, 60, 22);
    connect(okButton, &FlatButton::clicked, this, [this] {
        close();
        deleteLater();
    });
    scroll_.setInterval(1500);
    connect(&scroll_, &QTimer::timeout, this, [this] {
        QScrollBar* bar = text_->verticalScrollBar();
        if (++tick_ >= 47) {
            tick_ = 0;
            bar->setValue(0);
            return;
        }
        bar->setValue(bar->value() + bar->singleStep());
    });
    scroll_.start();
}

} // namespace tv::client
