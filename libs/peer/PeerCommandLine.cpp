/*
 * Turns values into caret-separated command lines and splits such lines back into fields. The
 * builders are pure formatting and differ in field order and closing character, so each line must
 * be read by the layout it was built with. The voice call uses no command line: it fills controls
 * in another program's window, then posts a command to it.
 */
#include "PeerCommandLine.h"

#include "tv/Winbus.h"

namespace tv::peer
{

QStringList commandFields(QStringView line, int count)
{
    QStringList fields;
    qsizetype at = 0;
    while (fields.size() < count && at < line.size()) {
        qsizetype caret = line.indexOf(u'^', at);
        if (caret < 0)
            caret = line.size();
        fields << line.sliced(at, caret - at).toString();
        // Without a further caret this lands one past the end of the line and stops the loop.
        // "a^^b" with a count of 4 gives "a", "", "b" and one padded "".
        at = caret + 1;
    }
    while (fields.size() < count)
        fields << QString();
    return fields;
}

namespace commandline
{

QString viewId(const QString& ip, const Identity& own)
{
    return QStringLiteral("%1^%2^%3#").arg(ip, own.nickname, own.number);
}

QString productList(const QString& ip, const Identity& own)
{
    return viewId(ip, own);
}

QString chat(const QString& ip, const Identity& own, const QString& nickname)
{
    return QStringLiteral("%1^%2^%3^%4^").arg(ip, own.nickname, own.number, nickname);
}

QString whisper(const QString& ip, const QString& nickname, const Identity& own,
                const QString& answered)
{
    return QStringLiteral("%1^%2^%3^%4^").arg(ip, nickname, own.nickname, answered);
}

QString defaultSite(const QString& ip, const Identity& own)
{
    return QStringLiteral("http://%1:1360/MyPage.htm^%2^%3").arg(ip, own.nickname, own.number);
}

QString viewProduct(const QString& ip, const QString& page, const Identity& own)
{
    return QStringLiteral("http://%1:1360/%2^%3^%4").arg(ip, page, own.nickname, own.number);
}

} // namespace commandline

void startVoiceCall(const QString& ip, const QString& nickname, const QString& ownNickname)
{
    const QString voice = QStringLiteral("RealTimeSpeech32WClass");
    // The first text doubles as the test for the window, so the IP has to go before the rest.
    if (!winbus::setText(voice, 570, ip))
        return;
    winbus::setText(voice, 569, nickname);
    winbus::setText(voice, 572, ownNickname);
    winbus::postCommand(voice, 571);
}

} // namespace tv::peer
