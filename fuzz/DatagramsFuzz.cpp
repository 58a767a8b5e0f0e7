// The datagrams any host can send: member announcements, owner states, chat room lines and
// sites; and the byte pairs of a private chat.
#include "ChatWire.h"
#include "Datagrams.h"
#include "PeerDatagrams.h"
#include "ReceivedPane.h"
#include "tv/Caret.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto member = tv::client::parseMemberAnnouncement(bytes);
    if (const auto* came = std::get_if<tv::client::MemberCame>(&member))
        if (!tv::isDottedIpv4(came->member.ip))
            __builtin_trap();
    const auto owner = tv::client::parseOwnerState(bytes);
    if (const auto* on = std::get_if<tv::client::OwnerOnline>(&owner))
        if (!tv::isDottedIpv4(on->ip))
            __builtin_trap();
    (void)tv::peer::parseChatRoomDatagram(bytes);
    if (const auto site = tv::peer::parseSiteDatagram(bytes))
        (void)tv::peer::siteAddress(*site, QStringLiteral("10.0.0.1"));

    tv::chat::UnitReader reader;
    tv::chat::ReceivedPane pane;
    reader.feed(bytes);
    tv::chat::ChatUnit unit;
    while (reader.next(&unit))
        (void)pane.receive(unit.ch);
    return 0;
}
