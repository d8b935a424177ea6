// Info packs of transport and shipment loggers: the pack and entity records as the database
// layer keeps them (a pack of 14 bytes: id, type, start, end; an entity of 328: time, pack id,
// key of 64 bytes, value of 256), the description of a pack in the selection list, and the
// report of one pack (CInfoPackReport): a summary, the loggers with their inputs (or the alarm
// settings of a shipment's two inputs), what nothing else claims and the recorded history of the
// input channels over the pack's time span.
//
// The builder uses no window: it writes rows of a tree (groups and caption/value lines, which the
// info-pack view copies into its report control) or the lines of an export file. What it asks of
// the logged data (the table kinds and units, the cache, the history grid, the progress and the
// clock) goes through info_pack_report_env; an unset entry answers as for a file without tables.
//
// Threads: any one at a time (the view builds on the user-interface thread).
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "logdata/logdata_host.h"
#include "logdata/report_grid.h"

constexpr size_t kInfoPackRecordSize = 14;
constexpr size_t kInfoPackEntityRecordSize = 328;
constexpr size_t kInfoPackKeySize = 64;
constexpr size_t kInfoPackValueSize = 256;
constexpr int kInfoPackChannels = 60;

struct info_pack_t {
    uint32_t id = 0;
    uint16_t type = 0;
    int32_t start = 0;
    int32_t end = 0; // 0 while the pack is open
};

struct info_pack_entity_t {
    int32_t time = 0;
    uint32_t pack = 0;
    std::string key;   // UTF-8, at most 63 bytes
    std::string value; // UTF-8, at most 255 bytes
};

// The records read back; false for a record shorter than its size. Texts end at their first
// zero byte or at the end of their field.
bool InfoPackFromRecord(const uint8_t *record, size_t size, info_pack_t *out);
bool InfoPackEntityFromRecord(const uint8_t *record, size_t size, info_pack_entity_t *out);

// The description of a pack in the selection list: "Samochód: %s", "Trasa/firma: %s" and
// "Urządzenie: %s" of the values of "car", "route" and "device_name" (each trimmed; the first
// entity of a key), joined with ", " between the parts that are not empty.
QString InfoPackDescription(const std::vector<info_pack_entity_t> &entities);

// The packs of the pack table (one id, or 0 for any; [from, to], a bound of 0 open; passing
// every filter) and the entities of one pack, read under the lock the caller holds (a cache the
// site serves asks the server). 0 or the read's code; *limited tells that more packs matched.
class CSite;
struct vqxdb_t;
struct vqxdb_table_t;
int InfoPackRead(CSite *site, vqxdb_t *database, vqxdb_table_t *table, uint32_t id, int32_t from, int32_t to,
                 const std::vector<vqxdb_info_pack_filter_t> &filters, std::vector<info_pack_t> *out,
                 bool *limited);
int InfoPackReadEntities(CSite *site, vqxdb_t *database, vqxdb_table_t *table, uint32_t pack,
                         std::vector<info_pack_entity_t> *out);

// What the report is written into. Tree rows (the report control): a group or a line, its
// parent row (-1: top level), caption and value (a line's caption without the colon the
// control adds) and whether a group is expanded. File lines: the texts, each ending in "\r\n".
struct info_pack_row_t {
    int parent = -1;
    bool group = false;
    bool expanded = false;
    QString caption;
    QString value;
};

struct info_pack_output {
    bool file = false;
    char separator = ';';
    std::vector<info_pack_row_t> rows;
    std::vector<std::string> lines;
};

// What the builder asks of the logged data.
struct info_pack_report_env {
    // A history table (type 2) of that name whose info string gives the quantity.
    std::function<bool(const std::string &name, int quantity)> is_history_of;
    // A text table (type 17) of that name.
    std::function<bool(const std::string &name)> has_text_table;
    // The unit text of a history table ("" when none).
    std::function<std::string(const std::string &name)> unit;
    // Progress in percent with the text; true once the user cancelled.
    std::function<bool(int percent, const QString &text)> progress;
    // The cache brought up to date for the requests; false when refused.
    std::function<bool(const std::vector<log_cache_request_t> &requests)> update_cache;
    // The report grid of the series over [from, to]: rows of a time cell and one cell per series
    // (columns series + 1) into cells, their count into rows; 0 or the failure's code.
    std::function<int32_t(const std::vector<ReportSeries> &series, int32_t from, int32_t to,
                          report_cells_t &cells, uint32_t *rows)>
        build_grid;
    // The current time (an open pack's history reaches up to it).
    std::function<int64_t()> now;
    // The text of a summary time (unset: FormatDateTimeNoSeconds).
    std::function<std::string(uint32_t time)> format_time;
};

class CInfoPackReport {
public:
    explicit CInfoPackReport(info_pack_report_env env) : env_(std::move(env)) {}

    // The report of pack (null: nothing) with its entities into out: true, or false when the
    // user cancelled or a history section failed (what was written stays).
    bool FormatReport(const info_pack_t *pack, const std::vector<info_pack_entity_t> &entities,
                      info_pack_output &out);

    // The channel tables the last report filled (channel number, unit, name).
    const std::array<int32_t, kInfoPackChannels> &ChannelNumbers() const { return number_; }
    const std::array<std::string, kInfoPackChannels> &ChannelUnits() const { return unit_; }
    const std::array<std::string, kInfoPackChannels> &ChannelNames() const { return name_; }
    bool InProgress() const { return in_progress_; }

private:
    using working_t = std::vector<const info_pack_entity_t *>;
    void FormatLoggerLines(info_pack_output &out, int parent, int logger, working_t &work);
    void FormatInputLines(info_pack_output &out, int parent, int channel, working_t &work);
    bool FormatHistorySection(info_pack_output &out, const info_pack_t &pack, unsigned title,
                              const std::map<std::string, std::string> &headings,
                              const std::vector<ReportSeries> &series);
    bool UpdateCacheForPack(const info_pack_t &pack, const std::vector<ReportSeries> &series);
    bool Progress(int percent, const QString &text);

    // The primitives: a top-level section, a group under parent, a line, a group's expansion.
    int Section(info_pack_output &out, const QString &caption);
    int Group(info_pack_output &out, int parent, const QString &caption);
    void Line(info_pack_output &out, int parent, const QString &caption, const QString &value);
    void Expand(info_pack_output &out, int row);

    info_pack_report_env env_;
    std::array<int32_t, kInfoPackChannels> number_{};
    std::array<std::string, kInfoPackChannels> unit_;
    std::array<std::string, kInfoPackChannels> name_;
    bool in_progress_ = false;
};
