// The address book's field widths on both sides: each field keeps its width and cuts one
// character more, in memory and through the file.

#include "tv/AddressBook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct WidthCase {
    std::string name;
    tv::AddressField field;
    int width;
    int chars;
};

const char* const kNames[tv::kAddressFieldCount] = {
    "Nickname",  "First",   "Last", "Email", "WebSite", "HomePhone", "CellularPhone", "Fax",
    "WorkPhone", "Address", "City", "State", "Zip",     "Country",   "Number"};
const int kWidths[tv::kAddressFieldCount] = {127, 127, 127, 51,  255, 19,  19, 19,
                                             19,  254, 127, 127, 49,  127, 14};

std::vector<WidthCase> cases()
{
    std::vector<WidthCase> out;
    for (int f = 0; f < tv::kAddressFieldCount; ++f) {
        const int w = kWidths[f];
        out.push_back({std::string(kNames[f]) + std::to_string(w), tv::AddressField(f), w, w});
        out.push_back(
            {std::string(kNames[f]) + std::to_string(w + 1), tv::AddressField(f), w, w + 1});
    }
    return out;
}

class AddressWidths : public testing::TestWithParam<WidthCase>
{
};

TEST_P(AddressWidths, KeptToTheFieldWidth)
{
    const WidthCase c = GetParam();
    EXPECT_EQ(tv::addressFieldWidth(c.field), c.width);
    tv::AddressRecord r;
    r.set(c.field, QString(c.chars, QChar(u'w')));
    EXPECT_EQ(r[c.field], QString(c.width, QChar(u'w')));
    // Through the file: the other fields stay empty and this one keeps its width.
    const QByteArray line = tv::formatAddressBook({r});
    const auto back = tv::parseAddressBook(line, tv::AddressReader::Book);
    ASSERT_EQ(back.size(), 1u);
    for (int f = 0; f < tv::kAddressFieldCount; ++f) {
        const QString want = f == int(c.field) ? QString(c.width, QChar(u'w')) : QString();
        EXPECT_EQ(back[0].fields[size_t(f)], want) << kNames[f];
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, AddressWidths, testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
