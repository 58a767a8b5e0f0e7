// Registration against the reference service (and against scripted servers that misbehave),
// the engine alone and through the window.
#include "Registration.h"
#include "BusyPicture.h"
#include "LayoutCheck.h"
#include "QtPrinters.h"
#include "RefusalCheck.h"
#include "RegisterWindow.h"
#include "ServiceHarness.h"
#include "TestRoot.h"
#include "tv/CodePage.h"
#include "tv/RefusedChars.h"
#include "tv/Skin.h"
#include "tv/TextFile.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

using namespace tv::reg;

// Tests registration at three levels: the engine against a small scripted TCP server, the engine
// against the reference service, and the window on top of the engine. The engine is built from a
// server's settings and an identity store, and the window works through a pointer to the engine. A
// start call only tells whether an exchange began; the outcome comes later by the finished signal,
// so the tests run the event loop while they wait. They then compare the outcome with the store,
// the files under the test root, the bytes the server received and what the window shows. Identity
// stores built separately within one test see the same stored identity.
constexpr int kWait = 20000;

// A registration server that answers every request with fixed bytes (or keeps silent until
// told to answer), then closes.
class ScriptedServer : public QObject
{
public:
    explicit ScriptedServer(QByteArray reply, bool silent = false)
        : reply_(std::move(reply)), silent_(silent)
    {
        const QString address = tvtest::pickLoopbackAddress(240, 244, {1351});
        // Port 0 lets the system pick a free port, so settings() has to read the real one back
        // from the listening server.
        server_.listen(QHostAddress(address), 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied. Only the newest socket is kept for answer().
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                socket_ = s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    received_ += s->readAll();
                    // The reply goes out on the first bytes, whatever they say. received_ adds up
                    // over the server's life, which lets a test show that nothing at all was sent.
                    if (!silent_)
                        answer();
                });
            }
        });
    }
    void answer()
    {
        // Before a request has arrived this does nothing and is not remembered, so a test with a
        // silent server waits for received() to fill before it calls answer().
        if (!socket_ || received_.isEmpty())
            return;
        socket_->write(reply_);
        // Qt closes the socket only after the pending bytes are written, so the reply goes out
        // whole before the close. An empty reply becomes a bare close.
        socket_->disconnectFromHost();
    }
    tv::ServiceSettings settings() const
    {
        tv::ServiceSettings s;
        s.registrationHost = server_.serverAddress().toString();
        s.registrationPort = server_.serverPort();
        s.ftpHost = s.registrationHost; // nobody answers FTP there
        s.ftpPort = 1;
        return s;
    }
    const QByteArray& received() const { return received_; }

private:
    QTcpServer server_;
    QPointer<QTcpSocket> socket_;
    QByteArray reply_, received_;
    bool silent_;
};

// Runs the event loop until the engine reports its result. Call it right after the start call,
// with no event loop run in between: the spy sees only signals emitted after it is made, and one
// that had already passed would end in the timeout. A timeout records a failure without ending the
// test and gives a default Result.
Result waitResult(Registration& r)
{
    QSignalSpy spy(&r, &Registration::finished);
    EXPECT_TRUE(spy.wait(kWait));
    return spy.isEmpty() ? Result{} : spy.takeFirst().at(0).value<Result>();
}

// ---- against scripted servers -----------------------------------------------------------

struct ScriptRow {
    const char* note;
    bool newUser;
    QByteArray reply;
    Outcome outcome;
};
// GoogleTest finds this by its name and argument type and prints a row by its note instead of
// dumping its bytes.
void PrintTo(const ScriptRow& r, std::ostream* os)
{
    *os << r.note;
}

class ScriptedReply : public ::testing::TestWithParam<ScriptRow>
{
};

TEST_P(ScriptedReply, GivesTheOutcomeAndStoresOnlyOnSuccess)
{
    tvtest::TestRoot root;
    ScriptedServer server(GetParam().reply);
    tv::IdentityStore store;
    Registration r(server.settings(), store);
    // A new user gives nickname, email, country number, city and password; a registered one only
    // number and password.
    const Start s = GetParam().newUser ? r.registerNewUser({"Dan", "d@x.org", 12, "Haifa", "pw"})
                                       : r.registerUser({"5120", "pw"});
    ASSERT_EQ(s, Start::Exchanging);
    const Result result = waitResult(r);
    EXPECT_EQ(result.outcome, GetParam().outcome);
    // Checks both directions: a success must leave an identity, and any other outcome must leave
    // the store of this new test root empty.
    EXPECT_EQ(store.read().has_value(), GetParam().outcome == Outcome::Registered);
}

