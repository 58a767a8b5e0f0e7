// A newcomer alone with tovera-service --demo tries every way of reaching a member with the
// suite's own tools: a whisper (Tv_MessagerS), a site (Tv_Siter), a voice call and a public
// voice message (Tv_Voice on file-backed sound), offline text and voice messages
// (Tv_Answering's sender and messages center). Each gets its answer; the spoken answers are
// the members' prepared greetings, heard through the codec.

#include "CallEngine.h"
#include "DemoCast.h"
#include "DemoVoice.h"
#include "MessageCenter.h"
#include "MessageSender.h"
#include "OnlineSession.h"
#include "PeerCommandLine.h"
#include "PeerDatagrams.h"
#include "ServiceHarness.h"
#include "SimUser.h"
#include "SiterWindow.h"
#include "Speech.h"
#include "SpeechSample.h"
#include "TestRoot.h"
#include "VoiceAudio.h"
#include "VoiceWindow.h"
#include "WhisperWindow.h"
#include "tv/AudioDevices.h"
#include "tv/LoopbackAddress.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

// Milliseconds. This is an upper limit, since qWaitFor returns as soon as its condition holds.
constexpr int kWait = 30000;
// FTP steps: the library's waits end after 20 s without progress, and a host shared by a
// busy machine's tests now and then needs one of them.
constexpr int kFtpWait = 60000;

// A file that cannot be opened reads as empty, which lets the tests poll for files that do not
// exist yet.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The newcomer's chat room listener: every line that arrives, with its sender.
struct Room {
    struct Line {
        QString ip, text;
    };
    QUdpSocket socket;
    QList<Line> lines;

    // Binds to the newcomer's own address, so several simulated users can hold the same port on
    // one host. The handler captures `this`, so a Room must stay where it is once it listens.
    bool listen(const QString& address)
    {
        if (!socket.bind(QHostAddress(address), tv::peer::kChatRoomPort))
            return false;
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            // One signal can stand for several datagrams, and QUdpSocket holds back the next
            // signal while one is left unread, so the queue is emptied each time.
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram(tv::peer::kChatRoomReadMax);
                // Datagrams that do not parse as chat room text are dropped and never reach the
                // counts.
                if (const auto text = tv::peer::parseChatRoomDatagram(d.data()))
                    lines.append({tv::peer::ipv4Text(d.senderAddress()), *text});
            }
        });
        return true;
    }
    // An empty `ip` counts the lines of every sender.
    int count(const QString& ip, const QString& prefix) const
    {
        int n = 0;
        for (const Line& l : lines)
            n += (ip.isEmpty() || l.ip == ip) && l.text.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // Unlike count(), an empty `ip` is no wildcard here. Without a match the result is an empty
    // string, which makes the caller's text check fail and not crash.
    QString first(const QString& ip, const QString& prefix) const
    {
        for (const Line& l : lines)
            if (l.ip == ip && l.text.startsWith(prefix))
                return l.text;
        return {};
    }
};

// Compares how loudness rises and falls over time instead of the samples themselves, because the
// codec does not return the same waveform. Only the beginning of the recording is used, as long as
// the expected greeting.
double greetingMatch(const QByteArray& heard, const QString& nickname, const QString& city)
{
    const QByteArray said = tv::speech::speak(tvs::demo::greetingText(nickname, city));
    // -1 stands for "nothing to compare" and lies below every threshold used. If the greeting has
    // 16000 bytes, a recording of 7999 gives -1 and one of 8000 is compared.
    if (said.isEmpty() || heard.size() < said.size() / 2)
        return -1;
    return tvtest::bestCorrelation(tvtest::energyEnvelope(said),
                                   tvtest::energyEnvelope(heard.left(said.size())), 10);
}

