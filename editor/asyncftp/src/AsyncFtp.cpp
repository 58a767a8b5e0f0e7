// The event-driven FTP client: its settings, its requests and how each request ends.

#include "AsyncFtp.h"
#include "AsyncFtpParts.h"

#include "tv/InstallRoot.h"

namespace tv::editor
{

Q_LOGGING_CATEGORY(lcAsyncFtp, "tovera.asyncftp", QtWarningMsg)

using namespace ftpparts;

namespace
{

// Longer member directories and local folders are not taken.
constexpr int kFolderLimit = 600;

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

AsyncFtp::AsyncFtp(Variant variant, QObject* parent) : QObject(parent), variant_(variant)
{
    connect(&timer_, &QTimer::timeout, this, &AsyncFtp::onTick);
}

AsyncFtp::~AsyncFtp()
{
    blockSignals(true);
    cancel();
}

bool AsyncFtp::configure(const QString& host, const QString& user, const QString& password,
                         qint64 tovletNumber)
{
    if (host.trimmed().isEmpty() || user.isEmpty() || password.isEmpty() || tovletNumber < 0)
        return false;
    if (hasControlCharacter(host) || hasControlCharacter(user) || hasControlCharacter(password))
        return false;
    host_ = host.trimmed();
    user_ = user;
    password_ = password;
    userFolder_ = QString::number(tovletNumber);
    configured_ = true;
    return true;
}

void AsyncFtp::setFolders(const QString& localFolder, const QString& memberDirectory)
{
    localFolder_.clear();
    if (!localFolder.isEmpty() && localFolder.size() < kFolderLimit) {
        localFolder_ = tv::localPath(localFolder);
        if (!localFolder_.endsWith(u'/'))
            localFolder_ += u'/';
    }
    memberDirectory_ =
        memberDirectory.size() < kFolderLimit && !hasControlCharacter(memberDirectory)
            ? memberDirectory
            : QString();
}

void AsyncFtp::setTickInterval(int ms)
{
    tickMs_ = qMax(1, ms);
}

bool AsyncFtp::request(const QString& fileName, int operation)
{
    if (!configured_ || busy())
        return false;
    const bool editorOp = isUpload(operation);
    const bool viewerOp = isDownload(operation);
    const bool sharedOp = operation == Delete || operation == RemoveDirectory;
    if (!sharedOp && !(variant_ == Variant::Editor ? editorOp : viewerOp))
        return false;
    if (fileName.isEmpty() || fileName == u"." || fileName == u".." || fileName.contains(u'/') ||
        fileName.contains(u'\\') || hasControlCharacter(fileName))
        return false;

    operation_ = operation;
    fileName_ = fileName;
    const quint64 serial = ++requestSerial_;
    if (isDownload(operation))
        step(DownloadRequested);
    // Started from the event loop, so that a quick failure never reaches the owner before
    // request() has returned.
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (serial != requestSerial_ || operation_ == 0)
                return;
            if (phase_ == Phase::Ready) {
                startOperation();
            } else {
                restartTimer(tickMs_);
                connectControl();
            }
        },
        Qt::QueuedConnection);
    return true;
}

void AsyncFtp::cancel()
{
    timer_.stop();
    closeControl(true);
    closeData();
    if (operation_ != 0)
        progress(0, progressMax_);
    operation_ = 0;
    fileName_.clear();
}

