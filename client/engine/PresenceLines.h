#pragma once
// Request lines of the presence server and the request server.

#include "tv/Identity.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace tv::client
{

constexpr int kPronMaxIds = 43;

// The published product categories from Pron.tvr: a count (at most 9 characters) then that
// many lines, one id each; at most 43 are read. A missing file gives none.
std::vector<int> readPronIds(const QString& path);

// "12^40^" for the ids 12 and 40; empty for none.
QByteArray productCategoryText(const std::vector<int>& ids);

// "a:number^nickname^new^previous^country^city^N^" + ids + "# \r\n"
QByteArray presenceOnlineLine(const Identity& id, const QString& newCategory,
                              const QString& previousCategory, const std::vector<int>& ids);
// "d:number^nickname^current^N^" + ids + "# \r\n"
QByteArray presenceOfflineLine(const Identity& id, const QString& currentCategory,
                               const std::vector<int>& ids);

} // namespace tv::client