// One service process serves all tests of a suite, while each test gets a new account, room
// listener and session. Tests call goOnline() themselves, after SetUp has the listener running.
class DemoAnswers : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        tvtest::ServiceOptions o;
        o.secondLo = 250;
        o.secondHi = 254;
        o.demo = true;
        // The very long room interval keeps the members' own chatter from mixing with the answers
        // the tests count; DemoRoom below uses 60 instead.
        o.extraArguments = {"--demo-room-interval", "3600000", "--demo-mail-interval", "1000",
                            "--demo-answer-delay",  "2000"};
        o.program = QStringLiteral(TVS_SERVICE_PROGRAM);
        service = new tvtest::ServiceHarness(o);
        // A failed start is only recorded here. The check at the top of SetUp then fails each test
        // before it uses the service.
        if (!service->start(40000))
            ADD_FAILURE() << service->errorText().toStdString();
    }
    // DemoSites inherits both suite functions and the pointer, so it starts a service of its own;
    // clearing the pointer leaves nothing stale for the suite that follows.
    static void TearDownTestSuite()
    {
        delete service;
        service = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(service && service->running());
        user = std::make_unique<tvtest::SimUser>(*service);
        const auto id = user->registerAccount(QStringLiteral("Newcomer"));
        ASSERT_TRUE(id);
        identity = *id;
        // The room listens before the session can go online, so the greeting cannot arrive
        // unheard.
        ASSERT_TRUE(room.listen(user->address()));
        session = std::make_unique<OnlineSession>(
            identity, service->clientSettings(user->address()), user->root());
        ASSERT_TRUE(session->startListeners());
        skin = tv::Skin::loadFrom(
            tvtest::installedRoot() + "/Tv_Skin.rcc",
            {"Voice_V", "Voice_V_In", "Voice_V_dIn", "Voice_V_Out", "Voice_V_dOut"});
    }

    void TearDown() override
    {
        // Offline through the presence server, so the next newcomer finds the four alone.
        if (session && session->online()) {
            // Going offline takes a round trip, so the wait keeps the fixture and its event loop
            // alive until it is done. The session may be null here, since TearDown also runs when
            // SetUp stopped early.
            session->goOffline();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !session->online(); }, kWait));
        }
    }

    // Online in the meeting place with its four demo members.
    void goOnline()
    {
        // Going online and filling the member list both happen in the background, so the wait
        // covers the state and all four addresses.
        const int meeting = tvs::demo::categoryId("Tovera", "Tovera Meeting Place");
        session->chooseCategory(meeting);
        // A fatal assertion leaves only this helper, not the test that called it, which is why
        // tests check an address or number again before using it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return session->online() && !member("Marla").ip.isEmpty() &&
                       !member("Odrin").ip.isEmpty() && !member("Tessaly").ip.isEmpty() &&
                       !member("Keoni").ip.isEmpty();
            },
            kWait))
            << session->members().size();
    }
    const MemberRecord& member(const QString& nickname) const
    {
        for (const auto& m : session->members().records())
            if (m.nickname == nickname)
                return m;
        // Gives the returned reference something that outlives the call. Its empty address is what
        // goOnline() takes as "not listed yet".
        static const MemberRecord none;
        return none;
    }
    tv::messages::FtpAccount account() const
    {
        const tv::ServiceSettings s = service->clientSettings();
        return {s.ftpHost.toLatin1(), s.ftpUser.toLatin1(), s.ftpPassword.toLatin1()};
    }

    static tvtest::ServiceHarness* service;
    // Members are destroyed in reverse order, so the session goes before the room and the user
    // whose address and root it was built with.
    std::unique_ptr<tvtest::SimUser> user;
    tv::Identity identity;
    Room room;
    std::unique_ptr<OnlineSession> session;
    tv::Skin skin;
};

// A static member that is not inline needs this one definition outside the class.
tvtest::ServiceHarness* DemoAnswers::service = nullptr;

