#pragma once
// Tv_Product's window (class MainProd32WClass): a fellow Tovlet's product list as that
// fellow's personal web server hands it out, with each product's status picture, name,
// category, price, location and page. A product's page opens in the suite browser.

#include "ProductFetch.h"

#include "tv/Skin.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tv
{
class FlatButton;
}

namespace tv::product
{

inline const QString windowClass = QStringLiteral("MainProd32WClass");

class ProductWindow : public QWidget
{
    Q_OBJECT
public:
    // Without a usable command line the window says so and asks nobody. The first question
    // goes out with refresh().
    ProductWindow(const Skin& skin, std::optional<CommandLine> own, quint16 port = 1360,
                  QWidget* parent = nullptr);

    // Asks the fellow (again).
    void refresh();
    // Shows the page of the selected product in the suite browser.
    void viewSelectedPage();

    // Where product pages go; the suite browser unless a test says otherwise.
    void setPageOpener(std::function<void(const QString& address)> opener);
    void setLimits(ExchangeLimits limits);
    // Where connections to the fellow leave from (the installation's BindAddress).
    void setLocalAddress(const QHostAddress& address);

    QTreeWidget* list() const { return list_; }
    bool showingMessage() const;
    QString messageText() const;
    QString statusText() const;

signals:
    // After each answer (or failure) has been shown.
    void shown();

private:
    void onOutcome(const FetchOutcome& outcome);
    void showMessage(const QString& text);
    void fill(const FetchOutcome& outcome);
    void updateButtons();
    QPixmap statusPicture(int status) const;

    Skin skin_;
    std::optional<CommandLine> own_;
    quint16 port_;
    ProductFetch* fetch_ = nullptr;
    std::vector<Product> products_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* status_ = nullptr;
    FlatButton* view_ = nullptr;
    FlatButton* reload_ = nullptr;
    FlatButton* close_ = nullptr;
    std::function<void(const QString&)> opener_;
};

} // namespace tv::product
