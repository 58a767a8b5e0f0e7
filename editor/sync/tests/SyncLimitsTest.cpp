// The request lines at both sides of their buffers and ranges: a line of the buffer's size
// less its closing zero goes, one byte more does not; each value at its last taken and
// first refused value; and on the wire, a queued buffer arrives whole and alone, and a
// request that cannot go reports so and sends nothing.

#include "EditorRequestQueue.h"
#include "RequestLines.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace tv::editor;

namespace
{

// Values that productSendBuffer() accepts as they stand. Each range case changes them at one
// point, so a refusal can only come from that change. sendLine() spells out the same values, so
// the two have to be changed together.
ProductSendValues bike()
{
    ProductSendValues v;
    v.number = 4711;
    v.category = 12;
    v.status = 2;
    v.country = 101;
    v.city = QStringLiteral("Haifa");
    v.price = QStringLiteral("9.50");
    v.currency = 166;
    v.name = QStringLiteral("Red bike");
    v.nickname = QStringLiteral("Ann");
    v.page = QStringLiteral("bike.htm");
    return v;
}

// Gives null for a refused request. The pointer leads into the variant passed in, so it may be
// kept only while that variant lives. Copying the bytes within the same expression, as the wire
// tests do, also works on a temporary.
const QByteArray* bufferOf(const std::variant<QByteArray, InvalidRequest>& r)
{
    return std::get_if<QByteArray>(&r);
}

// The line of the bike with a name of `chars` characters.
QByteArray sendLine(int chars)
{
    // Written out by hand so that the expected bytes do not come from the code under test. Without
    // a name the line is 50 bytes long, CR LF included.
    return "F:^4711^0^12^2^Ann^" + QByteArray(chars, 'n') + "^101^Haifa^9.50^166^bike.htm^\r\n";
}

QByteArray withdrawalLine(int chars)
{
    // The blank after the last caret belongs to the line and counts towards its length: without a
    // name the line has 14 bytes.
    return "H:4711^12^" + QByteArray(chars, 'n') + "^ \r\n";
}

// Used by both buffer suites, each with its own limit.
struct FitCase {
    // Becomes part of the test's name, so it has to be unique within its suite and made of letters
    // and digits.
    const char* name;
    int lineBytes; // the whole line, CR LF included
    bool sent;
};

class SendBufferFit : public testing::TestWithParam<FitCase>
{
};

// The 550-byte buffer keeps its closing zero: a line of 549 bytes goes, 550 does not. What
// goes is the line and zero bytes to the buffer's end.
TEST_P(SendBufferFit, LineAndItsZeroFitTheBuffer)
{
    // The name fills the line up to the wanted size. With 50 bytes for the rest, a line of 549
    // needs a name of 499 characters and a line of 550 one of 500.
    const int chars = GetParam().lineBytes - int(sendLine(0).size());
    ProductSendValues v = bike();
    v.name = QString(chars, QChar(u'n'));
    const QByteArray line = sendLine(chars);
    // Checks the test's own arithmetic, so that a wrong line length is not taken for a wrong
    // limit.
    ASSERT_EQ(line.size(), GetParam().lineBytes);
    const auto r = productSendBuffer(v);
    const QByteArray* buffer = bufferOf(r);
    // Past this point a null buffer means an expected refusal, so the branch below can read the
    // message and the rest can use the buffer.
    ASSERT_EQ(buffer != nullptr, GetParam().sent);
    if (!buffer) {
        EXPECT_EQ(std::get<InvalidRequest>(r).message,
                  QStringLiteral("Error: \"ProductSend()\" - invalid parameter encountered."));
        return;
    }
    ASSERT_EQ(buffer->size(), kProductSendBuffer);
    EXPECT_EQ(buffer->left(line.size()), line);
    // The line of 100 bytes leaves 450 zeros, the one of 549 a single zero.
    EXPECT_EQ(buffer->mid(line.size()), QByteArray(kProductSendBuffer - line.size(), '\0'));
}

// The limit lies between the second and the third case: 549 bytes and the zero fill the 550
// exactly, while 550 bytes would need 551.
INSTANTIATE_TEST_SUITE_P(Sizes, SendBufferFit,
                         testing::Values(FitCase{"Short", 100, true}, FitCase{"Fits", 549, true},
                                         FitCase{"NoRoomForTheZero", 550, false},
                                         FitCase{"BytePast", 551, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class WithdrawalBufferFit : public testing::TestWithParam<FitCase>
{
};

TEST_P(WithdrawalBufferFit, LineAndItsZeroFitTheBuffer)
{
    // The rest of the line takes 14 bytes, so a line of 499 needs a name of 485 characters and a
    // line of 500 one of 486.
    const int chars = GetParam().lineBytes - int(withdrawalLine(0).size());
    const auto r = withdrawalBuffer({4711, 12, QString(chars, QChar(u'n'))});
    const QByteArray line = withdrawalLine(chars);
    const QByteArray* buffer = bufferOf(r);
    ASSERT_EQ(buffer != nullptr, GetParam().sent);
    if (!buffer) {
        // The message names "DeleteSend()", where the product line's refusal names
        // "ProductSend()"; the two texts must stay apart.
        EXPECT_EQ(std::get<InvalidRequest>(r).message,
                  QStringLiteral("Error: \"DeleteSend()\" - invalid parameter encountered."));
        return;
    }
    ASSERT_EQ(buffer->size(), kWithdrawalBuffer);
    EXPECT_EQ(buffer->left(line.size()), line);
    // The line of 50 bytes is followed by 450 zeros, the longest accepted one by just one.
    EXPECT_EQ(buffer->mid(line.size()), QByteArray(kWithdrawalBuffer - line.size(), '\0'));
}

// The withdrawal buffer has 500 bytes, 50 fewer than the product buffer, so its last fitting line
// is 499 bytes long.
INSTANTIATE_TEST_SUITE_P(Sizes, WithdrawalBufferFit,
                         testing::Values(FitCase{"Short", 50, true}, FitCase{"Fits", 499, true},
                                         FitCase{"NoRoomForTheZero", 500, false},
                                         FitCase{"BytePast", 501, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ValueCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table below cannot capture anything.
    void (*change)(ProductSendValues&);
    bool sent;
};

class SendValueRanges : public testing::TestWithParam<ValueCase>
{
};

TEST_P(SendValueRanges, TakenOrRefused)
{
    ProductSendValues v = bike();
    GetParam().change(v);
    // The temporary variant lives to the end of this expression, long enough for the comparison
    // with null.
    EXPECT_EQ(bufferOf(productSendBuffer(v)) != nullptr, GetParam().sent);
}

// Most limits come as a pair, the last value taken and the first one refused: category 499 and
// 500, status 6 and 7. Text is tested by character: blank and tilde pass, while control
// characters, the caret that separates the fields and the hash do not. The euro sign passes
// although it is not in Latin-1, but U+4E00 is refused.
INSTANTIATE_TEST_SUITE_P(
    Values, SendValueRanges,
    testing::Values(
        ValueCase{"NumberZero", [](ProductSendValues& v) { v.number = 0; }, true},
        ValueCase{"NumberMinusOne", [](ProductSendValues& v) { v.number = -1; }, false},
        ValueCase{"CountryZero", [](ProductSendValues& v) { v.country = 0; }, true},
        ValueCase{"CountryMinusOne", [](ProductSendValues& v) { v.country = -1; }, false},
        ValueCase{"CategoryZero", [](ProductSendValues& v) { v.category = 0; }, true},
        ValueCase{"CategoryMinusOne", [](ProductSendValues& v) { v.category = -1; }, false},
        ValueCase{"Category499", [](ProductSendValues& v) { v.category = 499; }, true},
        ValueCase{"Category500", [](ProductSendValues& v) { v.category = 500; }, false},
        ValueCase{"StatusOne", [](ProductSendValues& v) { v.status = 1; }, true},
        ValueCase{"StatusZero", [](ProductSendValues& v) { v.status = 0; }, false},
        ValueCase{"StatusSix", [](ProductSendValues& v) { v.status = 6; }, true},
        ValueCase{"StatusSeven", [](ProductSendValues& v) { v.status = 7; }, false},
        ValueCase{"CurrencyZero", [](ProductSendValues& v) { v.currency = 0; }, true},
        ValueCase{"CurrencyMinusOne", [](ProductSendValues& v) { v.currency = -1; }, false},
        ValueCase{"CurrencyMinusOneWithoutPrice",
                  [](ProductSendValues& v) {
                      v.currency = -1;
                      // The same currency of -1 is refused in the case before this one; without a
                      // price the currency is not held against the request.
                      v.price.clear();
                  },
                  true},
        ValueCase{"NameBlank", [](ProductSendValues& v) { v.name = QStringLiteral("a b"); }, true},
        ValueCase{"NameUnitSeparator",
                  [](ProductSendValues& v) {
                      // The literal is split because a hex escape takes in every hex digit that
                      // follows: "\x1fb" would be read as one character, not as 0x1F and a "b".
                      v.name = QStringLiteral("a\x1f"
                                              "b");
                  },
                  false},
        ValueCase{"NameTilde", [](ProductSendValues& v) { v.name = QStringLiteral("a~b"); }, true},
        ValueCase{"NameDelete",
                  [](ProductSendValues& v) {
                      // Split for the same reason. 0x7F comes right after the tilde, 0x7E, which
                      // is still accepted.
                      v.name = QStringLiteral("a\x7f"
                                              "b");
                  },
                  false},
        ValueCase{"NameCaret", [](ProductSendValues& v) { v.name = QStringLiteral("a^b"); }, false},
        ValueCase{"NameHash", [](ProductSendValues& v) { v.name = QStringLiteral("a#b"); }, false},
        ValueCase{"NameEuro", [](ProductSendValues& v) { v.name = QStringLiteral(u"a\u20acb"); },
                  true},
        ValueCase{"NameOutsideTheCodePage",
                  [](ProductSendValues& v) { v.name = QStringLiteral(u"a\u4e00b"); }, false},
        ValueCase{"NameEmpty", [](ProductSendValues& v) { v.name.clear(); }, false},
        ValueCase{"NicknameEmpty", [](ProductSendValues& v) { v.nickname.clear(); }, false},
        ValueCase{"CityEmpty", [](ProductSendValues& v) { v.city.clear(); }, false},
        ValueCase{"CityLineFeed", [](ProductSendValues& v) { v.city = QStringLiteral("a\nb"); },
                  false},
        ValueCase{"PriceHash", [](ProductSendValues& v) { v.price = QStringLiteral("9#"); }, false},
        ValueCase{"PageCaret", [](ProductSendValues& v) { v.page = QStringLiteral("a^.htm"); },
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

struct WithdrawalCase {
    const char* name;
    // Filled in the order number, category, name, as the table below shows.
    WithdrawalValues values;
    bool sent;
};

class WithdrawalRanges : public testing::TestWithParam<WithdrawalCase>
{
};

TEST_P(WithdrawalRanges, TakenOrRefused)
{
    EXPECT_EQ(bufferOf(withdrawalBuffer(GetParam().values)) != nullptr, GetParam().sent);
}

// Number and category have the same limits as in a product request: zero is taken, -1 is not, and
// 499 is the last category. The name must not be empty or hold a hash or a control character such
// as the carriage return.
INSTANTIATE_TEST_SUITE_P(
    Values, WithdrawalRanges,
    testing::Values(WithdrawalCase{"NumberZero", {0, 12, QStringLiteral("a")}, true},
                    WithdrawalCase{"NumberMinusOne", {-1, 12, QStringLiteral("a")}, false},
                    WithdrawalCase{"CategoryZero", {1, 0, QStringLiteral("a")}, true},
                    WithdrawalCase{"CategoryMinusOne", {1, -1, QStringLiteral("a")}, false},
                    WithdrawalCase{"Category499", {1, 499, QStringLiteral("a")}, true},
                    WithdrawalCase{"Category500", {1, 500, QStringLiteral("a")}, false},
                    WithdrawalCase{"NameEmpty", {1, 12, QString()}, false},
                    WithdrawalCase{"NameHash", {1, 12, QStringLiteral("a#")}, false},
                    WithdrawalCase{"NameCarriageReturn", {1, 12, QStringLiteral("a\r")}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- on the wire

// A server on loopback that collects what each connection sends until it closes.
struct Collector {
    QTcpServer server;
    // Filled in the order in which the connections are accepted, which lets the tests check the
    // order of sending as well.
    QList<QByteArray> received; // one per connection, complete once closed
    int open = 0;
    Collector()
    {
        // Without a port number the system picks a free one; the tests read it from serverPort().
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting connections, so all of them
            // are taken here.
            while (QTcpSocket* s = server.nextPendingConnection()) {
                // The slots keep the index and not a reference, because a later append may move
                // the list's elements.
                const int index = int(received.size());
                received.append(QByteArray());
                ++open;
                QObject::connect(s, &QTcpSocket::readyRead,
                                 [this, s, index] { received[index] += s->readAll(); });
                // The request server reads one buffer and closes.
                QObject::connect(s, &QTcpSocket::readyRead, [this, s, index] {
                    // Slots run in the order they were connected, so the bytes just read are
                    // already added. TCP may deliver the 550 bytes in pieces, so the size is taken
                    // over the whole connection.
                    if (received[index].size() >= kProductSendBuffer)
                        s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, [this, s] {
                    --open;
                    // The socket is still sending its own signal here, so it must not be deleted
                    // at once.
                    s->deleteLater();
                });
            }
        });
    }
};

// Two buffers queued: two connections, each carrying exactly its 550 bytes, zeros and all;
// two reports of success and none of failure.
TEST(RequestQueueWire, EachBufferWholeOnItsOwnConnection)
{
    Collector collector;
    EditorRequestQueue queue(QStringLiteral("127.0.0.1"), collector.server.serverPort(),
                             QHostAddress::LocalHost);
    QSignalSpy done(&queue, &EditorRequestQueue::requestDone);
    ProductSendValues second = bike();
    second.name = QStringLiteral("Blue bike");
    // The bytes are copied before the temporary variant is gone, so they stay valid for the
    // comparisons below.
    const QByteArray first = *bufferOf(productSendBuffer(bike()));
    const QByteArray next = *bufferOf(productSendBuffer(second));
    queue.queue(first);
    queue.queue(next);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 2; }, 5000));
    // A report of success comes from the sending side and may arrive before the collector has read
    // everything, so the bytes are waited for separately.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return collector.received.size() == 2 && collector.received[0].size() >= 550 &&
                   collector.received[1].size() >= 550;
        },
        5000));
    // The wait accepts 550 bytes or more; the comparison is exact, so one byte too many fails
    // here. It also shows that the buffers arrive in the order they were queued.
    EXPECT_EQ(collector.received[0], first);
    EXPECT_EQ(collector.received[1], next);
    // The first argument of requestDone tells whether the request was sent.
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_TRUE(done.at(1).at(0).toBool());
    EXPECT_EQ(queue.size(), 0);
}

// Nobody listens: each request is reported as not sent, once, and the queue is empty. A
// third request after them is the only further report.
TEST(RequestQueueWire, RefusedConnectionReportsNotSentOnce)
{
    quint16 port = 0;
    {
        // Finds a free port and gives it up at the end of the scope, so that nobody listens on it
        // when the queue connects.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    EditorRequestQueue queue(QStringLiteral("127.0.0.1"), port, QHostAddress::LocalHost);
    QSignalSpy done(&queue, &EditorRequestQueue::requestDone);
    queue.queue(*bufferOf(productSendBuffer(bike())));
    // A withdrawal behind a product request: the failure of the first must not hold back the
    // second or keep it from being reported.
    queue.queue(*bufferOf(withdrawalBuffer({4711, 12, QStringLiteral("Red bike")})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 2; }, 5000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_FALSE(done.at(1).at(0).toBool());
    EXPECT_EQ(queue.size(), 0);
    // Queued after the failures, to show that the emptied queue still takes and reports a new
    // request.
    queue.queue(*bufferOf(productSendBuffer(bike())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() >= 3; }, 5000));
    // Lets a surplus report that is still waiting in the event loop arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(done.size(), 3) << "a request was reported twice";
    EXPECT_FALSE(done.at(2).at(0).toBool());
}

// Cleared before it could connect: the cleared request never reaches the server and is not
// reported; the request queued after it is the only one that arrives and is reported.
TEST(RequestQueueWire, ClearedQueueSendsNothing)
{
    Collector collector;
    EditorRequestQueue queue(QStringLiteral("127.0.0.1"), collector.server.serverPort(),
                             QHostAddress::LocalHost);
    QSignalSpy done(&queue, &EditorRequestQueue::requestDone);
    queue.queue(*bufferOf(productSendBuffer(bike())));
    // No events are processed between queue() and clear(), so the first request gets no chance to
    // be sent in between.
    queue.clear();
    EXPECT_EQ(queue.size(), 0);
    ProductSendValues other = bike();
    // A different name makes the two buffers differ, so the collector can tell which one arrived.
    other.name = QStringLiteral("Blue bike");
    const QByteArray after = *bufferOf(productSendBuffer(other));
    queue.queue(after);
    ASSERT_TRUE(QTest::qWaitFor([&] { return collector.received.contains(after); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() >= 1; }, 5000));
    // Gives a late report of the cleared request the chance to show up before the count of one is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(done.size(), 1);
    EXPECT_TRUE(done.at(0).at(0).toBool());
    // A connection opened for the cleared request may have been accepted without carrying
    // anything, so an empty entry is allowed.
    for (const QByteArray& got : collector.received)
        EXPECT_TRUE(got.isEmpty() || got == after) << "a cleared request was sent";
}

} // namespace
