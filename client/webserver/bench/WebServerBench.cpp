// Pages per second served on loopback, the personal web server beside nginx with one worker
// (when it is installed) in the same run: clients fetch one page over and over, each starting
// a new connection as soon as its last one closed (HTTP/1.0, one page per connection), from
// load threads of their own, until the count is reached.
//
//   bench_webserver [pages] [page bytes] [concurrent ...]   (20000, 3000, 32 200)
//
// The personal web server runs on a thread of its own and logs every visit, as it does in the
// main client; nginx (found as $TV_NGINX, on PATH or in /usr/sbin) serves the same file from
// the same folder with its access log on. Reported per run: pages per second, failures, and
// the server's processor time per page.

#include "WebServer.h"
#include "tv/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <atomic>
#include <future>
#include <vector>

using tv::client::WebFolders;
using tv::client::WebServer;

namespace
{

const char* const kServerAddress = "127.122.0.1";

struct LoadResult {
    int pages = 0;
    int failed = 0;
    double seconds = 0;
};

// One load thread: `concurrent` connections at once until `total` pages have been fetched.
// Each connection comes from one of several loopback addresses, so that connections closed
// a moment ago (in TIME_WAIT at the server) are not met again at once.
void loadThread(int index, sockaddr_in server, const std::string& request, qint64 minBytes,
                qint64 maxBytes, int total, int concurrent, std::atomic<int>& failed)
{
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    struct Conn {
        int fd = -1;
        bool sent = false;
        qint64 got = 0;
    };
    std::vector<Conn> conns(static_cast<size_t>(concurrent));
    int started = 0, finished = 0;
    unsigned nextSource = 0;
    char buffer[65536];
    auto start = [&](size_t slot) {
        Conn& c = conns[slot];
        c = Conn{};
        if (started >= total)
            return;
        ++started;
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr =
            htonl((127u << 24) | (123u << 16) | (unsigned(index) << 8) | (1 + nextSource++ % 200));
        bind(c.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        const int r = connect(c.fd, reinterpret_cast<sockaddr*>(&server), sizeof server);
        if (r != 0 && errno != EINPROGRESS) {
            close(c.fd);
            c.fd = -1;
            ++failed;
            ++finished;
            return;
        }
        epoll_event e{};
        e.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
        e.data.u64 = slot;
        epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &e);
    };
    auto end = [&](size_t slot, bool ok) {
        Conn& c = conns[slot];
        close(c.fd); // also leaves the epoll set
        c.fd = -1;
        if (!ok)
            ++failed;
        ++finished;
    };
    for (size_t i = 0; i < conns.size(); ++i)
        start(i);
    epoll_event events[256];
    QElapsedTimer limit;
    limit.start();
    while (finished < total && limit.elapsed() < 120000) {
        const int n = epoll_wait(ep, events, 256, 1000);
        for (int i = 0; i < n; ++i) {
            const size_t slot = events[i].data.u64;
            Conn& c = conns[slot];
            if (c.fd < 0)
                continue;
            if (!c.sent && (events[i].events & EPOLLOUT)) {
                int error = 0;
                socklen_t len = sizeof error;
                getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &len);
                if (error != 0 || send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                                      ssize_t(request.size())) {
                    end(slot, false);
                    start(slot);
                    continue;
                }
                c.sent = true;
                epoll_event e{};
                e.events = EPOLLIN | EPOLLRDHUP;
                e.data.u64 = slot;
                epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &e);
            }
            if (!c.sent || !(events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
                continue;
            for (;;) {
                const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
                if (got > 0) {
                    c.got += got;
                    continue;
                }
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                // the end of the page (or a reset)
                end(slot, got == 0 && c.got >= minBytes && c.got <= maxBytes);
                start(slot);
                break;
            }
        }
    }
    for (Conn& c : conns)
        if (c.fd >= 0) {
            close(c.fd);
            ++failed;
        }
    close(ep);
}

LoadResult runLoad(quint16 port, const std::string& request, qint64 minBytes, qint64 maxBytes,
                   int total, int concurrent)
{
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    inet_pton(AF_INET, kServerAddress, &server.sin_addr);
    const int threads = concurrent >= 64 ? 4 : 2;
    std::atomic<int> failed{0};
    std::vector<std::thread> load;
    QElapsedTimer clock;
    clock.start();
    for (int t = 0; t < threads; ++t) {
        const int share = total / threads + (t < total % threads ? 1 : 0);
        const int conc = std::max(1, concurrent / threads + (t < concurrent % threads ? 1 : 0));
        load.emplace_back(loadThread, t, server, request, minBytes, maxBytes, share, conc,
                          std::ref(failed));
    }
    for (std::thread& t : load)
        t.join();
    return {total, failed.load(), double(clock.nsecsElapsed()) / 1e9};
}

double threadCpuSeconds(pthread_t thread)
{
    clockid_t clock;
    timespec t{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// utime + stime of a process, from /proc.
double processCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

// The first child of `parent` (nginx's one worker).
qint64 childOf(qint64 parent)
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            return pid;
    }
    return 0;
}

bool portAnswers(quint16 port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, kServerAddress, &a.sin_addr);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

quint16 freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, kServerAddress, &a.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

QString findNginx()
{
    const QString given = qEnvironmentVariable("TV_NGINX");
    if (!given.isEmpty())
        return QFileInfo(given).isExecutable() ? given : QString();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable(
        QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
}

// The personal web server on a thread of its own with its own event loop.
class ServerThread : public QThread
{
public:
    explicit ServerThread(WebFolders folders) : folders_(std::move(folders)) {}
    quint16 startServer()
    {
        start();
        return port_.get_future().get();
    }
    pthread_t handle() const { return handle_; }

protected:
    void run() override
    {
        handle_ = pthread_self();
        WebServer server(QHostAddress(QLatin1String(kServerAddress)), 0, folders_);
        port_.set_value(server.StartWebServer() ? server.serverPort() : 0);
        exec();
    }

private:
    WebFolders folders_;
    std::promise<quint16> port_;
    pthread_t handle_{};
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int total = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 20000;
    const int pageBytes = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 3000;
    QList<int> crowds;
    for (int i = 3; i < args.size(); ++i)
        crowds.append(std::max(1, args.at(i).toInt()));
    if (crowds.isEmpty())
        crowds = {32, 200};

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Www"));
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    const WebFolders folders{dir.path(), dir.path() + QStringLiteral("/Www"),
                             dir.path() + QStringLiteral("/Data")};
    tv::writeBinaryFile(folders.www + QStringLiteral("/lamp.htm"), QByteArray(pageBytes, 'x'));

    ServerThread ours(folders);
    const quint16 ourPort = ours.startServer();
    if (ourPort == 0) {
        std::fprintf(stderr, "cannot listen on %s\n", kServerAddress);
        return 1;
    }

    // nginx with one worker over the same folder, its access log on.
    QProcess nginx;
    quint16 nginxPort = 0;
    qint64 nginxWorker = 0;
    const QString nginxProgram = findNginx();
    if (nginxProgram.isEmpty()) {
        std::printf("nginx: not installed (apt-get install nginx-light), so no peer figures\n");
    } else {
        nginxPort = freePort();
        const QString d = dir.path();
        const QString conf =
            QStringLiteral("%1worker_processes 1;\nerror_log %2/error.log;\npid %2/nginx.pid;\n"
                           "events { worker_connections 4096; }\n"
                           "http {\n  access_log %2/access.log;\n"
                           "  client_body_temp_path %2/tmp; proxy_temp_path %2/tmp;\n"
                           "  fastcgi_temp_path %2/tmp; uwsgi_temp_path %2/tmp;\n"
                           "  scgi_temp_path %2/tmp;\n  sendfile on;\n"
                           "  server { listen %3:%4 backlog=128; root %2/Www; }\n}\n")
                .arg(geteuid() == 0 ? QStringLiteral("user root;\n") : QString(), d,
                     QLatin1String(kServerAddress))
                .arg(nginxPort);
        QDir(d).mkpath(QStringLiteral("tmp"));
        tv::writeBinaryFile(d + QStringLiteral("/nginx.conf"), conf.toLocal8Bit());
        nginx.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        nginx.start(nginxProgram, {QStringLiteral("-p"), d, QStringLiteral("-c"),
                                   d + QStringLiteral("/nginx.conf"), QStringLiteral("-g"),
                                   QStringLiteral("daemon off;")});
        QElapsedTimer wait;
        wait.start();
        while (nginx.state() != QProcess::NotRunning && !portAnswers(nginxPort) &&
               wait.elapsed() < 5000)
            QThread::msleep(20);
        nginxWorker = childOf(nginx.processId());
        if (!portAnswers(nginxPort) || nginxWorker == 0) {
            std::printf("nginx: %s did not start, so no peer figures\n", qPrintable(nginxProgram));
            nginxPort = 0;
        } else {
            QProcess version;
            version.setProcessChannelMode(QProcess::MergedChannels);
            version.start(nginxProgram, {QStringLiteral("-v")});
            version.waitForFinished(5000);
            std::printf("peer: %s, one worker, access log on\n",
                        version.readAll().trimmed().constData());
        }
    }

    std::printf("%d pages of %d bytes per run, HTTP/1.0, one page per connection\n", total,
                pageBytes);
    std::printf("%-10s %12s %9s %12s %9s %7s\n", "at once", "ours pages/s", "us/page",
                "nginx pages/s", "us/page", "ratio");
    const std::string ourRequest = "GET /lamp.htm^Bench^1 HTTP/1.0\r\n\r\n";
    const std::string nginxRequest = "GET /lamp.htm HTTP/1.0\r\n\r\n";
    int failures = 0;
    for (int crowd : crowds) {
        const double cpu0 = threadCpuSeconds(ours.handle());
        const LoadResult a = runLoad(ourPort, ourRequest, pageBytes, pageBytes, total, crowd);
        const double ourCpu = threadCpuSeconds(ours.handle()) - cpu0;
        failures += a.failed;
        const double ourRate = a.pages / a.seconds;
        if (nginxPort == 0) {
            std::printf("%-10d %12.0f %9.1f %12s %9s %7s%s\n", crowd, ourRate,
                        ourCpu * 1e6 / a.pages, "-", "-", "-",
                        a.failed ? qPrintable(QStringLiteral("  (%1 failed)").arg(a.failed)) : "");
            continue;
        }
        const double ncpu0 = processCpuSeconds(nginxWorker);
        // nginx adds its header: the page and up to 1 KB more
        const LoadResult b =
            runLoad(nginxPort, nginxRequest, pageBytes, pageBytes + 1024, total, crowd);
        const double nginxCpu = processCpuSeconds(nginxWorker) - ncpu0;
        const double nginxRate = b.pages / b.seconds;
        std::printf(
            "%-10d %12.0f %9.1f %12.0f %9.1f %6.2fx%s\n", crowd, ourRate, ourCpu * 1e6 / a.pages,
            nginxRate, nginxCpu * 1e6 / b.pages, ourRate / nginxRate,
            a.failed || b.failed
                ? qPrintable(
                      QStringLiteral("  (failed: ours %1, nginx %2)").arg(a.failed).arg(b.failed))
                : "");
    }
    const qint64 logged = QFileInfo(folders.data + QStringLiteral("/Hlist.tvr")).size();
    std::printf("visits logged by ours: %lld bytes in Hlist.tvr\n", logged);

    if (nginx.state() != QProcess::NotRunning) {
        nginx.terminate();
        nginx.waitForFinished(5000);
    }
    ours.quit();
    ours.wait();
    return failures == 0 ? 0 : 1;
}