TEST_F(DemoAnswers, AWhisperIsWhisperedBackAndANewcomerIsGreetedOnce)
{
    goOnline();
    const QString marla = member("Marla").ip;
    ASSERT_FALSE(marla.isEmpty());

    // Tv_MessagerS, started from Marla's row
    QPointer<tv::peer::WhisperWindow> w =
        new tv::peer::WhisperWindow(tv::peer::parseWhisperCommandLine(marla + "^Marla^Newcomer^^"),
                                    {QHostAddress(user->address()), user->address()}, skin);
    // The window closes and deletes itself once the whisper is out; the QPointer then turns null,
    // which is what the test waits for after the Return key.
    w->show();
    w->typingPane()->insertPlainText("Hello Marla, is the clock still there?");
    QTest::keyClick(w->typingPane(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, kWait)) << "sent and closed";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return room.count(marla, "<Whisper from: Marla> ") == 1; }, kWait));
    EXPECT_TRUE(room.first(marla, "<Whisper from: Marla> ")
                    .startsWith("<Whisper from: Marla> Hi Newcomer, Marla here."))
        << room.first(marla, "<Whisper from: Marla> ").toStdString();
    // The sender's own room gets a copy too, so this line comes from the newcomer's address and
    // not from Marla's.
    EXPECT_EQ(room.count(user->address(), "<Whisper to: Marla> Hello Marla"), 1);

    // Greeted by nickname in the room, by one of the four
    const auto greetings = [&] {
        // Any of the four may be the one to greet, so the count looks for the text after the name
        // and ignores the sender.
        int n = 0;
        for (const auto& l : room.lines)
            n += l.text.contains("> Welcome to the room, Newcomer!") ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return greetings() == 1; }, kWait));

    // Offline and online again: no second greeting. A whisper answered after the greeting
    // delay has passed shows that nothing more came meanwhile.
    session->goOffline();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->online(); }, kWait));
    goOnline();
    // Looked up again after the second goOnline(), so that the address comes from the current
    // member list.
    const QString odrin = member("Odrin").ip;
    w = new tv::peer::WhisperWindow({odrin, "Odrin", "Newcomer", ""},
                                    {QHostAddress(user->address()), user->address()}, skin);
    w->typingPane()->insertPlainText("Hi Odrin");
    // Calls send() directly, as typing and the Return key were already covered by the first
    // whisper.
    ASSERT_TRUE(w->send());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return room.count(odrin, "<Whisper from: Odrin> Hi Newcomer") == 1; }, kWait));
    EXPECT_EQ(greetings(), 1);
}

struct SiteRow {
    // Becomes the last part of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char* name;
    tv::site::SiteType mode;
    const char* typed;
    const char* named; // the page as the answer names it; %1 the newcomer's address
};

// Takes the service, newcomer and session from DemoAnswers and adds only the parameter.
class DemoSites : public DemoAnswers, public ::testing::WithParamInterface<SiteRow>
{
};

