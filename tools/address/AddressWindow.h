#pragma once
// Tv_Address's main window (class Main32AddressClass): the names list, the card of the
// selected entry, the entry's popup menu, the modify window, "Erase", "Update" and "Quit".

#include "AddressList.h"
#include "tv/Identity.h"

#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QTreeWidget;

namespace tv
{
class FlatButton;
class Skin;
} // namespace tv

namespace tv::address
{

class ModifyWindow;

// What the window hands to the desktop and to the suite's other programs.
struct AddressActions {
    std::function<bool(const QUrl&)> openUrl;                          // mailto:
    std::function<bool(const QString&, const QString&)> launchProgram; // name, command line
    std::function<void(const QString&)> showInBrowser;                 // a web address
    static AddressActions system();
};

// One item of an entry's popup menu: its caption and its command (149 + position).
struct MenuItem {
    QString caption;
    int command;
};
std::vector<MenuItem> entryMenuItems(const AddressRecord& entry);

// The e-mail address handed to the desktop for an entry.
QString mailtoAddress(const QString& email, const std::optional<Identity>& own);

class AddressWindow : public QWidget
{
    Q_OBJECT
public:
    AddressWindow(AddressList& list, const Skin& skin, std::optional<Identity> own,
                  AddressActions actions = AddressActions::system(), QWidget* parent = nullptr);
    ~AddressWindow() override;

    // A click on a names list row (by key); `menuAt` pops up the entry's menu there.
    void selectEntry(int key, std::optional<QPoint> menuAt = std::nullopt);
    // A click on a card list row: opens or refills the modify window.
    void modifyRow(int row, QPoint clickAt = {});
    // The window commands: 149-151 on the selected entry, 303 Erase, 304 Update, 305 Quit.
    void runCommand(int command);

    std::optional<int> selection() const { return selected_; }
    QTreeWidget* namesList() const { return names_; }
    QTreeWidget* cardList() const { return card_; }
    ModifyWindow* modifyWindow() const { return modify_; }
    QMenu* entryMenu() const { return menu_; }
    FlatButton* button(const QString& caption) const;

signals:
    // After "Update": whether the file was written.
    void saved(bool ok);
    // The window is closing (870 has gone to the main client).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillNames();
    void showCard();
    void store(int row, const QString& value);
    void erase();
    void update();

    AddressList& list_;
    std::optional<Identity> own_;
    AddressActions actions_;
    std::optional<int> selected_;
    QPixmap messagePicture_, mailPicture_, webPicture_;
    QColor background_;
    QTreeWidget* names_;
    QTreeWidget* card_;
    FlatButton *erase_, *update_, *quit_;
    ModifyWindow* modify_ = nullptr;
    QMenu* menu_ = nullptr;
};

} // namespace tv::address
