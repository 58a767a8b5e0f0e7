/*
 * Shows the web server's visitors in three tabs and owns the server that reports them. Its signals
 * fill the lists: visitorArrived adds a row to one of the first two, and pageServed counts hits in
 * the third. A tab that gets an entry while in the back is marked until showTab() brings it
 * forward. Tabs and buttons act through command(), which the owner can also call. The server
 * starts from the event loop after construction and stops in the destructor. Closing the window
 * only asks for it to be hidden, unless ending_ is set.
 */
#include "VisitorsWindow.h"

#include "tv/FlatButton.h"
#include "tv/Launcher.h"
#include "tv/TitleFit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace tv::client
{

namespace
{

// Three tabs take 183 pixels, which fits the 220 that windowWidth() starts from.
constexpr int kTabWidth = 61;
constexpr int kTabHeight = 29;
constexpr int kButtonHeight = 20;
constexpr int kPinSize = 20;
constexpr int kMargin = 2;

// Indexed by Tab, so the order must be that of the enumerators.
const char* const kTitles[] = {"  My ID's Visitors", "  Product List's Visitors",
                               "  Products' Visitors"};

// Report lists draw their grid lines.
class GridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The lines go on top of the finished cell. Only the bottom and right edges are drawn, so
    // neighbouring cells do not double a line. save() and restore() keep the pen from leaking into
    // the next cell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(192, 192, 192));
        const QRect r = option.rect;
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }
};

// Wide enough for the longest of the tabs' titles.
int windowWidth()
{
    int width = 220;
    for (const char* title : kTitles)
        width = tv::widthForTitle(QLatin1String(title), width);
    return width;
}

bool isPageName(const QString& name)
{
    // Four characters cover both endings: "a.HTM" gives ".HTM" and "index.html" gives "html". A
    // shorter name is returned whole and matches neither.
    const QString last4 = name.right(4);
    return last4.compare(u".htm", Qt::CaseInsensitive) == 0 ||
           last4.compare(u"html", Qt::CaseInsensitive) == 0;
}

} // namespace

StampTab::StampTab(const QPixmap& stamp, const QString& name, QWidget* parent)
    : QAbstractButton(parent), stamp_(stamp)
{
    // Also the base text of the tip: setNews() builds the tip from it and goes back to it when the
    // news is over.
    setAccessibleName(name);
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
}

void StampTab::setShown(bool shown)
{
    shown_ = shown;
    update();
}

void StampTab::setNews(bool news)
{
    news_ = news;
    // the red outline says what the tip says
    setToolTip(news ? accessibleName() + QStringLiteral(": new visitors since you last looked")
                    : accessibleName());
    update();
}

void StampTab::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A tab in the back sits a few pixels lower than the one in front.
    const int drop = shown_ ? 0 : 4;
    // Only the top edge moves: at a height of 29 a back tab's face starts at 4 and is 25 high.
    const QRect face = rect().adjusted(0, drop, 0, 0);
    const QPoint at(face.x() + (face.width() - stamp_.width()) / 2, face.y());
    p.drawPixmap(at, stamp_);
    if (news_ && !shown_) {
        p.setPen(QPen(Qt::red, 2));
        p.setBrush(Qt::NoBrush);
        // Drawn one pixel inside the face, because half of the 2-pixel pen falls outside the
        // rectangle and would be cut off at the widget's edge.
        p.drawRect(face.adjusted(1, 1, -1, -1));
    }
}

