/*
 * Ties the product list, the page preview and the status line to the store. Toolbar, popup menu,
 * row activation and winbus send command ids to runCommand, which queues them for runCommandNow;
 * the command changes the store, refills the list, moves the preview and refreshes the status.
 * Records are store indexes while rows depend on the sort order, so the list translates between
 * the two. While a product sheet is open, sheetOpen_ keeps list selection and page loading from
 * moving the preview or the focus. Closing passes the synchronisation check first and the save
 * last.
 */
#include "EditorWindow.h"

#include "MessageBox.h"
#include "ProductListView.h"
#include "ProductPage.h"
#include "ProductSheet.h"
#include "SplitPane.h"

#include "tv/InstallRoot.h"
#include "tv/PageView.h"
#include "tv/TextFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace tv::editor
{

namespace
{
const QString kEditorTitle = QString::fromLatin1(text::kEditorTitle);
} // namespace

QString cannotWriteText(const QString& path)
{
    return QStringLiteral("Cannot write to \"%1\"!\nPlease check and remove write protection "
                          "from this file.")
        .arg(QDir::toNativeSeparators(path));
}

EditorWindow::~EditorWindow()
{
    // The callback set in the constructor captures this window, and the store may outlive it;
    // clearing it keeps a later failed save from calling into a destroyed object.
    store_.onSaveFailed({});
}

EditorWindow::EditorWindow(ProductStore& store, EditorContext context, const Skin& skin,
                           QWidget* parent)
    : QMainWindow(parent), store_(store), context_(std::move(context)), skin_(skin)
{
    setObjectName(QString::fromLatin1(kWindowClass));
    setWindowTitle(QStringLiteral("Tovera Product List Editor"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, skin.colour(SkinBackground));
    setPalette(pal);
    setAutoFillBackground(true);
    // The window takes 80 % of the work area with a tenth left free on each side: a 1920 by 1040
    // area gives 1536 by 832, placed 192 and 104 in from its corner.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        setGeometry(desk.x() + desk.width() / 10, desk.y() + desk.height() / 10,
                    desk.width() * 8 / 10, desk.height() * 8 / 10);
    }
    buildToolbar();

    const QPixmap pictures[4] = {skin.picture("Prod1"), skin.picture("Prod2"),
                                 skin.picture("Prod3"), skin.picture("Prod4")};
    split_ = new SplitPane(this);
    list_ = new ProductListView(store_, pictures, split_);
    list_->setMinimumHeight(1); // the Page tab of the sheet shrinks the list away
    auto* frame = new QFrame(split_);
    frame->setObjectName(QStringLiteral("ContainerFrameClass"));
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    preview_ = new tv::PageView(frame);
    preview_->setObjectName(QStringLiteral("preview"));
    frameLayout->addWidget(preview_);
    split_->addWidget(list_);
    split_->addWidget(frame);
    setCentralWidget(split_);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("advertisedStatus"));
    statusBar()->addPermanentWidget(status_);
    statusBar()->setSizeGripEnabled(true);
    refreshStatus();

    // Pra.tvr is written at every change; when it cannot be, the user hears of it and the
    // list stays as the window shows it (it is written again at the next change and at
    // close). The message waits for the event loop: the failure may arise inside a click.
    store_.onSaveFailed([this](const QString& path) {
        // One message at a time: the flag is set when the message is queued and cleared after the
        // user closes it, so failures in between add no further boxes.
        if (saveFailureShown_)
            return;
        saveFailureShown_ = true;
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                MessageBox::show(this, cannotWriteText(path), QStringLiteral("Error!"));
                saveFailureShown_ = false;
            },
            Qt::QueuedConnection);
    });
    connect(list_, &ProductListView::toggleRequested, this, &EditorWindow::toggleAdvertised);
    connect(list_, &ProductListView::activatedRecord, this, [this](int) { runCommand(40002); });
    connect(list_, &ProductListView::contextMenuAt, this, &EditorWindow::showPopup);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // A selection change can leave no current record, and while the sheet is open the preview
        // is left alone.
        const int r = list_->currentRecord();
        if (r >= 0 && !sheetOpen_)
            previewRecord(r);
    });
    // When a page has loaded the keyboard goes back to the list.
    connect(preview_, &tv::PageView::loadFinished, this, [this] {
        // The focus moves just when this window is active, so a page that finishes loading under a
        // dialog does not take the keyboard away from it.
        if (!sheetOpen_ && isActiveWindow())
            list_->setFocus();
    });
}

