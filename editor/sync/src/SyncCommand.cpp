/*
 * Gives the editor the number of steps a synchronization would take and the settings for running
 * it, without starting anything.
 */
#include "SyncCommand.h"

#include "ProductStore.h"
#include "SyncPlan.h"

namespace tv::editor
{

std::optional<int> syncSteps(ProductStore& store)
{
    // The plan is made just for its count. It leaves marks in the logs, so they are cleared again;
    // zero steps means nothing to do, no value means a changed file could not be read.
    const SyncPlan plan = SyncPlan::make(store);
    clearSyncMarks(store);
    return plan.ok ? std::optional<int>(plan.steps()) : std::nullopt;
}

SyncSettings syncSettingsFor(const Identity& identity)
{
    SyncSettings s;
    bool ok = false;
    s.number = identity.number.trimmed().toLongLong(&ok);
    if (!ok)
        s.number = -1; // the FTP client then refuses to start
    s.nickname = identity.nickname;
    s.country = identity.country.toInt();
    s.city = identity.city;
    s.service = ServiceSettings::load();
    return s;
}

} // namespace tv::editor
