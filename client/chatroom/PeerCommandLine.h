#pragma once
// The command lines the main client hands the peer tools: fields each ended by "^"; a field
// whose "^" is missing ends at the end of the line.

#include <QStringList>
#include <QStringView>

namespace tv::peer
{

// Exactly `count` fields, missing ones empty.
QStringList commandFields(QStringView line, int count);

} // namespace tv::peer
