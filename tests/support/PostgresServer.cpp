/*
 * Runs throw-away PostgreSQL servers for tests, each in a temporary folder with its data, logs and
 * the Unix socket it is reached by. start() creates and owns such a folder, attach() borrows a
 * running server, and stop() shuts down and deletes only what is owned; folder_ and owned_ carry
 * that state. One server can also be started ahead for a whole test run, its folder noted in a
 * pointer file that shared() reads before falling back to a server of its own. Databases can be
 * created only after start() or attach() has succeeded.
 */
#include "PostgresServer.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tvtest
{

namespace
{

// Qt keeps SQL connections in one registry by name, so each object's admin connection needs a name
// of its own.
QAtomicInteger<int> nextAdmin{0};

// The account the server runs as when the tests run as root.
std::optional<struct passwd> serverAccount()
{
    // PostgreSQL refuses to run as root, so only root needs another account; for others the
    // commands run as the caller.
    if (::geteuid() != 0)
        return std::nullopt;
    // The copied struct still points at strings in getpwnam()'s static storage: use pw_name before
    // the next lookup.
    for (const char* name : {"postgres", "nobody"})
        if (const struct passwd* pw = ::getpwnam(name))
            return *pw;
    return std::nullopt;
}

// Runs a program to its end with its output in `log`; no shell, no QObject (this also runs
// while the process ends). Returns the exit status, -1 when it could not run.
int runToEnd(const QStringList& argv, const QString& log, const QString& workDir)
{
    // `args` owns the bytes that `raw` points into, so it is filled completely first. All of this
    // is prepared before fork(), leaving the child only plain system calls until execv().
    std::vector<QByteArray> args;
    for (const QString& a : argv)
        args.push_back(QFile::encodeName(a));
    std::vector<char*> raw;
    for (QByteArray& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    const QByteArray logPath = QFile::encodeName(log);
    const QByteArray dir = QFile::encodeName(workDir);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Status 126 means the working folder could not be entered, 127 that the program could not
        // be executed.
        if (::chdir(dir.constData()) != 0)
            ::_exit(126);
        // Appending gathers the output of successive commands in one log. If it cannot be opened,
        // the child keeps the inherited output.
        const int fd = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    // A program ended by a signal has no exit status and also counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString readTail(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The last 2000 bytes are enough for an error message; an unreadable file just adds nothing to
    // it.
    const QByteArray all = f.readAll();
    return QString::fromLocal8Bit(all.right(2000));
}

} // namespace

QString PostgresServer::binDir()
{
    // Both programs must be in the same folder, since run() builds every path from binDir().
    auto has = [](const QString& dir) {
        return QFileInfo(dir + QStringLiteral("/initdb")).isExecutable() &&
               QFileInfo(dir + QStringLiteral("/pg_ctl")).isExecutable();
    };
    // Debian keeps the server programs beside each other, off the PATH, one folder per version.
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Newest first, compared as numbers: 16 comes before 9, which a text sort would reverse. Names
    // that are not numbers count as 0 and go last.
    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : found) {
        const QString dir = versions.filePath(v) + QStringLiteral("/bin");
        if (has(dir))
            return dir;
    }
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    if (!initdb.isEmpty() && has(QFileInfo(initdb).absolutePath()))
        return QFileInfo(initdb).absolutePath();
    return {};
}

PostgresServer::~PostgresServer()
{
    stop();
}

// Runs one of the server's programs inside folder_, which must be set already. On failure the
// message takes the end of commands.log, which may also hold output of earlier commands.
bool PostgresServer::run(const QString& program, const QStringList& args, QString* error,
                         int /*timeoutMs*/)
{
    QStringList argv;
    // As root the command becomes "runuser -u postgres -- .../initdb -D ...". The "--" keeps
    // runuser from taking the program's options as its own.
    if (const auto account = serverAccount())
        argv << QStringLiteral("/usr/sbin/runuser") << QStringLiteral("-u")
             << QString::fromLocal8Bit(account->pw_name) << QStringLiteral("--");
    argv << binDir() + u'/' + program << args;
    if (argv.first().startsWith(QStringLiteral("/usr/sbin/runuser")) &&
        !QFileInfo(argv.first()).isExecutable())
        argv.first() = QStringLiteral("/sbin/runuser");
    const QString log = folder_ + QStringLiteral("/commands.log");
    const int rc = runToEnd(argv, log, folder_);
    if (rc == 0)
        return true;
    if (error)
        *error =
            QStringLiteral("%1 failed (status %2): %3").arg(program).arg(rc).arg(readTail(log));
    return false;
}

// Servers whose owning process ended without stopping them (killed, crashed) are stopped
// and removed by the next one that starts. The test run's shared server has no owner file;
// its fixture stops it.
static void sweepOrphans()
{
    const QDir temp(QDir::tempPath());
    for (const QString& name :
         temp.entryList({QStringLiteral("tovera-pg-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = temp.filePath(name);
        QFile owner(folder + QStringLiteral("/owner.pid"));
        // Without an owner file the folder is left alone, as for the shared server.
        if (!owner.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const pid_t pid = pid_t(owner.readAll().trimmed().toLongLong(&ok));
        owner.close();
        // Signal 0 only asks whether the process exists. Just ESRCH proves it gone; EPERM, say,
        // means it lives under another user. Zero and negative numbers are ruled out first because
        // kill() reads them as process groups.
        if (!ok || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        PostgresServer::removeStopped(folder);
    }
}

// Every failure after the folder is made goes through stop(), which removes it again, so a false
// return leaves no server behind.
bool PostgresServer::start(QString* error)
{
    stop();
    sweepOrphans();
    if (binDir().isEmpty()) {
        if (error)
            *error = QStringLiteral("PostgreSQL is not installed (no initdb and pg_ctl; "
                                    "scripts/install-deps installs the postgresql package)");
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        if (error)
            *error = QStringLiteral("the Qt SQL driver QPSQL is not installed "
                                    "(scripts/install-deps installs libqt6sql6-psql)");
        return false;
    }
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tovera-pg-XXXXXX"));
    if (!dir.isValid()) {
        if (error)
            *error = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    // `dir` is local and would delete the folder on return; from here on stop() does that.
    dir.setAutoRemove(false);
    folder_ = dir.path();
    // Set before the first step that can fail, as stop() deletes only an owned folder.
    owned_ = true;
    {
        QFile owner(folder_ + QStringLiteral("/owner.pid"));
        if (owner.open(QIODevice::WriteOnly))
            owner.write(QByteArray::number(qint64(::getpid())));
    }
    // The temporary folder is open to its owner alone, so the server's account must own it before
    // initdb can create the data folder in it.
    if (const auto account = serverAccount()) {
        if (::chown(QFile::encodeName(folder_).constData(), account->pw_uid, account->pw_gid) !=
            0) {
            if (error)
                *error = QStringLiteral("cannot hand %1 to the server's user").arg(folder_);
            stop();
            return false;
        }
    }
    const QString data = folder_ + QStringLiteral("/data");
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), superuser(),
              QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
             error, 120000)) {
        stop();
        return false;
    }
    {
        // Only a Unix socket in the folder; durability is of no use to a throw-away server.
        QFile conf(data + QStringLiteral("/postgresql.conf"));
        QFile hba(data + QStringLiteral("/pg_hba.conf"));
        // postgresql.conf is appended to because the last value of a setting wins. pg_hba.conf is
        // replaced because its first matching line wins: the password user's line has to precede
        // the one that trusts everybody.
        if (!conf.open(QIODevice::Append) ||
            !hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (error)
                *error = QStringLiteral("cannot write the server's settings");
            stop();
            return false;
        }
        conf.write(QStringLiteral("\nlisten_addresses = ''\nunix_socket_directories = '%1'\n"
                                  "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
                                  "max_connections = 400\nshared_buffers = 32MB\n")
                       .arg(folder_)
                       .toUtf8());
        hba.write(QStringLiteral("local all %1 scram-sha-256\nlocal all all trust\n")
                      .arg(passwordUser())
                      .toUtf8());
    }
    // With -w, pg_ctl returns only when the server accepts connections or 60 seconds are over, so
    // admin() can connect right after.
    if (!run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), data, QStringLiteral("-l"),
              folder_ + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("-t"),
              QStringLiteral("60"), QStringLiteral("start")},
             error, 70000)) {
        // The server writes its own reason for not starting to server.log, not to the log run()
        // quotes.
        if (error)
            *error += readTail(folder_ + QStringLiteral("/server.log"));
        stop();
        return false;
    }
    // Creates the role that the scram line in pg_hba.conf names; the superuser connects under the
    // trust line.
    if (!admin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                   .arg(passwordUser(), passwordUserPassword()),
               error)) {
        stop();
        return false;
    }
    return true;
}

