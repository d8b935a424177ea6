// The report of an info pack over the entity records of a pack as the logged-data viewer reads
// them from a site's cache, a data file or the server (edited behind the system's back, or
// written by a logger of another version).
//
// Input: the first byte gives the pack type (its low three bits) and whether the report goes
// to a file (bit 3); the second byte the text form of the tables (the quantity of a table name
// is its first byte modulo 12, a name beginning with "k" is a text table); the rest is cut
// into whole entity records (328 bytes; a short tail must give none). The history grid of a
// section has as many rows as its first series' name has bytes, each cell the series' name.
//
// Checked: the report is built (nothing cancels); every tree row's parent is an earlier group;
// every file line ends in CR LF; a channel's number stays within what the rules give (-3 to
// 60); the builder removed every entity it wrote (no entity gives two rows): the lines that
// are not headings or history rows are at most the entities.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/controls_string_ids.h"
#include "fuzz.h"
#include "logdata/info_pack_report.h"
#include "logdata/logdata_string_ids.h"
#include "ui/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool strings = vqxw::add_strings("controls", vqxw::controls_strings()) &&
                                vqxw::add_strings("logdata", vqxw::logdata_strings());
    (void)strings;
    if (size < 2) return 0;
    const auto type = static_cast<uint16_t>(data[0] & 7);
    const bool file = (data[0] & 8) != 0;
    const uint8_t form = data[1];
    const uint8_t *p = data + 2;
    size_t left = size - 2;
    if (left > 64 * kInfoPackEntityRecordSize) return 0;
    std::vector<info_pack_entity_t> entities;
    for (; left > 0; p += kInfoPackEntityRecordSize, left -= left < kInfoPackEntityRecordSize ? left : kInfoPackEntityRecordSize) {
        info_pack_entity_t e;
        if (left < kInfoPackEntityRecordSize) {
            FUZZ_CHECK(!InfoPackEntityFromRecord(p, left, &e));
            break;
        }
        FUZZ_CHECK(InfoPackEntityFromRecord(p, kInfoPackEntityRecordSize, &e));
        FUZZ_CHECK(e.key.size() < kInfoPackKeySize + 1 && e.value.size() < kInfoPackValueSize + 1);
        entities.push_back(std::move(e));
    }

    size_t history_rows = 0, headings = 0;
    info_pack_report_env env;
    env.is_history_of = [form](const std::string &name, int quantity) {
        return !name.empty() && (static_cast<uint8_t>(name[0]) + form) % 12 == quantity;
    };
    env.has_text_table = [](const std::string &name) { return !name.empty() && name[0] == 'k'; };
    env.unit = [form](const std::string &name) { return form & 1 ? name.substr(0, 3) : std::string(); };
    env.progress = [](int percent, const QString &) {
        FUZZ_CHECK(percent >= 0 && percent <= 100);
        return false;
    };
    env.update_cache = [](const std::vector<log_cache_request_t> &requests) { return !requests.empty(); };
    env.build_grid = [&](const std::vector<ReportSeries> &series, int32_t, int32_t, report_cells_t &cells,
                         uint32_t *rows) -> int32_t {
        FUZZ_CHECK(!series.empty());
        const size_t columns = series.size() + 1;
        const size_t count = series.front().name.size() % 16;
        for (size_t r = 0; r < count; ++r)
            for (size_t c = 0; c < columns; ++c)
                SetReportCell(cells, r * columns + c, c == 0 ? "t" : series[c - 1].name.c_str(), 0, 0);
        GrowReportCells(cells, count * columns);
        *rows = static_cast<uint32_t>(count);
        history_rows += count;
        ++headings;
        return 0;
    };
    env.now = [] { return int64_t{1700000000}; };
    env.format_time = [](uint32_t t) { return std::to_string(t); };
    CInfoPackReport report(env);
    const info_pack_t pack{1, type, 1700000000, 1700003600};
    info_pack_output out;
    out.file = file;
    FUZZ_CHECK(report.FormatReport(&pack, entities, out));
    for (int32_t n : report.ChannelNumbers()) FUZZ_CHECK(n >= -3 && n <= 60);
    size_t lines = 0;
    if (file) {
        for (const std::string &line : out.lines) {
            FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
            if (line.find(out.separator) != std::string::npos) ++lines;
        }
    } else {
        for (size_t i = 0; i < out.rows.size(); ++i) {
            const info_pack_row_t &row = out.rows[i];
            FUZZ_CHECK(row.parent < static_cast<int>(i));
            if (row.parent >= 0) FUZZ_CHECK(out.rows[static_cast<size_t>(row.parent)].group);
            if (!row.group) ++lines;
        }
        FUZZ_CHECK(lines <= entities.size() + history_rows + headings);
    }
    return 0;
}
