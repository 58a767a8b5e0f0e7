#include "tv/FtpJob.h"

#include "Tv_Ftp.h"

#include <QThread>

namespace tv
{

namespace
{
// How often stop() repeats the cancellation: a cancellation only ends a wait that is under
// way, and the call may be between two waits when it arrives.
constexpr unsigned long kCancelRepeatMs = 20;
} // namespace

FtpJob::FtpJob(QObject* parent) : QObject(parent)
{
}

FtpJob::~FtpJob()
{
    stop();
}

bool FtpJob::start(std::function<int()> call)
{
    if (stopped_ || worker_)
        return false;
    QThread* worker = QThread::create([this, call = std::move(call)] { result_ = call(); });
    worker_ = worker;
    connect(worker, &QThread::finished, this, [this, worker] {
        // A job ended by stop() has been deleted there already.
        if (worker_ != worker)
            return;
        worker_ = nullptr;
        worker->deleteLater();
        emit finished(result_.load());
    });
    worker->start();
    return true;
}

void FtpJob::stop()
{
    stopped_ = true;
    if (!worker_)
        return;
    QThread* worker = worker_;
    worker_ = nullptr;
    while (!worker->wait(kCancelRepeatMs))
        mytimerproc(nullptr, 0, 10, 0);
    delete worker;
}

} // namespace tv
