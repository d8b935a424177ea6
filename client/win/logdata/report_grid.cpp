/*
 * Turns series of timed records into a flat array of text cells, either as a grid with one row per
 * time and one column per series, or as a list with one record per row. The caller fills each
 * cursor's records and calls Start, then passes all the cursors to one of the two builders, which
 * walk them forward in step and format each chosen value. Records begin with a 4-byte time
 * followed by the value or text, and the cursors point straight into them, so the records must not
 * change during a build. Cells and their texts come from malloc and are released through
 * FreeReportCells. Both builders return 0 for a table that is too large as well as for a finished
 * one, so the result structure has to be read too.
 */
#include "logdata/report_grid.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "controls/format.h"
#include "logdata/logdata_string_ids.h"

namespace {

constexpr unsigned kTextTooMuchData = vqxw::IDS_LOG_REPORT_TOO_MUCH_DATA;
constexpr unsigned kTextFilling = vqxw::IDS_LOG_REPORT_FILLING;
constexpr unsigned kTextIntegrity = vqxw::IDS_LOGDATA_INTEGRITY;

// The descriptor the interpolated value passes through on its way into the table's format.
constexpr const char *kInterpolationInfo = "f6||888888.8|0|4|C9742400|49742400|49742410|49742410|7";

// Copies the terminator too and allocates with malloc, because the cell code releases texts with
// free; new or std::string storage would not match.
char *rgrid_strdup(const char *text)
{
    const size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(std::malloc(n));
    if (copy == nullptr) throw std::bad_alloc();
    std::memcpy(copy, text, n);
    return copy;
}

// The time is copied out byte by byte because a record is a plain byte pointer with no promise of
// alignment.
uint32_t rgrid_time(const uint8_t *record)
{
    uint32_t t = 0;
    std::memcpy(&t, record, sizeof t);
    return t;
}

bool rgrid_cancelled(const report_grid_host *host, int percent, unsigned text_id)
{
    // Without a host or a progress callback the answer is false, so a build without one cannot be
    // cancelled.
    return host != nullptr && host->progress && host->progress(percent, text_id);
}

void rgrid_box(const report_grid_host *host, unsigned text_id, bool error)
{
    if (host != nullptr && host->box) host->box(text_id, error);
}

std::string rgrid_format_time(const report_grid_host *host, uint32_t t)
{
    if (host != nullptr && host->format_time) return host->format_time(t);
    std::string out;
    FormatDateTime(out, t);
    return out;
}

// The value text of a cell under the cursor's descriptor; "-" for an invalid value.
bool rgrid_value_text(const ReportSeriesCursor &c, const uint8_t *cell, const report_grid_host *host,
                      std::string &out)
{
    // The return value tells the caller whether the text is a real value. Both builders give an
    // invalid cell the time 0 instead of the record's time.
    if (!vqxdb_value_is_valid(cell, &c.info)) {
        out = "-";
        return false;
    }
    char buffer[257];
    buffer[0] = 0;
    vqxdb_value_format(cell, &c.info, buffer, 256, host != nullptr ? host->decimal_separator : '.',
                       c.unit, c.display_unit);
    out = buffer;
    return true;
}

// One step of the cursor to its next record (the iterator is not at the end).
void rgrid_step(ReportSeriesCursor &c)
{
    // On the first step there is no current record yet, so previous keeps its null pointer and
    // REPORT_NO_TIME. Later code tests that time before it uses previous.
    if (c.current_time != REPORT_NO_TIME) {
        c.previous = c.current;
        c.previous_time = c.current_time;
    }
    c.current = c.records[c.iterator++].data();
    c.current_time = rgrid_time(c.current);
    // At the last record next repeats current, so next_time adds no later time when the row limit
    // is worked out.
    if (c.iterator >= c.records.size()) {
        c.next = c.current;
        c.next_time = c.current_time;
    } else {
        c.next = c.records[c.iterator].data();
        c.next_time = rgrid_time(c.next);
    }
}

int64_t rgrid_abs(int64_t v) { return v < 0 ? -v : v; }

} // namespace

void FreeReportCells(report_cells_t &cells)
{
    // Slots may be null, as empty cells are left unset. The vector is cleared afterwards, so a
    // second call finds nothing to free.
    for (ReportCell *c : cells)
        if (c != nullptr) {
            std::free(c->text);
            std::free(c);
        }
    cells.clear();
}