QString AsyncFtp::errorText(int code)
{
    switch (code) {
    case SelectFailed:
        return QStringLiteral("WSAAsyncSelect() failed");
    case ConnectFailed:
        return QStringLiteral("Error connecting socket");
    case DefaultDirectory:
        return QStringLiteral("Error in server default directory");
    case WrongLogin:
        return QStringLiteral("Wrong user id or password!");
    case StartupFailed:
        return QStringLiteral("Error on WSAStartup()");
    case WrongVersion:
        return QStringLiteral("Wrong WinSock version");
    case ReceiveFailed:
        return QStringLiteral("Problem in recieve file");
    case SendFailed:
        return QStringLiteral("Problem in send file");
    case ConnectionProblem:
        return QStringLiteral("Problem in FTP connection");
    case DeleteFailed:
        return QStringLiteral("Could not delete the file");
    case TimedOut:
        return QStringLiteral("FTP time out");
    case FileEmpty:
        return QStringLiteral("File is empty");
    case FileNotFound:
        return QStringLiteral("File not found");
    default:
        return QStringLiteral("Unidentified FTP error: %1").arg(code);
    }
}

// --- helpers ------------------------------------------------------------------------------

bool AsyncFtp::sendInTurn(std::deque<Queued> commands)
{
    inTurn_ = std::move(commands);
    return sendNextInTurn();
}

bool AsyncFtp::sendNextInTurn()
{
    if (inTurn_.empty())
        return true;
    const Queued next = inTurn_.front();
    inTurn_.pop_front();
    if (!send(next.line, next.command))
        return false;
    if (next.command == Command::Retr)
        step(CommandsSent);
    return true;
}

bool AsyncFtp::send(const QByteArray& line, Command command)
{
    if (!control_ || control_->state() != QAbstractSocket::ConnectedState)
        return false;
    qCDebug(lcAsyncFtp) << ">"
                        << (command == Command::Pass ? QByteArray("PASS ...") : line.trimmed());
    if (control_->write(line) != line.size())
        return false;
    pending_.push_back({command, requestSerial_});
    return true;
}

void AsyncFtp::restartTimer(int interval)
{
    ticks_ = 0;
    timer_.start(interval);
}

void AsyncFtp::status(const QString& text)
{
    if (variant_ == Variant::Editor && operation_ != 0)
        emit statusText(text);
}

void AsyncFtp::progress(int position, int maximum)
{
    if (variant_ == Variant::Editor)
        emit progressChanged(position, maximum);
}

void AsyncFtp::step(int code)
{
    if (variant_ == Variant::IdViewer)
        emit stepReported(code);
}

void AsyncFtp::succeed()
{
    endRequest(true, 0, true);
}

void AsyncFtp::fail(int error)
{
    if (operation_ == 0)
        return;
    if (isDownload(operation_)) {
        step(error == FileEmpty      ? StepFileEmpty
             : error == FileNotFound ? StepFileNotFound
                                     : DownloadFailed);
    }
    // A broken or timed-out connection is out of step with its replies: start over next time.
    endRequest(false, error, error != ConnectionProblem && error != TimedOut);
}

void AsyncFtp::endRequest(bool success, int error, bool keepConnection)
{
    const int operation = operation_;
    timer_.stop();
    closeData();
    const bool quit = variant_ == Variant::IdViewer ? (!success || operation != Delete)
                                                    : (!keepConnection || phase_ != Phase::Ready);
    if (quit) {
        closeControl(true);
        step(ConnectionClosed);
    }
    progress(0, progressMax_);
    operation_ = 0;
    fileName_.clear();
    emit finished(success, success ? 0 : error);
}

void AsyncFtp::closeData()
{
    inTurn_.clear();
    dispose(data_, this);
    dispose(listener_, this);
    upload_.reset();
    if (download_) {
        download_->cancelWriting();
        download_.reset();
    }
    transferAllowed_ = false;
    dataFinished_ = false;
    replyDone_ = false;
}

void AsyncFtp::closeControl(bool sayQuit)
{
    if (control_) {
        if (sayQuit && control_->state() == QAbstractSocket::ConnectedState) {
            status(QStringLiteral("Disconnecting..."));
            control_->write("QUIT\r\n");
            control_->flush();
        }
        control_->disconnect(this);
        control_->disconnectFromHost();
        control_.release()->deleteLater();
    }
    phase_ = Phase::Idle;
    pending_.clear();
    reader_.reset();
}

} // namespace tv::editor
