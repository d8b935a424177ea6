// What the graph control (controls/graph_model.h) reads of a site's cache or of a data file:
// CLogDataGraphSource gives the chart its series' records (LoadSeriesData), brings the site's
// cache up to date for the tables whose newest time or record count changed, answers the data
// times and takes the site's live variable values from a function its owner sets (the site's
// variables table is the site's).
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

    // The site's current value of a variable: its info string and value cell; false when it is
    // missing or has no current value.
    std::function<bool(const std::string &name, std::string &info, uint8_t *cell)> variable_value;

private:
    CSite *site_;
    vqxdb_t *database_;
};
