#pragma once
// What the registration server hears and answers. One connection per attempt: one request,
// one reply, then the connection is closed.
//
// New user: ":password^nickname^email^country^city^" with no line end; the reply is the new
// Tovlet number in decimal (at most 12 bytes). Registered user: ">number^password^" and one
// zero byte; the reply (at most 160 bytes) is ">" for a wrong password or
// "^nickname^country^city^".

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace tv::reg
{

constexpr int kEmailUsed = 58;
constexpr int kCityUsed = 31;
constexpr int kPasswordMax = 6;
constexpr int kNumberUsed = 11;
constexpr qsizetype kNewUserReplyMax = 12;
constexpr qsizetype kRegisteredReplyMax = 160;

// The new-user form as typed.
struct NewUserForm {
    QString nickname;
    QString email;
    int country = 0;
    QString city;
    QString password;
};

// The values that go to the server: the nickname under the character rule, the e-mail and
// the city cut to what is used. Empty when one of the four texts is empty.
std::optional<NewUserForm> usedNewUserValues(const NewUserForm& typed);

struct RegisteredForm {
    QString number;
    QString password;
};

// The number cut to what is used; empty when either text is empty.
std::optional<RegisteredForm> usedRegisteredValues(const RegisteredForm& typed);

QByteArray newUserRequest(const NewUserForm& used);
QByteArray registeredUserRequest(const RegisteredForm& used);

// A text read as the C library reads a decimal number: leading blanks, a sign, digits; the
// rest is ignored. No digits: 0.
qint64 leadingNumber(QByteArrayView text);

// The new Tovlet number; nullopt for a reply that reads as zero, a negative number or no
// number at all.
std::optional<qint64> parseNewUserReply(QByteArrayView reply);

struct WrongPassword {
};
struct ReplyFailure {
};
struct RestoredIdentity {
    QString nickname;
    int country = 0;
    QString city;
};
using RegisteredReply = std::variant<RestoredIdentity, WrongPassword, ReplyFailure>;

// ">" first: a wrong password. "^" first and exactly four "^": the stored values, which must
// give a nickname, a country index of the country table and a city. Anything else fails.
RegisteredReply parseRegisteredReply(QByteArrayView reply, int countryCount);

} // namespace tv::reg
