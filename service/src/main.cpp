// tovera-service: every server of the service on one bind address.
//
//   tovera-service --bind ADDR --data DIR [--db URL [--db-password-file FILE]]
//                  [--members DIR] [--no-ftp] [--idle-timeout MS]
//                  [--demo [--demo-room-interval MS] [--demo-mail-interval MS]
//                          [--demo-answer-delay MS] | --no-demo]
//   tovera-service --bind ADDR --data DIR [--db URL] --send-close
//   tovera-service --data DIR [--db URL] --copy-to URL
//
// URL is sqlite:PATH (default DIR/service.db) or postgresql://user@host:port/dbname; the
// PostgreSQL password comes from TOVERA_DB_PASSWORD, --db-password-file (readable by its
// owner only) or the PostgreSQL client's own password file, never from the command line.

#include "DemoCrowd.h"
#include "FtpHost.h"
#include "Service.h"
#include "ServiceConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

// Messages go to stderr by default; results that a calling program may wait for, such as "ready",
// are sent to stdout. The flush is needed because stdout is block-buffered when it is a pipe, and
// the line would otherwise be held back.
void say(const QString& text, FILE* to = stderr)
{
    std::fputs((text + u'\n').toLocal8Bit().constData(), to);
    std::fflush(to);
}

#if defined(Q_OS_UNIX)
// Carries a signal into the event loop: onSignal() writes to [1] and the notifier watches [0]. It
// is global because a signal handler receives nothing but the signal number.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where few functions may be called and Qt's are not among them; write()
// is allowed. The byte's value has no meaning, as its arrival alone wakes the notifier.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the event loop, so everything shuts down in order.
void quitOnSignals(QCoreApplication& app)
{
    // Without a pipe no handler is installed, so SIGTERM and SIGINT keep their default action and
    // end the process at once.
    if (::pipe(signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    // Installed only after the pipe and its notifier exist, since onSignal() writes to the pipe.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // Writing to a pipe or socket whose other end has closed then fails with an error instead of
    // killing the whole process.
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
    // Scans the raw arguments because the answer decides which application class main() creates,
    // and the option parser runs only after that.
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

// Runs in one of three modes: copy the store, send the close announcement, or serve until told to
// quit. The first two return before any server starts. Exit code 2 stands for a bad command line
// or password file, 1 for a failure while working, and 0 for success.
int main(int argc, char** argv)
{
    // The demo members' pictures carry captions, and text needs a GUI application; the
    // offscreen platform needs no display.
    const bool demo = wantsDemo(argc, argv);
    // Declared first so that it is destroyed last, after the service, the demo crowd and the FTP
    // host, which are QObject users of it.
    std::unique_ptr<QCoreApplication> application;
    if (demo) {
        // Must be set before the QGuiApplication is constructed, because the constructor picks the
        // platform plugin.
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
    // wantsDemo() has already read --demo and --no-demo, but the parser must know them too, or
    // process() would reject them as unknown.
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
    const QCommandLineOption dbOpt(
        QStringLiteral("db"),
        QStringLiteral("The store: sqlite:PATH (default DIR/service.db) or "
                       "postgresql://user@host:port/dbname, which several front-ends share."),
        QStringLiteral("URL"));
    const QCommandLineOption passwordFileOpt(
        QStringLiteral("db-password-file"),
        QStringLiteral("File (readable by its owner only) whose first line is the database "
                       "password; TOVERA_DB_PASSWORD does the same."),
        QStringLiteral("FILE"));
    const QCommandLineOption membersOpt(
        QStringLiteral("members"),
        QStringLiteral("The members folder (default DIR/members), shared by every front-end of "
                       "one store."),
        QStringLiteral("DIR"));
    const QCommandLineOption copyOpt(
        QStringLiteral("copy-to"),
        QStringLiteral("Copy every account and product of the store into the new store at URL "
                       "and exit."),
        QStringLiteral("URL"));
    const QCommandLineOption mailOpt(
        QStringLiteral("demo-mail-interval"),
        QStringLiteral("How often the demo members collect their offline messages (default "
                       "30000)."),
        QStringLiteral("MS"));
    const QCommandLineOption answerOpt(
        QStringLiteral("demo-answer-delay"),
        QStringLiteral("How long a demo member waits before it whispers back (default 3000)."),
        QStringLiteral("MS"));
    cli.addOptions({bindOpt, dataOpt, noFtpOpt, closeOpt, idleOpt, demoOpt, noDemoOpt, roomOpt,
                    mailOpt, answerOpt, dbOpt, passwordFileOpt, membersOpt, copyOpt});
    // Handles --help and unknown options by itself and ends the program for them, so the code
    // below sees only known options.
    cli.process(app);

    if (!cli.isSet(dataOpt) || cli.value(dataOpt).isEmpty()) {
        say(QStringLiteral("tovera-service: --data needs a folder"));
        return 2;
    }
    // Made absolute once, so the paths built from it do not depend on the working directory. The
    // folder need not exist yet.
    const QString dataDir = QDir(cli.value(dataOpt)).absolutePath();

    // The password of a PostgreSQL store, for each address that needs one.
    QString password;
    // The file takes precedence over the environment variable. If neither is given the password is
    // empty, which is not an error here.
    if (cli.isSet(passwordFileOpt)) {
        QString why;
        const auto read = tvs::readPasswordFile(cli.value(passwordFileOpt), &why);
        if (!read) {
            say(QStringLiteral("tovera-service: ") + why);
            return 2;
        }
        password = *read;
    } else {
        password = qEnvironmentVariable("TOVERA_DB_PASSWORD");
    }
    // Parses a store address and adds the password read above; on failure it has already printed
    // the reason, so callers just return. With --copy-to, a source given by --db and the target
    // both get the same password.
    auto databaseAt = [&](const QString& text) -> std::optional<tvs::DatabaseUrl> {
        QString why;
        auto url = tvs::DatabaseUrl::parse(text, &why);
        if (!url) {
            say(QStringLiteral("tovera-service: ") + why);
            return std::nullopt;
        }
        url->password = password;
        return url;
    };
    tvs::DatabaseUrl database = tvs::DatabaseUrl::sqlite(dataDir + QStringLiteral("/service.db"));
    if (cli.isSet(dbOpt)) {
        const auto url = databaseAt(cli.value(dbOpt));
        if (!url)
            return 2;
        database = *url;
    }

    // Handled before --bind is checked and before the data folder is created, so copying needs no
    // address and leaves no new folder behind.
    if (cli.isSet(copyOpt)) {
        const auto target = databaseAt(cli.value(copyOpt));
        if (!target)
            return 2;
        // Opening a missing SQLite file normally creates an empty one, so a mistyped source path
        // would look like a successful copy of nothing. Only the source is checked, as the target
        // is expected to be new.
        if (database.engine == tvs::DatabaseUrl::Engine::Sqlite &&
            !QFileInfo::exists(database.path)) {
            say(QStringLiteral("tovera-service: there is no database at ") + database.path);
            return 1;
        }
        QString error;
        tvs::Store from, to;
        // The target is opened only if the source opened, so the error text belongs to the one
        // that failed.
        if (!from.open(database, &error) || !to.open(*target, &error)) {
            say(QStringLiteral("tovera-service: ") + error);
            return 1;
        }
        int accounts = 0, products = 0;
        if (!from.copyTo(to, &accounts, &products, &error)) {
            say(QStringLiteral("tovera-service: ") + error);
            return 1;
        }
        say(QStringLiteral("copied %1 account(s) and %2 product(s) to %3")
                .arg(accounts)
                .arg(products)
                .arg(target->display()),
            stdout);
        return 0;
    }

    QHostAddress bind;
    // setAddress() must run first, since protocol() describes what it parsed. A host name such as
    // localhost fails to parse; ::1 parses but is refused as IPv6.
    if (!cli.isSet(bindOpt) || !bind.setAddress(cli.value(bindOpt)) ||
        bind.protocol() != QAbstractSocket::IPv4Protocol) {
        say(QStringLiteral("tovera-service: --bind needs an IPv4 address"));
        return 2;
    }
    if (!QDir().mkpath(dataDir)) {
        say(QStringLiteral("tovera-service: cannot create ") + dataDir);
        return 1;
    }
    // Restricts the folder to its owner before service.ini is created in it, because the settings
    // include the FTP password. This is applied at every start, also to a folder that already
    // existed.
    QFile::setPermissions(dataDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    tvs::ServiceConfig config;
    QString error;
    if (!tvs::ServiceConfig::loadOrCreate(dataDir + QStringLiteral("/service.ini"), &config,
                                          &error)) {
        say(QStringLiteral("tovera-service: ") + error);
        return 1;
    }
    // Changes only the settings held in memory. The value must be a whole number: 50 is accepted,
    // while 49 and 10s are refused.
    if (cli.isSet(idleOpt)) {
        bool ok = false;
        const int ms = cli.value(idleOpt).toInt(&ok);
        if (!ok || ms < 50) {
            say(QStringLiteral("tovera-service: --idle-timeout needs milliseconds (>= 50)"));
            return 2;
        }
        config.idleTimeoutMs = ms;
    }

    if (cli.isSet(closeOpt)) {
        // A negative count means failure. Zero clients is still a success and exits with 0.
        const int sent = tvs::Service::sendClose(config, bind, database, &error);
        if (sent < 0) {
            say(QStringLiteral("tovera-service: ") + error);
            return 1;
        }
        say(QStringLiteral("close announcement sent to %1 client(s)").arg(sent), stdout);
        return 0;
    }

    // Comes after the one-shot modes, so an interrupt ends those at once, while the running
    // service shuts down step by step.
    quitOnSignals(app);
    tvs::Service service(config, bind, dataDir);
    // The store and the members folder are set before start(). An empty --members value is ignored
    // and leaves the default folder in place.
    service.setDatabase(database);
    if (cli.isSet(membersOpt) && !cli.value(membersOpt).isEmpty())
        service.setMembersDir(QDir(cli.value(membersOpt)).absolutePath());
    if (!service.start(&error)) {
        say(QStringLiteral("tovera-service: ") + error);
        return 1;
    }
    say(QStringLiteral("tovera-service: servers up on %1 (presence %2, request %3, notice %4, "
                       "registration %5, web site %6; store %7)")
            .arg(bind.toString())
            .arg(config.presencePort)
            .arg(config.requestPort)
            .arg(config.noticePort)
            .arg(config.registrationPort)
            .arg(config.webSitePort)
            .arg(database.display()));

    // "ready" once the FTP host runs and the demo members are online.
    int pending = 1 + (demo ? 1 : 0);
    auto settled = [&pending] {
        if (--pending == 0)
            say(QStringLiteral("ready"), stdout);
    };

    // Constructed in every case but started only with --demo. Being declared after the service, it
    // is destroyed before it.
    tvs::demo::DemoCrowd crowd(service.store(), config, bind, dataDir, service.membersDir());
    if (demo) {
        // The demo options are read only inside this block, so without --demo their values are
        // neither used nor checked. The intervals are set before the crowd starts.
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
        if (cli.isSet(mailOpt)) {
            bool ok = false;
            const int ms = cli.value(mailOpt).toInt(&ok);
            if (!ok || ms < 50) {
                say(QStringLiteral("tovera-service: --demo-mail-interval needs milliseconds "
                                   "(>= 50)"));
                return 2;
            }
            crowd.setMailInterval(std::chrono::milliseconds(ms));
        }
        if (cli.isSet(answerOpt)) {
            bool ok = false;
            const int ms = cli.value(answerOpt).toInt(&ok);
            // Zero is allowed here, unlike for the two intervals: the delay before an answer may
            // be nothing at all.
            if (!ok || ms < 0) {
                say(QStringLiteral("tovera-service: --demo-answer-delay needs milliseconds"));
                return 2;
            }
            crowd.setAnswerDelay(std::chrono::milliseconds(ms));
        }
        // Both signals are connected before start(), so one emitted during it is not lost.
        QObject::connect(&crowd, &tvs::demo::DemoCrowd::problem, &app, [](const QString& text) {
            say(QStringLiteral("tovera-service: demo: ") + text);
        });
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
    // With --no-ftp there is nothing to wait for, so its share is counted off at once; without the
    // demo this prints "ready" right away.
    if (cli.isSet(noFtpOpt)) {
        settled();
    } else {
        QObject::connect(&ftp, &tvs::FtpHost::ready, &app, [&] {
            say(QStringLiteral("tovera-service: FTP host on %1:%2")
                    .arg(bind.toString())
                    .arg(config.ftpPort));
            settled();
        });
        // A failing FTP host ends the event loop with code 1, which becomes the exit code. The
        // shutdown steps after exec() still run.
        QObject::connect(&ftp, &tvs::FtpHost::failed, &app, [&](const QString& reason) {
            say(QStringLiteral("tovera-service: ") + reason);
            app.exit(1);
        });
        // The FTP host gets the members folder from the service, so that uploads land where the
        // service looks for them, even when --members moved it.
        ftp.start(config.python, tvs::FtpHost::defaultScript(), bind.toString(), config.ftpPort,
                  service.membersDir(), config.ftpUser, config.ftpPassword);
    }
    // Blocks until a signal or a failure ends the loop. The lambdas above hold references to
    // locals of main(), which stay alive throughout.
    const int rc = app.exec();
    // The demo members go offline through the servers, which still run meanwhile.
    if (demo)
        crowd.leave();
    // Stopped only after the crowd has left, and the service last.
    ftp.stop();
    service.stop();
    say(QStringLiteral("tovera-service: stopped"));
    return rc;
}
