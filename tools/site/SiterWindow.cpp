/*
 * Shows a small tool window that sends a web address or a local page to one peer and edits the
 * user's saved list. The constructor reads the file into entries_, and the tree is just a view of
 * the entries of the current mode, rebuilt by refresh() after a change. selected_ ties the Site
 * and Note fields to an entry by its index in entries_, not by its row. Edits stay in memory until
 * closeAndSave() writes them; send() closes the window without writing.
 */
#include "SiterWindow.h"

#include "PeerDatagrams.h"
#include "tv/FlatButton.h"
#include "tv/RefusedChars.h"
#include "tv/Skin.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTreeWidget>
#include <QUdpSocket>

namespace tv::site
{

namespace
{

// Column 0 keeps the row's index in entries_ under this role, so a row still finds its entry after
// sorting.
constexpr int kEntryRole = Qt::UserRole;

// Type sorts by number, site and note without regard to case.
class SiteItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // An item outside a tree has no sort column and falls back to comparing by type.
        const int col = treeWidget() ? treeWidget()->sortColumn() : 0;
        // Compared as text, "10" would come before "9"; as numbers 9 comes first.
        if (col == 0)
            return data(0, SiterWindow::kTypeRole).toInt() <
                   other.data(0, SiterWindow::kTypeRole).toInt();
        return text(col).compare(other.text(col), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

// The class declares sitesPath_ before entries_, so it is already set when readSitesFile() uses
// it; the parameter has been moved from by then.
SiterWindow::SiterWindow(SiteRoute route, QString sitesPath, QString wwwDir, const Skin& skin,
                         QWidget* parent)
    : QWidget(parent, Qt::Tool), route_(std::move(route)), sitesPath_(std::move(sitesPath)),
      wwwDir_(std::move(wwwDir)), entries_(readSitesFile(sitesPath_)),
      webIcon_(skin.picture(QStringLiteral("SITER_B1"))),
      localIcon_(skin.picture(QStringLiteral("SITER_B2"))), site_(new QLineEdit(this)),
      note_(new QLineEdit(this)), web_(new QCheckBox(QStringLiteral("Web Sites"), this)),
      local_(new QCheckBox(QStringLiteral("Local Sites"), this)), list_(new QTreeWidget(this)),
      send_(new FlatButton(QStringLiteral("Send"), this)),
      browse_(new FlatButton(QStringLiteral("Browse..."), this)),
      add_(new FlatButton(QStringLiteral("Add"), this)),
      delete_(new FlatButton(QStringLiteral("Delete"), this)),
      update_(new FlatButton(QStringLiteral("Update"), this)),
      close_(new FlatButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("MainSite32WClass"));
    setWindowTitle(QStringLiteral("   Send Site"));
    // Closing also deletes the window, once control is back in the event loop, so callers must not
    // use a bare pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    const QColor bg = skin.colour(SkinBackground);
    const QColor text = skin.colour(SkinText2);
    QPalette p = palette();
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::WindowText, text);
    setPalette(p);
    setAutoFillBackground(true);

    auto label = [this](const char* caption, int x, int y) {
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setGeometry(x, y, 40, 20);
    };
    label("Site ", 10, 8);
    label("Note ", 10, 33);
    label("Type: ", 10, 60);
    for (QLineEdit* f : {site_, note_}) {
        f->setMaxLength(kFieldMax);
        refuseChars(f, kCaretAndHash); // either would cut the record in the sites file
        QPalette fp = f->palette();
        fp.setColor(QPalette::Base, Qt::white);
        fp.setColor(QPalette::Text, text);
        f->setPalette(fp);
    }
    site_->setGeometry(50, 8, 290, 20);
    note_->setGeometry(50, 33, 290, 20);
    web_->setGeometry(50, 60, 90, 20);
    local_->setGeometry(145, 60, 100, 20);
    web_->setChecked(true);
    // clicked is not emitted by setChecked(), so the setChecked() calls in setMode() do not lead
    // back here.
    connect(web_, &QCheckBox::clicked, this, [this] { setMode(WebSite); });
    connect(local_, &QCheckBox::clicked, this, [this] { setMode(LocalSite); });

