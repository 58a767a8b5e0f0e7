/*
 * Cuts typed forms to the values that are used, turns them into request bytes and reads the
 * replies back into typed results. The two request builders check nothing, so they expect forms
 * that have passed usedNewUserValues or usedRegisteredValues. The functions share no state, and
 * refused input comes back as nullopt or ReplyFailure.
 */
#include "RegisterProtocol.h"

#include "tv/Caret.h"
#include "tv/Names.h"

#include <QList>

namespace tv::reg
{

std::optional<NewUserForm> usedNewUserValues(const NewUserForm& typed)
{
    NewUserForm used;
    used.nickname = sanitizeNickname(typed.nickname);
    used.email = typed.email.left(kEmailUsed);
    used.country = typed.country;
    used.city = typed.city.left(kCityUsed);
    used.password = typed.password.left(kPasswordMax);
    // The cut values are tested, not the typed ones, so a nickname that sanitizeNickname empties
    // is refused too. The country is an index, where 0 is valid.
    if (used.nickname.isEmpty() || used.email.isEmpty() || used.city.isEmpty() ||
        used.password.isEmpty())
        return std::nullopt;
    return used;
}

std::optional<RegisteredForm> usedRegisteredValues(const RegisteredForm& typed)
{
    RegisteredForm used{typed.number.left(kNumberUsed), typed.password.left(kPasswordMax)};
    if (used.number.isEmpty() || used.password.isEmpty())
        return std::nullopt;
    return used;
}

QByteArray newUserRequest(const NewUserForm& used)
{
    return ':' + buildCaret(QByteArrayList{toWire(used.password), toWire(used.nickname),
                                           toWire(used.email), QByteArray::number(used.country),
                                           toWire(used.city)});
}

QByteArray registeredUserRequest(const RegisteredForm& used)
{
    QByteArray r = '>' + buildCaret(QByteArrayList{toWire(used.number), toWire(used.password)});
    // The array's own terminator is not counted in size(), so the zero byte is appended to become
    // part of the request.
    r.append('\0');
    return r;
}

qint64 leadingNumber(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The bound keeps value * 10 + 9 inside qint64: at 922337203685477579 another digit gives
        // at most 9223372036854775799, while 922337203685477580 is refused.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return 0; // out of range reads as no number
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::optional<qint64> parseNewUserReply(QByteArrayView reply)
{
    const qint64 number = leadingNumber(reply.first(std::min(reply.size(), kNewUserReplyMax)));
    if (number <= 0)
        return std::nullopt;
    return number;
}

RegisteredReply parseRegisteredReply(QByteArrayView reply, int countryCount)
{
    reply = reply.first(std::min(reply.size(), kRegisteredReplyMax));
    // The reply is a zero-terminated text.
    if (const qsizetype zero = reply.indexOf('\0'); zero >= 0)
        reply = reply.first(zero);
    if (reply.startsWith('>'))
        return WrongPassword{};
    // Four carets guarantee that each indexOf below finds one. For "^Ann^12^Rome^" the ends are 4,
    // 7 and 12, giving Ann, 12 and Rome.
    if (!reply.startsWith('^') || reply.count('^') != 4)
        return ReplyFailure{};
    const QList<QByteArrayView> f = [&] {
        QList<QByteArrayView> parts;
        qsizetype from = 1;
        for (int k = 0; k < 3; ++k) {
            const qsizetype end = reply.indexOf('^', from);
            parts.append(reply.sliced(from, end - from));
            from = end + 1;
        }
        return parts;
    }();
    RestoredIdentity id;
    id.nickname = fromWire(f[0]);
    id.city = fromWire(f[2]);
    // leadingNumber would accept " 12", "+12" or "12x", so the field must be digits only;
    // otherwise -1 fails the range check.
    bool digits = !f[1].isEmpty();
    for (char c : f[1])
        digits = digits && c >= '0' && c <= '9';
    const qint64 country = digits ? leadingNumber(f[1]) : -1;
    if (id.nickname.isEmpty() || id.city.isEmpty() || country < 0 || country >= countryCount)
        return ReplyFailure{};
    id.country = int(country);
    return id;
}

} // namespace tv::reg
