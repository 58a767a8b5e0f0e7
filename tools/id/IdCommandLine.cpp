/*
 * Parses the viewer's command line into a request; a leading "^" chooses FTP mode, and all else
 * must pass as peer mode. Either the whole request is valid or nullopt comes back.
 */
#include "IdCommandLine.h"

#include <QHostAddress>

namespace tv::id
{

namespace
{

constexpr int kLineMax = 59;
constexpr int kIpMax = 27;
constexpr int kNumberMax = 15;

bool allDigits(const QString& text)
{
    // Compared by range, since QChar::isDigit would also accept digits of other scripts.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

bool hasControl(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

std::optional<IdRequest> parseIdCommandLine(const QString& commandLine)
{
    const QString line = commandLine.left(kLineMax);
    IdRequest request;
    if (line.startsWith(u'^')) {
        request.mode = IdRequest::Mode::Ftp;
        request.number = line.mid(1).section(u'^', 0, 0);
        if (!allDigits(request.number) || request.number.size() > kNumberMax)
            return std::nullopt;
        return request;
    }
    const qsizetype caret = line.indexOf(u'^');
    if (caret <= 0 || caret > kIpMax)
        return std::nullopt;
    request.mode = IdRequest::Mode::Peer;
    request.ip = line.left(caret);
    QHostAddress address;
    // setAddress also takes IPv6 text, so the protocol is checked as well.
    if (!address.setAddress(request.ip) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    // Only the first "^" splits the line: "IP^Dan^12#" gives the token "Dan^12".
    request.token = line.mid(caret + 1).section(u'#', 0, 0);
    if (hasControl(request.token))
        return std::nullopt;
    return request;
}

} // namespace tv::id
