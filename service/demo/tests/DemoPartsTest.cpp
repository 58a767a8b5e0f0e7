// The demo crowd's parts without a service: the cast, the files a member publishes, the
// pictures, and the private chat answers over real sockets on loopback.

#include "ChatWire.h"
#include "DemoCast.h"
#include "DemoChat.h"
#include "DemoFiles.h"
#include "DemoPictures.h"
#include "IdFile.h"
#include "PresenceLines.h"
#include "ProductPage.h"
#include "ProductStore.h"
#include "QtPrinters.h"
#include "tv/LoopbackAddress.h"
#include "tv/Names.h"
#include "tv/TextFile.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tvs::demo;

namespace
{

// Goes through the cast once and gathers nicknames and category ids in sets. A set drops
// duplicates, so the two size checks at the end count distinct values. The trace names the member
// whose check failed.
TEST(DemoCast, EveryMemberResolvesAndCanBeListed)
{
    QSet<QString> nicknames;
    QSet<int> categories;
    for (const DemoProfile& p : demoCast()) {
        SCOPED_TRACE(p.nickname.toStdString());
        EXPECT_EQ(tv::sanitizeNickname(p.nickname), p.nickname);
        EXPECT_FALSE(nicknames.contains(p.nickname));
        nicknames.insert(p.nickname);
        // A category id of 0 or less counts as unresolved here, while the country index below may
        // be 0.
        const int category = categoryId(p.categoryRoot, p.categoryEntry);
        EXPECT_GT(category, 0);
        categories.insert(category);
        EXPECT_GE(countryIndex(p.country), 0);
        // answerText() puts the caller's name where %1 stands, so a member's answer without it
        // could not greet the caller by name.
        EXPECT_TRUE(p.answer.contains(QLatin1String("%1")));
        EXPECT_FALSE(p.roomLines.isEmpty());
        ASSERT_FALSE(p.products.isEmpty());
        for (const DemoProduct& product : p.products) {
            // A product without a price may leave its currency unresolved. With a price, index 0
            // is refused too.
            if (!product.price.isEmpty()) {
                EXPECT_GT(currencyIndex(product.currency), 0) << product.currency.toStdString();
            }
            EXPECT_GE(product.status, 0);
            EXPECT_LE(product.status, 3);
        }
    }
    EXPECT_EQ(nicknames.size(), 12);
    EXPECT_GE(categories.size(), 3);
}

struct AnswerRow {
    const char* name;
    const char* caller;
    int nth;
    const char* startsWith; // empty: no answer
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages instead
// of the struct's raw bytes.
void PrintTo(const AnswerRow& r, std::ostream* os)
{
    *os << r.name;
}
class AnswerText : public ::testing::TestWithParam<AnswerRow>
{
};
TEST_P(AnswerText, FollowsTheConversation)
{
    const AnswerRow& r = GetParam();
    const QString text =
        answerText(QStringLiteral("Hi %1, Marla here."), QLatin1String(r.caller), r.nth);
    // The empty expectation needs its own branch: every string starts with an empty prefix, so
    // startsWith() would pass whatever answer came back.
    if (*r.startsWith == 0) {
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    } else {
        EXPECT_TRUE(text.startsWith(QLatin1String(r.startsWith))) << text.toStdString();
    }
}
// The rows sit on the edges of the answer count: 0, 1, 2, kMaxAnswers and one more. The row names
// become test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Rows, AnswerText,
    ::testing::Values(AnswerRow{"FirstLineNamesTheCaller", "Dan", 1, "Hi Dan, Marla here."},
                      AnswerRow{"CallerWithoutName", "", 1, "Hi there, Marla here."},
                      AnswerRow{"LaterLinesSayItIsADemo", "Dan", 2, "I am one of the demo"},
                      AnswerRow{"LastAnswer", "Dan", kMaxAnswers, "I am one of the demo"},
                      AnswerRow{"QuietAfterTheLast", "Dan", kMaxAnswers + 1, ""},
                      AnswerRow{"NoZerothAnswer", "Dan", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DemoChat, TypedLineIsCharacterPairsEndedByCarriageReturn)
{
    tv::chat::UnitReader reader;
    reader.feed(typedLine(QStringLiteral("Ol\u00e1 \u20ac! \u0141")));
    QByteArray chars;
    tv::chat::ChatUnit u;
    // Collects the units until the reader has no complete one left. A unit of another kind fails
    // the test, as the line should consist of characters alone.
    while (reader.next(&u)) {
        EXPECT_EQ(u.kind, tv::chat::ChatUnit::Character);
        chars += u.ch;
    }
    EXPECT_EQ(chars, QByteArray("Ol\xe1 \x80! ?\r")); // the code page holds the euro, not "\u0141"
}

// Publishes one member into a temporary directory, then reads the result back through the editor's
// and the client's own readers, so writer and readers have to agree on the formats.
TEST(DemoFiles, MemberPublishesCardListPagesAndPictures)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The checks below expect the name Marla, so she has to stay first in the cast.
    const DemoProfile& marla = demoCast().front();
    // The country travels as the decimal text of its index; the store.load() call below turns it
    // back into a number.
    const tv::Identity id{QStringLiteral("1001"), marla.nickname,
                          QString::number(countryIndex(marla.country)), marla.city};
    // A visitor log of an earlier run stays; a page of an earlier cast goes.
    QDir().mkpath(root + QStringLiteral("/Data"));
    QDir().mkpath(root + QStringLiteral("/Www"));
    tv::writeTextFile(root + QStringLiteral("/Data/Hlist.tvr"), ":old.htm^01^01^2026^10^Dan^5#\n");
    tv::writeTextFile(root + QStringLiteral("/Www/gone.htm"), "old");

    QString error;
    const auto published =
        writeMemberFiles(marla, id, 427, root, QStringLiteral("127.0.0.1"), &error);
    // Has to be fatal: the lines below dereference the result.
    ASSERT_TRUE(published) << error.toStdString();
    ASSERT_EQ(published->size(), marla.products.size());
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/Data/Hlist.tvr")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/Www/gone.htm")));

    tv::editor::ProductStore store(root + QStringLiteral("/Www"), root + QStringLiteral("/Data"));
    ASSERT_EQ(store.load(id.nickname, id.country.toInt(), id.city).pra, tv::editor::PraRead::Ok);
    ASSERT_EQ(store.list().count(), marla.products.size());
    for (const PublishedProduct& p : *published) {
        SCOPED_TRACE(p.send.name.toStdString());
        EXPECT_EQ(p.send.number, 1001);
        EXPECT_EQ(p.send.category, 427);
        EXPECT_EQ(p.send.nickname, QStringLiteral("Marla"));
        // The send buffer comes back as a variant; holding a QByteArray means that the product
        // could be encoded.
        EXPECT_TRUE(std::holds_alternative<QByteArray>(tv::editor::productSendBuffer(p.send)));
        const auto page = tv::editor::readProductPage(root + QStringLiteral("/Www/") + p.page);
        ASSERT_EQ(page.error, tv::editor::PageReadError::None);
        EXPECT_EQ(page.content.title, p.send.name);
        EXPECT_EQ(page.content.picture, p.picture);
        // An image that is missing or cannot be decoded loads as a null QImage of size 0 x 0, so
        // the size check catches that as well.
        const QImage picture(root + QStringLiteral("/Www/") + p.picture);
        EXPECT_EQ(picture.size(), QSize(kPictureWidth, kPictureHeight));
        bool listed = false;
        for (const auto& r : store.list().records())
            listed = listed || (r.name == p.send.name && r.page == p.page && r.advertised());
        EXPECT_TRUE(listed);
    }
    // One id is expected however many products were published, since they share category 427.
    EXPECT_EQ(tv::client::readPronIds(root + QStringLiteral("/Www/Pron.tvr")),
              std::vector<int>{427});
    const auto card = tv::client::readIdFile(root + QStringLiteral("/Www/Id.tvr"));
    ASSERT_TRUE(card);
    EXPECT_EQ((*card)[tv::client::IdField::Email], marla.email);
    EXPECT_EQ((*card)[tv::client::IdField::Number], QStringLiteral("1001"));
    for (const char* banner :
         {"tapet.gif", "tobuy_big.jpg", "forsale_big.jpg", "buyswap_big.jpg", "saleswap_big.jpg"})
        EXPECT_FALSE(QImage(root + QStringLiteral("/Data/") + QLatin1String(banner)).isNull())
            << banner;
}