    list_->setColumnCount(3);
    list_->setHeaderLabels(
        {QStringLiteral("Type"), QStringLiteral("Site"), QStringLiteral("Note")});
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setMouseTracking(true);
    list_->viewport()->setCursor(Qt::PointingHandCursor);
    list_->setIconSize(QSize(13, 13));
    list_->header()->setSectionsClickable(true);
    list_->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid #c0c0c0; }"));
    QPalette lp = list_->palette();
    lp.setColor(QPalette::Text, skin.colour(SkinText));
    list_->setPalette(lp);
    // Each click sorts once, always ascending. Automatic sorting stays off, so rows added by a
    // later refresh() come in entries_ order again.
    connect(list_->header(), &QHeaderView::sectionClicked, this,
            [this](int col) { list_->sortItems(col, Qt::AscendingOrder); });
    connect(list_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { selectRow(list_->indexOfTopLevelItem(item)); });

    const std::pair<FlatButton*, const char*> tips[] = {
        {send_, "Send this page to your fellow Tovlet's Browser"},
        {browse_, "Browse to locate a site (from c:\\Tovera\\Www)"},
        {add_, "Add to list"},
        {delete_, "Delete from list"},
        {update_, "Update list"},
        {close_, "Cancel and Close"}};
    for (const auto& [b, tip] : tips) {
        b->setBackground(bg);
        b->setToolTip(QString::fromLatin1(tip));
    }
    connect(send_, &QAbstractButton::clicked, this, [this] { send(); });
    connect(browse_, &QAbstractButton::clicked, this, &SiterWindow::browse);
    connect(add_, &QAbstractButton::clicked, this, &SiterWindow::add);
    connect(delete_, &QAbstractButton::clicked, this, &SiterWindow::remove);
    connect(update_, &QAbstractButton::clicked, this, &SiterWindow::update);
    connect(close_, &QAbstractButton::clicked, this, &SiterWindow::closeAndSave);

    resize(447 - 6, 300 - 22);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // 223 and 150 are about half of 447 and 300, the figures the size above starts from: a
        // 1920 x 1080 screen puts the window at (737, 390).
        move(s.width() / 2 - 223, s.height() / 2 - 150);
    }
    refresh();
    // A hidden widget gets its resize event only when shown, so the controls are placed here for
    // use before that.
    layoutButtons();
}

// The caption must match exactly, case and dots included; null when no button has it.
FlatButton* SiterWindow::button(const QString& caption) const
{
    for (FlatButton* b : {send_, browse_, add_, delete_, update_, close_})
        if (b->text() == caption)
            return b;
    return nullptr;
}

void SiterWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

// Places everything from the current size and mode. At 441 x 278 the list is 421 x 158 and ends at
// y 243, leaving 7 pixels above the button row at y 250.
void SiterWindow::layoutButtons()
{
    const int w = width(), h = height();
    send_->setGeometry(w - 90, 8, 80, 44);
    list_->setGeometry(10, 85, w - 20, h - 85 - 35);
    list_->setColumnWidth(0, 6 * fontMetrics().averageCharWidth() + 20);
    // Note needs no width of its own: the last section of a tree's header stretches over what is
    // left.
    list_->setColumnWidth(1, (list_->viewport()->width() - list_->columnWidth(0)) / 2);
    const int y = h - 28;
    const bool local = mode_ == LocalSite;
    browse_->setVisible(local);
    browse_->setGeometry(10, y, 80, 20);
    // Without Browse... the next three buttons move 85 pixels left, one button width plus a gap of
    // 5.
    add_->setGeometry(local ? 95 : 10, y, 80, 20);
    delete_->setGeometry(local ? 180 : 95, y, 80, 20);
    update_->setGeometry(local ? 265 : 180, y, 80, 20);
    close_->setGeometry(w - 90, y, 80, 20);
}