TEST_P(DemoSites, ASiteIsAnsweredWithAWhisperNamingThePage)
{
    goOnline();
    const QString tessaly = member("Tessaly").ip;
    ASSERT_FALSE(tessaly.isEmpty());
    QPointer<tv::site::SiterWindow> w =
        new tv::site::SiterWindow({tessaly, QHostAddress(user->address())},
                                  user->path("Data/Wsite.tvr"), user->path("Www"), skin);
    w->setMode(GetParam().mode);
    w->siteField()->setText(GetParam().typed);
    ASSERT_TRUE(w->send());
    // replace() leaves a text without the marker as it is, so the WebSite row passes through
    // unchanged, while the LocalPage row gets the newcomer's address before :1360/lamp.htm.
    const QString named = QString::fromLatin1(GetParam().named).replace("%1", user->address());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return room.count(tessaly, "<Whisper from: Tessaly> Thanks Newcomer") == 1; },
        kWait));
    // The answer has to name the page as Tessaly can reach it, so a local file name must come back
    // as a full address.
    EXPECT_TRUE(room.first(tessaly, "<Whisper from: Tessaly>").contains(named))
        << room.first(tessaly, "<Whisper from: Tessaly>").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, DemoSites,
                         ::testing::Values(SiteRow{"WebSite", tv::site::WebSite,
                                                   "http://example.org/lamps.htm",
                                                   "http://example.org/lamps.htm"},
                                           SiteRow{"LocalPage", tv::site::LocalSite, "lamp.htm",
                                                   "http://%1:1360/lamp.htm"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tv_Voice of the newcomer, on file-backed sound in <user root>/Sound.
struct Voice {
    // `scope` is initialised before the body runs, so the settings are loaded and saved within
    // this user's scope. The bind address has to be saved before the window is created and
    // started.
    explicit Voice(const tvtest::SimUser& user, const tv::Skin& skin)
        : folder(user.path("Sound")), scope(user)
    {
        QDir().mkpath(folder);
        tv::ServiceSettings s = tv::ServiceSettings::load();
        s.bindAddress = user.address();
        s.save();
        devices = tv::AudioDevices::fileBacked(folder);
        window =
            std::make_unique<tv::voice::VoiceWindow>(*devices, QHostAddress(user.address()), skin);
        // Fatal assertions cannot be used in a constructor, so the outcome is kept for the test to
        // check.
        started = window->start() == tv::voice::VoiceWindow::Start::Ok;
    }
    // Replaces the whole capture file, which stands in for the microphone, so it is called before
    // any recording starts.
    void speak(const QString& text) const
    {
        QFile f(folder + "/capture.pcm");
        if (f.open(QIODevice::WriteOnly))
            f.write(tv::speech::speak(text));
    }
    // Returns everything played since the file was begun, so its size grows while a greeting comes
    // in and the tests can wait on it.
    QByteArray heard() const { return readAll(folder + "/playback.pcm"); }
    tv::voice::CallEngine& engine() { return window->engine(); }

    QString folder;
    tvtest::SimUser::Scope scope;
    // Declared before the window, which holds on to these devices, so that the window is destroyed
    // first; the scope, declared earlier still, ends last.
    std::unique_ptr<tv::AudioDevices> devices;
    std::unique_ptr<tv::voice::VoiceWindow> window;
    bool started = false;
};

TEST_F(DemoAnswers, ACallIsAnsweredWithASpokenGreetingAndASecondCallerHearsBusy)
{
    goOnline();
    const QString marla = member("Marla").ip;
    Voice voice(*user, skin);
    ASSERT_TRUE(voice.started);
    voice.speak("Hello Marla, can you hear me? I would like the tea set.");

    tv::peer::startVoiceCall(marla, "Marla", "Newcomer");
    // The call was not tied to this window in the code above; that it reached the window shows in
    // the engine's state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice.engine().connected(); }, kWait));
    EXPECT_EQ(voice.window->windowTitle(), "  Connected to  Marla");

    // A second caller, while Marla is in the call: "b"
    {
        QTcpSocket second;
        // A different loopback address makes this a caller distinct from the newcomer. Port 0 lets
        // the system choose a free one.
        ASSERT_TRUE(second.bind(QHostAddress(tv::pickLoopbackAddress(250, 254, {}, {})), 0));
        second.connectToHost(QHostAddress(marla), 1389);
        ASSERT_TRUE(second.waitForConnected(5000));
        ASSERT_TRUE(second.waitForReadyRead(5000));
        // A plain socket is enough, because the busy sign is the first byte the called side sends.
        // The block's end closes the connection before the talk goes on.
        EXPECT_EQ(second.read(1), "b");
    }

    // The newcomer holds the talk area for a while and lets go; Marla greets back.
    QSignalSpy captured(&voice.engine().audio(), &tv::voice::VoiceAudio::blockCaptured);
    const QPoint talk = voice.window->talkArea().center();
    QTest::mousePress(voice.window.get(), Qt::LeftButton, {}, talk);
    // The button is held until eight blocks are recorded, so the length of the talk depends on
    // captured sound and not on a fixed delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured.size() >= 8; }, kWait));
    QTest::mouseRelease(voice.window.get(), Qt::LeftButton, {}, talk);
    const QByteArray said = tv::speech::speak(tvs::demo::greetingText("Marla", "Lisbon"));
    // Without this check an empty greeting would make the next wait succeed at once, with 0 bytes
    // expected and 0 heard.
    ASSERT_GT(said.size(), 8000) << "espeak-ng gave no speech";
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice.heard().size() >= said.size(); }, kWait))
        << voice.heard().size() << " of " << said.size();
    EXPECT_GT(greetingMatch(voice.heard(), "Marla", "Lisbon"), 0.6);

    // Hanging up frees Marla for the next call.
    voice.window->close();
    // close() ends the call but leaves the window object, which Voice owns, so the same engine can
    // take part in the second call. Calling again before it is idle would test something else.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !voice.engine().busy(); }, kWait));
    tv::peer::startVoiceCall(marla, "Marla", "Newcomer");
    // A connection, and not another busy sign, proves that Marla's side was released as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return voice.engine().connected(); }, kWait));
}

