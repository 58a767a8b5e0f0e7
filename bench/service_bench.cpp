// 1,000 simulated members go online in one category and leave again, against the reference
// service's engine on a loopback address of its own. Each member, from an address of its own:
// "a:" to the presence server, "A:" registration and "G:" product list to the request server;
// then "d:" and "E:" to leave. Every member publishes one product in the category, so the
// lists grow with the crowd and every arrival and departure is announced to everyone there.
//
//   tvservice_bench [members] [--db URL | --db temp-postgresql] [--front-ends N]
//
// members defaults to 1000. --db picks the store (default SQLite in a temporary folder;
// temp-postgresql starts a throw-away PostgreSQL server for the run). --front-ends N runs N
// front-ends on N addresses over the one store (default 1); member i goes online with "a:"
// through front-end i mod N and "A:" through the next one, and leaves through the next one
// too, so with two front-ends every arrival and departure crosses between them.
//
// Reports wall time per phase, requests per second, datagrams sent and the system calls that
// sent them, the process's processor time (user and system, the simulated members included)
// and the datagram senders' share of it, bytes of product lists and the peak resident memory.
// The processor time is this process's: a PostgreSQL server's own is not in it.

#include "Kdf.h"
#include "PostgresServer.h"
#include "Service.h"
#include "tv/CodePage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kCategory = 31;

qint64 statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    return -1;
}

struct CpuTime {
    double user = 0, system = 0;
};
CpuTime processCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6,
            double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6};
}

