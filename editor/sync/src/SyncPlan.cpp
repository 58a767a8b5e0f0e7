/*
 * Compares the product list with the two logs and the Www folder and counts the steps a run needs.
 * One pass over the advertised products marks what is still wanted and collects changed files and
 * records; passes over the logs then count what stayed unmarked. When there is work, the marks
 * stay in the store, because the worker copies the logs with them and picks its withdrawals and
 * deletions by them.
 */
#include "SyncPlan.h"

#include "ProductStore.h"

#include <QSet>

namespace tv::editor
{

int SyncPlan::steps() const
{
    const int work = withdrawals + uploads + deletions + sends;
    // One upload and one send give 2 + 3 = 5 steps; no work but owed final uploads give 3.
    return work == 0 && !finalOwed ? 0 : work + 3;
}

void clearSyncMarks(ProductStore& store)
{
    for (ProductRecord& r : store.publishedLog().records)
        r.flags &= ~flag::ChangeBits;
    for (FileEntry& e : store.filesLog().entries)
        e.mark = mark::Unused;
}

SyncPlan SyncPlan::make(ProductStore& store)
{
    SyncPlan plan;
    for (ProductRecord& r : store.publishedLog().records)
        r.flags = (r.flags & ~flag::ChangeBits) | flag::SyncMark;
    for (FileEntry& e : store.filesLog().entries)
        e.mark = mark::Unused;

    QSet<QString> uploading; // lower-case names: a file shared by products goes up once
    const auto& records = store.list().records();
    bool readable = true;
    for (int i = 0; i < int(records.size()); ++i) {
        const ProductRecord& product = records[size_t(i)];
        if (!product.advertised())
            continue;
        PlanItem item;
        item.product = i;
        if (ProductRecord* logged = store.publishedLog().find(product.name, product.category))
            logged->flags |= flag::SyncKept;
        const auto planFile = [&](const QString& file, quint32 changedBit,
                                  std::optional<FileStamp>& upload) {
            if (file.isEmpty())
                return;
            // Marked before the changed bit is looked at, so that an unchanged file still in use
            // is not counted for deletion.
            if (FileEntry* entry = store.filesLog().find(file))
                entry->mark = mark::InUse;
            if (!(product.flags & changedBit))
                return;
            upload = fileStamp(store.wwwDir(), file);
            if (!upload) {
                readable = false;
                return;
            }
            // Two products sharing one picture both carry its stamp but count one upload, as the
            // worker also sends it once.
            if (!uploading.contains(file.toLower())) {
                uploading.insert(file.toLower());
                ++plan.uploads;
            }
        };
        planFile(product.page, flag::PageChanged, item.pageUpload);
        planFile(product.picture, flag::PictureChanged, item.pictureUpload);
        if (product.flags & flag::RecordChanged)
            ++plan.sends;
        // Products A, B, C give the items C, B, A. The worker puts each new log record at the
        // front, so new records end up in list order.
        plan.items.insert(plan.items.begin(), item);
    }
    bool anyListed = false;
    for (const ProductRecord& r : store.publishedLog().records) {
        if (!(r.flags & flag::SyncKept))
            ++plan.withdrawals;
        anyListed = anyListed || store.list().find(r.name, r.category) >= 0;
    }
    plan.withdrawsEverything = plan.items.empty() && plan.withdrawals > 0 && !anyListed;
    for (const FileEntry& e : store.filesLog().entries) {
        if (e.mark == mark::Unused)
            ++plan.deletions;
    }
    // Every advertised product is on the service after the run, and the index page lists
    // them: it stays as long as one does, with or without files of its own.
    plan.index = !plan.items.empty();
    // Must be set before steps() is called below, which reads it.
    plan.finalOwed = store.finalUploadsOwed();
    plan.ok = readable;
    if (!plan.ok || plan.steps() == 0)
        clearSyncMarks(store);
    return plan;
}

} // namespace tv::editor
