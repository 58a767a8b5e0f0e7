/*
 * Tells whether a graphical program can open windows here, and prints advice to stderr when it
 * cannot. requireDisplay does not end the program; the caller must act on its false. On Windows
 * and macOS a display is taken for granted.
 */
#include "tv/Display.h"

#include <QStringList>

#include <cstdio>

namespace tv
{

bool haveDisplay(const QProcessEnvironment& env)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Q_UNUSED(env);
    return true;
#else
    const QString platforms = env.value(QStringLiteral("QT_QPA_PLATFORM")).trimmed();
    if (!platforms.isEmpty()) {
        // A list tried in turn: one platform that needs no display server is enough.
        for (const QString& p : platforms.split(u';', Qt::SkipEmptyParts)) {
            // Options after the colon are cut off, so "vnc:size=800x600" is judged as vnc.
            // "xcb;offscreen" passes through its second entry.
            const QString name = p.section(u':', 0, 0).trimmed();
            if (name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland")))
                return true;
        }
    }
    // Reached when no platform is named or when each named one needs a display server; one
    // nonempty variable is then enough.
    return !env.value(QStringLiteral("DISPLAY")).isEmpty() ||
           !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
#endif
}

QString noDisplayText(const QString& program)
{
    // One arg() call fills each place where %1 stands.
    return QStringLiteral(
               "%1 needs a graphical display, and none was found (DISPLAY and WAYLAND_DISPLAY "
               "are not set).\n"
               "To run it without a screen, start it on a virtual display:\n"
               "  xvfb-run -a %1\n"
               "or let Qt serve its windows over VNC and connect a VNC viewer to port 5900:\n"
               "  QT_QPA_PLATFORM=vnc %1\n")
        .arg(program);
}

bool requireDisplay(const char* program)
{
    if (haveDisplay())
        return true;
    std::fputs(noDisplayText(QString::fromLocal8Bit(program)).toLocal8Bit().constData(), stderr);
    return false;
}

} // namespace tv