// One request on a fresh connection from `from`, answered when the service closes.
QByteArray exchange(const QHostAddress& from, const QHostAddress& to, quint16 port,
                    const QByteArray& line, bool* ok)
{
    QTcpSocket s;
    QByteArray answer;
    QEventLoop loop;
    QObject::connect(&s, &QTcpSocket::connected, [&] { s.write(line); });
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { answer += s.readAll(); });
    QObject::connect(&s, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&s, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            *ok = false;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, [&] {
        *ok = false;
        loop.quit();
    });
    s.setProxy(QNetworkProxy::NoProxy); // no proxy look-up per connection
    s.bind(from, 0);
    s.connectToHost(to, port);
    loop.exec();
    answer += s.readAll();
    return answer;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int members = 1000;
    int frontEnds = 1;
    QString db;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--db") == 0 && i + 1 < argc)
            db = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--front-ends") == 0 && i + 1 < argc)
            frontEnds = qBound(1, atoi(argv[++i]), 8);
        else
            members = qMax(1, atoi(argv[i]));
    }
    QTemporaryDir dir;
    QString error;
    tvtest::PostgresServer postgres;
    tvs::DatabaseUrl database =
        tvs::DatabaseUrl::sqlite(dir.filePath(QStringLiteral("service.db")));
    if (db == QStringLiteral("temp-postgresql")) {
        std::optional<QString> url;
        if (!postgres.start(&error) || !(url = postgres.createDatabase(&error))) {
            std::fprintf(stderr, "no PostgreSQL server: %s\n", qPrintable(error));
            return 1;
        }
        db = *url;
    }
    if (!db.isEmpty()) {
        const auto url = tvs::DatabaseUrl::parse(db, &error);
        if (!url) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
        database = *url;
        database.password = qEnvironmentVariable("TOVERA_DB_PASSWORD");
    }

    tvs::ServiceConfig config;
    config.ftpPassword = QStringLiteral("bench");
    config.closeWord = QStringLiteral("Benchmk");
    config.closeCode = QStringLiteral("12345");
    config.webSitePort = 18080;
    config.maxConnections = 4096;
    std::vector<std::unique_ptr<tvs::Service>> services;
    std::vector<QHostAddress> binds;
    for (int f = 0; f < frontEnds; ++f) {
        binds.emplace_back(QStringLiteral("127.98.200.%1").arg(f + 1));
        auto service = std::make_unique<tvs::Service>(
            config, binds.back(), dir.filePath(QStringLiteral("front-end%1").arg(f)));
        service->setDatabase(database);
        service->setMembersDir(dir.filePath(QStringLiteral("members")));
        if (!service->start(&error)) {
            std::fprintf(stderr, "cannot start the service: %s\n", qPrintable(error));
            return 1;
        }
        services.push_back(std::move(service));
    }
    tvs::Service& service = *services.front();
    auto via = [&](int member, int step) { return binds[size_t((member + step) % frontEnds)]; };
    auto queued = [&] {
        size_t n = 0;
        for (const auto& s : services)
            n += s->datagramsQueued();
        return n;
    };
    auto sentSoFar = [&] {
        quint64 n = 0;
        for (const auto& s : services)
            n += s->stats().datagramsSent;
        return n;
    };

    // Accounts and one product each, straight into the store.
    const tvs::PasswordHash hash = tvs::hashPassword("bench", 1000);
    QList<qint64> numbers;
    service.store().begin();
    for (int i = 0; i < members; ++i) {
        tvs::Account a{0,  QStringLiteral("Member%1").arg(i), QStringLiteral("m@x"),
                       12, QStringLiteral("Haifa"),           {}};
        const qint64 n = service.store().createAccount(a, hash);
        numbers.append(n);
        tvs::Product p;
        p.owner = n;
        p.category = kCategory;
        p.status = 2;
        p.nickname = a.nickname;
        p.name = QStringLiteral("Product of member %1").arg(i);
        p.country = 12;
        p.city = QStringLiteral("Haifa");
        p.price = QStringLiteral("10.00");
        p.currency = 3;
        p.page = QStringLiteral("page%1.htm").arg(i);
        p.date = QStringLiteral("01/01/24");
        service.store().putProduct(p);
    }
    service.store().commit();
    const qint64 rssBefore = statusKb("VmRSS:");

    auto address = [](int i) {
        return QHostAddress(QStringLiteral("127.97.%1.%2").arg(i / 250).arg(i % 250 + 1));
    };
    bool ok = true;
    quint64 listBytes = 0;
    int refused = 0;

    const CpuTime cpuStart = processCpu();
    QElapsedTimer phase;
    phase.start();
    for (int i = 0; i < members; ++i) {
        const QByteArray n = QByteArray::number(numbers[i]);
        const QByteArray nick = "Member" + QByteArray::number(i);
        const QHostAddress from = address(i);
        const QByteArray a = "a:" + n + '^' + nick + "^31^-1^12^Haifa^1^31^# \r\n";
        if (!exchange(from, via(i, 0), config.presencePort, a, &ok).startsWith('O'))
            ++refused;
        exchange(from, via(i, 1), config.requestPort,
                 "A:" + n + '^' + nick + "^31^12^" + tv::toWire(from.toString()) + "^1^31^\r\n",
                 &ok);
        listBytes += exchange(from, via(i, 0), config.requestPort, "G:31\r\n", &ok).size();
    }
    const qint64 onlineRequestsMs = phase.elapsed();
    QEventLoop drain;
    for (const auto& s : services)
        QObject::connect(s.get(), &tvs::Service::datagramsDrained, &drain, [&] {
            if (queued() == 0)
                drain.quit();
        });
    if (queued() > 0)
        drain.exec();
    const qint64 onlineMs = phase.elapsed();
    const quint64 onlineDatagrams = sentSoFar();
    const int online = service.onlineCount();

    phase.restart();
    for (int i = 0; i < members; ++i) {
        const QByteArray n = QByteArray::number(numbers[i]);
        const QByteArray nick = "Member" + QByteArray::number(i);
        const QHostAddress from = address(i);
        if (!exchange(from, via(i, 1), config.presencePort,
                      "d:" + n + '^' + nick + "^31^1^31^# \r\n", &ok)
                 .startsWith('O'))
            ++refused;
        exchange(from, via(i, 1), config.requestPort,
                 "E:" + n + '^' + nick + "^31^12^127.0.0.1^1^31^\r\n", &ok);
    }
    if (queued() > 0)
        drain.exec();
    const qint64 offlineMs = phase.elapsed();
    const quint64 totalDatagrams = sentSoFar();
    const CpuTime cpuEnd = processCpu();
    quint64 sendCalls = 0;
    double senderCpu = 0;
    size_t peakQueue = 0;
    for (const auto& s : services) {
        sendCalls += s->datagramSender().sendCalls();
        senderCpu += s->datagramSender().senderCpuSeconds();
        peakQueue = std::max(peakQueue, s->peakDatagramsQueued());
    }

    std::printf("store                       %s\n", qPrintable(database.display()));
    std::printf("front-ends                  %d\n", frontEnds);
    std::printf("members                     %d\n", members);
    std::printf("listed at the peak          %d\n", online);
    std::printf("going online                %lld ms (requests %lld ms; %.0f requests/s)\n",
                qint64(onlineMs), qint64(onlineRequestsMs),
                3.0 * members * 1000.0 / qMax<qint64>(1, onlineRequestsMs));
    std::printf("leaving                     %lld ms\n", qint64(offlineMs));
    std::printf("datagrams sent              %llu (going online %llu, leaving %llu)\n",
                static_cast<unsigned long long>(totalDatagrams),
                static_cast<unsigned long long>(onlineDatagrams),
                static_cast<unsigned long long>(totalDatagrams - onlineDatagrams));
    std::printf("send calls                  %llu (%.1f datagrams a call)\n",
                static_cast<unsigned long long>(sendCalls),
                double(totalDatagrams) / double(std::max<quint64>(1, sendCalls)));
    std::printf("in all                      %lld ms\n", qint64(onlineMs + offlineMs));
    std::printf(
        "processor time              %.2f s user, %.2f s system (datagram senders %.2f s)\n",
        cpuEnd.user - cpuStart.user, cpuEnd.system - cpuStart.system, senderCpu);
    std::printf("peak datagram queue         %zu\n", peakQueue);
    std::printf("product list bytes          %llu\n", static_cast<unsigned long long>(listBytes));
    std::printf("memory before / peak        %lld kB / %lld kB\n", rssBefore, statusKb("VmHWM:"));
    std::printf("refused or failed           %d%s\n", refused, ok ? "" : " (some exchange failed)");
    for (const auto& s : services)
        s->stop();

    // The peer figure: the same kind of datagram to the same members, one sendto each from one
    // thread, as the service sent them before it took batches on threads of its own.
    {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(binds.front().toIPv4Address());
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        std::vector<sockaddr_in> to(static_cast<size_t>(members));
        for (int i = 0; i < members; ++i) {
            to[size_t(i)].sin_family = AF_INET;
            to[size_t(i)].sin_port = htons(config.memberDatagramPort);
            to[size_t(i)].sin_addr.s_addr = htonl(address(i).toIPv4Address());
        }
        const QByteArray d = ":A12345^Member123^12^127.97.0.1^Haifa^ \r\n";
        const int sample = 200000;
        const CpuTime before = processCpu();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < sample; ++i)
            sendto(fd, d.constData(), size_t(d.size()), 0,
                   reinterpret_cast<const sockaddr*>(&to[size_t(i % members)]),
                   sizeof(sockaddr_in));
        const double us = double(t.nsecsElapsed()) / 1e3 / sample;
        const CpuTime after = processCpu();
        ::close(fd);
        std::printf(
            "peer: one sendto each       %.2f us a datagram (%.2f s user, %.2f s system for "
            "%d): %.1f s for the %llu above on one thread\n",
            us, after.user - before.user, after.system - before.system, sample,
            us * double(totalDatagrams) / 1e6, static_cast<unsigned long long>(totalDatagrams));
    }
    return ok && refused == 0 ? 0 : 1;
}
