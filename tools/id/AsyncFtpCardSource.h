#pragma once
// The card download through the suite's asynchronous FTP client (ID viewer variant).

#include "CardFtpSource.h"

#include <memory>

namespace tv::editor
{
class AsyncFtp;
}

namespace tv::id
{

class AsyncFtpCardSource : public CardFtpSource
{
    Q_OBJECT
public:
    explicit AsyncFtpCardSource(QObject* parent = nullptr);
    ~AsyncFtpCardSource() override;

    bool start(const CardFtpJob& job) override;
    void cancel() override;

private:
    std::unique_ptr<tv::editor::AsyncFtp> ftp_;
};

} // namespace tv::id
