// What the graph control (controls/graph_model.h) reads of a site's cache or of a data file:
// CLogDataGraphSource gives the chart its series' records (LoadSeriesData), brings the site's
// cache up to date for the tables whose newest time or record count changed, answers the data
// times, takes the site's live variable values from a function its owner sets (the site's
// variables table is the site's) and reads the chart of an info pack.
//
// Threads: the chart's workers and the user-interface thread; every call takes the database
// lock itself, each series' lock before it.
#pragma once

#include <functional>
#include <string>

#include "controls/graph_model.h"

class CLogDataGraphSource : public CGraphDataSource {
public:
    // Neither is owned; site null for a data file.
    CLogDataGraphSource(CSite *site, vqxdb_t *database) : site_(site), database_(database) {}

    bool LoadSeries(CGraphSeriesList &list, int32_t from, int32_t to, vqxdb_progress_fn progress,
                    void *context) override;
    // For every table series whose table changed since the series' stored newest time (its
    // first word) or whose record count differs: one request to the site, from that time when
    // the counts agree, else from the data start with the series read again. A data file needs
    // nothing. After a success every table series stores its table's newest time.
    bool UpdateCache(CGraphSeriesList &list, int32_t data_start, int32_t data_end, std::string &error) override;
    bool DataTimes(int32_t lower, int32_t upper, int32_t &earliest, int32_t &latest) override;
    bool SampleVariable(const std::string &name, vqxdb_info_t &info, uint8_t *cell) override;
    // With a site the pack table is first brought into the cache up to a day after now, and
    // the entity table for the pack's range once the pack is known. Every entry's value that
    // names a history table of the handle becomes a series of the new list (once), order -1, a
    // colour of PickSeriesColour against the list and bg, its integrity flag cleared when the
    // read of the entries reported altered days. A missing pack or entity table, or an id
    // giving more than one pack, ends it without a box; a failed lock, read or cache update
    // ends it (the lock's and the read's database error box shown once).
    void LoadInfoPack(const std::string &table, uint32_t id, uint32_t bg, int32_t now,
                      graph_info_pack &pack) override;

    // The site's current value of a variable: its info string and value cell; false when it is
    // missing or has no current value.
    std::function<bool(const std::string &name, std::string &info, uint8_t *cell)> variable_value;
    // The random numbers of the series colours beyond the palette (unset: a fixed sequence).
    std::function<uint32_t()> colour_random;

private:
    CSite *site_;
    vqxdb_t *database_;
};
