// Tv_Graph2: visitor statistics of the product pages log ("Hlist.tvr"), started with "H"
// by the main client's visitors window. One window at a time.
#include "Graph2Window.h"

#include "tv/Display.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!tv::requireDisplay("Tv_Graph2"))
        return 1;
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tv_Graph2"));
    const auto start = tv::graphs::graph2Start(app.arguments().value(1));
    if (!start)
        return 0;
    tv::WinbusEndpoint endpoint(start->windowClass);
    if (!endpoint.listen() && tv::winbus::find(start->windowClass))
        return 0; // the window is open already
    const tv::Skin skin = tv::Skin::load(
        {QStringLiteral("bmp_AE"), QStringLiteral("POP_MEM1"), QStringLiteral("POP_MEM8")});

    tv::graphs::Graph2Window window(
        *start, tv::graphs::VisitLog::read(start->logPath, start->format), skin);
    QObject::connect(&endpoint, &tv::WinbusEndpoint::closeRequested, &window, &QWidget::close);
    QObject::connect(&endpoint, &tv::WinbusEndpoint::destroyRequested, &app, &QApplication::quit);
    endpoint.setVisibilityProvider([&window] { return window.isVisible(); });
    window.show();
    return app.exec();
}