// A new user's reply is a bare number that must be above zero, so "0", "error" and an empty reply
// all fail. A registered user's reply is "^nickname^country^city^", and the last "^" shows that it
// is whole: "^Dan^12^Haifa" fails although three values could be read from it, since the city
// might have been cut. A lone ">" means a wrong password.
INSTANTIATE_TEST_SUITE_P(
    Rows, ScriptedReply,
    ::testing::Values(
        ScriptRow{"new user: a number", true, "5120", Outcome::Registered},
        ScriptRow{"new user: zero", true, "0", Outcome::Failed},
        ScriptRow{"new user: nothing before the close", true, "", Outcome::Failed},
        ScriptRow{"new user: a refusal text", true, "error", Outcome::Failed},
        ScriptRow{"registered: '>' alone", false, ">", Outcome::WrongPassword},
        ScriptRow{"registered: the values", false, "^Dan^12^Haifa^", Outcome::Registered},
        ScriptRow{"registered: the values cut short", false, "^Dan^12^Haifa", Outcome::Failed},
        ScriptRow{"registered: a huge reply", false, QByteArray(100000, '^'), Outcome::Failed}));

TEST(Registration, ANewNumberIsStoredWholeWhateverTheNicknameLength)
{
    tvtest::TestRoot root;
    ScriptedServer server("98765432101");
    tv::IdentityStore store;
    Registration r(server.settings(), store);
    // The nickname of 40 characters is cut to 31, both in the request and in the store. The number
    // in the reply has 11 digits, more than 32 bits can hold, and must come through unchanged.
    ASSERT_EQ(r.registerNewUser({QString(40, 'N'), "e@x", 3, "Rome", "pw"}), Start::Exchanging);
    EXPECT_EQ(waitResult(r).outcome, Outcome::Registered);
    const auto id = store.read();
    ASSERT_TRUE(id);
    EXPECT_EQ(id->number, "98765432101");
    EXPECT_EQ(id->nickname, QString(31, 'N'));
    // The request is ":" and the password, then nickname, email, country number and city, with "^"
    // after each field.
    EXPECT_EQ(server.received(), ":pw^" + QByteArray(31, 'N') + "^e@x^3^Rome^");
}

TEST(Registration, NoServerIsAFailure)
{
    tvtest::TestRoot root;
    tv::ServiceSettings s;
    // a loopback address where nothing listens on the registration port
    s.registrationHost = tvtest::pickLoopbackAddress(240, 244, {1351});
    Registration r(s, tv::IdentityStore());
    // The start call reports Exchanging even here. The failure to connect arrives through finished
    // like any other outcome, and the engine must be free again afterwards.
    ASSERT_EQ(r.registerUser({"5120", "pw"}), Start::Exchanging);
    EXPECT_EQ(waitResult(r).outcome, Outcome::Failed);
    EXPECT_FALSE(r.busy());
}

TEST(Registration, StoredIdentitiesStopTheExchangeOrAreCleared)
{
    tvtest::TestRoot root;
    ScriptedServer server("77");
    tv::IdentityStore store;
    Registration r(server.settings(), store);

    // a whole identity: nothing is sent by either group
    ASSERT_TRUE(store.write({"5120", "Dan", "12", "Haifa"}));
    // The two groups report the same obstacle with different values, and the window tests show
    // different behaviour for them.
    EXPECT_EQ(r.registerNewUser({"Ann", "a@x", 1, "Oslo", "pw"}), Start::AlreadyRegistered);
    EXPECT_EQ(r.registerUser({"5120", "pw"}), Start::IdentityPresent);

    // number, nickname and country without a city: the new-user path clears them first
    QSettings(store.filePath(), QSettings::IniFormat).remove("Pellu");
    // The temporary QSettings writes its change back when it is destroyed, so the engine already
    // meets the partial identity here. The registered-user path stops at a partial identity too;
    // the new-user path stops only at a whole one.
    EXPECT_EQ(r.registerUser({"5120", "pw"}), Start::IdentityPresent);
    // an empty field stops the new-user path after the key is cleared
    EXPECT_EQ(r.registerNewUser({"Ann", "", 1, "Oslo", "pw"}), Start::MissingField);
    // The clearing comes before the field check, so a call that ends in MissingField has still
    // removed the partial identity.
    EXPECT_FALSE(store.exists());
    EXPECT_TRUE(server.received().isEmpty());
    // The earlier refusals leave the engine ready: the same object now runs a real exchange and
    // gets the number 77.
    ASSERT_EQ(r.registerNewUser({"Ann", "a@x", 1, "Oslo", "pw"}), Start::Exchanging);
    EXPECT_EQ(waitResult(r).outcome, Outcome::Registered);
    EXPECT_EQ(store.read()->nickname, "Ann");
}

