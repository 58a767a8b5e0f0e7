// The visit logs' text widths at both sides: nicknames of 35 characters in the ID card and
// product list logs and of 127 in the product pages log, pages of 127.

#include "VisitLog.h"

#include <gtest/gtest.h>

using namespace tv::graphs;

namespace
{

struct WidthCase {
    const char* name;
    LogFormat format;
    int nickname, page; // characters in the line
    int nicknameKept, pageKept;
};

class VisitLogWidths : public testing::TestWithParam<WidthCase>
{
};

TEST_P(VisitLogWidths, TextsCutToTheirWidths)
{
    const WidthCase c = GetParam();
    QByteArray line = ":";
    if (c.format == LogFormat::Pages)
        line += QByteArray(c.page, 'p') + '^';
    line += "05^03^2000^14^" + QByteArray(c.nickname, 'n') + "^7#";
    ASSERT_LE(line.size(), kMaxLine);
    const VisitLog log = VisitLog::parse(line + "\n", c.format);
    ASSERT_EQ(log.visits().size(), 1u);
    const Visit& v = log.visits()[0];
    EXPECT_EQ(log.nickname(v), QString(c.nicknameKept, QChar(u'n')));
    if (c.format == LogFormat::Pages) {
        EXPECT_EQ(log.page(v), QString(c.pageKept, QChar(u'p')));
    }
    EXPECT_EQ(v.tovlet, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, VisitLogWidths,
    testing::Values(WidthCase{"VisitorNickname35", LogFormat::Visitors, 35, 0, 35, 0},
                    WidthCase{"VisitorNickname36", LogFormat::Visitors, 36, 0, 35, 0},
                    WidthCase{"PagesNickname127", LogFormat::Pages, 127, 1, 127, 1},
                    WidthCase{"PagesNickname128", LogFormat::Pages, 128, 1, 127, 1},
                    WidthCase{"Page127", LogFormat::Pages, 1, 127, 1, 127},
                    WidthCase{"Page128", LogFormat::Pages, 1, 128, 1, 127}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
