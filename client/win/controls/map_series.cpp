// The map's series list (map_series.h).
#include "controls/map_series.h"

#include <algorithm>
#include <cstring>

#include "common/convert.h"
#include "controls/series_data.h"

namespace {

// Names beginning "alarm/" sort after all others.
const char *const kMapserAlarmPrefixes[] = {"alarm/", nullptr};

} // namespace

CMapSeries::CMapSeries() = default;
CMapSeries::~CMapSeries()
{
    // The record list is a raw owning pointer, hence the deleted copy operations: two holders
    // would free the same list twice.
    SeriesDataFree(data);
}

void CMapSeriesList::Insert(CMapSeries *series)
{
    if (series == nullptr) return;
    for (auto it = series_.begin(); it != series_.end(); ++it) {
        const CMapSeries *r = *it;
        // Both comparisons are strict, so a series that ties with one already listed goes after
        // it. A numbered series passes over unnumbered ones, as -1 is never greater than its
        // order: into orders -1, 0, 2 a new 1 goes before the 2. An unnumbered series passes over
        // the numbered ones.
        const bool before =
            series->order >= 0
                ? r->order > series->order
                : r->order < 0 && string_compare_natural(r->name.c_str(), series->name.c_str(),
                                                         kMapserAlarmPrefixes) > 0;
        if (before) {
            // The insertion invalidates the iterator, so the loop must end here.
            series_.insert(it, series);
            return;
        }
    }
    series_.push_back(series);
}

CMapSeries *CMapSeriesList::Find(const char *name, int32_t table_type) const
{
    if (name == nullptr) return nullptr;
    for (CMapSeries *s : series_)
        if (s->table_type == table_type && s->name == name) return s;
    return nullptr;
}

CMapSeries *CMapSeriesList::FindLatitude() const
{
    // With several matches the earliest in the list wins, so moving a series can change the one
    // found.
    for (CMapSeries *s : series_)
        if (s->IsLatitude()) return s;
    return nullptr;
}

CMapSeries *CMapSeriesList::FindLongitude() const
{
    for (CMapSeries *s : series_)
        if (s->IsLongitude()) return s;
    return nullptr;
}

void CMapSeriesList::RemoveSeries(const char *name, int32_t table_type)
{
    CMapSeries *s = Find(name, table_type);
    if (s == nullptr) return;
    series_.erase(std::find(series_.begin(), series_.end(), s));
    SeriesFreeLocked(s);
}

void CMapSeriesList::MoveSeries(const char *name, int32_t table_type, int32_t index)
{
    CMapSeries *s = Find(name, table_type);
    if (s == nullptr) return;
    // The index counts places after this removal: moving A to 2 in A, B, C, D gives B, C, A, D. A
    // negative or too large index appends.
    series_.erase(std::find(series_.begin(), series_.end(), s));
    s->order = index;
    if (index >= 0 && static_cast<size_t>(index) < series_.size())
        series_.insert(series_.begin() + index, s);
    else
        series_.push_back(s);
}

void CMapSeriesList::RemoveAll()
{
    for (CMapSeries *s : series_) SeriesFreeLocked(s);
    // Drops the pointers just freed, so that a later call, such as the destructor's, finds nothing
    // to free again.
    series_.clear();
}

void CMapSeriesList::Copy(const CMapSeriesList &source)
{
    // Without this check a self-copy would free its own source records before reading them.
    if (&source == this) return;
    RemoveAll();
    revision_ = source.revision_;
    for (const CMapSeries *o : source.series_) {
        auto *s = new CMapSeries;
        s->newest_time = o->newest_time;
        s->name = o->name;
        s->table_type = o->table_type;
        s->display_name = o->display_name;
        s->loaded = 0;
        SeriesCopyLoadedState(s, o);
        s->base_unit = o->base_unit;
        s->display_unit = o->display_unit;
        s->unit_name = o->unit_name;
        s->low_threshold = o->low_threshold;
        s->high_threshold = o->high_threshold;
        s->door_threshold = o->door_threshold;
        s->has_low = o->has_low;
        s->has_high = o->has_high;
        s->has_door = o->has_door;
        s->low_text = o->low_text;
        s->high_text = o->high_text;
        s->door_text = o->door_text;
        s->integrity_ok = o->integrity_ok;
        Insert(s);
    }
}