TEST(Registration, FirstIdFileHoldsTheIdentityAndTheEmail)
{
    tvtest::TestRoot root;
    const QString path = root.path("Www/Id.tvr");
    ASSERT_TRUE(writeFirstIdFile(
        path, {Outcome::Registered, {"5120", "Dan", "12", "Haifa"}, "dan@example.org"}));
    // The identity holds the country as 12 and the file holds its name, Bahrain. The empty lines
    // are part of the format, since they keep each value on its own line number.
    EXPECT_EQ(tv::readFile(path).value_or(""),
              QByteArray(":Dan\r\n:\r\n:\r\n:dan@example.org\r\n:\r\n:\r\n:\r\n:\r\n:\r\n:\r\n"
                         ":Haifa\r\n:\r\n:\r\n:Bahrain\r\n:5120\r\n<Info>"));
}

// ---- against the reference service --------------------------------------------------------

struct WithService : ::testing::Test {
    // Declared before the service, so it is destroyed after it and the folder outlives the running
    // service.
    tvtest::TestRoot root;
    std::unique_ptr<tvtest::ServiceHarness> service;
    tv::ServiceSettings settings;

    void SetUp() override
    {
        tvtest::ServiceOptions o;
        o.secondLo = 240;
        o.secondHi = 244;
        service = std::make_unique<tvtest::ServiceHarness>(o);
        ASSERT_TRUE(service->start()) << service->errorText().toStdString();
        settings = service->clientSettings();
        // the FTP library reads its port from the installation's settings
        ASSERT_TRUE(settings.save(root.path("Data/Service.ini")));
    }
};

TEST_F(WithService, NewUserGetsANumberAndTheServiceKnowsTheSanitisedNickname)
{
    tv::IdentityStore store;
    Registration r(settings, store);
    ASSERT_EQ(r.registerNewUser({"Dan Smith!", "dan@example.org", 12, "Haifa", "secret"}),
              Start::Exchanging);
    const Result result = waitResult(r);
    ASSERT_EQ(result.outcome, Outcome::Registered);
    const auto id = store.read();
    ASSERT_TRUE(id);
    EXPECT_GT(id->number.toLongLong(), 0);
    // The blank and the exclamation mark each become a hyphen, so "Dan Smith!" turns into
    // "Dan-Smith-" with its length unchanged.
    EXPECT_EQ(id->nickname, "Dan-Smith-");
    EXPECT_EQ(id->country, "12");
    EXPECT_EQ(id->city, "Haifa");
    // Read straight from the INI file, past the store's own reading.
    EXPECT_EQ(QSettings(store.filePath(), QSettings::IniFormat).value("Gesso").toString(), "0");
    EXPECT_EQ(result.email, "dan@example.org");
    // the account answers to its password with the values the service stored
    const auto back = service->exchange(service->ports().registrationPort,
                                        ">" + tv::toWire(id->number) + "^secret^" + '\0');
    // This is the reply form of the scripted rows above, here produced by the service itself, and
    // it shows that the service holds the changed nickname too.
    EXPECT_EQ(back.value_or(""), "^Dan-Smith-^12^Haifa^");
}

