#pragma once
// The send window's engine: the message's name, its local working files and the send to the
// recipient's folder on the FTP host. Each send window records and types into working files
// of its own, so two windows of one sender on one day never overwrite each other's message;
// the files take the message's name only on the host.

#include "FtpJob.h"
#include "MessageCenter.h"

#include <QDate>
#include <QObject>
#include <QString>

namespace tv::messages
{

// "S<number>^<nickname>": the recipient.
struct Recipient {
    QByteArray number;
    QString nickname;
};
// The recipient of a send-mode command line (the leading "S" already checked by the caller
// or not: it is skipped when present). The number is usable only when it is decimal digits.
Recipient parseSendCommandLine(const QString& commandLine);
bool isTovletNumber(QByteArrayView number);

class MessageSender : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxText = MessageCenter::kMaxText;

    // `utcDate` is the date when the window opened.
    MessageSender(QString messageDir, FtpAccount account, QByteArray ownNickname,
                  QByteArray ownNumber, Recipient recipient, QDate utcDate,
                  QObject* parent = nullptr);
    // Removes the working files that are left.
    ~MessageSender() override;
    MessageSender(const MessageSender&) = delete;
    MessageSender& operator=(const MessageSender&) = delete;

    const Recipient& recipient() const { return recipient_; }
    // NICK-D-M-YYYY-NUM. : the message's name without its extension.
    const QByteArray& baseName() const { return base_; }
    // Where the recording goes.
    QString voicePath() const;
    QString textPath() const;
    bool hasRecording() const { return recorded_; }
    void setRecorded(bool recorded) { recorded_ = recorded; }

    // Writes the typed text (at most 256 characters, line ends CR LF) and starts the send;
    // false while one runs or when the recipient's number is not usable.
    bool send(const QString& text);
    bool sending() const { return job_.running(); }
    void waitForSend() { job_.wait(); }

signals:
    void progress(const QString& text);
    // ok false: the host could not be reached ("FTP Send Error"); the working files are
    // then kept for another try. After a success they are deleted.
    void sent(bool ok);

private:
    void removeWorkingFiles();

    QString dir_;
    FtpAccount account_;
    Recipient recipient_;
    QByteArray base_;
    QByteArray voiceWork_, textWork_;
    bool recorded_ = false;
    FtpJob job_;
};

} // namespace tv::messages