void EditorWindow::buildToolbar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setMovable(false);
    bar->setIconSize(QSize(21, 20));
    addToolBar(bar);
    struct Cmd {
        int id;
        const char* name;
        const char* tip;
        QStyle::StandardPixmap icon;
    };
    // The order of the entries must match the order of the pictures in the strip, because the cell
    // is counted and not looked up by id.
    const Cmd cmds[] = {
        {40001, "New", "Create a new product", QStyle::SP_FileIcon},
        {40002, "Properties", "Modify product's properties", QStyle::SP_FileDialogDetailedView},
        {40003, "Delete", "Delete selected product(s)", QStyle::SP_TrashIcon},
        {40004, "Synchronize", "Synchronize your list with Tovera", QStyle::SP_BrowserReload},
    };
    bar->addSeparator();
    // The skin's strip 101 holds the four pictures, 21 by 20 each, in command order.
    const QPixmap strip = skin_.picture(QStringLiteral("101"));
    int cell = 0;
    for (const Cmd& c : cmds) {
        if (c.id == 40004)
            bar->addSeparator();
        // The cells start at x = 0, 21, 42 and 63 for New, Properties, Delete and Synchronize. A
        // missing strip gives a null face, and the style's own icon is used instead.
        const QPixmap face = strip.isNull() ? QPixmap() : strip.copy(QRect(cell++ * 21, 0, 21, 20));
        const QIcon icon = face.isNull() ? style()->standardIcon(c.icon) : QIcon(face);
        QAction* a = bar->addAction(icon, QString::fromUtf8(c.name));
        a->setObjectName(QStringLiteral("cmd%1").arg(c.id));
        a->setToolTip(QString::fromLatin1(c.tip));
        // The lambda outlives the local table, so it captures a copy of the id.
        const int id = c.id;
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
    }
}

void EditorWindow::runCommand(int id)
{
    // Every command may open a modal dialog, which runs an event loop of its own. Whoever
    // delivers the command (a winbus connection, a toolbar action) gets control back first,
    // so that nothing it owns is freed under the dialog.
    QMetaObject::invokeMethod(
        this, [this, id] { runCommandNow(id); }, Qt::QueuedConnection);
}

// Ids also arrive from other processes over winbus, so an unknown one is ignored.
void EditorWindow::runCommandNow(int id)
{
    switch (id) {
    case 40001:
        newProduct();
        break;
    case 40002:
        properties();
        break;
    case 40003:
        deleteSelected();
        break;
    case 40004:
        synchronize();
        break;
    default:
        break;
    }
}

// A read error is reported and the start goes on with what the store holds. The sort order is set
// before the fill, so the row at the top, which is selected and previewed, is the first by name.
void EditorWindow::start(const StoreLoad& loaded)
{
    if (loaded.pra == PraRead::Error)
        MessageBox::show(this, QStringLiteral("An error occurred when reading data"),
                         QStringLiteral("File Read Error"));
    list_->sortBy(NameCol, Qt::AscendingOrder);
    list_->fill();
    refreshStatus();
    if (list_->topLevelItemCount() > 0) {
        list_->setCurrentItem(list_->topLevelItem(0));
        previewRecord(list_->recordOf(list_->topLevelItem(0)));
    } else {
        previewHome();
    }
}

// With 3 of 10 products advertised this gives " 3 of 10 item(s) advertised". The counts are cast
// because %u expects unsigned arguments.
QString EditorWindow::statusText() const
{
    return QString::asprintf(" %u of %u item(s) advertised",
                             unsigned(store_.list().advertisedCount()),
                             unsigned(store_.list().count()));
}

void EditorWindow::refreshStatus()
{
    status_->setText(statusText());
}

void EditorWindow::previewFile(const QString& path)
{
    previewed_ = path;
    preview_->load(QUrl::fromLocalFile(path));
}

