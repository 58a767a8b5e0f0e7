// The main client's product list and directory requests at both sides of their limits:
// each product field at its width and one past it, the 255-character line of the list file,
// and the last values a request takes beside the first ones it refuses.

#include "Records.h"
#include "RequestQueue.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tv::client;

namespace
{

struct Fields {
    int nick = 3, name = 4, city = 5, price = 2, page = 5, date = 8;
};

QByteArray lineOf(const Fields& f)
{
    return "1^0^5^" + QByteArray(f.nick, 'n') + '^' + QByteArray(f.name, 'm') + "^12^" +
           QByteArray(f.city, 'c') + '^' + QByteArray(f.price, '9') + "^0^x^1.2.3.4^" +
           QByteArray(f.page, 'p') + "??" + QByteArray(f.date, 'd') + "^!";
}

struct WidthCase {
    const char* name;
    Fields given;
    Fields kept;
};

class ProductLineWidths : public testing::TestWithParam<WidthCase>
{
};

TEST_P(ProductLineWidths, FieldsCutToTheirWidths)
{
    const auto r = parseProductLine(lineOf(GetParam().given));
    ASSERT_TRUE(r.has_value());
    const Fields k = GetParam().kept;
    EXPECT_EQ(r->ownerNickname, QString(k.nick, QChar(u'n')));
    EXPECT_EQ(r->productName, QString(k.name, QChar(u'm')));
    EXPECT_EQ(r->city, QString(k.city, QChar(u'c')));
    EXPECT_EQ(r->price, QString(k.price, QChar(u'9')));
    EXPECT_EQ(r->page, QString(k.page, QChar(u'p')));
    EXPECT_EQ(r->date, QString(k.date, QChar(u'd')));
    EXPECT_EQ(r->ownerIp, QStringLiteral("1.2.3.4"));
    EXPECT_TRUE(r->online());
}

Fields with(std::function<void(Fields&)> change)
{
    Fields f;
    change(f);
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ProductLineWidths,
    testing::Values(WidthCase{"Nickname64", with([](Fields& f) { f.nick = 64; }),
                              with([](Fields& f) { f.nick = 64; })},
                    WidthCase{"Nickname65", with([](Fields& f) { f.nick = 65; }),
                              with([](Fields& f) { f.nick = 64; })},
                    WidthCase{"Name127", with([](Fields& f) { f.name = 127; }),
                              with([](Fields& f) { f.name = 127; })},
                    WidthCase{"Name128", with([](Fields& f) { f.name = 128; }),
                              with([](Fields& f) { f.name = 127; })},
                    WidthCase{"City33", with([](Fields& f) { f.city = 33; }),
                              with([](Fields& f) { f.city = 33; })},
                    WidthCase{"City34", with([](Fields& f) { f.city = 34; }),
                              with([](Fields& f) { f.city = 33; })},
                    WidthCase{"Price12", with([](Fields& f) { f.price = 12; }),
                              with([](Fields& f) { f.price = 12; })},
                    WidthCase{"Price13", with([](Fields& f) { f.price = 13; }),
                              with([](Fields& f) { f.price = 12; })},
                    WidthCase{"Page99", with([](Fields& f) { f.page = 99; }),
                              with([](Fields& f) { f.page = 99; })},
                    WidthCase{"Page100", with([](Fields& f) { f.page = 100; }),
                              with([](Fields& f) { f.page = 99; })},
                    WidthCase{"Date13", with([](Fields& f) { f.date = 13; }),
                              with([](Fields& f) { f.date = 13; })},
                    WidthCase{"Date14", with([](Fields& f) { f.date = 14; }),
                              with([](Fields& f) { f.date = 13; })}),
    [](const auto& info) { return std::string(info.param.name); });

struct FileLineCase {
    const char* name;
    int lineChars; // without the line feed
    bool taken;
};

class ProductListFileLines : public testing::TestWithParam<FileLineCase>
{
};

// The file is read in lines of 255 characters, the line feed included: a product line of
// 254 characters and its line feed is a product, one of 255 loses its marker to the cut.
// The product after it is read either way.
TEST_P(ProductListFileLines, TwoHundredFiftyFiveWithTheLineFeed)
{
    const int base = int(lineOf(Fields{}).size()) - 4;
    Fields padded;
    padded.name = GetParam().lineChars - base;
    const QByteArray line = lineOf(padded);
    ASSERT_EQ(line.size(), GetParam().lineChars);
    const QByteArray next = lineOf(Fields{});
    const auto records = parseProductListFile(line + "\n" + next + "\n");
    ASSERT_EQ(records.size(), GetParam().taken ? 2u : 1u);
    EXPECT_EQ(records.back().productName, QStringLiteral("mmmm"));
    if (GetParam().taken) {
        EXPECT_EQ(records.front().productName, QString(127, QChar(u'm')));
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ProductListFileLines,
                         testing::Values(FileLineCase{"Chars254", 254, true},
                                         FileLineCase{"Chars255", 255, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TakenCase {
    const char* name;
    std::function<bool(RequestQueue&)> call;
};

void PrintTo(const TakenCase& c, std::ostream* os)
{
    *os << c.name;
}

class RequestsTaken : public testing::TestWithParam<TakenCase>
{
};

// The last values each check takes: the request is queued.
TEST_P(RequestsTaken, QueuedAtTheLimit)
{
    RequestQueue q("127.0.0.1", 9, {}, "/nonexistent");
    EXPECT_TRUE(GetParam().call(q));
    EXPECT_EQ(q.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RequestsTaken,
    testing::Values(
        TakenCase{"ListCategoryZero", [](RequestQueue& q) { return q.queueProductListRequest(0); }},
        TakenCase{"ListCategory499",
                  [](RequestQueue& q) { return q.queueProductListRequest(499); }},
        TakenCase{"NumberZero",
                  [](RequestQueue& q) {
                      return q.queueRegistration("0", 1, "Dan", {}, 0, "1", "1.2.3.4");
                  }},
        TakenCase{"CountryZero",
                  [](RequestQueue& q) {
                      return q.queueRegistration("3", 1, "Dan", {}, 0, "0", "1.2.3.4");
                  }},
        TakenCase{"TwoLetterNickname",
                  [](RequestQueue& q) {
                      return q.queueRegistration("3", 1, "Da", {}, 0, "1", "1.2.3.4");
                  }},
        TakenCase{"SevenCharacterIp",
                  [](RequestQueue& q) {
                      return q.queueRegistration("3", 1, "Dan", {}, 0, "1", "1.2.3.4");
                  }},
        TakenCase{"RegistrationCategory499",
                  [](RequestQueue& q) {
                      return q.queueRegistration("3", 499, "Dan", {}, 0, "1", "1.2.3.4");
                  }},
        TakenCase{"CountWithText",
                  [](RequestQueue& q) {
                      return q.queueRegistration("3", 1, "Dan", "31^", 1, "1", "1.2.3.4");
                  }},
        TakenCase{"DeregistrationCategoryZero",
                  [](RequestQueue& q) { return q.queueDeregistration("3", 0, "Da", {}, 0, "0"); }},
        TakenCase{
            "DeregistrationCategory499",
            [](RequestQueue& q) { return q.queueDeregistration("3", 499, "Dan", {}, 0, "1"); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
