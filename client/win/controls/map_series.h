// The map's own list of data series: one table of the logged-data database each (by name and
// type), with its parsed info and units, the records loaded for the map's time range, their
// statistics and, for an info pack, the alarm thresholds of the input it stands for. One list
// belongs to each map control; the map settings dialog edits a copy that the map takes back.
//
// Reading a table (CMapSeriesList::AddSeries) and loading the records for a time range
// (LoadMapSeriesData) belong to the logged-data folder, which reads tables
// (logdata/series_list.cpp, the graph's loader over the map's records); the rest is here.
//
// Locks: a series' lock guards its data list, loaded range, record count and integrity flag;
// the database lock is taken inside it and only around a read, never the other way round. The
// list itself has no lock: it is changed on the user-interface thread while the map's load
// worker is stopped, or in the dialog's own copy.
#pragma once

#include <QString>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/list.h"
#include "db/infostr.h"
#include "db/vqxdb.h"

class CSite;

// The input type codes of the coordinate series.
inline constexpr int32_t kMapLatitudeQuantity = 42;
inline constexpr int32_t kMapLongitudeQuantity = 43;

struct CMapSeries {
    CMapSeries();
    ~CMapSeries();
    CMapSeries(const CMapSeries &) = delete;
    CMapSeries &operator=(const CMapSeries &) = delete;

    // The table's newest record time as the map last read it (capped at the range's end).
    uint32_t newest_time = 0;
    std::string name; // in a site cache "site/variable"
    int32_t table_type = 0;
    QString display_name;
    list_t *data = nullptr; // records ascending by time (owning), null until first loaded
    int32_t loaded = 0;     // data valid: 0 makes the loader discard the data and read it all again
    int32_t first_loaded = 0;
    int32_t last_loaded = 0;
    uint8_t average[VQXDB_VALUE_SIZE] = {};
    uint8_t minimum[VQXDB_VALUE_SIZE] = {};
    uint8_t maximum[VQXDB_VALUE_SIZE] = {};
    uint8_t mkt[VQXDB_VALUE_SIZE] = {};
    int32_t stats_valid = 0;
    int32_t with_mkt = 0;
    vqxdb_info_t info{};
    std::mutex lock;
    int32_t order = -1;
    int32_t record_count = 0;
    // Set by the cache update when the table grew after the series' newest time: the loader
    // reads on from there and checks that the records it appended are the whole growth of the
    // table's count since growth_base (else it reads the range again).
    int32_t growth_check = 0;
    int32_t growth_base = 0;
    uint32_t base_unit = 0;
    uint32_t display_unit = 0;
    std::string unit_name;
    double low_threshold = 0, high_threshold = 0, door_threshold = 0;
    int32_t has_low = 0, has_high = 0, has_door = 0;
    std::string low_text, high_text, door_text; // the thresholds as stored
    uint8_t integrity_ok = 1;

    bool IsLatitude() const { return table_type == VQXDB_TYPE_DATA && info.quantity == kMapLatitudeQuantity; }
    bool IsLongitude() const { return table_type == VQXDB_TYPE_DATA && info.quantity == kMapLongitudeQuantity; }
};

class CMapSeriesList {
public:
    CMapSeriesList() = default;
    ~CMapSeriesList() { RemoveAll(); }
    CMapSeriesList(const CMapSeriesList &) = delete;
    CMapSeriesList &operator=(const CMapSeriesList &) = delete;

    // The series of that name (exact) and type if present, else a new one read from its table
    // under the database lock and inserted by order; null when the table is missing or the lock
    // fails. Defined by the logged-data folder (logdata/series_list.cpp).
    CMapSeries *AddSeries(CSite *site, vqxdb_t *database, const char *name, int32_t table_type,
                          int32_t order);
    // Takes the record over: records with an order >= 0 stand in ascending order, those with -1
    // in natural order of their names ("alarm/..." after all others).
    void Insert(CMapSeries *series);
    CMapSeries *Find(const char *name, int32_t table_type) const;
    // The first history series of the latitude (42) or longitude (43) quantity, or null.
    CMapSeries *FindLatitude() const;
    CMapSeries *FindLongitude() const;
    void RemoveSeries(const char *name, int32_t table_type);
    // Sets the order to index and re-inserts the series before the one at that 0-based place,
    // or at the end.
    void MoveSeries(const char *name, int32_t table_type, int32_t index);
    void RemoveAll();
    // Every record of the source without its data (a new lock, data not valid), its revision.
    void Copy(const CMapSeriesList &source);
    void Touch() { ++revision_; }

    uint32_t Revision() const { return revision_; }
    const std::vector<CMapSeries *> &Series() const { return series_; }
    bool IsEmpty() const { return series_.empty(); }

private:
    std::vector<CMapSeries *> series_; // owned
    uint32_t revision_ = 0;
};

// Brings every table series of type 2, 15 or 17 to [from, to] as the graph's loader does; before
// each series the progress callback gets (context, 1, (index + 1) * 100 / count, 0, null) and a
// nonzero answer stops. The list's revision goes up when any data changed (records dropped or
// added, a loaded time moved). Answers 1 done, 0 stopped or a lock failed. Defined by the
// logged-data folder (logdata/series_list.cpp).
int LoadMapSeriesData(CSite *site, vqxdb_t *database, CMapSeriesList *list, int32_t from,
                      int32_t to, vqxdb_progress_fn progress, void *context);
