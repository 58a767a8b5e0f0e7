/*
 * Runs a call on a thread of its own and brings its progress and result back to the owner's thread
 * as signals, one call at a time.
 */
#include "FtpJob.h"
#include "tv/CodePage.h"

#include <QThread>

namespace tv::messages
{

FtpJob::FtpJob(QObject* parent) : QObject(parent)
{
}

FtpJob::~FtpJob()
{
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

bool FtpJob::start(Call call)
{
    if (thread_)
        return false;
    auto result = std::make_shared<int>(0);
    thread_ = QThread::create([this, call = std::move(call), result] { *result = call(&sink_); });
    // With this as context the slot runs on the owner's thread, after the result is written.
    // thread_ is cleared before finished is emitted, so a receiver may start the next call.
    connect(thread_, &QThread::finished, this, [this, result] {
        thread_->deleteLater();
        thread_ = nullptr;
        emit finished(*result);
    });
    thread_->start();
    return true;
}

void FtpJob::wait()
{
    if (thread_)
        thread_->wait();
}

void FtpJob::relay(void* context, const char* text)
{
    // Called on the job's thread; the job outlives it (the destructor waits).
    auto* self = static_cast<FtpJob*>(context);
    const QString line = tv::fromWire(text).trimmed();
    QMetaObject::invokeMethod(
        self, [self, line] { emit self->progress(line); }, Qt::QueuedConnection);
}

} // namespace tv::messages
