// The series of the graph, the report and the histogram: the rows of one table (a history, the
// alarm periods of a variable, a text table of comments) or one live site variable, held by
// CGraphSeriesList with the value axes they share; the statistics over the loaded records (the
// common library's CalcSeriesStatistics, common/series_stats.h) and their texts; the units of a
// series. These are plain data the graph control draws; reading a series from its table and
// loading its records for a time window belong to the logged-data folder
// (logdata/series_list.h), which defines CGraphSeriesList::AddSeries.
//
// Locks: a series' lock guards its data list, loaded window, record count and integrity flag;
// the database lock is taken inside it and only around a read, never the other way round.
// The list itself belongs to its holder's thread (the user-interface thread).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/series_stats.h"
#include "db/infostr.h"
#include "db/vqxdb.h"

class CSite;

// One value axis, shared by the series of one quantity and unit name. Limits are integers in
// the scale of the axis' decimals.
struct CGraphAxis {
    int32_t share_count = 0;
    int32_t quantity = 0;
    int32_t mode = 0; // the info's second type word
    std::string quantity_name;
    std::string unit_name;
    std::string mask;
    uint8_t decimals = 0;
    uint8_t decimals_in_use = 0;
    uint8_t is_float = 0;
    int32_t view_min = 0, view_max = 0, shown_min = 0, shown_max = 0;
    int32_t limit_min = -0x40000000;
    int32_t limit_max = 0x3FFFFFFF;
    int32_t auto_range = 1;
    int32_t grid = 0;
    int32_t tick_step = 0;
    std::string label;
    int32_t words[2] = {0, 0};
    int32_t label_left = 0, label_right = 0, tick_pos = 0, line_pos = 0;
    uint32_t base_unit = 0;
    uint32_t display_unit = 0;
};

struct CGraphSeries {
    CGraphSeries();
    ~CGraphSeries();
    CGraphSeries(const CGraphSeries &) = delete;
    CGraphSeries &operator=(const CGraphSeries &) = delete;

    int32_t state = 0;
    std::string name;
    int32_t table_type = 0;
    int32_t variable = 0;
    QString display_name;
    uint32_t owner_data = 0;
    CGraphAxis *axis = nullptr;
    list_t *data = nullptr; // records ascending by time, null until the first load
    int32_t loaded = 0;
    int32_t first_loaded = 1;
    int32_t last_loaded = 0;
    uint8_t average[VQXDB_VALUE_SIZE] = {};
    uint8_t minimum[VQXDB_VALUE_SIZE] = {};
    uint8_t maximum[VQXDB_VALUE_SIZE] = {};
    uint8_t mkt[VQXDB_VALUE_SIZE] = {};
    int32_t stats_valid = 0;
    int32_t with_mkt = 0;
    vqxdb_info_t info{};
    std::mutex lock;
    int32_t order = 0;
    int32_t record_count = 0;
    uint8_t integrity_ok = 1;
};

class CGraphSeriesList {
public:
    CGraphSeriesList() = default;
    ~CGraphSeriesList() { RemoveAll(); }
    CGraphSeriesList(const CGraphSeriesList &) = delete;
    CGraphSeriesList &operator=(const CGraphSeriesList &) = delete;

    // The series of that name, type and flag (the existing one unchanged, no lock taken), or a
    // new one read from its table (or the site variable) under the database lock; null when the
    // lock fails, the table is missing, or the quantity is a position (41, 42, 43). Defined by
    // the logged-data folder (logdata/series_list.cpp), the one that reads tables.
    CGraphSeries *AddSeries(CSite *site, vqxdb_t *database, const char *name, int32_t table_type,
                            bool variable, int32_t order, uint32_t owner_data);
    CGraphSeries *FindSeries(const char *name, int32_t table_type, bool variable) const;
    uint32_t GetSeriesOwnerData(const char *name, int32_t table_type, bool variable) const;
    void SetSeriesOwnerData(const char *name, int32_t table_type, bool variable, uint32_t data);
    void InsertByOrder(CGraphSeries *series);
    void MoveSeries(const char *name, int32_t table_type, bool variable, int32_t position);
    void RemoveSeries(const char *name, int32_t table_type, bool variable);
    void RemoveAll();
    void CopyFrom(const CGraphSeriesList &other);
    void AssignAxis(CGraphSeries *series);
    bool HasVariableSeries() const;

    const std::vector<CGraphSeries *> &Series() const { return series_; }
    const std::vector<CGraphAxis *> &Axes() const { return axes_; }

private:
    std::vector<CGraphSeries *> series_; // owned, ascending by order
    std::vector<CGraphAxis *> axes_;     // owned, in creation order
};

// The statistics of history records (time, value cell) by the info: 1 with at least one valid
// sample (the four cells filled in the info's type), else 0.
int CalcSeriesStatistics(const series_mkt_t *mkt, const list_t *records, const vqxdb_info_t *info,
                         uint8_t *average, uint8_t *minimum, uint8_t *maximum, uint8_t *mkt_out,
                         bool with_mkt);
// "Min:%s Maks:%s Śr:%s MKT:%s %s" (or without MKT) of the four cells formatted by the info with
// the client's decimal separator; from_unit and to_unit go to the value formatting unchanged.
void FormatStatistics(std::string &out, const vqxdb_info_t *info, uint32_t from_unit,
                      uint32_t to_unit, const char *unit, const uint8_t *average,
                      const uint8_t *minimum, const uint8_t *maximum, const uint8_t *mkt,
                      bool with_mkt);
// value with "%d", and with decimals > 0 zeros after the sign up to decimals + 1 digits and the
// client's decimal separator before the last decimals digits (-5, 2 gives "-0,05").
void FormatFixedDecimal(std::string &out, int32_t value, int decimals);

uint32_t GetSeriesBaseUnit(const vqxdb_info_t *info);
uint32_t GetSeriesDisplayUnit(const vqxdb_info_t *info);
std::string GetSeriesUnitName(uint32_t unit, const vqxdb_info_t *info);
