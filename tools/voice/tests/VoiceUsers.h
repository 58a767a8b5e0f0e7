#pragma once
// Simulated Tovlets for voice tests: each has an install root, a loopback address of its
// own, file-backed sound in <root>/Sound and a voice window started in that scope. Every
// message box the windows open is answered with OK and its text kept.

#include "VoiceWindow.h"
#include "tv/Skin.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace voicetest
{

class Scope
{
public:
    Scope(const QString& root, const QString& config);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    QByteArray oldRoot_, oldConfig_;
};

class VoiceUser
{
public:
    enum class Sound { File, Qt };
    // `host` is the last byte of this user's address in the test's own 127.x.y.0/24.
    // Sound::Qt uses the machine's devices through Qt Multimedia instead of files.
    explicit VoiceUser(int host, Sound sound = Sound::File);
    ~VoiceUser();

    QString address() const { return address_; }
    QString sound(const char* name) const { return dir_.path() + "/Sound/" + name; }
    void setCapture(const QByteArray& samples) const;
    QByteArray playback() const;
    void mark(const char* marker) const;

    tv::voice::VoiceWindow& window() { return *window_; }
    tv::voice::CallEngine& engine() { return window_->engine(); }
    Scope scope() const { return Scope(root(), dir_.path() + "/config"); }
    QString root() const { return dir_.path() + "/root"; }

    // The main client's popup "Voice" command, as the main client of this user sends it.
    void callFromMainClient(const QString& ip, const QString& nickname, const QString& own);
    // The main client's public voice command for these recipients, then its stop.
    void startPublicVoice(const QStringList& ips);
    void stopPublicVoice();

private:
    QTemporaryDir dir_;
    QString address_;
    tv::Skin skin_;
    std::unique_ptr<tv::AudioDevices> devices_;
    std::unique_ptr<tv::voice::VoiceWindow> window_;
};

// 127.x.y.host for this test process.
QString testAddress(int host);

// Accepts every message box of the voice windows and remembers its text.
class Prompts
{
public:
    Prompts();
    QStringList seen;

private:
    QTimer timer_;
};

} // namespace voicetest
