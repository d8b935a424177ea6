// The record list a graph or map series owns, and the freeing of a series that other threads
// may still be reading (its data list is dropped under the series' lock first).
#pragma once

#include <mutex>

#include "common/list.h"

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
