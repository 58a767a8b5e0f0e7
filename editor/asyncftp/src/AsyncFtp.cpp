#include "AsyncFtp.h"
#include "tv/CodePage.h"

#include "tv/InstallRoot.h"

#include <QLoggingCategory>
#include <QPointer>

#include <climits>
#include <type_traits>

namespace tv::editor
{

Q_LOGGING_CATEGORY(lcAsyncFtp, "tovera.asyncftp", QtWarningMsg)

namespace
{

// Longer member directories and local folders are not taken.
constexpr int kFolderLimit = 600;
// A download that grows beyond this is refused instead of filling the disk.
constexpr qint64 kDownloadLimit = 64ll * 1024 * 1024;
// How much of an upload may wait in the data socket's buffer before more is read.
constexpr qint64 kUploadBuffered = 16 * AsyncFtp::kBlockSize;

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

bool isUpload(int op)
{
    return op == AsyncFtp::UploadText || op == AsyncFtp::UploadBinary;
}

bool isDownload(int op)
{
    return op == AsyncFtp::DownloadText || op == AsyncFtp::DownloadBinary;
}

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

// Stops the socket's signals to the client and deletes it once control is back in the event
// loop: the socket may be the one whose signal is being handled.
template <typename T> void dispose(std::unique_ptr<T>& object, QObject* receiver)
{
    if (!object)
        return;
    object->disconnect(receiver);
    if constexpr (std::is_base_of_v<QAbstractSocket, T>)
        object->abort();
    else
        object->close();
    object.release()->deleteLater();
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

// --- operations ---------------------------------------------------------------------------

void AsyncFtp::startOperation()
{
    switch (operation_) {
    case UploadText:
    case UploadBinary:
        startUpload();
        break;
    case DownloadText:
    case DownloadBinary:
        startDownload();
        break;
    case Delete:
        startDelete();
        break;
    case RemoveDirectory:
        startRemoveDirectory();
        break;
    default:
        break;
    }
}

bool AsyncFtp::openDataListener()
{
    transferAllowed_ = false;
    dataFinished_ = false;
    replyDone_ = false;
    announced_ = 0;
    received_ = 0;
    dispose(data_, this);
    dispose(listener_, this);
    listener_ = std::make_unique<QTcpServer>();
    listener_->setMaxPendingConnections(5);
    if (!listener_->listen(control_->localAddress(), 0))
        return false;
    connect(listener_.get(), &QTcpServer::newConnection, this, &AsyncFtp::onDataConnection);
    return true;
}

QByteArray AsyncFtp::portCommand() const
{
    bool v4 = false;
    const quint32 address = control_->localAddress().toIPv4Address(&v4);
    const quint16 port = listener_->serverPort();
    return QStringLiteral("PORT %1,%2,%3,%4,%5,%6\r\n")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff)
        .arg(port >> 8)
        .arg(port & 0xff)
        .toUtf8(); // digits and commas only
}

void AsyncFtp::startUpload()
{
    restartTimer(tickMs_);
    status(QStringLiteral("Sending file: \"%1\"").arg(fileName_));
    upload_ = std::make_unique<QFile>(localFolder_ + fileName_);
    if (localFolder_.isEmpty() || !upload_->open(QIODevice::ReadOnly)) {
        fail(SendFailed);
        return;
    }
    progressMax_ = int(qMin<qint64>(upload_->size() / kBlockSize + 1, INT_MAX));
    progress(0, progressMax_);
    if (!openDataListener()) {
        fail(SendFailed);
        return;
    }
    const QByteArray type = operation_ == UploadBinary ? "TYPE I\r\n" : "TYPE A\r\n";
    if (!sendInTurn({{portCommand(), Command::Port},
                     {type, Command::Type},
                     {"STOR " + tv::toWire(fileName_) + "\r\n", Command::Stor}}))
        fail(SendFailed);
}

void AsyncFtp::startDownload()
{
    restartTimer(tickMs_);
    download_ = std::make_unique<QSaveFile>(localFolder_ + fileName_);
    if (localFolder_.isEmpty() || !download_->open(QIODevice::WriteOnly) || !openDataListener()) {
        fail(ReceiveFailed);
        return;
    }
    const QByteArray type = operation_ == DownloadBinary ? "TYPE I\r\n" : "TYPE A\r\n";
    if (!sendInTurn({{portCommand(), Command::Port},
                     {type, Command::Type},
                     {"MODE S\r\n", Command::Mode},
                     {"RETR " + tv::toWire(fileName_) + "\r\n", Command::Retr}}))
        fail(ReceiveFailed);
}

void AsyncFtp::startDelete()
{
    restartTimer(variant_ == Variant::Editor ? qMax(1, tickMs_ / 10) : tickMs_);
    progressMax_ = 1;
    progress(0, 1);
    if (!send("DELE " + tv::toWire(fileName_) + "\r\n", Command::Dele)) {
        fail(DeleteFailed);
        return;
    }
    status(QStringLiteral("Deleting file: \"%1\"").arg(fileName_));
    // The ID viewer does not wait for the answer; it is read and dropped when it comes.
    if (variant_ == Variant::IdViewer)
        succeed();
}

void AsyncFtp::startRemoveDirectory()
{
    restartTimer(tickMs_);
    if (!send("RMD " + tv::toWire(fileName_) + "\r\n", Command::Rmd))
        fail(ConnectionProblem);
}

void AsyncFtp::onDataConnection()
{
    while (listener_ && listener_->hasPendingConnections()) {
        QTcpSocket* socket = listener_->nextPendingConnection();
        socket->setParent(nullptr); // owned here, not by the listener
        const bool fromHost =
            control_ && socket->peerAddress().isEqual(control_->peerAddress(),
                                                      QHostAddress::ConvertV4MappedToIPv4);
        if (data_ || !fromHost) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        data_.reset(socket);
        connect(data_.get(), &QTcpSocket::disconnected, this, [this] {
            if (isDownload(operation_)) {
                onDownloadData();
            } else if (isUpload(operation_) && !dataFinished_) {
                // The host hung up before the whole file was sent.
                if (!upload_ || !upload_->atEnd())
                    fail(SendFailed);
            }
        });
        if (isUpload(operation_)) {
            connect(data_.get(), &QTcpSocket::readyRead, this, [this] { data_->readAll(); });
            connect(data_.get(), &QTcpSocket::bytesWritten, this, &AsyncFtp::pumpUpload);
            pumpUpload();
        } else {
            data_->setReadBufferSize(64 * 1024); // the host waits while the 150 is not read
            connect(data_.get(), &QTcpSocket::readyRead, this, &AsyncFtp::onDownloadData);
            step(Receiving);
            onDownloadData();
        }
    }
}

void AsyncFtp::pumpUpload()
{
    if (!data_ || !upload_ || !transferAllowed_ || dataFinished_)
        return;
    while (data_->bytesToWrite() < kUploadBuffered) {
        if (upload_->atEnd()) {
            dataFinished_ = true;
            upload_.reset();
            checkUploadDone();
            // Sends what is buffered, then closes: the end of the file for the host.
            if (data_)
                data_->disconnectFromHost();
            return;
        }
        const QByteArray block = upload_->read(kBlockSize);
        if (block.isEmpty() || data_->write(block) != block.size()) {
            fail(SendFailed);
            return;
        }
        progress(int(qMin<qint64>((upload_->pos() + kBlockSize - 1) / kBlockSize, INT_MAX)),
                 progressMax_);
    }
}

void AsyncFtp::checkUploadDone()
{
    if (!replyDone_)
        return;
    if (dataFinished_)
        succeed();
    else
        fail(SendFailed); // the host ended the transfer before the whole file was sent
}

void AsyncFtp::onDownloadData()
{
    // Data that comes before the 150 reply waits in the socket: the reply may announce a
    // size that ends the file earlier.
    if (!data_ || !download_ || !transferAllowed_ || dataFinished_)
        return;
    while (data_->bytesAvailable() > 0) {
        qint64 want = kBlockSize;
        if (announced_ > 0)
            want = qMin(want, announced_ - received_);
        const QByteArray piece = data_->read(want);
        if (piece.isEmpty())
            break;
        if (download_->write(piece) != piece.size() || received_ + piece.size() > kDownloadLimit) {
            fail(ReceiveFailed);
            return;
        }
        received_ += piece.size();
        step(PieceWritten);
        if (announced_ > 0 && received_ >= announced_) {
            dataFinished_ = true;
            dispose(data_, this);
            checkDownloadDone();
            return;
        }
    }
    if (data_->state() == QAbstractSocket::UnconnectedState) {
        dataFinished_ = true;
        checkDownloadDone();
    }
}

void AsyncFtp::checkDownloadDone()
{
    if (!replyDone_ || !dataFinished_ || operation_ == 0)
        return;
    if (received_ == 0) {
        fail(FileEmpty);
    } else if (announced_ > 0 && received_ < announced_) {
        fail(ReceiveFailed); // cut short: keep whatever file was there before
    } else if (!download_->commit()) {
        fail(ReceiveFailed);
    } else {
        step(DownloadComplete);
        succeed();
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
