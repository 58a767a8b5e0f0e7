// A stand-in window for winbus tests: opens one endpoint and writes every message it
// receives as one line to stdout (and to --log FILE when given), then keeps running until
// it receives destroy (or --lifetime runs out, so a forgotten peer never lingers).
//
//   tv_winbus_peer --class C [--title T] [--log FILE] [--hidden] [--lifetime MS] [--stay]
//                  [--stdin-quits]
//
// --stdin-quits ends it cleanly (its socket removed) when its standard input closes.
// Prints "ready" once the endpoint answers, or "refused" and exits with 3 when the name is
// taken. --hidden makes it answer "hidden" to visibility queries until it gets command
// 1133; 1132 hides it again, as the suite browser does.
#include "tv/Winbus.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString cls, title, logPath;
    bool visible = true, stay = false, stdinQuits = false;
    int lifetime = 60000;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == u"--class")
            cls = value, ++i;
        else if (a == u"--title")
            title = value, ++i;
        else if (a == u"--log")
            logPath = value, ++i;
        else if (a == u"--lifetime")
            lifetime = value.toInt(), ++i;
        else if (a == u"--hidden")
            visible = false;
        else if (a == u"--stay")
            stay = true;
        else if (a == u"--stdin-quits")
            stdinQuits = true;
    }
    if (cls.isEmpty()) {
        std::fprintf(stderr, "tv_winbus_peer: --class is needed\n");
        return 2;
    }

    QFile log(logPath);
    if (!logPath.isEmpty() && !log.open(QIODevice::Append | QIODevice::Text))
        return 2;
    auto say = [&](const QString& line) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        if (log.isOpen()) {
            log.write(bytes);
            log.flush();
        }
    };

    tv::WinbusEndpoint endpoint(cls, title);
    endpoint.setVisibilityProvider([&] { return visible; });
    QObject::connect(&endpoint, &tv::WinbusEndpoint::command, [&](int id) {
        if (id == 1133)
            visible = true;
        else if (id == 1132)
            visible = false;
        say(QStringLiteral("command %1").arg(id));
    });
    QObject::connect(&endpoint, &tv::WinbusEndpoint::textSet, [&](int control, const QString& t) {
        say(QStringLiteral("settext %1 %2").arg(control).arg(t));
    });
    QObject::connect(&endpoint, &tv::WinbusEndpoint::stringAdded,
                     [&](int control, const QString& t) {
                         say(QStringLiteral("addstring %1 %2").arg(control).arg(t));
                     });
    QObject::connect(&endpoint, &tv::WinbusEndpoint::geometryRequested, [&](const QRect& r) {
        say(QStringLiteral("geometry %1 %2 %3 %4")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height()));
    });
    QObject::connect(&endpoint, &tv::WinbusEndpoint::closeRequested,
                     [&] { say(QStringLiteral("close")); });
    QObject::connect(&endpoint, &tv::WinbusEndpoint::destroyRequested, [&] {
        say(QStringLiteral("destroy"));
        if (!stay)
            QCoreApplication::quit();
    });
    if (!endpoint.listen()) {
        say(QStringLiteral("refused"));
        return 3;
    }
    say(QStringLiteral("ready"));
    QTimer::singleShot(lifetime, &app, &QCoreApplication::quit);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(stdinQuits);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return app.exec();
}
