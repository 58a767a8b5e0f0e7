#pragma once
// The FTP host: a real FTP server (pyftpdlib) run as a child process of the service.

#include <QObject>
#include <QProcess>

namespace tvs
{

class FtpHost : public QObject
{
    Q_OBJECT
public:
    explicit FtpHost(QObject* parent = nullptr);
    ~FtpHost() override;

    // Starts the host; ready() or failed() follows.
    void start(const QString& python, const QString& script, const QString& address, quint16 port,
               const QString& home, const QString& user, const QString& password);
    void stop();
    bool running() const { return process_.state() != QProcess::NotRunning; }

    // The launcher installed beside the service program.
    static QString defaultScript();

signals:
    void ready();
    void failed(const QString& reason);

private:
    QProcess process_;
    QByteArray output_;
    bool ready_ = false;
};

} // namespace tvs
