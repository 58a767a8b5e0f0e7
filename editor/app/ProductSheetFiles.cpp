#include "ProductSheet.h"
#include "ProductSheetParts.h"
#include "tv/CodePage.h"

#include "ConflictDialog.h"
#include "EditorWindow.h"
#include "HelpTopics.h"
#include "LocationsDialog.h"
#include "MessageBox.h"
#include "ProductPage.h"
#include "ProductStore.h"
#include "SplitPane.h"

#include "tv/FlatButton.h"
#include "tv/RefusedChars.h"
#include "tv/TextFile.h"

#include <Tv_Category.h>
#include <Tv_Countries.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace tv::editor
{

using namespace sheetparts;

namespace
{

// The note shown the first time the dialog moves out of Www, however it moved there: a
// double click, the look-in box, or a path typed into the name field. It waits for the
// event loop, so the dialog has finished its move first.
void noteFolderChange(QFileDialog& d, const QString& www, const QString& note, const QString& title)
{
    // The flag is shared because the lambda is copied into two connections. With a flag in each
    // copy, one move reported by both signals would show the note twice.
    auto noted = std::make_shared<bool>(false);
    const auto moved = [&d, www, note, title, noted](const QString& dir) {
        // Entering Www itself does not use up the note, so the first different folder still shows
        // it.
        if (*noted || QDir(dir) == QDir(www))
            return;
        *noted = true;
        QMetaObject::invokeMethod(
            &d, [&d, note, title] { MessageBox::show(&d, note, title); }, Qt::QueuedConnection);
    };
    QObject::connect(&d, &QFileDialog::directoryEntered, &d, moved);
    // The model can be found because the callers have already set DontUseNativeDialog, which makes
    // Qt build its own dialog with this model inside.
    if (auto* model = d.findChild<QFileSystemModel*>())
        QObject::connect(model, &QFileSystemModel::rootPathChanged, &d, moved);
}

} // namespace

bool HideTemporaryPages::filterAcceptsRow(int row, const QModelIndex& parent) const
{
    // row and parent belong to the source model, so the name is looked up there and not through
    // the proxy.
    const QModelIndex index = sourceModel()->index(row, 0, parent);
    return !isTemporaryPage(index.data(Qt::DisplayRole).toString());
}

ProductSheet::PickHook& ProductSheet::pickHook()
{
    // A function static returned by reference: a test assigns to it, and the hook stays set for
    // later sheets too. While it is empty it tests as false and chooseFile opens the dialog.
    static PickHook h;
    return h;
}

ProductSheet::SaveHook& ProductSheet::saveHook()
{
    static SaveHook h;
    return h;
}

QString ProductSheet::chooseFile(PickKind kind)
{
    const QString www = owner_.store().wwwDir();
    PickUser user;
    user.ask = [this](const QString& t, const QString& title) {
        return MessageBox::show(this, t, title, box::YesNo | box::DefaultSecond) == box::IdYes;
    };
    user.tell = [this](const QString& t, const QString& title) {
        MessageBox::show(this, t, title);
    };
    for (;;) {
        QString path;
        if (pickHook()) {
            path = pickHook()(kind);
        } else {
            QFileDialog d(this, pickTitle(kind), www,
                          kind == PickKind::Page
                              ? QStringLiteral("Product pages (htm,html) (*.htm *.html)")
                              : QStringLiteral("Picture files (jpg,gif) (*.jpg *.jpeg *.gif)"));
            // Must come before the proxy and the folder note, since a native dialog would ignore
            // the proxy model. The dialog is the proxy's parent and deletes it.
            d.setOption(QFileDialog::DontUseNativeDialog);
            d.setProxyModel(new HideTemporaryPages(&d));
            d.setFileMode(QFileDialog::ExistingFile);
            noteFolderChange(d, www, pickFolderNote(), pickTitle(kind));
            if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
                return {};
            path = d.selectedFiles().front();
        }
        if (path.isEmpty())
            return {};
        // A refused path falls through to another round, where a new dialog starts in Www again.
        if (auto name = acceptPickedFile(path, www, kind, user))
            return *name;
        if (pickHook())
            return {}; // a scripted choice is not asked again
    }
}

QString ProductSheet::chooseSaveName()
{
    const QString www = owner_.store().wwwDir();
    PickUser user;
    user.ask = [this](const QString& t, const QString& title) {
        return MessageBox::show(this, t, title, box::YesNo | box::DefaultSecond) == box::IdYes;
    };
    user.tell = [this](const QString& t, const QString& title) {
        MessageBox::show(this, t, title);
    };
    for (;;) {
        QString path;
        if (saveHook()) {
            path = saveHook()();
        } else {
            QFileDialog d(this, QStringLiteral("Save Product Page"), www,
                          QStringLiteral("Product pages (htm,html) (*.htm *.html)"));
            d.setOption(QFileDialog::DontUseNativeDialog);
            d.setProxyModel(new HideTemporaryPages(&d));
            d.setAcceptMode(QFileDialog::AcceptSave);
            // Extensions are decided below, not by the dialog.
            d.setOption(QFileDialog::DontConfirmOverwrite);
            noteFolderChange(d, www, saveFolderNote(), QStringLiteral("Save Product Page"));
            if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
                return {};
            path = d.selectedFiles().front();
        }
        if (path.isEmpty())
            return {};
        // The dialog's own overwrite question is off, so questions about the chosen name reach the
        // user through the ask callback given here.
        if (auto name = acceptSaveName(path, www, user))
            return *name;
        // A hook may return the same refused path on each call, so the loop ends here instead of
        // running forever.
        if (saveHook())
            return {};
    }
}

} // namespace tv::editor