void GrowReportCells(report_cells_t &cells, size_t size)
{
    // Grows but does not shrink, and new slots are null, which stands for an empty cell.
    if (cells.size() < size) cells.resize(size, nullptr);
}

void SetReportCell(report_cells_t &cells, size_t index, const char *text, uint32_t time, uint8_t moved)
{
    // Grows by half beyond the index to avoid a resize per cell: index 100 gives 151 slots. The
    // array can therefore be longer than the finished table.
    if (index >= cells.size()) GrowReportCells(cells, index * 3 / 2 + 1);
    auto *cell = static_cast<ReportCell *>(std::malloc(sizeof(ReportCell)));
    if (cell == nullptr) throw std::bad_alloc();
    try {
        // The new cell is complete before the old one is released, so a failed allocation leaves
        // the old cell in place. The catch frees the half-built cell, which nothing else points to
        // yet.
        cell->text = rgrid_strdup(text);
    } catch (...) {
        std::free(cell);
        throw;
    }
    cell->time = time;
    cell->moved = moved;
    if (cells[index] != nullptr) {
        std::free(cells[index]->text);
        std::free(cells[index]);
    }
    cells[index] = cell;
}

// Call this after the records are filled and before a build. The builders take their size estimate
// from count, and the grid builder loads the first record because advance is set here. An empty
// series starts out finished.
void ReportSeriesCursor::Start()
{
    count = static_cast<int32_t>(records.size());
    iterator = 0;
    current = previous = next = nullptr;
    current_time = previous_time = next_time = REPORT_NO_TIME;
    advance = count > 0;
    finished = count == 0;
}

// The number belongs to the quantity and not to the key: 7, 17 and 18 share "press-unit" yet give
// 6, 5 and 7. Quantities not listed get 0 and an empty key.
report_unit_choice ReportUnitForQuantity(int32_t quantity)
{
    switch (quantity) {
    case 6: return {1, "temp-unit"};
    case 7: return {6, "press-unit"};
    case 17: return {5, "press-unit"};
    case 18: return {7, "press-unit"};
    case 8: return {24, "speed-unit"};
    case 48: return {34, "speed-unit"};
    case 33: return {18, "dist-unit"};
    case 34: return {19, "dist-unit"};
    case 35: return {17, "dist-unit"};
    default: return {0, ""};
    }
}

