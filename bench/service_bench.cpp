// 1,000 simulated members go online in one category and leave again, against the reference
// service's engine on a loopback address of its own. Each member, from an address of its own:
// "a:" to the presence server, "A:" registration and "G:" product list to the request server;
// then "d:" and "E:" to leave. Every member publishes one product in the category, so the
// lists grow with the crowd and every arrival and departure is announced to everyone there.
//
//   tvservice_bench [members]      (default 1000)
//
// Reports wall time per phase, requests per second, datagrams sent and the system calls that
// sent them, the process's processor time (user and system, the simulated members included)
// and the datagram senders' share of it, bytes of product lists and the peak resident memory.

#include "Kdf.h"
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
#include <cstdio>
#include <sys/resource.h>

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
    const int members = argc > 1 ? qMax(1, atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    const QHostAddress bind(QStringLiteral("127.98.200.1"));

    tvs::ServiceConfig config;
    config.ftpPassword = QStringLiteral("bench");
    config.closeWord = QStringLiteral("Benchmk");
    config.closeCode = QStringLiteral("12345");
    config.webSitePort = 18080;
    config.maxConnections = 4096;
    tvs::Service service(config, bind, dir.path());
    QString error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "cannot start the service: %s\n", qPrintable(error));
        return 1;
    }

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
        if (!exchange(from, bind, config.presencePort, a, &ok).startsWith('O'))
            ++refused;
        exchange(from, bind, config.requestPort,
                 "A:" + n + '^' + nick + "^31^12^" + tv::toWire(from.toString()) + "^1^31^\r\n",
                 &ok);
        listBytes += exchange(from, bind, config.requestPort, "G:31\r\n", &ok).size();
    }
    const qint64 onlineRequestsMs = phase.elapsed();
    QEventLoop drain;
    QObject::connect(&service, &tvs::Service::datagramsDrained, &drain, &QEventLoop::quit);
    if (service.datagramsQueued() > 0)
        drain.exec();
    const qint64 onlineMs = phase.elapsed();
    const quint64 onlineDatagrams = service.stats().datagramsSent;
    const int online = service.onlineCount();

    phase.restart();
    for (int i = 0; i < members; ++i) {
        const QByteArray n = QByteArray::number(numbers[i]);
        const QByteArray nick = "Member" + QByteArray::number(i);
        const QHostAddress from = address(i);
        if (!exchange(from, bind, config.presencePort, "d:" + n + '^' + nick + "^31^1^31^# \r\n",
                      &ok)
                 .startsWith('O'))
            ++refused;
        exchange(from, bind, config.requestPort,
                 "E:" + n + '^' + nick + "^31^12^127.0.0.1^1^31^\r\n", &ok);
    }
    if (service.datagramsQueued() > 0)
        drain.exec();
    const qint64 offlineMs = phase.elapsed();
    const quint64 totalDatagrams = service.stats().datagramsSent;
    const CpuTime cpuEnd = processCpu();
    const tvs::DatagramSender& sender = service.datagramSender();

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
                static_cast<unsigned long long>(sender.sendCalls()),
                double(totalDatagrams) / double(std::max<quint64>(1, sender.sendCalls())));
    std::printf("in all                      %lld ms\n", qint64(onlineMs + offlineMs));
    std::printf(
        "processor time              %.2f s user, %.2f s system (datagram senders %.2f s)\n",
        cpuEnd.user - cpuStart.user, cpuEnd.system - cpuStart.system, sender.senderCpuSeconds());
    std::printf("peak datagram queue         %zu\n", service.peakDatagramsQueued());
    std::printf("product list bytes          %llu\n", static_cast<unsigned long long>(listBytes));
    std::printf("memory before / peak        %lld kB / %lld kB\n", rssBefore, statusKb("VmHWM:"));
    std::printf("refused or failed           %d%s\n", refused, ok ? "" : " (some exchange failed)");
    service.stop();
    return ok && refused == 0 ? 0 : 1;
}
