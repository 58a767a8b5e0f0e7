/*
 * Starts a program of the install folder as a detached process, with that folder as its working
 * folder. launch() relies on programPath() returning an empty string for anything but a bare name,
 * and then starts nothing.
 */
#include "tv/Launcher.h"

#include "tv/InstallRoot.h"

#include <QProcess>
#include <QStringList>

namespace tv
{

QString programPath(const QString& name)
{
    QString bare = name;
    if (bare.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        bare.chop(4);
    if (bare.isEmpty() || bare.contains(u'/') || bare.contains(u'\\') || bare == u"." ||
        bare == u"..")
        return {};
#ifdef Q_OS_WIN
    bare += QStringLiteral(".exe");
#endif
    return installRoot() + u'/' + bare;
}

bool launch(const QString& name, const QString& commandLine)
{
    const QString program = programPath(name);
    if (program.isEmpty())
        return false;
    QStringList arguments;
    // The whole command line travels as one argument, blanks included; an empty one adds no
    // argument.
    if (!commandLine.isEmpty())
        arguments << commandLine;
    return QProcess::startDetached(program, arguments, installRoot());
}

} // namespace tv
