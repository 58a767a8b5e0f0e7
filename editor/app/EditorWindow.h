#pragma once
// The editor's main window (class QLDXProductEditor): toolbar, product list, split bar,
// page preview and status line. The store does the work; this window shows it and asks.

#include "ProductStore.h"

#include "tv/Identity.h"
#include "tv/Skin.h"

#include <QMainWindow>

#include <functional>
#include <optional>

class QLabel;
class QMenu;

namespace tv
{
class PageView;
}

namespace tv::editor
{

class ProductListView;
class SplitPane;

inline const char* kWindowClass = "QLDXProductEditor";

// "Cannot write to \"%s\"!\nPlease check and remove write protection from this file."
QString cannotWriteText(const QString& path);

// What the window needs from the synchronisation. plan: the number of steps to run (0 for
// nothing to do), nullopt when planning failed. run: shows the synchronisation dialog until
// the user closes it. Without hooks there is never anything to synchronise.
struct SyncHooks {
    std::function<std::optional<int>()> plan;
    std::function<void()> run;
};

struct EditorContext {
    Identity identity;
    QString webSiteHost; // for the directory link of product pages
};

class EditorWindow : public QMainWindow
{
    Q_OBJECT
public:
    EditorWindow(ProductStore& store, EditorContext context, const Skin& skin,
                 QWidget* parent = nullptr);
    ~EditorWindow() override;

    // After loading: reports a damaged Pra.tvr, fills the list sorted by name and previews
    // the first row (or MyPage.htm).
    void start(const StoreLoad& loaded);
    void setSyncHooks(SyncHooks hooks) { sync_ = std::move(hooks); }

    // Commands 40001-40004.
    void newProduct();
    void properties();
    void deleteSelected();
    void synchronize();
    // Runs a command id from the event loop, after the caller has returned.
    void runCommand(int id);
    // The check box of a row.
    void toggleAdvertised(int record);

    // The preview: a product's page, MyPage.htm (written when missing), or any file of Www.
    void previewRecord(int record);
    void previewHome();
    void previewFile(const QString& path);
    QString previewedFile() const { return previewed_; }

    ProductStore& store() { return store_; }
    const EditorContext& context() const { return context_; }
    const Skin& skin() const { return skin_; }
    ProductListView* list() const { return list_; }
    SplitPane* split() const { return split_; }
    tv::PageView* preview() const { return preview_; }
    QString statusText() const;
    void refreshStatus();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void runCommandNow(int id);
    void buildToolbar();
    void showPopup(const QPoint& globalPos, bool onRow);
    void openSheet(int record);
    void selectRecord(int record);

    ProductStore& store_;
    EditorContext context_;
    const Skin& skin_;
    SyncHooks sync_;
    ProductListView* list_ = nullptr;
    SplitPane* split_ = nullptr;
    tv::PageView* preview_ = nullptr;
    QLabel* status_ = nullptr;
    QString previewed_;
    bool sheetOpen_ = false;
    bool saveFailureShown_ = false;
};

} // namespace tv::editor