bool PostgresServer::attach(const QString& folder, QString* error)
{
    stop();
    folder_ = folder;
    owned_ = false;
    // The socket's name contains the default port. A crashed server can leave the file behind, so
    // the query below proves that one answers.
    if (!QFileInfo::exists(folder_ + QStringLiteral("/.s.PGSQL.5432"))) {
        if (error)
            *error = QStringLiteral("no server runs in ") + folder_;
        folder_.clear();
        return false;
    }
    if (!admin(QStringLiteral("SELECT 1"), error)) {
        folder_.clear();
        return false;
    }
    return true;
}

// Can be called at any time and repeatedly: it clears the state it acts on, so a second call finds
// nothing to do.
void PostgresServer::stop()
{
    if (!adminConnection_.isEmpty()) {
        // `false` keeps Qt from reopening the connection just to close it. It must be closed
        // before its name is removed from the registry.
        QSqlDatabase::database(adminConnection_, false).close();
        QSqlDatabase::removeDatabase(adminConnection_);
        adminConnection_.clear();
    }
    if (owned_ && !folder_.isEmpty()) {
        const QString data = folder_ + QStringLiteral("/data");
        // The pid file is there only once a server has been started, so a failure in initdb skips
        // this. An immediate stop suits data about to be deleted, and -w keeps the folder until
        // the server is gone.
        if (QFileInfo::exists(data + QStringLiteral("/postmaster.pid")))
            run(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), data, QStringLiteral("-m"), QStringLiteral("immediate"),
                 QStringLiteral("-w"), QStringLiteral("stop")},
                nullptr, 30000);
        QDir(folder_).removeRecursively();
    }
    folder_.clear();
    owned_ = false;
}

