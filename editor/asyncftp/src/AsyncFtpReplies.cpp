// The event-driven FTP client's control connection and the replies that drive its requests:
// logging in, entering the user folder, and the answers to each transfer's commands.

#include "AsyncFtp.h"
#include "AsyncFtpParts.h"
#include "tv/CodePage.h"

#include <QPointer>

namespace tv::editor
{

using namespace ftpparts;

namespace
{

// The number after the first "(" of a 150 reply ("150 Opening ... (1234 bytes)"), else 0.
qint64 announcedSize(const QByteArray& text)
{
    const qsizetype open = text.indexOf('(');
    if (open < 0)
        return 0;
    qsizetype end = open + 1;
    while (end < text.size() && end - open <= 18 && text[end] >= '0' && text[end] <= '9')
        ++end;
    return text.mid(open + 1, end - open - 1).toLongLong();
}

} // namespace

// --- control connection ---------------------------------------------------------------

void AsyncFtp::connectControl()
{
    status(QStringLiteral("Connecting to Tovera FTP..."));
    phase_ = Phase::Connecting;
    reader_.reset();
    pending_.clear();
    control_ = std::make_unique<QTcpSocket>();
    connect(control_.get(), &QTcpSocket::connected, this, &AsyncFtp::onControlConnected);
    connect(control_.get(), &QTcpSocket::readyRead, this, &AsyncFtp::onControlReadyRead);
    connect(control_.get(), &QTcpSocket::disconnected, this, &AsyncFtp::onControlClosed);
    connect(control_.get(), &QTcpSocket::errorOccurred, this, &AsyncFtp::onControlError);
    if (!bindAddress_.isNull() && bindAddress_ != QHostAddress(QHostAddress::AnyIPv4) &&
        !control_->bind(bindAddress_)) {
        fail(ConnectFailed);
        return;
    }
    control_->connectToHost(host_, port_, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
}

void AsyncFtp::onControlConnected()
{
    // "Connected!" waits for the host's greeting: a port that accepts and never speaks is
    // no FTP host.
    phase_ = Phase::LoggingIn;
    pending_.push_back({Command::Greeting, requestSerial_});
}

void AsyncFtp::onControlReadyRead()
{
    if (!control_)
        return;
    const QByteArray bytes = control_->readAll();
    const QPointer<AsyncFtp> self(this);
    const QList<FtpReplyReader::Line> lines = reader_.feed(bytes);
    for (const FtpReplyReader::Line& line : lines) {
        qCDebug(lcAsyncFtp) << "<" << line.text;
        switch (line.kind) {
        case FtpReplyReader::Kind::Final:
            if (line.code < 200)
                handlePreliminary(line.code, line.text);
            else
                handleFinal(line.code, line.text);
            break;
        case FtpReplyReader::Kind::Dash:
            // A line that begins with "-" outside any reply: the host is out of step; leave.
            if (operation_ != 0)
                fail(ConnectionProblem);
            else
                closeControl(true);
            break;
        default:
            break;
        }
        if (!self || !control_)
            return;
    }
    if (isDownload(operation_) && !lines.isEmpty())
        step(ReplyHandled);
}

void AsyncFtp::onControlClosed()
{
    if (operation_ != 0) {
        status(QStringLiteral("Connection closed unexpectedly"));
        fail(phase_ == Phase::Connecting ? ConnectFailed : ConnectionProblem);
    } else {
        closeControl(false);
    }
}

void AsyncFtp::onControlError()
{
    if (!control_)
        return;
    if (phase_ == Phase::Connecting) {
        if (operation_ != 0)
            fail(ConnectFailed);
        else
            closeControl(false);
    } else if (control_->error() != QAbstractSocket::RemoteHostClosedError) {
        onControlClosed();
    }
}

void AsyncFtp::onTick()
{
    if (++ticks_ < kTimeoutTicks)
        return;
    timer_.stop();
    if (operation_ != 0)
        fail(TimedOut);
}

// --- replies ----------------------------------------------------------------------------

void AsyncFtp::handlePreliminary(int code, const QByteArray& text)
{
    Q_UNUSED(code);
    if (pending_.empty() || pending_.front().request != requestSerial_ || operation_ == 0)
        return;
    const Command command = pending_.front().command;
    if (command == Command::Retr) {
        announced_ = announcedSize(text);
        transferAllowed_ = true;
        onDownloadData();
    } else if (command == Command::Stor) {
        transferAllowed_ = true;
        pumpUpload();
    }
}

void AsyncFtp::handleFinal(int code, const QByteArray& text)
{
    if (pending_.empty())
        return; // nothing asked: an unsolicited line
    const Pending answered = pending_.front();
    pending_.pop_front();
    if (answered.request != requestSerial_ || operation_ == 0)
        return; // the answer to a request that has ended
    if ((code == 425 || code == 426 || code == 532) && phase_ == Phase::Ready) {
        fail(ConnectionProblem);
        return;
    }
    handleReply(answered.command, code, text);
}

void AsyncFtp::handleReply(Command command, int code, const QByteArray& text)
{
    Q_UNUSED(text);
    const int kind = code / 100;
    const int transferError = isUpload(operation_) ? SendFailed : ReceiveFailed;
    switch (command) {
    case Command::Greeting:
        if (code != 220) {
            fail(ConnectFailed);
            break;
        }
        status(QStringLiteral("Connected!"));
        if (!send("USER " + tv::toWire(user_) + "\r\n", Command::User)) {
            fail(ConnectionProblem);
        }
        break;
    case Command::User:
        if (kind == 2) {
            loggedInNow();
        } else if (kind != 3) {
            fail(WrongLogin);
        } else if (!send("PASS " + tv::toWire(password_) + "\r\n", Command::Pass)) {
            fail(ConnectionProblem);
        }
        break;
    case Command::Pass:
        if (kind == 2)
            loggedInNow();
        else
            fail(WrongLogin);
        break;
    case Command::MemberDir:
        if (kind != 2) {
            fail(DefaultDirectory);
        } else if (!send("MKD " + tv::toWire(userFolder_) + "\r\n", Command::Mkd) ||
                   !send("PWD\r\n", Command::Pwd)) {
            fail(DefaultDirectory);
        }
        break;
    case Command::Mkd:
        break; // 257 made, 550 already there: either way the folder is entered next
    case Command::Pwd:
        if (!send("CWD " + tv::toWire(userFolder_) + "\r\n", Command::UserDir))
            fail(DefaultDirectory);
        break;
    case Command::UserDir:
        if (kind != 2) {
            fail(DefaultDirectory);
        } else {
            phase_ = Phase::Ready;
            startOperation();
        }
        break;
    case Command::Port:
    case Command::Type:
    case Command::Mode:
        if (kind != 2 || !sendNextInTurn())
            fail(transferError);
        break;
    case Command::Stor:
        if (kind != 2) {
            fail(SendFailed);
        } else {
            replyDone_ = true;
            checkUploadDone();
        }
        break;
    case Command::Retr:
        if (code == 550) {
            fail(FileNotFound);
        } else if (kind != 2) {
            fail(ReceiveFailed);
        } else {
            replyDone_ = true;
            transferAllowed_ = true; // a host may skip the 150
            onDownloadData();
            checkDownloadDone();
        }
        break;
    case Command::Dele:
        // The reply is not examined: a file that is not there is as good as deleted.
        status(QStringLiteral("File deleted"));
        progress(1, 1);
        succeed();
        break;
    case Command::Rmd:
        succeed();
        break;
    case Command::Quit:
        break;
    }
}

void AsyncFtp::loggedInNow()
{
    phase_ = Phase::Entering;
    bool sent = false;
    if (memberDirectory_.isEmpty())
        sent = send("MKD " + tv::toWire(userFolder_) + "\r\n", Command::Mkd) &&
               send("PWD\r\n", Command::Pwd);
    else if (memberDirectory_ == u"..")
        sent = send("CDUP\r\n", Command::MemberDir);
    else
        sent = send("CWD " + tv::toWire(memberDirectory_) + "\r\n", Command::MemberDir);
    if (!sent)
        fail(DefaultDirectory);
}
} // namespace tv::editor