// Each row picks a time, then each series offers its current or previous record, or a value
// computed between them, and says whether it is ready to move on. On success the cursors are
// emptied. On cancelling or when there are too many rows they are kept and the cells are left
// empty. The result may be null, in which case a local one takes its place.
int32_t BuildReportGridRows(std::vector<ReportSeriesCursor> &cursors, report_cells_t &cells,
                            ReportAlignOptions &opts, int32_t from, int32_t to, bool integrity_ok,
                            const report_grid_host *host, report_grid_result *result)
{
    report_grid_result local;
    report_grid_result &res = result != nullptr ? *result : local;
    res = {};
    FreeReportCells(cells);
    const size_t n = cursors.size();
    const size_t columns = n + 1;
    uint64_t estimate = 0;
    for (const auto &c : cursors) estimate += static_cast<uint64_t>(c.count);

    // The options are normalised in place and keep the change.
    bool equal = false;
    int64_t step = 0;
    int64_t instant = -1;
    if (opts.align_enable == 0) {
        opts.move = 0;
    } else if (opts.equal_enable != 0 && opts.equal > 0) {
        equal = true;
        step = static_cast<int64_t>(opts.equal) * 60;
        // The shift may be at most half the step, rounded up, so a step of 15 minutes caps it at
        // 8. The options are passed by reference, so the caller sees the capped value.
        if (opts.move > (opts.equal + 1) / 2) opts.move = (opts.equal + 1) / 2;
        const int64_t f = from;
        // Finds the first multiple of the step at or after the start: from 1000 with a step of
        // 300, the division gives 900, which is too early, so the first row is at 1200.
        int64_t first = f / step * step;
        if (first < f) first += step;
        instant = first;
        // This is an upper bound on the rows: from 1000 to 2000 with a step of 300 it gives 4,
        // while the rows are 1200, 1500 and 1800.
        estimate = to >= from ? static_cast<uint64_t>((static_cast<int64_t>(to) - from) / step + 1) : 1;
    }
    // The check comes before any cell is allocated, so an oversized request costs no memory. The
    // return code is 0, and too_many is what tells it from an empty table.
    if (estimate > REPORT_MAX_ROWS) {
        rgrid_box(host, kTextTooMuchData, false);
        res.too_many = true;
        return 0;
    }
    if (rgrid_cancelled(host, 0, kTextFilling)) return REPORT_E_CANCELLED;
    GrowReportCells(cells, columns * 10);

    const bool align = opts.align_enable != 0;
    const bool fill = opts.fill_enable != 0;
    const bool average = opts.fill_average != 0;
    const int64_t shift = static_cast<int64_t>(opts.move) * 60;
    vqxdb_info_t float_info{};
    vqxdb_info_parse(&float_info, kInterpolationInfo);
    size_t active = n;
    uint64_t filled = 0;
    uint32_t row = 0;
    for (;; ++row) {
        if (estimate > 0 && rgrid_cancelled(host, static_cast<int>(filled * 100 / estimate), kTextFilling)) {
            FreeReportCells(cells);
            return REPORT_E_CANCELLED;
        }
        if (equal && row > 0) instant += step;
        for (auto &c : cursors) {
            // A cursor moves when the previous row marked its record as dealt with; otherwise the
            // same record is offered again. When the records run out, current keeps pointing at
            // the last one, so later rows can still repeat it.
            if (!c.advance) continue;
            c.advance = false;
            if (c.iterator >= c.records.size()) {
                c.finished = true;
                --active;
                continue;
            }
            rgrid_step(c);
            // With equal steps, records before the instant are passed over. For times 100, 250 and
            // 400 and the instant 300 this ends with current at 400 and previous at 250, the two
            // neighbours to choose from.
            while (equal && static_cast<int64_t>(c.current_time) < instant && c.iterator < c.records.size())
                rgrid_step(c);
        }
        int64_t t = 0;
        if (equal) {
            t = instant;
            // Equal steps run to the end of the range even after every series has ended, so the
            // tail rows still get their time cell.
            if (t > to) break;
        } else {
            if (active == 0) break;
            bool any = false;
            for (const auto &c : cursors) {
                if (c.finished) continue;
                // Without equal steps the row takes the earliest current time among the unfinished
                // series, which merges them in time order.
                const int64_t ct = static_cast<int32_t>(c.current_time);
                if (!any || ct < t) t = ct;
                any = true;
            }
            // A series that was empty from the start is finished but was not taken off the active
            // count, so that count alone may not reach zero. This check ends the table in that
            // case.
            if (!any) break;
        }
        const uint32_t row_time = static_cast<uint32_t>(t);
        // The limit: the next instant a value may not reach.
        bool has_limit = false;
        int64_t limit = 0;
        if (align) {
            if (equal) {
                has_limit = true;
                limit = t + step;
            } else {
                for (const auto &c : cursors) {
                    if (c.finished) continue;
                    // The limit is the earliest known time after this row. With the row at 100,
                    // one series at 100 then 160 and another at 130, it is 130: a record at or
                    // after 130 is left for a later row.
                    for (uint32_t v : {c.current_time, c.next_time}) {
                        if (v == REPORT_NO_TIME || v <= row_time) continue;
                        if (!has_limit || v < limit) limit = v;
                        has_limit = true;
                    }
                }
            }
        }
        const size_t base = static_cast<size_t>(row) * columns;
        SetReportCell(cells, base, rgrid_format_time(host, row_time).c_str(), row_time, 0);
        ++filled;

        for (size_t i = 0; i < n; ++i) {
            ReportSeriesCursor &c = cursors[i];
            enum { none, current, previous, computed } source = none;
            uint8_t moved = 0;
            uint8_t value[VQXDB_VALUE_SIZE] = {};
            const int64_t ct = c.current_time;
            const int64_t pt = c.previous_time;
            const bool has_prev = c.previous_time != REPORT_NO_TIME;
            const bool below_limit = !has_limit || ct < limit;
            bool nearest = false;
            bool interpolate = false;
            if (c.finished) {
                // A finished series repeats its last record in every later row when filling is on,
                // or while it is within the shift when aligning. With a shift of 300 a last record
                // at 1000 is shown up to the row at 1300. The count and time tests keep out a
                // series that had no records.
                if (c.count > 0 && c.current_time != REPORT_NO_TIME && (fill || (align && ct >= t - shift))) {
                    source = current;
                    moved = 1;
                }
            } else if (!align && !fill) {
                // With neither aligning nor filling a value must match the row time exactly;
                // otherwise the cell stays empty and the record waits for its own row.
                if (ct == t) {
                    source = current;
                    c.advance = true;
                }
            } else {
                // Current is late when it lies beyond the shift or reaches the limit, but a
                // previous record within the shift can still serve the row. For the row 600, shift
                // 120, current 800 and previous 500, current is late, yet 500 is not before 480,
                // so the nearest choice below takes previous.
                const bool late = ct > t + shift || (has_limit && ct >= limit);
                if (late && !(has_prev && pt >= t - shift)) {
                    // With equal steps a late record before the next instant is passed on even if
                    // this row does not show it, and it then serves as previous for the next row.
                    if (align ? below_limit : ct == t) c.advance = true;
                    if (fill) {
                        moved = ct != t;
                        if (c.table_type == 2 && average)
                            interpolate = true;
                        else
                            nearest = true;
                    }
                } else {
                    nearest = true;
                }
            }
            if (interpolate) {
                if (t == ct) {
                    source = current;
                } else if (t > ct || !has_prev) {
                    // With no earlier record, or a row after the current one, there is no interval
                    // to interpolate in, so the nearest end is used and marked as moved.
                    source = current;
                    moved = 1;
                } else if (t <= pt) {
                    source = previous;
                    moved = 1;
                } else {
                    moved = 1;
                    double pv = 0, cv = 0;
                    // Here previous is before the row and current after it, so the divisor is
                    // greater than zero.
                    const float d = static_cast<float>(ct - pt);
                    uint8_t single[VQXDB_VALUE_SIZE] = {};
                    if (vqxdb_value_to_double(c.previous + 4, &c.info, &pv, false) &&
                        vqxdb_value_to_double(c.current + 4, &c.info, &cv, false)) {
                        const float wp = static_cast<float>(ct - t) / d;
                        const float wc = static_cast<float>(t - pt) / d;
                        // Each value is weighted by its closeness to the row. With previous 10 at
                        // 100, current 20 at 200 and the row at 125, the weights are 0.75 and 0.25
                        // and the result is 12.5. If any conversion fails, no source is set and
                        // the cell stays empty.
                        const double v = static_cast<double>(wp) * pv + static_cast<double>(wc) * cv;
                        // The result is converted back to the series' own format because the cell
                        // is later formatted with the series' descriptor.
                        if (vqxdb_value_from_double(static_cast<double>(static_cast<float>(v)), &float_info, single) &&
                            vqxdb_value_convert(single, float_info.format, c.info.format, value))
                            source = computed;
                    }
                }
            } else if (nearest) {
                // The comparison is strict, so at equal distance the current record wins over the
                // previous one.
                if (has_prev && rgrid_abs(ct - t) > rgrid_abs(t - pt)) {
                    source = previous;
                    // Current was not shown here. With equal steps it must still move on if it
                    // lies before the next instant; without them it stays, because its own time
                    // will come up as a later row.
                    if (equal && below_limit) c.advance = true;
                } else {
                    source = current;
                    // When filling without aligning, a record shown ahead of its time is not used
                    // up, so it appears again in the row of its own time.
                    if (align ? below_limit : ct == t) c.advance = true;
                }
                moved = ct != t;
            }
            // The slot stays null, so a reader of the cells must expect null pointers among them.
            if (source == none) continue;
            const size_t index = base + 1 + i;
            if (c.table_type == 17) {
                const char *text = reinterpret_cast<const char *>(c.current + 4);
                SetReportCell(cells, index, text, c.current_time, moved);
                res.has_comments = true;
            } else {
                const uint8_t *cell = source == computed ? value : source == previous ? c.previous + 4 : c.current + 4;
                std::string text;
                if (rgrid_value_text(c, cell, host, text)) {
                    SetReportCell(cells, index, text.c_str(), c.current_time, moved);
                    ++filled;
                } else {
                    SetReportCell(cells, index, "-", 0, moved);
                }
            }
            if (moved != 0) res.moved = true;
        }
    }
    // The loop breaks before it fills the row it stopped at, so the index equals the number of
    // complete rows. Use it for the table's size, as the cell array may have spare slots.
    res.rows = row;
    res.integrity_ok = integrity_ok;
    cursors.clear();
    // A failed integrity check does not discard the table: it is finished first, then the user is
    // told, and the flag goes into the result.
    if (!integrity_ok) rgrid_box(host, kTextIntegrity, true);
    return 0;
}

