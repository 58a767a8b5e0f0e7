// One blocking call of the FTP library, run on a thread of its own and owned by the object
// that started it.
//
// The library's calls block for as long as the host makes them wait (each wait is bounded
// by its time-out), so a window runs them here instead of on its own thread. The result
// comes back on the owner's thread through `finished`. The owner ends the job: stop(), or
// the destructor, cancels the library's wait under way, waits for the call to return, and
// lets no new call start. Nothing the job started outlives its owner.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>

class QThread;

namespace tv
{

class FtpJob : public QObject
{
    Q_OBJECT

public:
    explicit FtpJob(QObject* parent = nullptr);
    ~FtpJob() override;

    // Runs `call` on a new thread: false (and nothing runs) while a call is under way or
    // after stop().
    bool start(std::function<int()> call);
    bool running() const { return worker_ != nullptr; }
    bool stopped() const { return stopped_; }

    // Refuses new calls, cancels the one under way through the library's time-out and
    // returns once it has ended. `finished` is not emitted for a call ended this way.
    void stop();

signals:
    void finished(int result);

private:
    QThread* worker_ = nullptr;
    std::atomic<int> result_{0};
    bool stopped_ = false;
};

} // namespace tv
