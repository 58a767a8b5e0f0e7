#pragma once
// Tv_Siter: sends a web site or a local page to a fellow Tovlet's browser (UDP 1356) and
// keeps the user's list of sites.

#include "SitesFile.h"

#include <QHostAddress>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QTreeWidget;

namespace tv
{
class FlatButton;
class Skin;
} // namespace tv

namespace tv::site
{

struct SiteRoute {
    QString peerIp;
    QHostAddress bindAddress = QHostAddress::Any;
    quint16 port = 1356;
};

class SiterWindow : public QWidget
{
    Q_OBJECT
public:
    // `sitesPath`: the sites file (Wsite.tvr); `wwwDir`: the folder of local pages.
    SiterWindow(SiteRoute route, QString sitesPath, QString wwwDir, const Skin& skin,
                QWidget* parent = nullptr);

    // The commands of the window's controls.
    void setMode(SiteType mode);
    void add();
    void remove();
    void update();
    // A file chosen with Browse... (the dialog only picks it).
    void browseChosen(const QString& path);
    // Sends and closes; false when the Site field is empty.
    bool send();
    // "Close": writes the list when it was modified, then closes.
    void closeAndSave();
    // A click on a list row.
    void selectRow(int row);

    SiteType mode() const { return mode_; }
    const std::vector<SiteEntry>& entries() const { return entries_; }
    bool modified() const { return modified_; }
    QLineEdit* siteField() const { return site_; }
    QLineEdit* noteField() const { return note_; }
    QTreeWidget* list() const { return list_; }
    // The item data (column 0) holding a row's type number, which the Type column sorts by.
    static constexpr int kTypeRole = Qt::UserRole + 1;
    FlatButton* button(const QString& caption) const;

signals:
    void sent();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void layoutButtons();
    void browse();

    SiteRoute route_;
    QString sitesPath_, wwwDir_;
    std::vector<SiteEntry> entries_;
    SiteType mode_ = WebSite;
    int selected_ = -1; // index into entries_
    bool modified_ = false;
    QIcon webIcon_, localIcon_;
    QLineEdit* site_;
    QLineEdit* note_;
    QCheckBox* web_;
    QCheckBox* local_;
    QTreeWidget* list_;
    FlatButton *send_, *browse_, *add_, *delete_, *update_, *close_;
};

} // namespace tv::site
