// The event-driven FTP client's operations: the data connection and the transfers (upload,
// download), deletes and folder removal.

#include "AsyncFtp.h"
#include "AsyncFtpParts.h"
#include "tv/CodePage.h"

#include <climits>

namespace tv::editor
{

using namespace ftpparts;

namespace
{

// A download that grows beyond this is refused instead of filling the disk.
constexpr qint64 kDownloadLimit = 64ll * 1024 * 1024;
// How much of an upload may wait in the data socket's buffer before more is read.
constexpr qint64 kUploadBuffered = 16 * AsyncFtp::kBlockSize;

} // namespace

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
} // namespace tv::editor
