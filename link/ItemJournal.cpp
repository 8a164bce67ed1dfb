/*
 * Holds the single installed journal as a function-local static; setting replaces it whole.
 */
#include "link/ItemJournal.h"

namespace {
ItemJournal &installed()
{
    static ItemJournal journal;
    return journal;
}
} // namespace

void SetItemJournal(ItemJournal journal)
{
    installed() = std::move(journal);
}

const ItemJournal &CurrentItemJournal()
{
    return installed();
}