// Connects on first use and keeps the connection for later statements until stop().
bool PostgresServer::admin(const QString& sql, QString* error)
{
    if (adminConnection_.isEmpty()) {
        adminConnection_ =
            QStringLiteral("tvtest-pg-admin-%1").arg(nextAdmin.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), adminConnection_);
        // A host name that begins with a slash is taken by libpq as the folder of the Unix socket.
        db.setHostName(folder_);
        db.setUserName(superuser());
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open()) {
            if (error)
                *error = QStringLiteral("cannot reach the test server: ") + db.lastError().text();
            return false;
        }
    }
    QSqlQuery q(QSqlDatabase::database(adminConnection_, false));
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// The process id and 48 random bits in base 36 (at most ten digits) keep names apart between test
// processes and calls. The leading "t" makes the name valid without quotes.
std::optional<QString> PostgresServer::createDatabase(QString* error, const QString& user)
{
    // A generated name of letters and digits only; identifiers cannot be bound.
    const QString name =
        QStringLiteral("t%1_%2")
            .arg(::getpid())
            .arg(QRandomGenerator::system()->generate64() & 0xffffffffffffULL, 0, 36);
    const QString owner = user.isEmpty() ? superuser() : user;
    if (!admin(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name, owner), error))
        return std::nullopt;
    return QStringLiteral("postgresql://%1@/%2?host=%3").arg(owner, name, folder_);
}

namespace
{
std::unique_ptr<PostgresServer> sharedServer;
// Released while the application object still exists, not among static destructors.
void releaseShared()
{
    sharedServer.reset();
}
} // namespace

PostgresServer* PostgresServer::shared(QString* error)
{
    if (sharedServer)
        return sharedServer.get();
    auto s = std::make_unique<PostgresServer>();
    QFile pointer(QStringLiteral(TOVERA_TEST_PG_POINTER));
    bool ok = false;
    // A failed attach is not reported, because starting a server of our own comes next; start()
    // first clears what the attempt left.
    if (pointer.open(QIODevice::ReadOnly))
        ok = s->attach(QString::fromUtf8(pointer.readAll()).trimmed(), nullptr);
    if (!ok && !s->start(error))
        return nullptr;
    // Stored only on success, so a call after a failure tries again. The post routine runs when
    // the application object is destroyed.
    sharedServer = std::move(s);
    qAddPostRoutine(releaseShared);
    return sharedServer.get();
}

bool PostgresServer::startShared(const QString& pointerFile, QString* error)
{
    stopShared(pointerFile);
    // Until owned_ is cleared below, leaving this function early stops the server through the
    // destructor.
    PostgresServer s;
    if (!s.start(error))
        return false;
    QFile pointer(pointerFile);
    if (!pointer.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("cannot write ") + pointerFile;
        return false;
    }
    pointer.write(s.folder().toUtf8() + '\n');
    pointer.close();
    QFile::remove(s.folder() + QStringLiteral("/owner.pid")); // outlives this process
    // With ownership given up, stop() closes just the admin connection and leaves server and
    // folder in place.
    s.owned_ = false; // it goes on running for the other tests
    s.stop();
    return true;
}

void PostgresServer::stopShared(const QString& pointerFile)
{
    QFile pointer(pointerFile);
    if (!pointer.open(QIODevice::ReadOnly))
        return;
    const QString folder = QString::fromUtf8(pointer.readAll()).trimmed();
    pointer.close();
    // Removed before the server stops, so that later readers do not find a path to a folder being
    // deleted.
    QFile::remove(pointerFile);
    removeStopped(folder);
}

void PostgresServer::removeStopped(const QString& folder)
{
    // The path comes from a file or a folder listing and ends in a recursive delete, so only
    // folders with our prefix under the temporary path pass. "/tmp/tovera-pg-x/../home" has the
    // prefix but is refused for its "/..".
    if (!folder.startsWith(QDir::tempPath() + QStringLiteral("/tovera-pg-")) ||
        folder.contains(QStringLiteral("/..")))
        return;
    // Poses as the folder's owner so that stop() does the shutdown and the deletion; the
    // destructor's own stop() then finds nothing left.
    PostgresServer s;
    s.folder_ = folder;
    s.owned_ = true;
    s.stop();
}

} // namespace tvtest