TEST_F(DemoAnswers, APublicVoiceMessageIsTakenAndAnsweredWithOne)
{
    goOnline();
    Voice voice(*user, skin);
    ASSERT_TRUE(voice.started);
    voice.speak("Hello everybody in the meeting place!");
    QStringList crowd;
    for (const char* n : {"Marla", "Odrin", "Tessaly", "Keoni"})
        crowd << member(n).ip;

    // The main client's public voice commands: the recipients, then record and stop.
    const QString cls = tv::voice::VoiceWindow::className();
    // 574 is sent once for each recipient, and all four have to be in before 575 starts the
    // recording; 576 ends it.
    for (const QString& ip : crowd)
        ASSERT_TRUE(tv::winbus::addString(cls, 574, ip));
    // Created before the recording starts, so the first block is counted too.
    QSignalSpy captured(&voice.engine().audio(), &tv::voice::VoiceAudio::blockCaptured);
    ASSERT_TRUE(tv::winbus::postCommand(cls, 575));
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured.size() >= 9; }, kWait));
    ASSERT_TRUE(tv::winbus::postCommand(cls, 576));
    // Both conditions are needed: public mode has to be over, and at least one delivery must have
    // been counted, before the number is compared with four.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !voice.engine().publicMode() && voice.engine().lastPublicDeliveries() > 0; },
        kWait));
    EXPECT_EQ(voice.engine().lastPublicDeliveries(), 4) << "each of the four took it";

    // One of them answers with a public voice message: its greeting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice.heard().size() >= 8 * 1800; }, kWait));
    // The size above, 14400 bytes, only shows that playback is under way. Waiting until the engine
    // is idle puts the rest of the message in the file before it is compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !voice.engine().busy(); }, kWait));
    // Which member answers is not fixed, so the recording is compared with all four greetings and
    // the best match counts. The start value equals greetingMatch's "nothing to compare".
    double best = -1;
    for (const auto& [nick, city] :
         std::initializer_list<std::pair<const char*, const char*>>{{"Marla", "Lisbon"},
                                                                    {"Odrin", "Dublin"},
                                                                    {"Tessaly", "Utrecht"},
                                                                    {"Keoni", "Auckland"}})
        best = std::max(best, greetingMatch(voice.heard(), nick, city));
    EXPECT_GT(best, 0.6);
}