void EditorWindow::previewHome()
{
    // An existing MyPage.htm is kept as it is; the default page is written just when the file is
    // missing.
    const QString home = store_.wwwDir() + QStringLiteral("/MyPage.htm");
    if (!QFile::exists(home))
        writeBinaryFile(home, defaultPageBytes(tv::installRoot()));
    previewFile(home);
}

// Falls back to the home page when the record is out of range, such as -1 for no current record,
// when the product has no page, and when its page file is not on disk.
void EditorWindow::previewRecord(int record)
{
    if (record < 0 || record >= store_.list().count()) {
        previewHome();
        return;
    }
    const ProductRecord& r = store_.list().at(record);
    if (r.hasPage() && store_.fileExists(r.page))
        previewFile(store_.wwwDir() + u'/' + r.page);
    else
        previewHome();
}

void EditorWindow::selectRecord(int record)
{
    QTreeWidgetItem* item = list_->itemOf(record);
    // Clearing first makes a multiple selection give way to the one row. If the record has no row,
    // nothing stays selected, but the preview still follows the record.
    list_->clearSelection();
    if (item) {
        list_->setCurrentItem(item);
        item->setSelected(true);
        list_->scrollToItem(item);
    }
    previewRecord(record);
}

// The store decides and calls back for its questions, where No is the default button. The row is
// updated whatever the result, so its check box shows the store's state after a refusal too.
void EditorWindow::toggleAdvertised(int record)
{
    const ToggleResult result = store_.toggleAdvertised(record, [this](Question q) {
        return MessageBox::show(this, questionText(q), questionTitle(q),
                                box::YesNo | box::DefaultSecond) == box::IdYes;
    });
    if (result == ToggleResult::LimitReached)
        MessageBox::show(this, text::advertiseLimit(), kEditorTitle);
    // The row is repainted in place: the list keeps its rows, their order and selection.
    list_->updateRecord(record);
    // The other results leave the advertised count as it was.
    if (result == ToggleResult::Advertised || result == ToggleResult::Unadvertised)
        refreshStatus();
    list_->setFocus();
}

void EditorWindow::newProduct()
{
    openSheet(-1);
}

void EditorWindow::properties()
{
    openSheet(list_->currentRecord());
}

// Edits the given record, or makes a new product for -1. The sheet is modal, so the code after
// exec runs once the user has finished with it.
void EditorWindow::openSheet(int record)
{
    sheetOpen_ = true;
    // The sheet can move the split bar, so its position is noted here and put back afterwards.
    const double fraction = split_->fraction();
    // Stays -1 when the sheet is cancelled, which selects the branch that brings back the preview
    // of the current record.
    int stored = -1;
    {
        // The inner block destroys the sheet before sheetOpen_ is cleared and the split bar is
        // restored.
        ProductSheet sheet(*this, record);
        if (sheet.exec() == QDialog::Accepted)
            stored = sheet.storedIndex();
    }
    sheetOpen_ = false;
    split_->setFraction(fraction);
    if (stored >= 0) {
        // The list is rebuilt before the selection, since a new product has no row yet and a
        // renamed one may belong elsewhere in the order.
        list_->fill(stored);
        selectRecord(stored);
    } else {
        previewRecord(list_->currentRecord());
    }
    refreshStatus();
}

void EditorWindow::deleteSelected()
{
    // An empty selection ends the command without a question.
    QList<int> records = list_->selectedRecords();
    if (records.isEmpty())
        return;
    const QString question =
        records.size() == 1
            ? QStringLiteral("Are you sure you want to delete \"%1\"?")
                  .arg(store_.list().at(records.front()).name)
            : QStringLiteral("Are you sure you want to delete %1 products?").arg(records.size());
    if (MessageBox::show(this, question, QStringLiteral("Product Delete"),
                         box::YesNo | box::DefaultSecond) != box::IdYes)
        return;
    // The row that stands where the last deleted row was is selected afterwards.
    int lastRow = 0;
    // Rows must be looked up before the removal, while the records still match the items of the
    // list.
    for (int r : records)
        lastRow = std::max(lastRow, list_->indexOfTopLevelItem(list_->itemOf(r)));
    // The other deleted rows lie above the last one, so the row that follows moves up by their
    // number too: deleting rows 2, 4 and 5 gives 5 - 2 = 3, where old row 6 now stands.
    lastRow -= int(records.size()) - 1;
    store_.remove(records);
    list_->fill();
    const int rows = list_->topLevelItemCount();
    if (rows > 0) {
        // When the bottom row was among those deleted, the index lies past the end and the new
        // bottom row is taken.
        QTreeWidgetItem* item = list_->topLevelItem(std::min(lastRow, rows - 1));
        selectRecord(list_->recordOf(item));
    } else {
        previewHome();
    }
    refreshStatus();
}

