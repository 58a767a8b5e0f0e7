#pragma once
// The visitors window (MyHtmlServerClass): a top-most tool window with three tabs listing
// who fetched the ID card, the product list and the product pages. It runs the personal web
// server for its whole life: started when the window is made, stopped when it goes.

#include "WebServer.h"
#include "tv/Skin.h"

#include <QAbstractButton>
#include <QWidget>
#include <array>
#include <memory>

class QTreeWidget;

namespace tv
{
class FlatButton;
}

namespace tv::client
{

// Window commands of the visitors window.
namespace visitorscmd
{
constexpr int ProductListTab = 398, IdTab = 399, PagesTab = 400;
constexpr int ToggleShowId = 500, ToggleShowList = 501, ToggleShowPages = 502;
constexpr int ClearId = 510, GraphId = 511, ClearList = 512, GraphList = 513, ClearPages = 514,
              GraphPages = 515, Pin = 516;
// The main window's LEDs of the three permissions, and its command that hides this window.
constexpr int LedShowId = 183, LedShowList = 184, LedShowPages = 185;
constexpr int MainHideVisitors = 92;
} // namespace visitorscmd

// A tab drawn as its stamp picture: lower while not shown, outlined in red while it has news.
class StampTab : public QAbstractButton
{
    Q_OBJECT
public:
    StampTab(const QPixmap& stamp, const QString& name, QWidget* parent = nullptr);
    void setShown(bool shown);
    bool shown() const { return shown_; }
    void setNews(bool news);
    bool news() const { return news_; }
    QSize sizeHint() const override { return {61, 29}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap stamp_;
    bool shown_ = false;
    bool news_ = false;
};

class VisitorsWindow : public QWidget
{
    Q_OBJECT
public:
    enum Tab { IdTab = 0, ProductListTab = 1, PagesTab = 2 };

    // Takes the server (a default one on port 1360 when none is given) and starts it.
    explicit VisitorsWindow(const tv::Skin& skin, std::unique_ptr<WebServer> server = {},
                            QWidget* parent = nullptr);
    ~VisitorsWindow() override;

    WebServer& server() { return *server_; }
    Tab currentTab() const { return current_; }
    bool hasNews(Tab tab) const;
    bool pinned() const { return pinned_; }
    QTreeWidget* list(Tab tab) const { return lists_[size_t(tab)]; }
    // The program is ending: a close then really closes.
    void setEnding(bool ending) { ending_ = ending; }

    // Places the window at the bottom right of its screen's work area.
    void arrange();

public slots:
    // Runs a window command (398-400, 500-502, 510-516).
    void command(int id);

signals:
    // The main window's LED 183, 184 or 185 should show the permission on or off.
    void permissionLed(int led, bool on);
    // Command 92 for the main window: closing hides the visitors window.
    void mainCommand(int id);
    void pinnedChanged(bool pinned);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTab(Tab tab);
    void markNews(Tab tab);
    void addVisitor(WebKind kind, const QString& nickname, const QDateTime& when);
    void countPage(const QString& name);
    void layoutChildren();

    std::unique_ptr<WebServer> server_;
    QPixmap nail1_, nail2_;
    std::array<StampTab*, 3> tabs_{};
    std::array<QTreeWidget*, 3> lists_{};
    std::array<tv::FlatButton*, 3> clear_{};
    std::array<tv::FlatButton*, 3> graph_{};
    tv::FlatButton* pin_ = nullptr;
    Tab current_ = IdTab;
    bool pinned_ = false;
    bool ending_ = false;
};

} // namespace tv::client