TEST_F(DemoAnswers, OfflineTextAndVoiceMessagesAreCollectedAndAnswered)
{
    goOnline();
    const auto marla = member("Marla").number, odrin = member("Odrin").number;
    ASSERT_GT(marla, 0);
    // Taken once, so that the senders and the file names built below agree on the day.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    {
        const auto scope = user->activate();
        // A text message to Marla, as the send window sends it
        tv::messages::MessageSender toMarla(user->path("Message"), account(), "Newcomer",
                                            identity.number.toLatin1(),
                                            {QByteArray::number(marla), "Marla"}, today);
        // The spy is set up before send(), whose return value only tells that sending began; the
        // outcome arrives later as the signal's first argument.
        QSignalSpy sentText(&toMarla, &tv::messages::MessageSender::sent);
        ASSERT_TRUE(toMarla.send("Hello Marla, I will call tomorrow."));
        ASSERT_TRUE(sentText.wait(kFtpWait));
        EXPECT_TRUE(sentText.at(0).at(0).toBool());
        // A recorded voice message to Odrin
        tv::messages::MessageSender toOdrin(user->path("Message"), account(), "Newcomer",
                                            identity.number.toLatin1(),
                                            {QByteArray::number(odrin), "Odrin"}, today);
        {
            // The inner block closes the file before send(), so that the whole recording is on
            // disk when it is read.
            QFile voice(toOdrin.voicePath());
            ASSERT_TRUE(voice.open(QIODevice::WriteOnly));
            voice.write(tvs::demo::encodeSpeech(tv::speech::speak("Hello Odrin.")));
        }
        toOdrin.setRecorded(true);
        QSignalSpy sentVoice(&toOdrin, &tv::messages::MessageSender::sent);
        // Collected only to show in the failure message how far the transfer got.
        QStringList steps;
        QObject::connect(&toOdrin, &tv::messages::MessageSender::progress,
                         [&](const QString& t) { steps << t; });
        // The text is empty because setRecorded(true) makes the recorded file the message.
        ASSERT_TRUE(toOdrin.send(QString()));
        ASSERT_TRUE(sentVoice.wait(kFtpWait)) << steps.join(" | ").toStdString();
    }

    // Collected from their folders...
    const QString members = service->membersDir() + u'/';
    // Day and month have no leading zero: day 5 of month 3 gives "Newcomer-5-3-", then the year
    // and the sender's number. The ending is tvt for text and tvv for voice.
    const QString base = "Newcomer-" + QString::number(today.day()) + '-' +
                         QString::number(today.month()) + '-' + QString::number(today.year()) +
                         '-' + identity.number + '.';
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // A missing file can be read as "collected" only because both uploads were confirmed
            // above.
            return !QFile::exists(members + QString::number(marla) + '/' + base + "tvt") &&
                   !QFile::exists(members + QString::number(odrin) + '/' + base + "tvv");
        },
        kFtpWait));
    // ... and answered into the newcomer's, which the messages center collects.
    const auto scope = user->activate();
    tv::messages::MessageCenter center(user->path("Message"), account(),
                                       identity.number.toLatin1());
    const QString day = QString::number(today.day()) + '-' + QString::number(today.month()) + '-' +
                        QString::number(today.year()) + '-';
    // Answers carry the answering member's name and number and lie in the newcomer's folder. Both
    // end in tvt, since the voice message is answered with text as well.
    const QByteArray fromMarla = ("Marla-" + day + QString::number(marla) + ".tvt").toLatin1();
    const QByteArray fromOdrin = ("Odrin-" + day + QString::number(odrin) + ".tvt").toLatin1();
    const auto listed = [&](const QByteArray& name) {
        for (const auto& e : center.list().entries())
            if (e.fileName == name)
                return true;
        return false;
    };
    // The answers wait whole on the host, flagged, as the main client's check would see them.
    const QString mine = members + identity.number + u'/';
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Checking for a size above 0 passes over files that are just being created, and a
            // flag file not there yet reads as empty and so differs from "1".
            return QFileInfo(mine + QString::fromLatin1(fromMarla)).size() > 0 &&
                   QFileInfo(mine + QString::fromLatin1(fromOdrin)).size() > 0 &&
                   readAll(mine + "Me.tvm") == "1";
        },
        kFtpWait))
        << QDir(mine).entryList(QDir::Files).join(' ').toStdString();
    QSignalSpy checked(&center, &tv::messages::MessageCenter::checkFinished);
    ASSERT_TRUE(center.startCheck());
    ASSERT_TRUE(checked.wait(kFtpWait));
    // Checked before reading, so a failure tells whether an answer was never collected or has the
    // wrong text.
    EXPECT_TRUE(listed(fromMarla) && listed(fromOdrin));
    const auto marlaText = center.readText(fromMarla);
    const auto odrinText = center.readText(fromOdrin);
    // Both results must hold a value before the lines below dereference them.
    ASSERT_TRUE(marlaText && odrinText);
    EXPECT_TRUE(marlaText->startsWith("Hello Newcomer, this is Marla") &&
                marlaText->contains("Your text message"))
        << marlaText->toStdString();
    EXPECT_TRUE(odrinText->contains("Your voice message")) << odrinText->toStdString();
}

