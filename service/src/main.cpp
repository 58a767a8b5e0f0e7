// tovera-service: every server of the service on one bind address.
//
//   tovera-service --bind ADDR --data DIR [--no-ftp] [--idle-timeout MS]
//                  [--demo [--demo-room-interval MS] | --no-demo]
//   tovera-service --bind ADDR --data DIR --send-close

#include "DemoCrowd.h"
#include "FtpHost.h"
#include "Service.h"
#include "ServiceConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <cstdio>
#include <cstring>
#include <memory>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <unistd.h>
#endif

namespace
{

// Flushed at once so that a program reading the output through a pipe sees each line when it is
// written.
void say(const QString& text, FILE* to = stderr)
{
    std::fputs((text + u'\n').toLocal8Bit().constData(), to);
    std::fflush(to);
}

#if defined(Q_OS_UNIX)
// The read end is 0 and the write end 1; it carries a signal from the handler into the event loop.
int signalPipe[2] = {-1, -1};

// A signal handler may call only a few functions. write() is one of them, while Qt's are not, so
// it just leaves a byte for the notifier.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the event loop, so everything shuts down in order.
void quitOnSignals(QCoreApplication& app)
{
    // Without the pipe the default handling stays in place, and a signal ends the process at once.
    if (::pipe(signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    // Installed last, when the pipe can already take a byte. A signal that comes before the event
    // loop runs waits in the pipe and ends the loop soon after it starts.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // Writing to a pipe or socket whose reader has gone then returns an error instead of killing
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
}
#else
void quitOnSignals(QCoreApplication&)
{
}
#endif

// Whether the command line asks for the demo crowd (the last of --demo and --no-demo wins).
bool wantsDemo(int argc, char** argv)
{
    // Reads the raw arguments because the kind of application must be chosen before the parser can
    // run, and the parser needs the application.
    bool demo = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--demo") == 0)
            demo = true;
        else if (std::strcmp(argv[i], "--no-demo") == 0)
            demo = false;
    }
    return demo;
}

} // namespace

// Returns 2 for a bad option value and 1 for a failure at run time. Locals are destroyed in
// reverse order, so the FTP host, the crowd and the service go before the application they depend
// on.
int main(int argc, char** argv)
{
    // The demo members' pictures carry captions, and text needs a GUI application; the
    // offscreen platform needs no display.
    const bool demo = wantsDemo(argc, argv);
    std::unique_ptr<QCoreApplication> application;
    if (demo) {
        // Must be set before the application is constructed, as the platform plugin is loaded
        // there. It replaces a value from the environment.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("tovera-service"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("The Tovera reference service."));
    cli.addHelpOption();
    const QCommandLineOption bindOpt(QStringLiteral("bind"),
                                     QStringLiteral("IPv4 address every server binds."),
                                     QStringLiteral("ADDR"));
    const QCommandLineOption dataOpt(
        QStringLiteral("data"),
        QStringLiteral("Data folder: service.ini, the database and members/."),
        QStringLiteral("DIR"));
    const QCommandLineOption noFtpOpt(QStringLiteral("no-ftp"),
                                      QStringLiteral("Do not start the FTP host."));
    const QCommandLineOption closeOpt(
        QStringLiteral("send-close"),
        QStringLiteral("Send the remote close announcement to every online client and exit."));
    const QCommandLineOption idleOpt(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Close connections silent this long (overrides service.ini)."),
        QStringLiteral("MS"));
    const QCommandLineOption demoOpt(
        QStringLiteral("demo"),
        QStringLiteral("Bring the demo members online: a dozen simulated members with their "
                       "products, pages, ID cards and chat."));
    const QCommandLineOption noDemoOpt(QStringLiteral("no-demo"),
                                       QStringLiteral("Leave the demo members out (default)."));
    const QCommandLineOption roomOpt(
        QStringLiteral("demo-room-interval"),
        QStringLiteral("How often a demo member speaks in a public chat room (about; default "
                       "40000)."),
        QStringLiteral("MS"));
    cli.addOptions({bindOpt, dataOpt, noFtpOpt, closeOpt, idleOpt, demoOpt, noDemoOpt, roomOpt});
    // Ends the process itself after --help or on an unknown option.
    cli.process(app);

    QHostAddress bind;
    // setAddress() takes numeric addresses only, so a host name fails. The protocol check then
    // turns away IPv6 such as ::1.
    if (!cli.isSet(bindOpt) || !bind.setAddress(cli.value(bindOpt)) ||
        bind.protocol() != QAbstractSocket::IPv4Protocol) {
        say(QStringLiteral("tovera-service: --bind needs an IPv4 address"));
        return 2;
    }
    if (!cli.isSet(dataOpt) || cli.value(dataOpt).isEmpty()) {
        say(QStringLiteral("tovera-service: --data needs a folder"));
        return 2;
    }
    // Made absolute so that later paths don't depend on the working directory.
    const QString dataDir = QDir(cli.value(dataOpt)).absolutePath();
    if (!QDir().mkpath(dataDir)) {
        say(QStringLiteral("tovera-service: cannot create ") + dataDir);
        return 1;
    }
    // The folder holds the configured secrets and the account database. This also narrows a folder
    // that already existed.
    QFile::setPermissions(dataDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    tvs::ServiceConfig config;
    QString error;
    if (!tvs::ServiceConfig::loadOrCreate(dataDir + QStringLiteral("/service.ini"), &config,
                                          &error)) {
        say(QStringLiteral("tovera-service: ") + error);
        return 1;
    }
    // Changes this run only, since the config isn't saved again here.
    if (cli.isSet(idleOpt)) {
        bool ok = false;
        const int ms = cli.value(idleOpt).toInt(&ok);
        // Text such as 10s fails the conversion, and 49 is below the minimum.
        if (!ok || ms < 50) {
            say(QStringLiteral("tovera-service: --idle-timeout needs milliseconds (>= 50)"));
            return 2;
        }
        config.idleTimeoutMs = ms;
    }

    // Handled before a Service is created here, so the command can run beside a service that is
    // already up.
    if (cli.isSet(closeOpt)) {
        const int sent = tvs::Service::sendClose(config, bind, dataDir, &error);
        // Only a negative count is a failure; 0 means that no client was told and still exits with
        // 0.
        if (sent < 0) {
            say(QStringLiteral("tovera-service: ") + error);
            return 1;
        }
        say(QStringLiteral("close announcement sent to %1 client(s)").arg(sent), stdout);
        return 0;
    }

    // Set up before the servers start, so that a signal during start-up also leads to the orderly
    // end below.
    quitOnSignals(app);
    tvs::Service service(config, bind, dataDir);
    if (!service.start(&error)) {
        say(QStringLiteral("tovera-service: ") + error);
        return 1;
    }
    say(QStringLiteral("tovera-service: servers up on %1 (presence %2, request %3, notice %4, "
                       "registration %5, web site %6)")
            .arg(bind.toString())
            .arg(config.presencePort)
            .arg(config.requestPort)
            .arg(config.noticePort)
            .arg(config.registrationPort)
            .arg(config.webSitePort));

    // "ready" once the FTP host runs and the demo members are online.
    int pending = 1 + (demo ? 1 : 0);
    // With the demo, pending starts at 2 and the two reports bring it to 1 and then 0, in either
    // order. Without it a single report is enough. The test for exactly 0 keeps "ready" from being
    // printed twice.
    auto settled = [&pending] {
        if (--pending == 0)
            say(QStringLiteral("ready"), stdout);
    };

    // Created in either case but started only with --demo. It uses the service's own store, so it
    // has to be declared after the service and go first.
    tvs::demo::DemoCrowd crowd(service.store(), config, bind, dataDir, service.membersDir());
    if (demo) {
        if (cli.isSet(roomOpt)) {
            bool ok = false;
            const int ms = cli.value(roomOpt).toInt(&ok);
            if (!ok || ms < 50) {
                say(QStringLiteral("tovera-service: --demo-room-interval needs milliseconds "
                                   "(>= 50)"));
                return 2;
            }
            crowd.setRoomInterval(std::chrono::milliseconds(ms));
        }
        QObject::connect(&crowd, &tvs::demo::DemoCrowd::problem, &app, [](const QString& text) {
            say(QStringLiteral("tovera-service: demo: ") + text);
        });
        // Connected before start(), so that the signal can't be missed even if it is emitted
        // during that call.
        QObject::connect(&crowd, &tvs::demo::DemoCrowd::ready, &app, [&] {
            say(QStringLiteral("tovera-service: %1 demo members online (data in %2/demo)")
                    .arg(crowd.onlineCount())
                    .arg(dataDir));
            settled();
        });
        if (!crowd.start(&error)) {
            say(QStringLiteral("tovera-service: ") + error);
            return 1;
        }
    }

    tvs::FtpHost ftp;
    // There is no host to wait for, so its share of the count is settled right away.
    if (cli.isSet(noFtpOpt)) {
        settled();
    } else {
        QObject::connect(&ftp, &tvs::FtpHost::ready, &app, [&] {
            say(QStringLiteral("tovera-service: FTP host on %1:%2")
                    .arg(bind.toString())
                    .arg(config.ftpPort));
            settled();
        });
        QObject::connect(&ftp, &tvs::FtpHost::failed, &app, [&](const QString& reason) {
            say(QStringLiteral("tovera-service: ") + reason);
            // Leaves the event loop with 1, so a failed FTP host still passes through the shutdown
            // steps below.
            app.exit(1);
        });
        ftp.start(config.python, tvs::FtpHost::defaultScript(), bind.toString(), config.ftpPort,
                  service.membersDir(), config.ftpUser, config.ftpPassword);
    }
    // Blocks until a signal or an FTP failure: quit() gives 0, exit(1) gives 1.
    const int rc = app.exec();
    // The demo members go offline through the servers, which still run meanwhile.
    if (demo)
        crowd.leave();
    // The service stops last, after the crowd and the FTP host that work with it.
    ftp.stop();
    service.stop();
    say(QStringLiteral("tovera-service: stopped"));
    return rc;
}
