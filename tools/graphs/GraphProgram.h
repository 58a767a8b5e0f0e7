#pragma once
// What Tv_Graph1 and Tv_Graph2 do once their command line is read: one window per log,
// its popup menu's commands taken as posted commands, ended by the main client.

#include "GraphStart.h"
#include "VisitLog.h"
#include "VisitorMenu.h"

#include "tv/ProgramFrame.h"
#include "tv/Skin.h"

#include <QApplication>

namespace tv::graphs
{

template <class Window> int runGraph(Program& program, const std::optional<GraphStart>& start)
{
    if (!start)
        return 0;
    const QString title = start->oneByTitle ? start->title : QString();
    if (!program.claim({start->windowClass, title}, SecondStart::BringsFirstForward))
        return 0; // this log's window is open already
    const Skin skin = Skin::load(
        {QStringLiteral("bmp_AE"), QStringLiteral("POP_MEM1"), QStringLiteral("POP_MEM8")});
    Window window(*start, VisitLog::read(start->logPath, start->format), skin);
    program.serve(&window,
                  CommandTable().commands({VisitorMenu::ViewId, VisitorMenu::SendMessage},
                                          [&window](int id) { window.menu()->command(id); }),
                  {.close = {}, .destroy = [] { QApplication::quit(); }}, false);
    window.show();
    return program.exec();
}

} // namespace tv::graphs
