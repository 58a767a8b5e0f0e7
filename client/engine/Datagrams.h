#pragma once
// The service's datagrams to online clients: member announcements (UDP 1357) and owner
// states (UDP 1349).

#include "Records.h"

#include <QByteArray>
#include <QString>
#include <variant>

namespace tv::client
{

struct MemberCame {
    MemberRecord member;
};
struct MemberLeft {
    int number = 0;
};
struct RemoteClose {
    QString word;
    QString code;
};
struct OwnerOnline {
    int number = 0;
    QString ip;
};
struct OwnerOffline {
    int number = 0;
};
struct Ignored {
};

using MemberAnnouncement = std::variant<Ignored, MemberCame, MemberLeft, RemoteClose>;
using OwnerState = std::variant<Ignored, OwnerOnline, OwnerOffline>;

constexpr int kMemberDatagramMax = 119;
constexpr int kOwnerDatagramMax = 59;

// ":A" number^nickname^IP^country^city^, ":D" number^, ":E" word^code^; anything else, or a
// field that breaks the rules (an IP that is not a dotted IPv4 address), is Ignored. The datagram
// is taken as a buffer of 119 bytes takes it.
MemberAnnouncement parseMemberAnnouncement(QByteArrayView datagram);

// ":N" number^IP^ (a dotted IPv4 address), ":F" number^.
OwnerState parseOwnerState(QByteArrayView datagram);

} // namespace tv::client
