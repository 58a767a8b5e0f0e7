// The visit log lines at both sides of the widths the statistics readers take: page names of
// 127 characters, nicknames of 35 and numbers of 10; every byte of the line is checked.

#include "WebRequest.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace tv::client;

namespace
{

struct WidthCase {
    const char* name;
    VisitorLog log;
    int page, nickname, number; // characters given
    int pageKept, nicknameKept, numberKept;
};

class VisitLineWidths : public testing::TestWithParam<WidthCase>
{
};

TEST_P(VisitLineWidths, FieldsCutToTheReadersWidths)
{
    const WidthCase c = GetParam();
    Visit v;
    v.log = c.log;
    v.page = QString(c.page, QChar(u'p'));
    v.nickname = QString(c.nickname, QChar(u'n'));
    v.number = QString(c.number, QChar(u'9'));
    const QDateTime when(QDate(2026, 3, 5), QTime(7, 59));
    QByteArray want = ":";
    if (c.log == VisitorLog::Pages)
        want += QByteArray(c.pageKept, 'p') + '^';
    want += "05^03^2026^07^" + QByteArray(c.nicknameKept, 'n') + '^' +
            QByteArray(c.numberKept, '9') + '#';
    const QByteArray line = visitorLine(v, when);
    EXPECT_EQ(line, want);
    EXPECT_LE(line.size(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, VisitLineWidths,
    testing::Values(WidthCase{"AllAtTheirWidths", VisitorLog::Pages, 127, 35, 10, 127, 35, 10},
                    WidthCase{"PageOnePast", VisitorLog::Pages, 128, 35, 10, 127, 35, 10},
                    WidthCase{"NicknameOnePast", VisitorLog::Pages, 1, 36, 10, 1, 35, 10},
                    WidthCase{"NumberOnePast", VisitorLog::Pages, 1, 1, 11, 1, 1, 10},
                    WidthCase{"AllFarPast", VisitorLog::Pages, 2000, 2000, 2000, 127, 35, 10},
                    WidthCase{"IdLineHasNoPage", VisitorLog::Id, 50, 36, 11, 0, 35, 10},
                    WidthCase{"ProductListLineHasNoPage", VisitorLog::ProductList, 50, 35, 10, 0,
                              35, 10}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
