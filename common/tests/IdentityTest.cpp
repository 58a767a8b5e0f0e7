/*
 * Checks the identity store against a real settings file under a test root. Values go in through
 * the store and come back both through it and through a raw QSettings on the same path, which pins
 * the key names on disk. The raw view also lets tests blank, drop or omit single values. Each test
 * builds its TestRoot before the store, because the file's path follows that root.
 */
#include "tv/Identity.h"
#include "TestRoot.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace
{

TEST(Identity, RoundTripThroughUserConfig)
{
    tvtest::TestRoot root;
    tv::IdentityStore store;
    EXPECT_EQ(store.filePath(), root.config() + "/Zothren/Lunetta.conf");
    EXPECT_FALSE(store.read());
    ASSERT_TRUE(store.write({"1234", "Bob", "5", "Paris"}));
    ASSERT_TRUE(store.writeGesso("x"));
    // A second store does the reading, so the values have to come from the file and not from the
    // object that wrote them.
    const auto id = tv::IdentityStore().read();
    ASSERT_TRUE(id);
    EXPECT_EQ(id->number, "1234");
    EXPECT_EQ(id->nickname, "Bob");
    EXPECT_EQ(id->country, "5");
    EXPECT_EQ(id->city, "Paris");
    // value names as the other programs read them
    QSettings raw(store.filePath(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Quenna").toString(), "1234");
    EXPECT_EQ(raw.value("Borvik").toString(), "Bob");
    EXPECT_EQ(raw.value("Talmo").toString(), "5");
    EXPECT_EQ(raw.value("Pellu").toString(), "Paris");
    EXPECT_EQ(raw.value("Gesso").toString(), "x");
}

class IdentityMissing : public ::testing::TestWithParam<const char*>
{
};

TEST_P(IdentityMissing, ReadFailsWhenAValueIsEmptyOrAbsent)
{
    tvtest::TestRoot root;
    tv::IdentityStore store;
    ASSERT_TRUE(store.write({"1", "n", "2", "c"}));
    {
        // The inner block matters: QSettings writes its pending changes when destroyed, so the
        // file is up to date before the store reads it.
        QSettings raw(store.filePath(), QSettings::IniFormat);
        raw.setValue(GetParam(), "");
    }
    EXPECT_FALSE(store.read()) << "empty " << GetParam();
    {
        QSettings raw(store.filePath(), QSettings::IniFormat);
        raw.remove(GetParam());
    }
    EXPECT_FALSE(store.read()) << "missing " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(EachValue, IdentityMissing,
                         ::testing::Values("Quenna", "Borvik", "Talmo", "Pellu"));

TEST(Identity, ValuesAreReadAsThirtyThreeCharactersAtMost)
{
    tvtest::TestRoot root;
    tv::IdentityStore store;
    // Forty characters go in and 33 come back; the other seven are dropped without an error.
    ASSERT_TRUE(store.write({"1", QString(40, 'n'), "2", "c"}));
    EXPECT_EQ(store.read()->nickname.size(), 33);
}

TEST(Identity, StoredValuesExistenceAndRemoval)
{
    tvtest::TestRoot root;
    tv::IdentityStore store;
    EXPECT_FALSE(store.exists());
    {
        // a partial identity: no city
        QSettings raw(store.filePath(), QSettings::IniFormat);
        raw.setValue("Quenna", "77");
        raw.setValue("Borvik", "Dan");
    }
    EXPECT_TRUE(store.exists());
    // stored() hands out whatever is there, with empty strings for the rest, while read() fails
    // unless all four values are filled.
    const tv::Identity partial = store.stored();
    EXPECT_EQ(partial.number, "77");
    EXPECT_EQ(partial.nickname, "Dan");
    EXPECT_TRUE(partial.country.isEmpty());
    EXPECT_TRUE(partial.city.isEmpty());
    ASSERT_TRUE(store.remove());
    EXPECT_FALSE(store.exists());
    EXPECT_TRUE(store.stored().number.isEmpty());
}

} // namespace
