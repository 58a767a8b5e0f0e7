// The installed Tv_Register as a process of a simulated user, driven through winbus by its
// control ids, against the reference service.
#include "QtPrinters.h"
#include "ServiceHarness.h"
#include "SimUser.h"
#include "TestRoot.h"
#include "tv/CodePage.h"
#include "tv/TextFile.h"
#include "tv/Winbus.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Drives the installed program from outside: it is launched as a process of a simulated user, its
// controls are filled and pressed by number over winbus, and the results are read from exit codes,
// the stored identity and files. The fixture starts a service, builds the user on it and puts a
// marker script where the main client would be. The tests that use the window activate the user
// before looking for it and hold that scope to their end. The last test needs neither service nor
// user and covers a start without a display.
constexpr int kWait = 20000;
const QString kClass = QStringLiteral("MainReg32WClass");

struct RegisterProgram : ::testing::Test {
    std::unique_ptr<tvtest::ServiceHarness> service;
    std::unique_ptr<tvtest::SimUser> user;

    void SetUp() override
    {
        if (!QFile::exists(tvtest::installedRoot() + "/Tv_Register"))
            FAIL() << "Tv_Register is not installed in the test root";
        tvtest::ServiceOptions o;
        o.secondLo = 240;
        o.secondHi = 244;
        o.ftp = false;
        service = std::make_unique<tvtest::ServiceHarness>(o);
        ASSERT_TRUE(service->start()) << service->errorText().toStdString();
        user = std::make_unique<tvtest::SimUser>(*service);
        // the main client stands in as a script that notes its start
        const QString tovera = user->path("Tovera");
        // Whatever sits at this path is removed first, so the script becomes a new file and is not
        // written into an existing one.
        QFile::remove(tovera);
        tv::writeBinaryFile(tovera, "#!/bin/sh\necho started > \"$TOVERA_ROOT/Tovera.started\"\n");
        QFile::setPermissions(tovera, QFile::permissions(tovera) | QFile::ExeOwner);
    }
};

TEST_F(RegisterProgram, NewUserRegistersAndOkStartsTheMainClient)
{
    QProcess* p = user->launch("Tv_Register");
    ASSERT_TRUE(p);
    const auto scope = user->activate();
    ASSERT_TRUE(tv::winbus::waitForWindow(kClass, kWait));
    // a second start finds the window and ends at once
    QProcess* second = user->launch("Tv_Register");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->waitForFinished(kWait));
    EXPECT_EQ(second->exitCode(), 0);

    EXPECT_TRUE(tv::winbus::setText(kClass, 411, "Ann Lee"));
    EXPECT_TRUE(tv::winbus::setText(kClass, 412, "ann@example.org"));
    EXPECT_TRUE(tv::winbus::setText(kClass, 413, "Israel"));
    EXPECT_TRUE(tv::winbus::setText(kClass, 414, "Haifa"));
    EXPECT_TRUE(tv::winbus::setText(kClass, 415, "pw1234"));
    // The exchange runs in the other process, so the test polls the stored identity afterwards
    // instead of expecting it at once.
    EXPECT_TRUE(tv::winbus::postCommand(kClass, 431));
    ASSERT_TRUE(QTest::qWaitFor([&] { return user->identity().has_value(); }, kWait));
    const tv::Identity id = *user->identity();
    EXPECT_EQ(id.nickname, "Ann-Lee");
    // The identity keeps the country as a number in text form; the card checked below holds the
    // name.
    EXPECT_EQ(id.country, "81");
    EXPECT_EQ(id.city, "Haifa");
    EXPECT_GT(id.number.toLongLong(), 0);

    EXPECT_TRUE(tv::winbus::postCommand(kClass, 433));
    ASSERT_TRUE(p->waitForFinished(kWait));
    EXPECT_EQ(p->exitCode(), 0);
    // Polled for, because the script is a process of its own and may write its marker after
    // Tv_Register has ended.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(user->path("Tovera.started")); }, kWait));
    const QByteArray card = tv::readFile(user->path("Www/Id.tvr")).value_or("");
    EXPECT_EQ(card, ":Ann-Lee\r\n:\r\n:\r\n:ann@example.org\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:\r\n"
                    ":Haifa\r\n:\r\n:\r\n:Israel\r\n:" +
                        tv::toWire(id.number) + "\r\n<Info>");
}

TEST_F(RegisterProgram, CancelEndsWithoutAnIdentity)
{
    QProcess* p = user->launch("Tv_Register");
    ASSERT_TRUE(p);
    const auto scope = user->activate();
    ASSERT_TRUE(tv::winbus::waitForWindow(kClass, kWait));
    EXPECT_TRUE(tv::winbus::postCommand(kClass, 432));
    ASSERT_TRUE(p->waitForFinished(kWait));
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_FALSE(user->identityStore().exists());
    EXPECT_FALSE(QFile::exists(user->path("Tovera.started")));
}

TEST(RegisterWithoutDisplay, SaysSoPlainlyAndEndsWithAFailure)
{
    const QString program = tvtest::installedRoot() + "/Tv_Register";
    if (!QFile::exists(program))
        FAIL() << "Tv_Register is not installed in the test root";
    tvtest::TestRoot root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Any of these could give the child a display, or a Qt platform that needs none, so all three
    // have to go.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program);
    ASSERT_TRUE(p.waitForFinished(kWait));
    // Checked apart from the code, since an abort inside Qt would count as a crash; the program
    // must end by itself with 1.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("Tv_Register needs a graphical display"));
    EXPECT_FALSE(tv::winbus::find(kClass));
}

} // namespace