void EditorWindow::synchronize()
{
    // Three outcomes: no value means planning failed, 0 means nothing to do, and a positive number
    // lets the run start. Without a plan hook the answer is 0.
    const std::optional<int> steps = sync_.plan ? sync_.plan() : std::optional<int>(0);
    if (!steps) {
        MessageBox::show(
            this, QStringLiteral("An error occured while initializing synchronization process"),
            QStringLiteral("Error!"));
        return;
    }
    if (*steps == 0) {
        MessageBox::show(this, QStringLiteral("Nothing to Synchronize!"), kEditorTitle);
        return;
    }
    if (sync_.run)
        sync_.run();
    // The run may have changed the products, so the list is rebuilt around the current record.
    list_->fill(list_->currentRecord());
    refreshStatus();
}

void EditorWindow::showPopup(const QPoint& globalPos, bool onRow)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenu"));
    // The skin's pictures 104-106 beside New, Properties and Delete.
    const auto picture = [this](const char* name, QStyle::StandardPixmap fallback) {
        const QPixmap pm = skin_.picture(QString::fromUtf8(name));
        return pm.isNull() ? style()->standardIcon(fallback) : QIcon(pm);
    };
    QAction* n = menu.addAction(picture("104", QStyle::SP_FileIcon), QStringLiteral("New"));
    QAction* p = menu.addAction(picture("105", QStyle::SP_FileDialogDetailedView),
                                QStringLiteral("Properties"));
    QAction* d = menu.addAction(picture("106", QStyle::SP_TrashIcon), QStringLiteral("Delete"));
    menu.setDefaultAction(p);
    // Properties and Delete act on the selected row, so they need the click to have hit one; New
    // does not.
    p->setEnabled(onRow);
    d->setEnabled(onRow);
    // Dismissing the menu returns null, which equals none of the three actions, so no command
    // runs.
    QAction* chosen = menu.exec(globalPos);
    // The list is still delivering the right click: the command runs after it.
    if (chosen == n)
        runCommand(40001);
    else if (chosen == p)
        runCommand(40002);
    else if (chosen == d)
        runCommand(40003);
}

// Decides whether the window may close. A failed plan is reported but does not hold the window
// open. With steps left, the user either quits without synchronising or must finish a
// synchronisation; declining both keeps the editor open.
void EditorWindow::closeEvent(QCloseEvent* event)
{
    const std::optional<int> steps = sync_.plan ? sync_.plan() : std::optional<int>(0);
    if (!steps) {
        MessageBox::show(this,
                         QStringLiteral("An error occured while checking syncronization status!"),
                         QStringLiteral("Error!"));
    } else if (*steps > 0) {
        if (MessageBox::show(
                this,
                QStringLiteral("Your Product List is NOT synchronized with Tovera!\nQuit without "
                               "synchronizing?"),
                kEditorTitle, box::YesNo) != box::IdYes) {
            bool synchronized = false;
            if (MessageBox::show(this, QStringLiteral("Start synchronization now?"), kEditorTitle,
                                 box::YesNo) == box::IdYes) {
                synchronize();
                // The user asked to close: once the run has left nothing to do, it closes.
                const std::optional<int> left = sync_.plan ? sync_.plan() : std::optional<int>(0);
                // Planning anew shows whether the run finished: steps still left, or a plan that
                // fails now, count as not synchronised.
                synchronized = left && *left == 0;
            }
            if (!synchronized) {
                event->ignore();
                return;
            }
        }
    }
    // Saving comes last so that changes made by a synchronisation just above are written as well.
    if (!store_.saveIfDirty()) {
        // Closing now would lose the changes: the editor stays while the folder is fixed.
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace tv::editor
