#pragma once
// The library's process-wide state and the pieces its two halves share: progress texts and
// local file names (the blocking client's sliced waits and socket handles: FtpWaits.h).

#include "Tv_Ftp.h"
#include "tv/PlainFileName.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class QAbstractSocket;
class QTcpServer;

namespace tvftp
{

struct State {
    // Every exported call holds this lock, so calls from several threads take turns.
    std::recursive_mutex lock;

    std::map<TvSocket, std::shared_ptr<QAbstractSocket>> streams;
    std::map<TvSocket, std::shared_ptr<QTcpServer>> listeners;

    TvSocket ctrl = TV_INVALID_SOCKET;   // the library's control connection
    TvSocket listen = TV_INVALID_SOCKET; // waiting for the server's data connection
    TvSocket data = TV_INVALID_SOCKET;   // the accepted data connection
    bool connected = false;
    QHostAddress ctrlLocal;

    QByteArray host, user, password, account;

    QByteArray line; // the last reply line read
    int savedCode = 0;
    int depth = 0;
    std::atomic<int> inProcess{0};
    std::atomic<bool> cancel{false};

    // The transfer type last sent on the current connection; 0 right after connecting, so the
    // first transfer of every connection sends its TYPE.
    char currentType = 0;
    bool exos = false;
    bool readingGreeting = false;

    // Whether the last ReadMass stored everything the server sent.
    bool lastWhole = false;
    // The most bytes ReadMass stores into one file; 0 for no limit. A transfer that goes past
    // it is cut off and not whole.
    qint64 readCap = 0;
    // Whether the last ReadMass stopped at that limit.
    bool lastCut = false;

    TvProgress* window = nullptr; // the progress sink of the call under way
};

State& state();

// A blocking wait is under way (a time-out or a cancellation ends it).
extern std::atomic<int> waiting;
extern std::atomic<bool> abortWait;

using Lock = std::lock_guard<std::recursive_mutex>;

// Makes `w` the progress sink of the call under way for its lifetime.
class WindowScope
{
public:
    explicit WindowScope(TvProgress* w) : prev_(state().window) { state().window = w; }
    ~WindowScope() { state().window = prev_; }
    WindowScope(const WindowScope&) = delete;
    WindowScope& operator=(const WindowScope&) = delete;

private:
    TvProgress* prev_;
};

class InProcess
{
public:
    InProcess() { ++state().inProcess; }
    ~InProcess() { --state().inProcess; }
    InProcess(const InProcess&) = delete;
    InProcess& operator=(const InProcess&) = delete;
};

void show(TvProgress* w, const char* text);
void showf(TvProgress* w, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The Message folder's path of `name`; empty when the name is not plain.
QString localFile(QByteArrayView name);

// RETR `name` into the file of the same name (or into `localName`): true when it arrived
// whole (final reply class 2 and every byte stored).
bool retrieveWhole(TvProgress* w, const char* name, const char* localName = nullptr);

// Limits what ReadMass stores per file while it lives.
class ReadCap
{
public:
    explicit ReadCap(qint64 bytes) : prev_(state().readCap) { state().readCap = bytes; }
    ~ReadCap() { state().readCap = prev_; }
    ReadCap(const ReadCap&) = delete;
    ReadCap& operator=(const ReadCap&) = delete;

private:
    qint64 prev_;
};

} // namespace tvftp
