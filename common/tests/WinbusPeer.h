#pragma once
// Drives tv_winbus_peer (WinbusPeer.cpp) from a test: a stand-in window in another process
// whose received messages come back as lines.

#include <QProcess>
#include <QStringList>
#include <QTest>

namespace tvtest
{

inline QString peerProgram()
{
    return QStringLiteral(TV_WINBUS_PEER);
}

class WinbusPeer
{
public:
    explicit WinbusPeer(QStringList args)
    {
        proc_.setProgram(peerProgram());
        proc_.setArguments(args << QStringLiteral("--stdin-quits"));
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start();
    }
    ~WinbusPeer()
    {
        // Closing its input lets the peer end cleanly and take its socket with it.
        if (proc_.state() != QProcess::NotRunning) {
            proc_.closeWriteChannel();
            if (!proc_.waitForFinished(5000))
                proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    WinbusPeer(const WinbusPeer&) = delete;
    WinbusPeer& operator=(const WinbusPeer&) = delete;

    // Everything the peer printed so far, one entry a line.
    QStringList lines()
    {
        out_ += proc_.readAllStandardOutput();
        QStringList l = QString::fromUtf8(out_).split(u'\n');
        l.removeLast(); // the unfinished rest
        return l;
    }
    // Received messages: the lines after "ready".
    QStringList received()
    {
        QStringList l = lines();
        const qsizetype at = l.indexOf(QStringLiteral("ready"));
        return at < 0 ? QStringList() : l.mid(at + 1);
    }
    bool waitLines(qsizetype n, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return lines().size() >= n; }, ms);
    }
    bool waitReceived(qsizetype n, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return received().size() >= n; }, ms);
    }
    bool waitReady(int ms = 5000)
    {
        return QTest::qWaitFor(
                   [&] {
                       const QStringList l = lines();
                       return l.contains(QStringLiteral("ready")) ||
                              l.contains(QStringLiteral("refused")) ||
                              proc_.state() == QProcess::NotRunning;
                   },
                   ms) &&
               lines().contains(QStringLiteral("ready"));
    }
    bool waitExit(int ms = 5000)
    {
        return QTest::qWaitFor([&] { return proc_.state() == QProcess::NotRunning; }, ms);
    }
    QProcess& process() { return proc_; }

private:
    QProcess proc_;
    QByteArray out_;
};

} // namespace tvtest
