// The product send and withdrawal buffers, byte for byte, and the values they refuse.

#include "RequestLines.h"

#include <gtest/gtest.h>

using namespace tv::editor;

namespace
{

// A set of values that passes every check. Tests change one or two of them, so a refusal can be
// traced to that change.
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

QByteArray text(const std::variant<QByteArray, InvalidRequest>& r)
{
    const QByteArray* b = std::get_if<QByteArray>(&r);
    // Building from the plain pointer stops at the first zero byte, which cuts off the padding and
    // leaves the line alone to compare.
    return b ? QByteArray(b->constData()) : QByteArray("<refused>");
}

TEST(RequestLinesTest, AProductSendFillsAZeroedBufferOf550Bytes)
{
    const auto r = productSendBuffer(bike());
    ASSERT_TRUE(std::holds_alternative<QByteArray>(r));
    const QByteArray& buffer = std::get<QByteArray>(r);
    EXPECT_EQ(buffer.size(), 550);
    const QByteArray line = "F:^4711^0^12^2^Ann^Red bike^101^Haifa^9.50^166^bike.htm^\r\n";
    EXPECT_EQ(buffer.left(line.size()), line);
    // The line has 58 bytes, so 492 zeros must follow it.
    EXPECT_EQ(buffer.mid(line.size()), QByteArray(550 - line.size(), '\0'));
}

TEST(RequestLinesTest, AnEmptyPriceGoesAsNoneWithCurrencyZeroAndAnEmptyPageAsNone)
{
    ProductSendValues v = bike();
    v.price.clear();
    // The currency stays at 166 here; the 0 in the expected line shows that it is ignored without
    // a price.
    v.page.clear();
    EXPECT_EQ(text(productSendBuffer(v)), "F:^4711^0^12^2^Ann^Red bike^101^Haifa^NONE^0^NONE^\r\n");
}

TEST(RequestLinesTest, AWithdrawalFillsAZeroedBufferOf500Bytes)
{
    const auto r = withdrawalBuffer({4711, 12, QStringLiteral("Red bike")});
    ASSERT_TRUE(std::holds_alternative<QByteArray>(r));
    EXPECT_EQ(std::get<QByteArray>(r).size(), 500);
    // The line ends in a space before the line break, unlike the product line.
    EXPECT_EQ(text(r), "H:4711^12^Red bike^ \r\n");
}

// One bad value: a name, which becomes part of the test's name and so may hold just letters,
// digits and underscores, and a function that spoils the valid values. A plain function pointer is
// enough because the lambdas capture nothing.
struct InvalidRow {
    const char* name;
    void (*change)(ProductSendValues&);
};

class InvalidSendTest : public ::testing::TestWithParam<InvalidRow>
{
};

// Runs once per row. The message is the same for all of them, so it does not tell which value was
// refused.
TEST_P(InvalidSendTest, IsRefusedWithTheMessage)
{
    ProductSendValues v = bike();
    GetParam().change(v);
    const auto r = productSendBuffer(v);
    ASSERT_TRUE(std::holds_alternative<InvalidRequest>(r)) << text(r).toStdString();
    EXPECT_EQ(std::get<InvalidRequest>(r).message,
              "Error: \"ProductSend()\" - invalid parameter encountered.");
}

// Category 500 and the statuses 0 and 7 lie one step outside the accepted ranges 0 to 499 and 1 to
// 6. The name of 600 letters passes the check of the text itself and is refused later, when the
// finished line does not fit into 550 bytes.
INSTANTIATE_TEST_SUITE_P(
    Rows, InvalidSendTest,
    ::testing::Values(InvalidRow{"NegativeNumber", [](ProductSendValues& v) { v.number = -1; }},
                      InvalidRow{"NegativeCountry", [](ProductSendValues& v) { v.country = -1; }},
                      InvalidRow{"Category500", [](ProductSendValues& v) { v.category = 500; }},
                      InvalidRow{"Status0", [](ProductSendValues& v) { v.status = 0; }},
                      InvalidRow{"Status7", [](ProductSendValues& v) { v.status = 7; }},
                      InvalidRow{"EmptyName", [](ProductSendValues& v) { v.name.clear(); }},
                      InvalidRow{"EmptyCity", [](ProductSendValues& v) { v.city.clear(); }},
                      // Texts that would change the line the server reads.
                      InvalidRow{"CaretInName", [](ProductSendValues& v) { v.name = "a^b"; }},
                      InvalidRow{"LineBreakInCity",
                                 [](ProductSendValues& v) { v.city = "Haifa\r\nG:12"; }},
                      InvalidRow{"TooLongForTheBuffer",
                                 [](ProductSendValues& v) { v.name = QString(600, u'x'); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestLinesTest, AWithdrawalRefusesOutOfRangeValues)
{
    const QString message = "Error: \"DeleteSend()\" - invalid parameter encountered.";
    // One row per check: negative number, category above 499, empty name, and a name with a
    // control character. The other values of each row are valid.
    for (const WithdrawalValues& v :
         {WithdrawalValues{-1, 12, "x"}, WithdrawalValues{1, 500, "x"}, WithdrawalValues{1, 12, ""},
          WithdrawalValues{1, 12, "a\nb"}}) {
        const auto r = withdrawalBuffer(v);
        ASSERT_TRUE(std::holds_alternative<InvalidRequest>(r)) << text(r).toStdString();
        EXPECT_EQ(std::get<InvalidRequest>(r).message, message);
    }
}

} // namespace
