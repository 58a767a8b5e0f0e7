#include "GraphStart.h"

#include "tv/InstallRoot.h"

namespace tv::graphs
{

std::optional<GraphStart> graph1Start(const QString& commandLine)
{
    GraphStart s;
    if (commandLine.startsWith(u'I'))
        s.title = kIdTitle;
    else if (commandLine.startsWith(u'P'))
        s.title = kListTitle;
    else
        return std::nullopt;
    // The command line becomes a path under the data folder: it may name a file there and
    // nothing else.
    if (commandLine.contains(u'/') || commandLine.contains(u'\\') || commandLine.contains(u':') ||
        commandLine.contains(QChar(0)) || commandLine.contains(QLatin1String("..")))
        return std::nullopt;
    s.logPath = dataDir() + u'/' + commandLine;
    s.format = LogFormat::Visitors;
    s.windowClass = kGraph1Class;
    s.oneByTitle = true;
    return s;
}

std::optional<GraphStart> graph2Start(const QString& commandLine)
{
    if (!commandLine.startsWith(u'H'))
        return std::nullopt;
    GraphStart s;
    s.logPath = dataDir() + QStringLiteral("/Hlist.tvr");
    s.format = LogFormat::Pages;
    s.windowClass = kGraph2Class;
    s.title = kPagesTitle;
    return s;
}

} // namespace tv::graphs
