/*
 * Simulated voice users for tests, many of which can live in one process. Per-user state sits in a
 * temporary directory that is found through two process-wide environment variables, so each step
 * that concerns one user runs while a Scope points those variables at that user's folders. Sound
 * goes in and out through files, and Prompts answers message boxes from a timer.
 */
#include "VoiceUsers.h"

#include "PeerCommandLine.h"
#include "TestRoot.h"
#include "tv/InstallRoot.h"
#include "tv/ServiceSettings.h"
#include "tv/Winbus.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>

#include <unistd.h>

namespace voicetest
{

// The process id spreads parallel test runs over different addresses: pid 12345 with host 2 gives
// 127.195.123.2. The result is constant within a process, so only `host` separates its users.
QString testAddress(int host)
{
    const int pid = static_cast<int>(::getpid());
    return QStringLiteral("127.%1.%2.%3").arg(150 + pid % 100).arg(pid / 100 % 250).arg(host);
}

// The old values are read in the initialiser list, before the body overwrites them. Nested scopes
// must end in reverse order.
Scope::Scope(const QString& root, const QString& config)
    : oldRoot_(qgetenv("TOVERA_ROOT")), oldConfig_(qgetenv("XDG_CONFIG_HOME"))
{
    qputenv("TOVERA_ROOT", root.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
}

Scope::~Scope()
{
    qputenv("TOVERA_ROOT", oldRoot_);
    qputenv("XDG_CONFIG_HOME", oldConfig_);
}

// A failed start only logs a warning, so a test notices it later, when a wait runs out.
VoiceUser::VoiceUser(int host, Sound sound)
    : address_(testAddress(host)),
      skin_(tv::Skin::loadFrom(
          tvtest::installedRoot() + "/Tv_Skin.rcc",
          {"Voice_V", "Voice_V_In", "Voice_V_dIn", "Voice_V_Out", "Voice_V_dOut"}))
{
    QDir().mkpath(root());
    QDir().mkpath(dir_.path() + "/config");
    QDir().mkpath(dir_.path() + "/Sound");
    const Scope s = scope();
    tv::ensureInstallFolders();
    tv::ServiceSettings settings;
    settings.bindAddress = address_;
    settings.save();
    devices_ = sound == Sound::Qt ? tv::AudioDevices::qtMultimedia()
                                  : tv::AudioDevices::fileBacked(dir_.path() + "/Sound");
    window_ = std::make_unique<tv::voice::VoiceWindow>(*devices_, QHostAddress(address_), skin_);
    const auto started = window_->start();
    if (started != tv::voice::VoiceWindow::Start::Ok)
        qWarning("voice window of %s did not start: %d", qPrintable(address_), int(started));
}

// The window holds a reference to `devices_`, so it goes first.
VoiceUser::~VoiceUser()
{
    window_.reset();
}

void VoiceUser::setCapture(const QByteArray& samples) const
{
    QFile f(sound("capture.pcm"));
    if (f.open(QIODevice::WriteOnly))
        f.write(samples);
}

// A missing file reads as empty, the same as silence.
QByteArray VoiceUser::playback() const
{
    QFile f(sound("playback.pcm"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void VoiceUser::mark(const char* marker) const
{
    QFile f(sound(marker));
    f.open(QIODevice::WriteOnly);
}

void VoiceUser::callFromMainClient(const QString& ip, const QString& nickname, const QString& own)
{
    const Scope s = scope();
    tv::peer::startVoiceCall(ip, nickname, own);
}

// Recipients are added one by one before the command that follows them. The class name is shared
// by all users; only the Scope differs.
void VoiceUser::startPublicVoice(const QStringList& ips)
{
    const Scope s = scope();
    const QString cls = tv::voice::VoiceWindow::className();
    for (const QString& ip : ips)
        tv::winbus::addString(cls, 574, ip);
    tv::winbus::postCommand(cls, 575);
}

void VoiceUser::stopPublicVoice()
{
    const Scope s = scope();
    tv::winbus::postCommand(tv::voice::VoiceWindow::className(), 576);
}

Prompts::Prompts()
{
    timer_.setInterval(20);
    // A timer also fires inside a modal box's own event loop, where the test's code is blocked.
    // Accepting hides the box, so the next tick does not record it again.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                seen << box->text();
                box->accept();
            }
        }
    });
    timer_.start();
}

} // namespace voicetest
