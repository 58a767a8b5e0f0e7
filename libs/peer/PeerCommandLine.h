#pragma once
// The command lines the main client hands the peer tools: fields each ended by "^"; a field
// whose "^" is missing ends at the end of the line.

#include "tv/Identity.h"

#include <QStringList>
#include <QStringView>

namespace tv::peer
{

// Exactly `count` fields, missing ones empty.
QStringList commandFields(QStringView line, int count);

// The command lines of the tools started for a fellow Tovlet (fellow's IP first).
namespace commandline
{
QString viewId(const QString& ip, const Identity& own);      // "%s^%s^%s#" for Tv_Id
QString productList(const QString& ip, const Identity& own); // "%s^%s^%s#" for Tv_Product
QString chat(const QString& ip, const Identity& own, const QString& nickname);
// "%s^%s^%s^%s^": fellow's IP and nickname, own nickname, the chat line answered (or empty)
QString whisper(const QString& ip, const QString& nickname, const Identity& own,
                const QString& answered = {});
QString defaultSite(const QString& ip, const Identity& own);
QString viewProduct(const QString& ip, const QString& page, const Identity& own);
} // namespace commandline

// A voice call through the voice program's window: its controls 570, 569 and 572 get the
// fellow's IP and nickname and the own nickname, then command 571. Nothing is sent when the
// window is not there.
void startVoiceCall(const QString& ip, const QString& nickname, const QString& ownNickname);

} // namespace tv::peer
