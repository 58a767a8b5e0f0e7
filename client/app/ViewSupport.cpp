#include "ViewSupport.h"

#include "Tv_Countries.h"
#include "tv/Caret.h"
#include "tv/Launcher.h"
#include "tv/NarrowToolTip.h"
#include "tv/ShowInBrowser.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QTreeWidget>
#include <memory>

namespace tv::client
{

namespace
{

QMenu* popup(QWidget* parent, const Skin& skin,
             const QList<std::tuple<int, QString, QString>>& items)
{
    auto* menu = new QMenu(parent);
    for (const auto& [id, text, picture] : items) {
        QAction* a = menu->addAction(QIcon(skin.picture(picture)), text);
        a->setData(id);
    }
    return menu;
}

} // namespace

int ownNumber(const ViewContext& c)
{
    return c.session->identity().number.toInt();
}

// Shows a popup of `items` at `at`; the chosen command goes to the main window's routing.
void runMenu(QWidget* parent, const ViewContext& ctx, const MenuItems& items, const QPoint& at)
{
    std::unique_ptr<QMenu> menu(popup(parent, *ctx.skin, items));
    if (QAction* chosen = menu->exec(at))
        ctx.command(chosen->data().toInt());
}

// The popup items of the given commands, from a table of captions and pictures.
MenuItems menuItems(const QList<int>& ids, const QHash<int, std::pair<QString, QString>>& texts)
{
    MenuItems items;
    for (int id : ids)
        items.append({id, texts[id].first, texts[id].second});
    return items;
}

QPoint underHeader(QTreeWidget* view, int column)
{
    QHeaderView* h = view->header();
    return h->mapToGlobal(QPoint(h->sectionViewportPosition(column), h->height()));
}

// The hovered cell's whole text as a tool tip when it is wider than its column.
bool showWideCellTip(QTreeWidget* view, QHelpEvent* help)
{
    const QModelIndex idx = view->indexAt(help->pos());
    if (idx.isValid()) {
        const QString text = idx.data().toString();
        if (view->fontMetrics().horizontalAdvance(text) + 12 > view->columnWidth(idx.column())) {
            QToolTip::showText(help->globalPos(), narrowToolTip(text), view);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}

// The seven things a popup offers for an online fellow, in menu order: View ID, Product List,

std::pair<QString, QString> fellowItem(int index)
{
    static const std::pair<QString, QString> items[7] = {
        {QStringLiteral(" View ID"), QStringLiteral("POP_MEM1")},
        {QStringLiteral(" Product List"), QStringLiteral("POP_MEM2")},
        {QStringLiteral(" Chat"), QStringLiteral("POP_MEM3")},
        {QStringLiteral(" Whisper"), QStringLiteral("POP_MEM4")},
        {QStringLiteral(" Voice Chat"), QStringLiteral("POP_MEM5")},
        {QStringLiteral(" Send Site"), QStringLiteral("POP_MEM6")},
        {QStringLiteral(" Get Default Site"), QStringLiteral("POP_MEM7")}};
    return index >= 0 && index < 7 ? items[index] : std::pair<QString, QString>();
}

void fellowAction(int index, const QString& ip, const QString& nickname, const Identity& own)
{
    if (!isDottedIpv4(ip))
        return; // an address from outside goes into no command line unless it is one
    switch (index) {
    case 0:
        launch(QStringLiteral("Tv_Id"), commandline::viewId(ip, own));
        break;
    case 1:
        launch(QStringLiteral("Tv_Product"), commandline::productList(ip, own));
        break;
    case 2:
        launch(QStringLiteral("Tv_Chat"), commandline::chat(ip, own, nickname));
        break;
    case 3:
        launch(QStringLiteral("Tv_MessagerS"), commandline::whisper(ip, nickname, own));
        break;
    case 4:
        tv::peer::startVoiceCall(ip, nickname, own.nickname);
        break;
    case 5:
        launch(QStringLiteral("Tv_Siter"), ip);
        break;
    case 6:
        showInBrowser(commandline::defaultSite(ip, own));
        break;
    default:
        break;
    }
}

QString statusPicture(int status)
{
    switch (status) {
    case 2:
        return QStringLiteral("Prod2");
    case 5:
        return QStringLiteral("Prod3");
    case 6:
        return QStringLiteral("Prod4");
    default:
        return QStringLiteral("Prod1");
    }
}

QString currencyName(int index)
{
    return tv::fromWire(func32_Get_MoneyName(index));
}
QString currencyLongName(int index)
{
    return tv::fromWire(func32_Get_MoneyNameL(index));
}

} // namespace tv::client
