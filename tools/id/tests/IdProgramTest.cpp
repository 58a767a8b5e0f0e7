// The installed viewer's start: its command line and the installation's settings reach the
// fetch, and each run keeps its files in a folder of its own.
#include "ServiceHarness.h"
#include "TestRoot.h"
#include "tv/InstallRoot.h"
#include "tv/ServiceSettings.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

TEST(IdProgram, PeerModeAsksTheFellowFromTheInstallationsAddress)
{
    tvtest::TestRoot root;
    const QString fellow = tvtest::pickLoopbackAddress(50, 99, {1360});
    const QString own = tvtest::pickLoopbackAddress(50, 99);
    tv::ServiceSettings settings;
    settings.bindAddress = own;
    ASSERT_TRUE(settings.save());

    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress(fellow), 1360));
    QByteArray request;
    QHostAddress from;
    QObject::connect(&peer, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = peer.nextPendingConnection();
        from = s->peerAddress();
        QObject::connect(s, &QTcpSocket::readyRead, [&, s] { request += s->readAll(); });
    });

    QProcess viewer;
    viewer.start(QStringLiteral(TV_ID_PROGRAM), {fellow + "^Nick^1234#"});
    ASSERT_TRUE(viewer.waitForStarted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return request.endsWith("\r\n"); }, 15000));
    EXPECT_EQ(request, "TVR,Nick^1234\r\n");
    EXPECT_EQ(from, QHostAddress(own));
    // While the fellow has not answered, the reply goes to this run's own folder.
    const QStringList runs = QDir(tv::dataDir()).entryList({"Id-*"}, QDir::Dirs);
    EXPECT_EQ(runs.size(), 1) << runs.join(',').toStdString();
    EXPECT_FALSE(QFile::exists(tv::dataDir() + "/Idfrom.txt"));
    viewer.kill();
    viewer.waitForFinished(5000);
}

} // namespace