TEST_F(WithService, RegisteredUserGetsTheValuesAndThePublishedList)
{
    const auto number = service->registerUser("Ann", "pw1234", 40, "Oslo");
    ASSERT_TRUE(number);
    const QString folder = service->membersDir() + "/" + QString::number(*number);
    ASSERT_TRUE(QDir().mkpath(folder));
    // The list must lie in the member's folder before the exchange starts, because the engine
    // fetches it as part of the registration.
    ASSERT_TRUE(tv::writeBinaryFile(folder + "/Pron.tvr", "12^40^#"));

    tv::IdentityStore store;
    Registration r(settings, store);
    // typed with a leading zero: stored as the number it reads as
    ASSERT_EQ(r.registerUser({"0" + QString::number(*number), "pw1234"}), Start::Exchanging);
    const Result result = waitResult(r);
    ASSERT_EQ(result.outcome, Outcome::Registered);
    EXPECT_EQ(store.read().value_or(tv::Identity{}).number, QString::number(*number));
    EXPECT_EQ(store.read()->nickname, "Ann");
    EXPECT_EQ(store.read()->country, "40");
    EXPECT_EQ(store.read()->city, "Oslo");
    // The reply to a registered user carries nickname, country and city but no email, so the
    // result has none to give.
    EXPECT_TRUE(result.email.isEmpty());
    // There is no further wait here: the list has to be on disk by the time finished has been
    // delivered.
    EXPECT_EQ(tv::readFile(root.path("Www/Pron.tvr")).value_or(""), "12^40^#");
}

TEST_F(WithService, AWrongPasswordStoresNothing)
{
    const auto number = service->registerUser("Ann", "pw1234");
    ASSERT_TRUE(number);
    tv::IdentityStore store;
    Registration r(settings, store);
    ASSERT_EQ(r.registerUser({QString::number(*number), "nope"}), Start::Exchanging);
    // Kept apart from Failed because the window shows a text of its own for it.
    EXPECT_EQ(waitResult(r).outcome, Outcome::WrongPassword);
    EXPECT_FALSE(store.exists());
}

// ---- the window ---------------------------------------------------------------------------

struct Window : ::testing::Test {
    tvtest::TestRoot root;
    // As a fixture member the skin outlives the windows that the test bodies build with it.
    tv::Skin skin = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");

    QString text(RegisterWindow& w, int id)
    {
        // Works only for ids of line edits. For another control, such as the country box, the cast
        // gives null.
        return qobject_cast<QLineEdit*>(w.control(id))->text();
    }
};

TEST_F(Window, PostedCommandsChooseTheGroupAndSetTextsFillIt)
{
    tv::ServiceSettings s;
    Registration r(s, tv::IdentityStore());
    RegisterWindow w(&r, skin, "http://site/firewall.htm");
    w.show();
    EXPECT_EQ(w.group(), RegisterWindow::Group::NewUser);
    EXPECT_TRUE(w.control(ids::nickname)->isEnabled());
    EXPECT_FALSE(w.control(ids::number)->isEnabled());
    EXPECT_TRUE(w.helpText().startsWith("New Tovera user:\n 1)  Fill in all the details."));

    w.command(ids::registeredUser);
    EXPECT_EQ(w.group(), RegisterWindow::Group::RegisteredUser);
    EXPECT_FALSE(w.control(ids::nickname)->isEnabled());
    EXPECT_TRUE(w.control(ids::number)->isEnabled());
    EXPECT_TRUE(w.helpText().startsWith("If you are a registered Tovlet:\n"));
    // A window gets keyboard focus only while it is active, and a test display may not activate
    // it; the second half lets the check pass then.
    EXPECT_TRUE(w.control(ids::number)->hasFocus() || !w.isActiveWindow());

    // The group is switched back first, because the new-user fields are disabled while the other
    // group is chosen and would take no text.
    w.command(ids::newUser);
    w.setControlText(ids::country, "Israel");
    EXPECT_EQ(qobject_cast<QComboBox*>(w.control(ids::country))->currentText(), "Israel");
    w.setControlText(ids::country, "Atlantis"); // no such country: the choice stays
    EXPECT_EQ(qobject_cast<QComboBox*>(w.control(ids::country))->currentText(), "Israel");
    w.setControlText(ids::nickname, QString(40, 'x'));
    // The field stops at 31 characters, the same length to which the engine cuts a nickname. The
    // password field below stops at 6, so "12345678" leaves "123456".
    EXPECT_EQ(text(w, ids::nickname).size(), 31);
    w.setControlText(ids::password, "12345678");
    EXPECT_EQ(text(w, ids::password), "123456");
    // a disabled field is not filled
    w.setControlText(ids::number, "5120");
    EXPECT_TRUE(text(w, ids::number).isEmpty());

    QSignalSpy link(&w, &RegisterWindow::firewallPageRequested);
    // The link carries only the word "firewall"; the address in the signal is the one given to the
    // window's constructor.
    emit w.firewallNotice()->linkActivated("firewall");
    ASSERT_EQ(link.size(), 1);
    EXPECT_EQ(link.at(0).at(0).toString(), "http://site/firewall.htm");
}

