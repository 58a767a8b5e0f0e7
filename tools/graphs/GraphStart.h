#pragma once
// What each graph program makes of its command line: the log, its format, the window's
// class and title, and whether a second start is told apart by the title.
//   Tv_Graph1 "Ilist.tvr" (first character "I"): the ID card log
//   Tv_Graph1 "Plist.tvr" (first character "P"): the product list log
//   Tv_Graph2 "H": the product pages log
// Anything else starts no window.

#include "VisitLog.h"

#include <QString>

#include <optional>

namespace tv::graphs
{

inline const QString kGraph1Class = QStringLiteral("Pondo32WClass");
inline const QString kGraph2Class = QStringLiteral("Vekta32MainClass");
inline const QString kIdTitle = QStringLiteral(" ID Visitors Statistics");
inline const QString kListTitle = QStringLiteral(" Product List Visitors Statistics");
inline const QString kPagesTitle = QStringLiteral(" Products' Visitors Statistics");

struct GraphStart {
    QString logPath; // <install root>/Data/<log>
    LogFormat format = LogFormat::Visitors;
    QString windowClass;
    QString title;
    // Tv_Graph1 runs once per log (class and title), Tv_Graph2 once (class).
    bool oneByTitle = false;
};

// The log named on Tv_Graph1's command line must be a plain file name in the data folder.
std::optional<GraphStart> graph1Start(const QString& commandLine);
std::optional<GraphStart> graph2Start(const QString& commandLine);

} // namespace tv::graphs
