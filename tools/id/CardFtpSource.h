#pragma once
// Where the viewer's FTP mode gets a card: a download of the member's "Id.tvr" from the
// FTP host into a local folder, reporting its steps and its end as the asynchronous FTP
// client's ID viewer variant does.

#include <QHostAddress>
#include <QObject>
#include <QString>

namespace tv::id
{

struct CardFtpJob {
    QString host;
    quint16 port = 21;
    QString user;
    QString password;
    QString memberDirectory;
    QString number;      // the user folder on the host
    QString localFolder; // ends with a separator; the card arrives as localFolder + "Id.tvr"
    QHostAddress bindAddress;
};

class CardFtpSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts the download; false when the job is refused (nothing is emitted then).
    virtual bool start(const CardFtpJob& job) = 0;
    // Ends everything at once, without a finished signal.
    virtual void cancel() = 0;

signals:
    // 1 requested, 2 commands sent, 3 reply handled, 4 file empty, 5 file not found,
    // 6 connection closed, 8 receiving, 9 piece written, 10 complete, 11 failed.
    void step(int code);
    // The end of the download, after the connection was quit.
    void finished(bool success, int error);
};

} // namespace tv::id
