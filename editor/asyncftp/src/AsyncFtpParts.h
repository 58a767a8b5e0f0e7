#pragma once
// What the event-driven FTP client's sources share: its log category and the small helpers of
// its requests and sockets.

#include "AsyncFtp.h"

#include <QLoggingCategory>

#include <memory>
#include <type_traits>

namespace tv::editor
{

Q_DECLARE_LOGGING_CATEGORY(lcAsyncFtp)

namespace ftpparts
{

inline bool isUpload(int op)
{
    return op == AsyncFtp::UploadText || op == AsyncFtp::UploadBinary;
}

inline bool isDownload(int op)
{
    return op == AsyncFtp::DownloadText || op == AsyncFtp::DownloadBinary;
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

} // namespace ftpparts

} // namespace tv::editor
