#pragma once
// What the library's tests share: a real FTP host (pyftpdlib), the scripted host that misbehaves
// on purpose, and a progress sink that keeps every text.

#include "RealFtpHost.h"
#include "ScriptedFtpHost.h"
#include "TestFiles.h"
#include "Tv_Ftp.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ftptest
{

// Loopback addresses of these tests.
inline const char* const kRealHost = "127.107.0.1";
inline const char* const kFakeHost = "127.107.0.2";
inline const char* const kPassword = "Qm7-test-pw";

// Keeps every progress text.
class ProgressLog
{
public:
    TvProgress sink{&ProgressLog::record, this};
    TvProgress* get() { return &sink; }

    std::vector<std::string> texts() const;
    bool has(const std::string& text) const;
    bool anyContains(const std::string& part) const;
    void clear();
    // Runs `hook` on each text that follows (on the thread showing it, inside the library's
    // call, as a window procedure would run) until it returns true. Texts shown while the hook
    // runs are kept but do not run it again.
    void hookUntil(std::function<bool(const std::string&)> hook) { hook_ = std::move(hook); }
    // The position of the first text equal to `text` (or starting with it), -1 when none.
    int indexOf(const std::string& text, bool prefix = false) const;

private:
    static void record(void* context, const char* text);
    mutable std::mutex lock_;
    std::vector<std::string> texts_;
    std::function<bool(const std::string&)> hook_;
    bool inHook_ = false;
};

// pyftpdlib serving a temporary home folder for the shared account.
class RealHost : public tvtest::RealFtpHost
{
public:
    RealHost() { startTestHost(QString::fromLatin1(kRealHost), QString::fromLatin1(kPassword)); }

    bool ok() const { return port() != 0; }
    quint16 port() const { return printedPort(); }
};

// The scripted host of these tests: answers a log-on and its folder by itself.
using FakeSession = tvtest::ScriptedFtpSession;
class FakeHost : public tvtest::ScriptedFtpHost
{
public:
    explicit FakeHost(QByteArray greeting, Handler handler = {})
        : ScriptedFtpHost(QHostAddress(QString::fromLatin1(kFakeHost)), Answers::Session,
                          std::move(handler), std::move(greeting))
    {
    }
};

// Points the install root's settings at `port` for the FTP service.
void useFtpPort(quint16 port);

// Stores host, user and password in the library (through a call that cannot connect), so the
// plain client functions can log in.
void storeAccount(const char* host, const char* password);

using tvtest::readAll;
using tvtest::writeAll;

} // namespace ftptest
