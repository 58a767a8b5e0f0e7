#pragma once
// What the editor window's Synchronize command and closing check need from the
// synchronisation, beside the dialog.

#include "SyncSettings.h"
#include "tv/Identity.h"

#include <optional>

namespace tv::editor
{

class ProductStore;

// The steps a run would take now (0: "Nothing to Synchronize!"), nullopt when planning fails
// ("An error occured while initializing synchronization process"). Leaves no marks behind.
std::optional<int> syncSteps(ProductStore& store);

// The user's identity and the installation's service settings (Data/Service.ini).
SyncSettings syncSettingsFor(const Identity& identity);

} // namespace tv::editor
