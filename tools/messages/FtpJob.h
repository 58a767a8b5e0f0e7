#pragma once
// One blocking call of the FTP library run off the window's thread: the window stays live
// while the host answers. Progress texts and the result arrive as signals on the thread that
// owns the job.

#include "Tv_Ftp.h"

#include <QObject>
#include <QString>
#include <functional>

class QThread;

namespace tv::messages
{

class FtpJob : public QObject
{
    Q_OBJECT
public:
    using Call = std::function<int(TvProgress* progress)>;

    explicit FtpJob(QObject* parent = nullptr);
    // Waits for a call still under way: the library's files are never left half-written by
    // a job that disappeared.
    ~FtpJob() override;
    FtpJob(const FtpJob&) = delete;
    FtpJob& operator=(const FtpJob&) = delete;

    // Starts the call on a thread of its own; false while another call of this job runs.
    bool start(Call call);
    bool running() const { return thread_ != nullptr; }
    // Blocks until the call under way has ended (its finished signal still follows).
    void wait();

signals:
    void progress(const QString& text);
    void finished(int result);

private:
    static void relay(void* context, const char* text);

    QThread* thread_ = nullptr;
    TvProgress sink_{&FtpJob::relay, this};
};

} // namespace tv::messages