TEST_F(Window, TheExchangeDoesNotFreezeTheWindow)
{
    ScriptedServer server("5120", /*silent=*/true);
    Registration r(server.settings(), tv::IdentityStore());
    // Made on the heap and watched by a QPointer, because the window is deleted after OK and the
    // pointer turning null is how the test sees that.
    QPointer<RegisterWindow> w = new RegisterWindow(&r, skin, {});
    w->show();
    const QString before = w->helpText();
    w->setControlText(ids::nickname, "Dan");
    w->setControlText(ids::email, "d@x");
    w->setControlText(ids::city, "Haifa");
    w->setControlText(ids::password, "pw");
    w->command(ids::registerButton);
    // the press returned at once: the picture turns while the server keeps silent
    EXPECT_EQ(w->helpText(), before);
    EXPECT_TRUE(w->busyPicture()->running());
    EXPECT_FALSE(w->control(ids::nickname)->isEnabled());
    // No answer has been sent yet, so three steps of the picture show that the event loop keeps
    // running during the exchange.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->busyPicture()->steps() >= 3; }, kWait));
    // answer() does nothing until request bytes have arrived, so they are waited for first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.received().isEmpty(); }, kWait));
    server.answer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->locked(); }, kWait));
    EXPECT_FALSE(w->busyPicture()->running());
    EXPECT_EQ(w->helpText(), "Congratulations! You are registered. Press 'OK' to launch Tovera.");
    // Once the form is locked, OK takes the place of the Register and Cancel buttons.
    EXPECT_TRUE(w->control(ids::ok)->isVisible());
    EXPECT_FALSE(w->control(ids::registerButton)->isVisible());
    EXPECT_FALSE(w->control(ids::cancel)->isVisible());

    QSignalSpy launch(w.data(), &RegisterWindow::launchMainClient);
    w->command(ids::ok);
    EXPECT_EQ(launch.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWait));
    const QByteArray card = tv::readFile(root.path("Www/Id.tvr")).value_or("");
    EXPECT_TRUE(card.startsWith(":Dan\r\n:\r\n:\r\n:d@x\r\n")) << card.toStdString();
    // The test chose no country, so the box's initial choice, Afghanistan, went into the card. The
    // number is the server's scripted reply.
    EXPECT_TRUE(card.endsWith(":Afghanistan\r\n:5120\r\n<Info>")) << card.toStdString();
}

TEST_F(Window, TheCityRefusesWhatTheCodePageCannotHoldAndGoesOutAsTheIdentityKeepsIt)
{
    ScriptedServer server("5120");
    tv::IdentityStore store;
    Registration r(server.settings(), store);
    RegisterWindow w(&r, skin, {});
    w.show();
    QWidget* city = w.control(ids::city);
    tvtest::bring(city, QStringLiteral("Łódź"), tvtest::Arrival::Typed);
    // The code page has no place for "Ł" and "ź", and the message names just these two. "ó" does
    // have one, so "ód" is left in the field.
    EXPECT_EQ(tvtest::refusalShown(city), tv::illegalCharsText(QStringLiteral("Łź")));
    EXPECT_EQ(text(w, ids::city), QStringLiteral("ód"));
    qobject_cast<QLineEdit*>(city)->clear();
    tvtest::bring(city, QStringLiteral("Liège €"), tvtest::Arrival::Committed);
    // Both "è" and "€" have a place in the code page, so no refusal may show.
    EXPECT_EQ(tvtest::refusalShown(city, 200), QString());
    w.setControlText(ids::nickname, "Dan");
    w.setControlText(ids::email, "d@x");
    w.setControlText(ids::password, "pw");
    w.command(ids::registerButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.locked(); }, kWait));
    // City is the last field of the request. Each character goes out as one byte, E8 for "è" and
    // 80 for "€", as in Windows-1252.
    EXPECT_TRUE(server.received().endsWith("^Li\xe8ge \x80^")) << server.received().toStdString();
    // Reading the store must give the same Unicode text back, not the bytes that were sent.
    EXPECT_EQ(store.read().value_or(tv::Identity{}).city, QStringLiteral("Liège €"));
}

