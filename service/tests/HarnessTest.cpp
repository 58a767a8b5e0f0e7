// The end-to-end harness itself: a simulated user is set up against its own service.
#include "ServiceHarness.h"
#include "SimUser.h"
#include "tv/CodePage.h"

#include "tv/ServiceSettings.h"

#include <gtest/gtest.h>

namespace
{

TEST(Harness, SimulatedUserPointsAtItsServiceWithARegisteredIdentity)
{
    tvtest::ServiceOptions o;
    o.program = QStringLiteral(TVS_SERVICE_PROGRAM);
    // The ftpHost and ftpPassword checks below hold even with this off: they compare the user's
    // settings file with the values the service object reports.
    o.ftp = false;
    tvtest::ServiceHarness service(o);
    ASSERT_TRUE(service.start()) << service.errorText().toStdString();

    tvtest::SimUser user(service);
    ASSERT_FALSE(user.address().isEmpty());
    // Two distinct addresses let the checks below tell the user's bindAddress from the service's
    // presenceHost; with one shared address, a swap of the two would pass.
    EXPECT_NE(user.address(), service.address());
    const auto id = user.registerAccount(QStringLiteral("Dan"), QStringLiteral("pw1234"));
    ASSERT_TRUE(id.has_value());
    const auto stored = user.identity();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->number, id->number);
    EXPECT_EQ(stored->nickname, "Dan");

    const tv::ServiceSettings s =
        tv::ServiceSettings::load(user.path(QStringLiteral("Data/Service.ini")));
    EXPECT_EQ(s.presenceHost, service.address());
    EXPECT_EQ(s.ftpHost, service.address());
    EXPECT_EQ(s.ftpPassword, service.ftpPassword());
    EXPECT_EQ(s.closeWord, service.closeWord());
    EXPECT_EQ(s.closeCode, service.closeCode());
    EXPECT_EQ(s.bindAddress, user.address());
    EXPECT_EQ(s.webSitePort, service.ports().webSitePort);

    // The registered identity is one the service accepts.
    const QByteArray a = "a:" + tv::toWire(id->number) + "^Dan^31^-1^12^Haifa^0^# \r\n";
    // A missing reply becomes an empty array, so the comparison fails instead of reading an empty
    // optional. Only the first byte of the answer is compared.
    EXPECT_EQ(service.exchange(s.presencePort, a, 5000, user.address()).value_or("").left(1), "O");

    {
        // The variables are checked while scope lives; the closing brace destroys it, and the
        // check after it shows that TOVERA_ROOT no longer names this user's root.
        const auto scope = user.activate();
        EXPECT_EQ(qEnvironmentVariable("TOVERA_ROOT"), user.root());
        EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME"), user.config());
    }
    EXPECT_NE(qEnvironmentVariable("TOVERA_ROOT"), user.root());
    EXPECT_TRUE(service.stop());
}

} // namespace
