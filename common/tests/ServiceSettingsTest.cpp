/*
 * Checks that service settings survive the trip to an ini file and back, and that bad or missing
 * values end in usable defaults. A TestRoot comes first in each test, since load() and save() work
 * on a file below it. The results are then read through a new load() or straight from the file
 * with QSettings and QFile.
 */
#include "tv/ServiceSettings.h"
#include "TestRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

namespace
{

TEST(ServiceSettings, WrittenWithDefaultsOwnerOnly)
{
    tvtest::TestRoot root;
    const QString path = root.path("Data/Service.ini");
    ASSERT_FALSE(QFileInfo::exists(path));
    const auto s = tv::ServiceSettings::load();
    ASSERT_TRUE(QFileInfo::exists(path));
    // Masks out the owner's read and write bits; whatever remains (group, other or execute) must
    // be zero. The User flags are masked too, since Qt reports the current user's rights apart
    // from the owner's.
    EXPECT_EQ(QFile::permissions(path) &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    EXPECT_EQ(s.presenceHost, "127.0.0.1");
    EXPECT_EQ(s.ftpUser, "Tovlets");
    EXPECT_EQ(s.presencePort, 1359);
    EXPECT_EQ(s.requestPort, 1321);
    QSettings raw(path, QSettings::IniFormat);
    // No save() was called, so load() itself must have written each of these keys.
    for (const char* key :
         {"Hosts/Presence", "Hosts/Request", "Hosts/Notice", "Hosts/Registration", "Hosts/Ftp",
          "Hosts/WebSite", "Ftp/User", "Ftp/Password", "Ftp/MemberDirectory", "Close/Word",
          "Close/Code", "Net/BindAddress", "Ports/Presence", "Ports/Request", "Ports/Notice",
          "Ports/Registration", "Ports/Ftp", "Ports/WebSite"})
        EXPECT_TRUE(raw.contains(key)) << key;
}

TEST(ServiceSettings, ReadsWhatWasWrittenAndKeepsMode)
{
    tvtest::TestRoot root;
    tv::ServiceSettings s;
    s.presenceHost = "127.3.4.5";
    s.ftpPassword = "secret";
    s.closeWord = "Qwertyu";
    s.closeCode = "12345";
    s.bindAddress = "127.3.4.6";
    s.noticePort = 2354;
    ASSERT_TRUE(s.save());
    const auto r = tv::ServiceSettings::load();
    EXPECT_EQ(r.presenceHost, "127.3.4.5");
    EXPECT_EQ(r.ftpPassword, "secret");
    EXPECT_EQ(r.closeWord, "Qwertyu");
    EXPECT_EQ(r.closeCode, "12345");
    EXPECT_EQ(r.noticePort, 2354);
    EXPECT_EQ(r.localIpText(), "127.3.4.6");
    EXPECT_EQ(r.bindHostAddress(), QHostAddress("127.3.4.6"));
    // One host was changed and two kept their default, so the same address stands twice: the list
    // does not drop duplicates.
    EXPECT_EQ(r.serviceHosts(), (QStringList{"127.3.4.5", "127.0.0.1", "127.0.0.1"}));
    EXPECT_EQ(QFile::permissions(tv::ServiceSettings::defaultPath()) &
                  (QFile::ReadOther | QFile::ReadGroup),
              QFileDevice::Permissions());
}

TEST(ServiceSettings, BadPortsFallBackToDefaults)
{
    tvtest::TestRoot root;
    // Writes a valid file first, so that just the three values below are bad.
    tv::ServiceSettings().save();
    {
        // The inner scope matters: QSettings writes its changes out at the latest when destroyed,
        // which must happen before load() reads the file.
        QSettings raw(tv::ServiceSettings::defaultPath(), QSettings::IniFormat);
        raw.setValue("Ports/Presence", "banana");
        // Above 65535, the highest port; cut to 16 bits it would pass as 4464 instead of falling
        // back to 1321.
        raw.setValue("Ports/Request", 70000);
        raw.setValue("Net/BindAddress", "not-an-address");
    }
    const auto s = tv::ServiceSettings::load();
    EXPECT_EQ(s.presencePort, 1359);
    EXPECT_EQ(s.requestPort, 1321);
    EXPECT_EQ(s.bindHostAddress(), QHostAddress(QHostAddress::AnyIPv4));
}

} // namespace