TEST_F(Window, FailuresShowTheirTextsAndLeaveTheFormOpen)
{
    struct Row {
        const char* note;
        RegisterWindow::Group group;
        QByteArray reply;
        const char* text;
    };
    const char* incomplete = "The registration process is not complete:\n 1)  If you are behind "
                             "a firewall see the link above before you continue.\n 2)  Check "
                             "your Internet connection.";
    for (const Row& row :
         {Row{"a wrong password", RegisterWindow::Group::RegisteredUser, ">",
              "The password is incorrect, the correct one will sent within 24 hours to your "
              "registered Email."},
          Row{"a broken reply", RegisterWindow::Group::RegisteredUser, "^Dan^12^Haifa", incomplete},
          Row{"a new user refused", RegisterWindow::Group::NewUser, "0", incomplete}}) {
        // Names the row in any failure below, since all rows run through the same checks.
        SCOPED_TRACE(row.note);
        ScriptedServer server(row.reply);
        Registration r(server.settings(), tv::IdentityStore());
        RegisterWindow w(&r, skin, {});
        w.show();
        w.chooseGroup(row.group);
        // The list covers the fields of both groups. Disabled fields take no text, so the same
        // loop fills whichever group the row chose.
        for (int id : {ids::nickname, ids::email, ids::city, ids::password, ids::number,
                       ids::registeredPassword})
            w.setControlText(id, "12");
        w.command(ids::registerButton);
        // The picture is already running when command() returns, and it stops on success as well
        // as on failure. The end of this wait therefore says nothing about the outcome, which the
        // checks below establish.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.busyPicture()->running(); }, kWait));
        EXPECT_EQ(w.helpText(), row.text);
        EXPECT_FALSE(w.locked());
        EXPECT_TRUE(w.control(ids::registerButton)->isEnabled());
        // The rows share one test root, so an identity left by one row would make the next window
        // open already locked.
        EXPECT_FALSE(tv::IdentityStore().exists());
    }
}

TEST_F(Window, AnEmptyFieldDoesNothing)
{
    ScriptedServer server("5120");
    Registration r(server.settings(), tv::IdentityStore());
    RegisterWindow w(&r, skin, {});
    w.show();
    const QString help = w.helpText();
    w.setControlText(ids::nickname, "Dan");
    w.command(ids::registerButton);
    // Checked without a wait: an exchange that had begun would have started the picture and
    // disabled the fields before command() returned.
    EXPECT_FALSE(w.busyPicture()->running());
    EXPECT_EQ(w.helpText(), help);
    EXPECT_TRUE(w.control(ids::nickname)->isEnabled());
}

TEST_F(Window, AStoredIdentityIsShownAtOnceAndOkKeepsTheIdFile)
{
    // Must be stored before the window is made, because the window shows an existing identity as
    // soon as it opens.
    ASSERT_TRUE(tv::IdentityStore().write({"5120", "Dan", "12", "Haifa"}));
    ASSERT_TRUE(tv::writeTextFile(root.path("Www/Id.tvr"), ":Mine\n<Info>"));
    Registration r(tv::ServiceSettings{}, tv::IdentityStore());
    QPointer<RegisterWindow> w = new RegisterWindow(&r, skin, {});
    w->show();
    EXPECT_EQ(w->helpText(), "You are already registered under:\n\r\n\rNickname: \t\tDan\n\rTovlet "
                             "Number: \t5120");
    EXPECT_TRUE(w->locked());
    EXPECT_FALSE(w->control(ids::nickname)->isEnabled());
    EXPECT_FALSE(w->control(ids::newUser)->isEnabled());
    EXPECT_FALSE(w->control(ids::registerButton)->isVisible());
    w->command(ids::registeredUser); // a locked form takes no group change
    EXPECT_EQ(w->group(), RegisterWindow::Group::NewUser);
    QSignalSpy launch(w.data(), &RegisterWindow::launchMainClient);
    w->command(ids::ok);
    // OK starts the main client here too, although this window registered nobody.
    EXPECT_EQ(launch.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWait));
    // OK leaves an existing card as it was and does not write one from the stored identity. The
    // line end reads back as "\r\n" although the test passed "\n".
    EXPECT_EQ(tv::readFile(root.path("Www/Id.tvr")).value_or(""), ":Mine\r\n<Info>");
}

