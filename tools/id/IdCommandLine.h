#pragma once
// Tv_Id's command line: "^number^" fetches the card from the FTP host, "IP^token#" from the
// fellow's own client.

#include <QString>

#include <optional>

namespace tv::id
{

struct IdRequest {
    enum class Mode { Ftp, Peer };
    Mode mode = Mode::Ftp;
    QString number; // FTP mode: the Tovlet number, decimal digits only
    QString ip;     // peer mode: a dotted IPv4 address
    QString token;  // peer mode: what the visitor is known by ("nickname^number")
    friend bool operator==(const IdRequest&, const IdRequest&) = default;
};

// The line is taken to its first 59 characters. FTP mode: the text between the first and
// the second "^" (or the end) must be a number of 1 to 15 digits, since it names a folder on
// the host. Peer mode: the text before the first "^" must be a dotted IPv4 address of at
// most 27 characters, the token runs to the "#" (or the end) and may hold no control
// character, since it goes to the peer as one line. Anything else is refused.
std::optional<IdRequest> parseIdCommandLine(const QString& line);

} // namespace tv::id