// Rebuilds the rows from entries_, which undoes any sorting but leaves selected_ and the fields
// alone. An entry whose type is neither 1 nor 2 shows in neither mode, yet stays in entries_ and
// is written back.
void SiterWindow::refresh()
{
    list_->clear();
    for (size_t i = 0; i < entries_.size(); ++i) {
        const SiteEntry& e = entries_[i];
        if (e.type != mode_)
            continue;
        auto* item = new SiteItem(QStringList{
            e.type == WebSite ? QStringLiteral("Web") : QStringLiteral("Local"), e.site, e.note});
        item->setIcon(0, e.type == WebSite ? webIcon_ : localIcon_);
        // These indexes go stale when an entry is erased, so a change to entries_ must be followed
        // by a refresh().
        item->setData(0, kEntryRole, int(i));
        item->setData(0, SiterWindow::kTypeRole, e.type);
        list_->addTopLevelItem(item);
    }
}

void SiterWindow::setMode(SiteType mode)
{
    // Both boxes are set even when the mode stays the same, because clicking the box that is
    // already checked has just unchecked it.
    web_->setChecked(mode == WebSite);
    local_->setChecked(mode == LocalSite);
    if (mode == mode_)
        return;
    mode_ = mode;
    refresh();
    layoutButtons();
}

// Loads an entry into the fields and makes it the target of Update and Delete; a row out of range
// changes nothing.
void SiterWindow::selectRow(int row)
{
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item)
        return;
    selected_ = item->data(0, kEntryRole).toInt();
    site_->setText(entries_[size_t(selected_)].site);
    note_->setText(entries_[size_t(selected_)].note);
}

void SiterWindow::add()
{
    if (site_->text().isEmpty())
        return;
    // Appending leaves the earlier indexes as they were, so selected_ still points at the same
    // entry. Equal entries are not merged.
    entries_.push_back({mode_, site_->text(), note_->text()});
    modified_ = true;
    refresh();
}

void SiterWindow::remove()
{
    if (selected_ < 0)
        return;
    entries_.erase(entries_.begin() + selected_);
    // The entries after the erased one have moved down by one, so the old index would now name a
    // different entry or none.
    selected_ = -1;
    site_->clear();
    note_->clear();
    modified_ = true;
    refresh();
}

// Changes the text of the selected entry but keeps its type, even if the mode was switched since
// it was selected.
void SiterWindow::update()
{
    if (selected_ < 0 || site_->text().isEmpty())
        return;
    entries_[size_t(selected_)].site = site_->text();
    entries_[size_t(selected_)].note = note_->text();
    modified_ = true;
    refresh();
}

void SiterWindow::browse()
{
    auto* dialog = new QFileDialog(this, QStringLiteral(" Get Local File"), wwwDir_,
                                   QStringLiteral("*.htm, *html, *.txt, *.gif, *.jpg "
                                                  "(*.htm *.html *.txt *.gif *.jpg)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, &SiterWindow::browseChosen);
    // open() returns at once; the choice arrives later through fileSelected, and a cancelled
    // dialog changes nothing.
    dialog->open();
}

void SiterWindow::browseChosen(const QString& path)
{
    // When the copy fails, the Site field keeps its text.
    if (const auto name = importLocalSite(path, wwwDir_))
        site_->setText(*name);
}

// True means that the Site field was filled and the window is closing, not that the peer got
// anything.
bool SiterWindow::send()
{
    if (site_->text().isEmpty())
        return false;
    // A selected entry decides the kind even after a mode switch or an edit of the field; mode_
    // counts only when nothing is selected.
    const int type = selected_ >= 0 ? entries_[size_t(selected_)].type : int(mode_);
    const QByteArray datagram = peer::siteDatagram(
        type == WebSite ? peer::SiteKind::Web : peer::SiteKind::Page, site_->text());
    QUdpSocket socket;
    // The receiver builds a local page's address from the sender's, so a given bind address must
    // be the source of the datagram. Port 0 lets the system pick a free port.
    if (route_.bindAddress != QHostAddress::Any && route_.bindAddress != QHostAddress::AnyIPv4)
        socket.bind(route_.bindAddress, 0);
    const QHostAddress to(route_.peerIp);
    if (!to.isNull())
        socket.writeDatagram(datagram, to, route_.port); // failures go unreported
    emit sent();
    close(); // the sites file keeps its old content
    return true;
}

// The only way out that saves; a plain close() drops the edits.
void SiterWindow::closeAndSave()
{
    if (modified_)
        writeSitesFile(sitesPath_, entries_); // a failed write loses the changes silently
    close();
}

} // namespace tv::site