TEST(DemoPictures, MotifsDiffer)
{
    // Compares against one picture twice, changing first the motif and then the colour, so each
    // argument has to affect the result by itself.
    const QImage lamp = productPicture(Motif::Lamp, 0xff336699);
    EXPECT_NE(lamp, productPicture(Motif::Bicycle, 0xff336699));
    EXPECT_NE(lamp, productPicture(Motif::Lamp, 0xff993366));
    // A caption is drawn on the banner: more than the pill's two colours.
    const QImage banner = statusBanner(1);
    QSet<QRgb> colours;
    for (int x = 20; x < 74; ++x)
        colours.insert(banner.pixel(x, 12));
    EXPECT_GT(colours.size(), 2);
}

// Gives each test its own listening DemoChat. Server and client sockets share the test's thread,
// so the chat accepts, reads and answers only while the event loop runs, which is what the signal
// spy and qWaitFor() provide.
struct ChatFixture : ::testing::Test {
    QString address = tv::pickLoopbackAddress(250, 254, {1361}, {});
    DemoChat chat{QStringLiteral("Hello %1!")};

    void SetUp() override
    {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs without
        // a listener.
        ASSERT_FALSE(address.isEmpty());
        chat.setAnswerDelay(std::chrono::milliseconds(0));
        ASSERT_TRUE(chat.listen(QHostAddress(address), 1361));
    }
    std::unique_ptr<QTcpSocket> call()
    {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress(address), 1361);
        // This can succeed before the chat has seen the caller, because the kernel completes the
        // connection for a listening socket. ASSERT_TRUE would not compile here, as it needs a
        // function returning void.
        EXPECT_TRUE(s->waitForConnected(5000));
        return s;
    }
    static QByteArray typed(const QByteArray& text)
    {
        QByteArray out;
        for (char c : text)
            out += tv::chat::characterPair(c);
        return out;
    }
};

