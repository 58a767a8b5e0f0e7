// Pages per second served on loopback: a number of clients fetch the same page at once,
// each starting a new fetch as soon as its last one closed, until the total is reached.

#include "WebServer.h"
#include "tv/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

using tv::client::WebFolders;
using tv::client::WebServer;

// Takes the total number of fetches, the number at once and the page size as optional arguments in
// that order. The total has to be 1 or more, because the event loop is ended by the fetch that
// completes it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int total = args.size() > 1 ? args.at(1).toInt() : 5000;
    const int concurrent = args.size() > 2 ? args.at(2).toInt() : 32;
    const int pageBytes = args.size() > 3 ? args.at(3).toInt() : 3000;

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Www"));
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    const WebFolders folders{dir.path(), dir.path() + QStringLiteral("/Www"),
                             dir.path() + QStringLiteral("/Data")};
    tv::writeBinaryFile(folders.www + QStringLiteral("/lamp.htm"), QByteArray(pageBytes, 'x'));

    const QHostAddress address(QStringLiteral("127.122.0.1"));
    // Port 0 lets the system pick a free port, so the clients ask serverPort() for the real one
    // once the server is listening.
    WebServer server(address, 0, folders);
    if (!server.StartWebServer()) {
        std::fprintf(stderr, "cannot listen on %s\n", qPrintable(address.toString()));
        return 1;
    }

    int started = 0, finished = 0, failed = 0;
    QElapsedTimer clock;
    // The function captures itself by reference so that a closing socket can call it again. It and
    // the counters are locals of main and stay alive until app.exec() has returned.
    std::function<void()> startOne = [&] {
        // With 5000 fetches and 32 at once, the 4969th close finds all 5000 started and begins
        // nothing; the 5000th close quits.
        if (started >= total)
            return;
        ++started;
        auto* s = new QTcpSocket;
        auto got = std::make_shared<qint64>(0);
        QObject::connect(s, &QTcpSocket::connected, s,
                         [s] { s->write("GET /lamp.htm^Bench^1 HTTP/1.0\r\n\r\n"); });
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, got] { *got += s->readAll().size(); });
        // Bytes can still be buffered when the connection closes, so they are read before the
        // count is compared. The reply must be exactly the page, since one extra header byte would
        // count as a failure.
        QObject::connect(s, &QTcpSocket::disconnected, s, [&, s, got] {
            *got += s->readAll().size();
            if (*got != pageBytes)
                ++failed;
            ++finished;
            // The socket is still emitting its signal here, so its deletion waits for the event
            // loop.
            s->deleteLater();
            if (finished == total)
                app.quit();
            else
                startOne();
        });
        s->connectToHost(address, server.serverPort());
    };
    clock.start();
    for (int i = 0; i < concurrent; ++i)
        startOne();
    app.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("%d pages of %d bytes, %d at once: %.2f s, %.0f pages/s, %d failed\n", total,
                pageBytes, concurrent, seconds, total / seconds, failed);
    return failed == 0 ? 0 : 1;
}
