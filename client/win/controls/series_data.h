// The record list a graph or map series owns, the freeing of a series that other threads may
// still be reading (its data list is dropped under the series' lock first), and the copy of the
// loaded range and statistics both kinds of series keep.
#pragma once

#include <cstring>
#include <mutex>

#include "common/list.h"
#include "db/vqxdb.h"

// Destroys and frees an owned record list; data is null afterwards.
inline void SeriesDataFree(list_t *&data)
{
    if (data == nullptr) return;
    list_destroy(data);
    delete data;
    data = nullptr;
}

// Drops the series' records under its lock, then deletes the series.
template <class Series> void SeriesFreeLocked(Series *s)
{
    {
        std::lock_guard<std::mutex> guard(s->lock);
        SeriesDataFree(s->data);
    }
    delete s;
}

// The loaded range, the statistics, the table's info, the order and the record count of from.
template <class Series> void SeriesCopyLoadedState(Series *to, const Series *from)
{
    to->first_loaded = from->first_loaded;
    to->last_loaded = from->last_loaded;
    std::memcpy(to->average, from->average, VQXDB_VALUE_SIZE);
    std::memcpy(to->minimum, from->minimum, VQXDB_VALUE_SIZE);
    std::memcpy(to->maximum, from->maximum, VQXDB_VALUE_SIZE);
    std::memcpy(to->mkt, from->mkt, VQXDB_VALUE_SIZE);
    to->stats_valid = from->stats_valid;
    to->with_mkt = from->with_mkt;
    to->info = from->info;
    to->order = from->order;
    to->record_count = from->record_count;
}
