#pragma once
// The product sheet: "Details" (the product's fields) and "Page" (the product page being
// composed, shown in the main window's preview from a temporary "PE" file in Www).

#include "PageFiles.h"
#include "ProductRecord.h"

#include <QDialog>
#include <QSortFilterProxyModel>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;

namespace tv
{
class FlatButton;
}

namespace tv::editor
{

class EditorWindow;

// The file dialogs' view of Www without the sheets' pages being composed.
class HideTemporaryPages : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;
};

class ProductSheet : public QDialog
{
    Q_OBJECT
public:
    ProductSheet(EditorWindow& owner, int record);
    ~ProductSheet() override;

    // The store index of the committed product after OK.
    int storedIndex() const { return stored_; }

    // File choosing: a path, or empty for Cancel. Tests replace the dialogs with these.
    using PickHook = std::function<QString(PickKind kind)>;
    using SaveHook = std::function<QString()>;
    static PickHook& pickHook();
    static SaveHook& saveHook();

    // The buttons and commands of both tabs, callable directly (tests).
    void showPageTab();
    void showDetailsTab();
    bool selectPicture();
    void removePicture();
    bool selectPage();
    void removePage();
    bool save();
    bool saveAs();
    void importEmail();
    void setCategory(int id);
    void confirm();

    const ProductRecord& working() const { return rec_; }
    QString pageName() const { return pageName_; }
    bool pageChanged() const { return changed_; }
    QString tempPage() const { return temp_; }
    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* priceEdit() const { return price_; }
    QComboBox* currencyBox() const { return currency_; }
    QLineEdit* webEdit() const { return web_; }
    QListWidget* optionsList() const { return options_; }
    QCheckBox* advertiseBox() const { return advertise_; }
    QLineEdit* titleEdit() const { return title_; }
    QPlainTextEdit* textEdit() const { return text_; }
    QLineEdit* emailEdit() const { return email_; }
    QTabWidget* tabs() const { return tabs_; }
    QTreeWidget* categoryTree() const { return tree_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCategoryTreeShown(bool shown);
    QWidget* buildDetails();
    QWidget* buildPage();
    void fillFromRecord();
    void loadExistingPage();
    bool ensureTempPage();
    bool writeTemp();
    void edited(bool detailsField);
    void updatePageButtons();
    int status() const;
    bool askSave(); // the save question; false when the user cancelled a name choice
    QString chooseFile(PickKind kind);
    QString chooseSaveName();
    void toggleTree();
    void pickLocation();
    void goWebSite();

    EditorWindow& owner_;
    int record_;
    int stored_ = -1;
    ProductRecord rec_;
    QString temp_;     // the temporary page, empty until the Page tab is first shown
    QString pageName_; // the page's name in Www, empty for none
    bool changed_ = false;
    bool loading_ = false;

    QTabWidget* tabs_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* category_ = nullptr;
    QLineEdit* location_ = nullptr;
    QListWidget* options_ = nullptr;
    QLineEdit* price_ = nullptr;
    QComboBox* currency_ = nullptr;
    QLineEdit* web_ = nullptr;
    QCheckBox* advertise_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QWidget* categoryButton_ = nullptr;
    QList<QWidget*> underTree_;
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLineEdit* email_ = nullptr;
    FlatButton* pictureRemove_ = nullptr;
    FlatButton* pageRemove_ = nullptr;
    FlatButton* save_ = nullptr;
};

} // namespace tv::editor
