/*
 * Prepares one outgoing message and runs its upload. The constructor fixes the name used on the
 * host and two local working paths; the recording and the typed text go to those paths, and send()
 * passes them to the FTP job together with the host names. When the job finishes, a nonzero result
 * deletes the working files before sent() is emitted, while a zero result leaves them for another
 * send().
 */
#include "MessageSender.h"
#include "tv/CodePage.h"

#include "tv/TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <atomic>

namespace tv::messages
{

namespace
{

// Nickname and number as they may stand in a file name: what is not a letter or digit becomes
// "-", as the identity store does.
QByteArray nameSafe(const QByteArray& text)
{
    // Works byte by byte, so a character of several bytes becomes several dashes. "Al_B" gives
    // "Al-B".
    QByteArray out = text.left(31);
    for (char& c : out)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = '-';
    return out;
}

std::atomic<int> windowsInProcess{0};

} // namespace

bool isTovletNumber(QByteArrayView number)
{
    if (number.isEmpty() || number.size() > 20)
        return false;
    for (const char c : number)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Only the first "^" separates, so the nickname may hold more of them: "S123^Al^B" gives number
// "123" and nickname "Al^B". Without a "^" the whole line is the number and the nickname is empty.
Recipient parseSendCommandLine(const QString& commandLine)
{
    QString line = commandLine;
    if (line.startsWith(u'S'))
        line.remove(0, 1);
    const qsizetype caret = line.indexOf(u'^');
    Recipient r;
    r.number = tv::toWire((caret < 0 ? line : line.left(caret)));
    r.nickname = caret < 0 ? QString() : line.mid(caret + 1);
    return r;
}

MessageSender::MessageSender(QString messageDir, FtpAccount account, QByteArray ownNickname,
                             QByteArray ownNumber, Recipient recipient, QDate utcDate,
                             QObject* parent)
    : QObject(parent), dir_(std::move(messageDir)), account_(std::move(account)),
      recipient_(std::move(recipient)),
      base_(messageBaseName(nameSafe(ownNickname), utcDate, nameSafe(ownNumber)))
{
    // Working names unique to this window: the process id and a count within the process.
    const QByteArray tag = QByteArray::number(QCoreApplication::applicationPid()) + '-' +
                           QByteArray::number(windowsInProcess++);
    // base_ already ends in ".", so the extension follows directly.
    voiceWork_ = base_ + "tvv." + tag + ".work";
    textWork_ = base_ + "tvt." + tag + ".work";
    connect(&job_, &FtpJob::progress, this, &MessageSender::progress);
    connect(&job_, &FtpJob::finished, this, [this](int result) {
        if (result != 0)
            removeWorkingFiles();
        emit sent(result != 0);
    });
}

MessageSender::~MessageSender()
{
    // The job must end first, because it works with the files removed next.
    job_.wait();
    removeWorkingFiles();
}

QString MessageSender::voicePath() const
{
    return dir_ + u'/' + QFile::decodeName(voiceWork_);
}

QString MessageSender::textPath() const
{
    return dir_ + u'/' + QFile::decodeName(textWork_);
}

void MessageSender::removeWorkingFiles()
{
    QFile::remove(voicePath());
    QFile::remove(textPath());
}

bool MessageSender::send(const QString& text)
{
    if (job_.running() || !isTovletNumber(recipient_.number))
        return false;
    QByteArray textLocal;
    if (!text.isEmpty()) {
        if (!tv::writeTextFile(textPath(), tv::toWire(text.left(kMaxText))))
            return false;
        textLocal = textWork_;
    } else {
        // Removes the text file of an earlier failed try, so it does not linger once the user has
        // emptied the text.
        QFile::remove(textPath());
    }
    // The flag alone is not enough, since the file may be absent although a recording was begun.
    const QByteArray voiceLocal = recorded_ && QFile::exists(voicePath()) ? voiceWork_ : "";
    // Local copies go into the closure by value, so the pointers passed to the library stay valid
    // for the whole call and the job reads no members of this object.
    const FtpAccount a = account_;
    const QByteArray folder = recipient_.number;
    const QByteArray voiceName = base_ + "tvv", textName = base_ + "tvt";
    return job_.start([=](TvProgress* p) {
        return func32_SendOffLineMessageAs(p, a.host.constData(), a.user.constData(),
                                           a.password.constData(), folder.constData(),
                                           voiceLocal.constData(), voiceName.constData(),
                                           textLocal.constData(), textName.constData());
    });
}

} // namespace tv::messages
