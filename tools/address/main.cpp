// Tv_Address: the user's list of fellow Tovlets' ID cards.
#include "AddressList.h"
#include "AddressWindow.h"
#include "tv/Display.h"
#include "tv/Identity.h"
#include "tv/InstallRoot.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Comes before QApplication, whose constructor aborts the process when no display can be
    // opened; this way the program ends with code 1 instead.
    if (!tv::requireDisplay("Tv_Address"))
        return 1;
    QApplication app(argc, argv);
    // One address book per user: a second start ends at once, showing nothing.
    tv::WinbusEndpoint endpoint(QStringLiteral("Main32AddressClass"));
    if (!endpoint.listen())
        return 0;
    const bool onTop = QApplication::arguments().value(1).startsWith(u'I');
    const tv::Skin skin = tv::Skin::load({"POP_MEM8", "POP_MEM9", "POP_MEM10"});

    // The window edits this very list, so the list must live as long as the window does.
    tv::address::AddressList list;
    list.load();
    auto* window = new tv::address::AddressWindow(list, skin, tv::IdentityStore().read());
    if (onTop)
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
    QObject::connect(&endpoint, &tv::WinbusEndpoint::closeRequested, window, &QWidget::close);
    QObject::connect(&endpoint, &tv::WinbusEndpoint::destroyRequested, window, &QWidget::close);
    // Queued, so that quit runs from the event loop after the window's destructor has returned.
    QObject::connect(window, &QObject::destroyed, &app, &QApplication::quit, Qt::QueuedConnection);
    window->show();
    return app.exec();
}