// Takes ownership of the server passed in, or makes a default one when given null.
VisitorsWindow::VisitorsWindow(const tv::Skin& skin, std::unique_ptr<WebServer> server,
                               QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      server_(server ? std::move(server) : std::make_unique<WebServer>())
{
    using namespace visitorscmd;
    setObjectName(QStringLiteral("MyHtmlServerClass"));
    // Plain IdTab is the class's tab index, since class scope is searched before the names from
    // the using directive. The command of the same name needs visitorscmd:: in front.
    setWindowTitle(QLatin1String(kTitles[IdTab]));
    setMinimumSize(windowWidth(), 200);
    resize(windowWidth(), 200);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, skin.colour(tv::SkinBackground));
    setPalette(pal);

    nail1_ = skin.picture(QStringLiteral("Nail1"));
    nail2_ = skin.picture(QStringLiteral("Nail2"));

    struct TabSpec {
        int command;
        const char* caption;
        const char* stamp;
        const char* first;
        const char* second;
        int clear, graph;
        const char* clearTip;
        const char* graphTip;
    };
    // The entries must stand in Tab order: position i here becomes the index into tabs_, lists_,
    // clear_ and graph_, which other methods index by Tab.
    const TabSpec specs[] = {
        {visitorscmd::IdTab, "ID", "Stamp3", "Tovlet", "Time", ClearId, GraphId,
         "Clear current list of viewers of your ID. Their details will be saved for the graph "
         "view",
         "Display graph of viewers of your ID"},
        {visitorscmd::ProductListTab, "Product List", "Stamp2", "Tovlet", "Time", ClearList,
         GraphList,
         "Clear current list of viewers of your Product List. Their details will be saved for "
         "the graph view",
         "Display graph of viewers of your Product List"},
        {visitorscmd::PagesTab, "Product Pages", "Stamp1", "Page", "Hits", ClearPages, GraphPages,
         "Clear current list of viewers of your Product Pages.  Their details will be saved "
         "for the graph view",
         "Display graph of viewers of your Product Pages"},
    };
    const QColor listBackground = skin.colour(tv::SkinListBackground);
    const QColor listText = skin.colour(tv::SkinText);
    for (size_t i = 0; i < 3; ++i) {
        const TabSpec& s = specs[i];
        auto* tab =
            new StampTab(skin.picture(QLatin1String(s.stamp)), QLatin1String(s.caption), this);
        tab->setToolTip(QLatin1String(s.caption));
        // Copies the command out of s, as the table is gone once the constructor returns.
        connect(tab, &QAbstractButton::clicked, this, [this, c = s.command] { command(c); });
        tabs_[i] = tab;

        auto* list = new QTreeWidget(this);
        list->setColumnCount(2);
        list->setHeaderLabels({QLatin1String(s.first), QLatin1String(s.second)});
        list->setRootIsDecorated(false);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        // The view does not own its delegate, so the list is made its parent to have it deleted.
        list->setItemDelegate(new GridDelegate(list));
        list->header()->setSectionsClickable(false);
        // With this off, the second column keeps its 60 pixels and the first takes the remaining
        // width.
        list->header()->setStretchLastSection(false);
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        list->header()->setSectionResizeMode(1, QHeaderView::Fixed);
        list->setColumnWidth(1, 60);
        QPalette lp = list->palette();
        lp.setColor(QPalette::Base, listBackground);
        lp.setColor(QPalette::Text, listText);
        list->setPalette(lp);
        lists_[i] = list;

        auto* clear = new tv::FlatButton(QStringLiteral("Clear"), this);
        clear->setBackground(skin.colour(tv::SkinBackground));
        clear->setToolTip(QLatin1String(s.clearTip));
        connect(clear, &QAbstractButton::clicked, this, [this, c = s.clear] { command(c); });
        clear_[i] = clear;
        auto* graph = new tv::FlatButton(QStringLiteral("Graph"), this);
        graph->setBackground(skin.colour(tv::SkinBackground));
        graph->setToolTip(QLatin1String(s.graphTip));
        connect(graph, &QAbstractButton::clicked, this, [this, c = s.graph] { command(c); });
        graph_[i] = graph;
    }
    pin_ = new tv::FlatButton(QString(), this);
    pin_->setBackground(skin.colour(tv::SkinBackground));
    pin_->setPicture(nail1_);
    pin_->setToolTip(
        QStringLiteral("Click to keep this window allways ontop. Click again to release it"));
    connect(pin_, &QAbstractButton::clicked, this, [this] { command(Pin); });

    // The server knows kinds of page and the owner knows light identifiers; this translates one
    // into the other and passes the state on.
    connect(server_.get(), &WebServer::permissionShown, this, [this](WebKind kind, bool on) {
        const int led = kind == WebKind::Id            ? LedShowId
                        : kind == WebKind::ProductList ? LedShowList
                                                       : LedShowPages;
        emit permissionLed(led, on);
    });
    connect(server_.get(), &WebServer::visitorArrived, this, &VisitorsWindow::addVisitor);
    connect(server_.get(), &WebServer::pageServed, this, &VisitorsWindow::countPage);

    showTab(IdTab);
    // A hidden window gets no resize event until it is shown, so the children are placed by hand
    // here.
    layoutChildren();
    arrange();
    // Started once the window's owner could connect to permissionLed: from the event loop.
    QMetaObject::invokeMethod(
        this, [this] { server_->StartWebServer(); }, Qt::QueuedConnection);
}