// Lists every record in time order, three cells to a row: time, series title and value. Each
// record makes one row, so the estimate, taken from the counts set by Start, is the exact number
// of rows.
int32_t BuildVerticalListRows(std::vector<ReportSeriesCursor> &cursors, report_cells_t &cells,
                              bool integrity_ok, const report_grid_host *host, report_grid_result *result)
{
    report_grid_result local;
    report_grid_result &res = result != nullptr ? *result : local;
    res = {};
    FreeReportCells(cells);
    uint64_t estimate = 0;
    for (const auto &c : cursors) estimate += static_cast<uint64_t>(c.count);
    if (estimate > REPORT_MAX_ROWS) {
        rgrid_box(host, kTextTooMuchData, false);
        res.too_many = true;
        return 0;
    }
    if (rgrid_cancelled(host, 0, kTextFilling)) return REPORT_E_CANCELLED;
    GrowReportCells(cells, 100);
    for (auto &c : cursors) {
        // The cursor is loaded here directly, and REPORT_NO_TIME marks a series with nothing left,
        // including one that was empty to begin with.
        c.current_time = REPORT_NO_TIME;
        if (!c.records.empty()) {
            c.iterator = 0;
            c.current = c.records[c.iterator++].data();
            c.current_time = rgrid_time(c.current);
        }
    }
    uint32_t rows = 0;
    uint32_t instant = 0;
    for (;;) {
        // The unsigned long long factor keeps the product from overflowing 32 bits when there are
        // many rows.
        if (estimate > 0 && rgrid_cancelled(host, static_cast<int>(rows * 100ull / estimate), kTextFilling)) {
            FreeReportCells(cells);
            return REPORT_E_CANCELLED;
        }
        bool emitted = false;
        uint32_t minimum = REPORT_NO_TIME;
        for (auto &c : cursors) {
            if (c.current_time == REPORT_NO_TIME) continue;
            // A pass writes at most one record per series, those due by the instant, so records
            // with equal times follow the order of the cursors. Several records of one series at
            // the same time come out over successive passes, as the instant does not change while
            // something is being written.
            if (c.current_time <= instant) {
                const size_t base = static_cast<size_t>(rows) * 3;
                SetReportCell(cells, base, rgrid_format_time(host, c.current_time).c_str(), c.current_time, 0);
                SetReportCell(cells, base + 1, c.title.c_str(), c.current_time, 0);
                if (c.table_type == 17) {
                    SetReportCell(cells, base + 2, reinterpret_cast<const char *>(c.current + 4), c.current_time, 0);
                    res.has_comments = true;
                } else {
                    std::string text;
                    const bool valid = rgrid_value_text(c, c.current + 4, host, text);
                    SetReportCell(cells, base + 2, text.c_str(), valid ? c.current_time : 0, 0);
                }
                ++rows;
                emitted = true;
                if (c.iterator < c.records.size()) {
                    c.current = c.records[c.iterator++].data();
                    c.current_time = rgrid_time(c.current);
                } else {
                    c.current_time = REPORT_NO_TIME;
                }
            } else if (c.current_time < minimum) {
                minimum = c.current_time;
            }
        }
        // The minimum is used after a pass that wrote nothing, because a writing pass leaves out
        // the series that just moved. With series at 10, 30 and at 20, the instant goes 0, 10, 20,
        // 30. When no series has a record left, the minimum is still REPORT_NO_TIME and the loop
        // ends.
        if (!emitted) {
            instant = minimum;
            if (instant == REPORT_NO_TIME) break;
        }
    }
    res.rows = rows;
    res.integrity_ok = integrity_ok;
    cursors.clear();
    if (!integrity_ok) rgrid_box(host, kTextIntegrity, true);
    return 0;
}
