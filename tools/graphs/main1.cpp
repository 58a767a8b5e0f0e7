// Tv_Graph1: visitor statistics of the ID card log ("Ilist.tvr") or the product list log
// ("Plist.tvr"), started by the main client's visitors window. One window per log.
#include "Graph1Window.h"

#include "tv/Display.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!tv::requireDisplay("Tv_Graph1"))
        return 1;
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tv_Graph1"));
    const auto start = tv::graphs::graph1Start(app.arguments().value(1));
    if (!start)
        return 0;
    tv::WinbusEndpoint endpoint(start->windowClass, start->title);
    if (!endpoint.listen() && tv::winbus::find(start->windowClass, start->title))
        return 0; // this log's window is open already
    const tv::Skin skin = tv::Skin::load(
        {QStringLiteral("bmp_AE"), QStringLiteral("POP_MEM1"), QStringLiteral("POP_MEM8")});

    tv::graphs::Graph1Window window(
        *start, tv::graphs::VisitLog::read(start->logPath, start->format), skin);
    QObject::connect(&endpoint, &tv::WinbusEndpoint::closeRequested, &window, &QWidget::close);
    QObject::connect(&endpoint, &tv::WinbusEndpoint::destroyRequested, &app, &QApplication::quit);
    endpoint.setVisibilityProvider([&window] { return window.isVisible(); });
    window.show();
    return app.exec();
}
