#pragma once
// What a synchronisation will do, worked out from the product list, the two logs of what the
// service holds and the files in the Www folder. Planning marks the logs: log records of
// advertised products get the "kept" flag, files-log entries of files still in use the
// "in use" mark; what stays unmarked is withdrawn or deleted by the run.

#include "FilesLog.h"
#include "ProductRecord.h"

#include <QString>
#include <optional>
#include <vector>

namespace tv::editor
{

class ProductStore;

struct PlanItem {
    int product = -1;                    // index into the product list
    std::optional<FileStamp> pageUpload; // the page as it is now, when it must be uploaded
    std::optional<FileStamp> pictureUpload;
};

struct SyncPlan {
    bool ok = false;             // false: a page or picture to upload cannot be read
    std::vector<PlanItem> items; // one per advertised product, the last one of the list first
    int withdrawals = 0;         // log records no advertised product keeps
    int uploads = 0;             // distinct files to upload
    int deletions = 0;           // logged files no advertised product uses
    int sends = 0;               // records the service must receive
    bool index = false;          // index.htm is written and uploaded (else deleted)
    bool finalOwed = false;      // an earlier run ended before its final uploads

    // The steps of the run: everything above plus the three final uploads, or 0 when there
    // is nothing to do. Final uploads that an earlier run owes are steps of their own.
    int steps() const;
    // The run would leave the service none of the products it holds now, and the list has
    // none of them any more (a lost or emptied list, not products un-advertised one by one).
    bool withdrawsEverything = false;

    // Plans a run over the store's list and logs (marking the logs as described above).
    // When there is nothing to do, or planning fails, the marks are cleared again.
    static SyncPlan make(ProductStore& store);
};

// Clears the run's marks: bits 3-9 of every published-log record, and every files-log entry
// back to "not known to be in use".
void clearSyncMarks(ProductStore& store);

} // namespace tv::editor
