/*
 * Brings the editor up step by step and runs its event loop. The winbus endpoint is claimed first,
 * then the identity is read, and after that come folders, skin, store and window. The window gets
 * its synchronisation hooks and its winbus connections before it is shown, so commands and the
 * close question work from the start.
 */
#include "EditorStart.h"

#include "EditorWindow.h"
#include "MessageBox.h"
#include "SyncDialog.h"

#include "tv/Identity.h"
#include "tv/InstallRoot.h"
#include "tv/Launcher.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QApplication>

namespace tv::editor
{

StartResult runEditor(int* exitCode)
{
    *exitCode = 0;
    const QString cls = QString::fromLatin1(kWindowClass);
    WinbusEndpoint endpoint(cls);
    // A failed listen is taken as another instance holding the name; that one is told to come
    // forward.
    if (!endpoint.listen()) {
        winbus::postCommand(cls, kRaiseCommand);
        return StartResult::SecondInstance;
    }
    std::optional<Identity> identity = IdentityStore().read();
    if (!identity) {
        MessageBox::show(
            nullptr,
            QStringLiteral("You must first install main program in order to run the editor"),
            QStringLiteral("Error!"));
        launch(QStringLiteral("Tv_Register"));
        return StartResult::NoIdentity;
    }
    // Both are cut to 31 characters before the store and the context get them.
    identity->nickname = identity->nickname.left(31);
    identity->city = identity->city.left(31);

    ensureInstallFolders();
    const Skin skin =
        Skin::load({"Prod1", "Prod2", "Prod3", "Prod4", "FLG_ATTN2", "FLG_ATTN3", "IDR_CAT1",
                    "IDR_CAT2", "101", "104", "105", "106", "107", "108"});
    MessageBox::setPicture(skin.picture(QStringLiteral("FLG_ATTN2")));
    ProductStore store;
    const StoreLoad loaded =
        store.load(identity->nickname, identity->country.toInt(), identity->city);
    EditorContext context{*identity, ServiceSettings::load().webSiteHost};
    // The window keeps references to the store and the skin, so both are declared before it and
    // outlive it.
    EditorWindow window(store, context, skin);
    const SyncCommands sync = syncCommands(
        &window, store, syncSettingsFor(*identity),
        [&window](const QString& text, const QString& title) {
            MessageBox::show(&window, text, title);
        },
        [&window](const QString& text, const QString& title) {
            return MessageBox::show(&window, text, title, box::YesNo | box::DefaultSecond) ==
                   box::IdYes;
        });
    window.setSyncHooks({sync.plan, sync.run});
    QObject::connect(&endpoint, &WinbusEndpoint::command, &window, [&window](int id) {
        if (id == kRaiseCommand) {
            if (window.isMinimized())
                window.showNormal();
            window.raise();
            window.activateWindow();
        } else {
            window.runCommand(id);
        }
    });
    // A close request goes through closeEvent, which may ask and refuse; a destroy request saves
    // unsaved changes and quits without questions.
    QObject::connect(&endpoint, &WinbusEndpoint::closeRequested, &window, &QWidget::close);
    QObject::connect(&endpoint, &WinbusEndpoint::destroyRequested, &window, [&window] {
        window.store().saveIfDirty();
        QApplication::quit();
    });
    endpoint.setVisibilityProvider([&window] { return window.isVisible(); });
    window.show();
    window.start(loaded);
    QApplication::setQuitOnLastWindowClosed(true);
    *exitCode = QApplication::exec();
    return StartResult::Running;
}

} // namespace tv::editor
