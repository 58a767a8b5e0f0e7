// One presence exchange per way a server can behave, with every signal of the exchange
// watched: the ones that must come come once, and the ones that must not never do.

#include "PresenceExchange.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

enum class Server {
    AnswersTwoBytes, // "O" and a zero
    AnswersOneByte,  // "K" alone, then closes
    ClosesSilently,  // reads the line and closes
    StaysSilent,     // reads the line and keeps the connection open
    Refuses,         // nobody listens
};

struct Case {
    const char* name;
    Server server;
    int sent, failed, answered, receiveError, unanswered;
    char first; // the answer's first byte when answered
};

class PresenceWatch : public testing::TestWithParam<Case>
{
};

TEST_P(PresenceWatch, OnlyTheSignalsOfTheCase)
{
    const Case c = GetParam();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    QByteArray received;
    if (c.server == Server::Refuses) {
        server.close();
    } else {
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [&, s] {
                received += s->readAll();
                if (!received.endsWith("\r\n"))
                    return;
                switch (c.server) {
                case Server::AnswersTwoBytes:
                    s->write(QByteArray("O\0", 2));
                    s->disconnectFromHost();
                    break;
                case Server::AnswersOneByte:
                    s->write("K");
                    s->disconnectFromHost();
                    break;
                case Server::ClosesSilently:
                    s->disconnectFromHost();
                    break;
                case Server::StaysSilent:
                case Server::Refuses:
                    break;
                }
            });
        });
    }
    PresenceExchange ex(QStringLiteral("127.0.0.1"), port, {},
                        [] { return QByteArray("d:5120^Dan^31^0^# \r\n"); });
    // The wait for an answer, shortened through the exchange's own setting where the case
    // waits it out; the other cases keep the whole wait, so a slow machine changes nothing.
    if (c.server == Server::StaysSilent)
        ex.setConnectTimeout(1000);
    QSignalSpy sent(&ex, &PresenceExchange::sent);
    QSignalSpy failed(&ex, &PresenceExchange::failed);
    QSignalSpy answered(&ex, &PresenceExchange::answered);
    QSignalSpy receiveError(&ex, &PresenceExchange::receiveError);
    QSignalSpy unanswered(&ex, &PresenceExchange::unanswered);
    QSignalSpy finished(&ex, &PresenceExchange::finished);
    ex.start();
    ASSERT_TRUE(finished.wait(5000));
    // Whatever else was queued when the exchange finished has come by now.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(sent.count(), c.sent);
    EXPECT_EQ(failed.count(), c.failed);
    EXPECT_EQ(answered.count(), c.answered);
    EXPECT_EQ(receiveError.count(), c.receiveError);
    EXPECT_EQ(unanswered.count(), c.unanswered);
    if (c.answered == 1) {
        EXPECT_EQ(answered.at(0).at(0).value<char>(), c.first);
    }
    if (c.sent == 1) {
        EXPECT_EQ(received, QByteArray("d:5120^Dan^31^0^# \r\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, PresenceWatch,
    testing::Values(Case{"AnswersTwoBytes", Server::AnswersTwoBytes, 1, 0, 1, 0, 0, 'O'},
                    Case{"AnswersOneByte", Server::AnswersOneByte, 1, 0, 1, 0, 0, 'K'},
                    Case{"ClosesSilently", Server::ClosesSilently, 1, 0, 0, 0, 0, 0},
                    Case{"StaysSilentPastTheWait", Server::StaysSilent, 1, 0, 0, 0, 1, 0},
                    Case{"Refuses", Server::Refuses, 0, 1, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