// The child widgets and server_ still exist while this body runs; the QWidget destructor deletes
// the children later.
VisitorsWindow::~VisitorsWindow()
{
    for (QTreeWidget* list : lists_)
        list->clear();
    server_->StopWebServer();
}

bool VisitorsWindow::hasNews(Tab tab) const
{
    return tabs_[size_t(tab)]->news();
}

void VisitorsWindow::arrange()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    resize(windowWidth(), 200);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    // The frame is larger than the client area by the title bar and borders, and move() places the
    // frame. Until the frame is known, both extras are 0.
    const int extraW = frame.width() - width();
    const int extraH = frame.height() - height();
    // QRect::right() is the last pixel inside, hence the + 1: with a right edge of 1919 and a
    // width of 220, x is 1700 and the window ends exactly at 1919.
    move(area.right() - width() - extraW + 1, area.bottom() - height() - extraH + 1);
}

void VisitorsWindow::command(int id)
{
    using namespace visitorscmd;
    switch (id) {
    case visitorscmd::IdTab:
        showTab(Tab::IdTab);
        return;
    case visitorscmd::ProductListTab:
        showTab(Tab::ProductListTab);
        return;
    case visitorscmd::PagesTab:
        showTab(Tab::PagesTab);
        return;
    // No button in this window sends the three toggles. The lights follow the server's
    // permissionShown signal, not this call.
    case ToggleShowId:
        server_->togglePermission(WebKind::Id);
        return;
    case ToggleShowList:
        server_->togglePermission(WebKind::ProductList);
        return;
    case ToggleShowPages:
        server_->togglePermission(WebKind::Page);
        return;
    case ClearId:
        lists_[Tab::IdTab]->clear();
        return;
    case ClearList:
        lists_[Tab::ProductListTab]->clear();
        return;
    // The hit counts live only in these rows, so the next hit on a page starts again at 1.
    case ClearPages:
        lists_[Tab::PagesTab]->clear();
        return;
    case GraphId:
        tv::launch(QStringLiteral("Tv_Graph1.exe"), QStringLiteral("Ilist.tvr"));
        return;
    case GraphList:
        tv::launch(QStringLiteral("Tv_Graph1.exe"), QStringLiteral("Plist.tvr"));
        return;
    case GraphPages:
        tv::launch(QStringLiteral("Tv_Graph2.exe"), QStringLiteral("H"));
        return;
    // Flips the state and the picture and reports it; the window flags are not touched here.
    case Pin:
        pinned_ = !pinned_;
        pin_->setPicture(pinned_ ? nail2_ : nail1_);
        emit pinnedChanged(pinned_);
        return;
    default:
        return;
    }
}

void VisitorsWindow::closeEvent(QCloseEvent* event)
{
    if (ending_) {
        event->accept();
        return;
    }
    // The window and its lists stay alive, so entries keep being collected while it is hidden.
    event->ignore();
    emit mainCommand(visitorscmd::MainHideVisitors);
}

void VisitorsWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

// The one place that changes current_. Controls of all three tabs share the same area, so exactly
// one set is made visible. Bringing a tab forward also ends its news mark.
void VisitorsWindow::showTab(Tab tab)
{
    current_ = tab;
    for (size_t i = 0; i < 3; ++i) {
        const bool on = i == size_t(tab);
        lists_[i]->setVisible(on);
        clear_[i]->setVisible(on);
        graph_[i]->setVisible(on);
        tabs_[i]->setShown(on);
    }
    tabs_[size_t(tab)]->setNews(false);
    setWindowTitle(QLatin1String(kTitles[tab]));
}

void VisitorsWindow::markNews(Tab tab)
{
    // Entries in the tab in front are already in view and need no mark.
    if (current_ != tab)
        tabs_[size_t(tab)]->setNews(true);
}

// Each visit gets its own row, so a nickname that comes twice is listed twice. Times are cut to
// the minute, as in 09:05. The list is sorted again by nickname after each addition.
void VisitorsWindow::addVisitor(WebKind kind, const QString& nickname, const QDateTime& when)
{
    const Tab tab = kind == WebKind::Id ? Tab::IdTab : Tab::ProductListTab;
    QTreeWidget* list = lists_[size_t(tab)];
    const QTime t = when.time();
    list->addTopLevelItem(
        new QTreeWidgetItem({nickname, QString::asprintf("%02d:%02d", t.hour(), t.minute())}));
    list->sortItems(0, Qt::AscendingOrder);
    markNews(tab);
}

void VisitorsWindow::countPage(const QString& name)
{
    // Other files, such as "logo.gif", are served without being counted or marked as news.
    if (!isPageName(name))
        return;
    QTreeWidget* list = lists_[Tab::PagesTab];
    QTreeWidgetItem* row = nullptr;
    // Stops at the first match. Case is ignored, so "Index.htm" and "index.htm" share one row.
    for (int i = 0; i < list->topLevelItemCount() && !row; ++i) {
        if (list->topLevelItem(i)->text(0).compare(name, Qt::CaseInsensitive) == 0)
            row = list->topLevelItem(i);
    }
    if (row) {
        // The cell's text is the counter: "7" is read, raised and written back as "8". The name
        // column does not change, so only a new row needs sorting.
        row->setText(1, QString::number(row->text(1).toLongLong() + 1));
    } else {
        list->addTopLevelItem(new QTreeWidgetItem({name, QStringLiteral("1")}));
        list->sortItems(0, Qt::AscendingOrder);
    }
    markNews(Tab::PagesTab);
}

void VisitorsWindow::layoutChildren()
{
    const int w = width();
    const int h = height();
    for (size_t i = 0; i < 3; ++i)
        tabs_[i]->setGeometry(int(i) * kTabWidth, 0, kTabWidth, kTabHeight);
    // Worked up from the bottom edge: at a height of 200 the buttons start at 178 and the list,
    // from 30, is 178 - 2 - 30 = 146 high. A very low window still gets a list height of 10.
    const int buttonsTop = h - kButtonHeight - kMargin;
    const int listTop = kTabHeight + 1;
    const int listHeight = std::max(10, buttonsTop - kMargin - listTop);
    const int buttonWidth = 60;
    // Hidden tabs are placed too, so showTab() only has to switch visibility.
    for (size_t i = 0; i < 3; ++i) {
        lists_[i]->setGeometry(0, listTop, w, listHeight);
        clear_[i]->setGeometry(kMargin, buttonsTop, buttonWidth, kButtonHeight);
        graph_[i]->setGeometry(kMargin * 2 + buttonWidth, buttonsTop, buttonWidth, kButtonHeight);
    }
    pin_->setGeometry(w - kPinSize - kMargin, buttonsTop, kPinSize, kButtonHeight);
}

} // namespace tv::client
