#pragma once
// What the members view and the products view share: what they need from the main window,
// their row colours, their popup menus, the tool commands a popup starts, and the cell tool
// tips.

#include "OnlineSession.h"
#include "PeerCommandLine.h"
#include "tv/Skin.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>
#include <functional>
#include <tuple>
#include <utility>

class QHelpEvent;
class QTreeWidget;
class QWidget;

namespace tv::client
{

// What the views need from the main window.
struct ViewContext {
    OnlineSession* session = nullptr;
    const Skin* skin = nullptr;
    std::function<void(int)> command; // the main window's command routing
};

// The tool command lines of the popup menus.
namespace commandline = tv::peer::commandline;

// Row colours: the own row's text, a highlighted row's, another's, an offline owner's
// product, and the background of an online owner's product.
inline const QColor kOwnText{127, 0, 0};
inline const QColor kHighlightText{0, 0, 255};
inline const QColor kOtherText{0, 95, 0};
inline const QColor kOfflineText{127, 127, 127};
inline const QColor kOnlineBack{222, 255, 222};

int ownNumber(const ViewContext& context);

// "Prod1" to "Prod4" for a status.
QString statusPicture(int status);
QString currencyName(int index);
QString currencyLongName(int index);

// Popup items: command, caption, skin picture.
using MenuItems = QList<std::tuple<int, QString, QString>>;
// Shows a popup of `items` at `at`; the chosen command goes to the main window's routing.
void runMenu(QWidget* parent, const ViewContext& context, const MenuItems& items, const QPoint& at);
// The popup items of the given commands, from a table of captions and pictures.
MenuItems menuItems(const QList<int>& ids, const QHash<int, std::pair<QString, QString>>& texts);
// Where a column's sort popup opens: under its header.
QPoint underHeader(QTreeWidget* view, int column);
// The hovered cell's whole text as a tool tip when it is wider than its column.
bool showWideCellTip(QTreeWidget* view, QHelpEvent* help);

// The seven things a popup offers for an online fellow, in menu order: View ID, Product List,
// Chat, Whisper, Voice Chat, Send Site, Get Default Site (caption and picture).
std::pair<QString, QString> fellowItem(int index);
// Runs fellow item `index` for a fellow at `ip`.
void fellowAction(int index, const QString& ip, const QString& nickname, const Identity& own);

} // namespace tv::client
