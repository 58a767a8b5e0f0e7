/*
 * Adapts AsyncFtp to the CardFtpSource interface: its two signals are passed straight on, and
 * start configures the client before it requests "Id.tvr".
 */
#include "AsyncFtpCardSource.h"

#include "AsyncFtp.h"

namespace tv::id
{

AsyncFtpCardSource::AsyncFtpCardSource(QObject* parent)
    : CardFtpSource(parent),
      ftp_(std::make_unique<tv::editor::AsyncFtp>(tv::editor::AsyncFtp::Variant::IdViewer))
{
    connect(ftp_.get(), &tv::editor::AsyncFtp::stepReported, this, &CardFtpSource::step);
    connect(ftp_.get(), &tv::editor::AsyncFtp::finished, this, &CardFtpSource::finished);
}

// Defined here, where AsyncFtp is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
AsyncFtpCardSource::~AsyncFtpCardSource() = default;

bool AsyncFtpCardSource::start(const CardFtpJob& job)
{
    bool numberOk = false;
    // The conversion also fails on an empty or overflowing number, which refuses the job.
    const qint64 number = job.number.toLongLong(&numberOk);
    if (!numberOk || !ftp_->configure(job.host, job.user, job.password, number))
        return false;
    ftp_->setFolders(job.localFolder, job.memberDirectory);
    ftp_->setPort(job.port);
    if (!job.bindAddress.isNull() && job.bindAddress != QHostAddress::Any)
        ftp_->setBindAddress(job.bindAddress);
    return ftp_->request(QStringLiteral("Id.tvr"), tv::editor::AsyncFtp::DownloadText);
}

void AsyncFtpCardSource::cancel()
{
    ftp_->cancel();
}

} // namespace tv::id