// The room on its own service, where lines come fast: none comes twice.
TEST(DemoRoom, NoLineComesTwiceWithinTheHour)
{
    // A separate service is needed because the room interval is fixed by its start arguments. It
    // runs without FTP, as no offline messages are sent here.
    tvtest::ServiceOptions o;
    o.secondLo = 250;
    o.secondHi = 254;
    o.ftp = false;
    o.demo = true;
    o.extraArguments = {"--demo-room-interval", "60", "--demo-answer-delay", "1500"};
    o.program = QStringLiteral(TVS_SERVICE_PROGRAM);
    tvtest::ServiceHarness service(o);
    ASSERT_TRUE(service.start(40000)) << service.errorText().toStdString();
    tvtest::SimUser user(service);
    const auto id = user.registerAccount("Newcomer");
    ASSERT_TRUE(id);
    Room room;
    // At this interval lines start soon after the newcomer enters, so listening later would lose
    // some and the final count would not match.
    ASSERT_TRUE(room.listen(user.address()));
    OnlineSession session(*id, service.clientSettings(user.address()), user.root());
    ASSERT_TRUE(session.startListeners());
    session.chooseCategory(tvs::demo::categoryId("Tovera", "Tovera Meeting Place"));

    // Every line the four have, and the greeting.
    int lines = 1;
    // Only members of this meeting place speak in the room. If four of them had 5 lines each, 1 +
    // 20 = 21 lines would be expected.
    for (const auto& p : tvs::demo::demoCast())
        if (p.categoryEntry == "Tovera Meeting Place")
            lines += int(p.roomLines.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return room.lines.size() >= lines; }, kWait))
        << room.lines.size() << " of " << lines;
    // Some twenty intervals later nothing more has come: a whisper's answer marks the time.
    QString marla;
    for (const auto& m : session.members().records())
        if (m.nickname == "Marla")
            marla = m.ip;
    const QByteArray whisper = tv::peer::whisperFromDatagram("Newcomer", "Are you there?");
    // Sent from the room's own socket, so it carries the newcomer's address and Marla's answer
    // comes back to the same listener. A failed send returns -1 and differs from the size.
    ASSERT_EQ(room.socket.writeDatagram(whisper, QHostAddress(marla), tv::peer::kChatRoomPort),
              whisper.size());
    // With an answer delay of 1500 and an interval of 60, about 25 further room lines would have
    // had time to arrive.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return room.count(marla, "<Whisper from: Marla>") == 1; }, kWait));
    // The whisper's answer is no room line and would make the total one too high.
    room.lines.removeIf([](const Room::Line& l) { return l.text.startsWith("<Whisper"); });
    QSet<QString> seen;
    for (const auto& l : room.lines) {
        EXPECT_FALSE(seen.contains(l.text)) << l.text.toStdString();
        seen.insert(l.text);
    }
    // Together with the check for repeats this shows that every expected line came exactly once.
    EXPECT_EQ(room.lines.size(), lines);
}

} // namespace