TEST_F(Window, ARegisteredUserOverAStoredKeyGetsAnOkThatOnlyCloses)
{
    // The store is still empty at this point, so the window opens unlocked and its fields can be
    // filled.
    Registration r(tv::ServiceSettings{}, tv::IdentityStore());
    QPointer<RegisterWindow> w = new RegisterWindow(&r, skin, {});
    w->show();
    // stored after the window opened (another program registered meanwhile)
    ASSERT_TRUE(tv::IdentityStore().write({"77", "Bo", "3", ""}));
    w->command(ids::registeredUser);
    w->setControlText(ids::number, "77");
    w->setControlText(ids::registeredPassword, "pw");
    w->command(ids::registerButton);
    // No wait is needed: the engine finds the stored identity in the start call and no exchange
    // begins. The empty city does not matter, as this group stops at a partial identity.
    EXPECT_EQ(w->helpText(),
              "You are already registered under:\n\r\n\rNickname: \t\tBo\n\rTovlet Number: \t77");
    EXPECT_TRUE(w->control(ids::ok)->isVisible());
    QSignalSpy launch(w.data(), &RegisterWindow::launchMainClient);
    w->command(ids::ok);
    // With an identity stored before the window opened, the same button emits this signal once;
    // here it must stay silent while the window still goes away.
    EXPECT_EQ(launch.size(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWait));
}

TEST_F(Window, PictureShowsEveryControlInsideAndApart)
{
    Registration r(tv::ServiceSettings{}, tv::IdentityStore());
    RegisterWindow w(&r, skin, {});
    w.show();
    // The picture stays in the temporary folder after the test, and its path is printed so that it
    // can be looked at.
    const QString png = QDir::temp().filePath("tovera-register.png");
    EXPECT_TRUE(w.grab().save(png));
    EXPECT_EQ(tvtest::layoutProblems(&w), QStringList());
    std::cout << "Tv_Register window: " << png.toStdString() << "\n";
    EXPECT_EQ(w.size(), QSize(520, 345));
    // every visible control lies inside the window, and no two of one parent overlap
    const QList<QWidget*> all = w.findChildren<QWidget*>();
    for (QWidget* c : all) {
        if (!c->isVisible() || !c->parentWidget() || c->inherits("QComboBoxPrivateContainer"))
            continue;
        // Controls may be nested, so their positions are first converted to the window's
        // coordinates.
        const QRect inWindow(c->mapTo(&w, QPoint(0, 0)), c->size());
        EXPECT_TRUE(w.rect().contains(inWindow)) << c->metaObject()->className();
        // A label without word wrap cuts off text that is too wide, so its preferred width must
        // fit. Wrapped labels are left out, as they can use more lines instead.
        if (auto* l = qobject_cast<QLabel*>(c); l && !l->wordWrap()) {
            EXPECT_LE(l->sizeHint().width(), l->width()) << l->text().toStdString();
        }
    }
    // The lists differ because overlap works both ways: nickname needs to stand only in the first
    // and Cancel only in the second. A control that is in both is not compared with itself.
    for (int a :
         {ids::nickname, ids::email, ids::country, ids::city, ids::password, ids::registerButton})
        for (int b : {ids::email, ids::country, ids::city, ids::password, ids::cancel})
            if (a != b) {
                const QRect ra(w.control(a)->mapTo(&w, QPoint()), w.control(a)->size());
                const QRect rb(w.control(b)->mapTo(&w, QPoint()), w.control(b)->size());
                EXPECT_FALSE(ra.intersects(rb)) << a << " " << b;
            }
    // the help text's four lines fit above the buttons
    const QLabel* help = w.helpLabel();
    // heightForWidth gives the height the wrapped text needs at the label's present width; a
    // larger value than its height would mean cut lines.
    EXPECT_LE(help->heightForWidth(help->width()), help->height());
    // For a QRect, bottom() is top plus height less one, the last row of pixels inside the label.
    EXPECT_LE(help->geometry().bottom(), w.control(ids::registerButton)->y());
}

} // namespace
