#pragma once
// What a synchronisation needs besides the store: who the user is and where the service is.

#include "tv/ServiceSettings.h"

#include <QString>

namespace tv::editor
{

struct SyncSettings {
    qint64 number = 0; // Tovlet number: the user folder on the FTP host
    QString nickname;
    int country = 0; // the identity's country index and city, for the index page
    QString city;
    tv::ServiceSettings service;

    // How long the worker waits for one FTP request and for one request line; the FTP
    // client's timer tick. Tests shorten them.
    int ftpWaitMs = 240000;
    int requestWaitMs = 20000;
    int ftpTickMs = 1000;
};

} // namespace tv::editor