// Four carriage returns give one answer: the first line is empty, the second holds two spaces, "x"
// is erased with one backspace to spare, and "Ho", backspace, "i" becomes "Hi".
TEST_F(ChatFixture, AnswersEachFinishedLineOnly)
{
    QSignalSpy answered(&chat, &DemoChat::answered);
    auto s = call();
    // Backspaces and blank lines are no line; the name arrives first.
    s->write(tv::chat::namePairs(QStringLiteral("Dan")) + typed("\r  \rx\b\b\rHo\bi\r"));
    ASSERT_TRUE(answered.wait(5000));
    EXPECT_EQ(answered.front().at(0).toString(), QStringLiteral("Dan"));
    EXPECT_EQ(answered.front().at(1).toString(), QStringLiteral("Hi"));
    EXPECT_EQ(answered.front().at(2).toString(), QStringLiteral("Hello Dan!"));
    // The answer may arrive in pieces, so this waits for its full length. qWaitFor() runs the
    // server's side between polls of the client socket.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        s->waitForReadyRead(20);
        return s->bytesAvailable() >= typedLine(QStringLiteral("Hello Dan!")).size();
    }));
    EXPECT_EQ(s->readAll(), typedLine(QStringLiteral("Hello Dan!")));
}

TEST_F(ChatFixture, CallersBeyondTheCapAndEndlessLinesAreCutOff)
{
    // Owning the sockets here keeps the calls open; a destroyed one would hang up and lower the
    // connection count.
    std::vector<std::unique_ptr<QTcpSocket>> callers;
    for (int i = 0; i < DemoChat::kMaxConnections; ++i)
        callers.push_back(call());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return chat.connectionCount() == DemoChat::kMaxConnections; }));
    // The caller over the cap still connects at TCP level, so call() passes; the refusal shows
    // afterwards as a disconnect.
    auto extra = call();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        extra->waitForReadyRead(20);
        return extra->state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_EQ(chat.connectionCount(), DemoChat::kMaxConnections);

    QTcpSocket* talker = callers.front().get();
    // One character over the limit and no carriage return, so the line never finishes and its
    // length alone has to end the call.
    talker->write(typed(QByteArray(DemoChat::kMaxLineChars + 1, 'a')));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        talker->waitForReadyRead(20);
        return talker->state() == QAbstractSocket::UnconnectedState;
    }));
    // Exactly one connection fewer: the talker's place is released and the other callers stay.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return chat.connectionCount() == DemoChat::kMaxConnections - 1; }));
}

} // namespace
