// The histogram's computation and drawing (log_histogram.h).
#include "logdata/log_histogram.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/log_profiles.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/series_list.h"
#include "ui/strings.h"

namespace {

// A record starts with its 32-bit time, which histo_time reads, and the value cell follows it.
constexpr size_t kHistoCellOffset = 4;
constexpr int32_t kHistoLowest = -536870912;
constexpr int32_t kHistoHighest = 536870911;
constexpr uint32_t kHistoGreen = 0x00FF00u;
constexpr uint32_t kHistoWhite = 0xFFFFFFu;
constexpr uint32_t kHistoBlack = 0x000000u;
// The bar labels run downwards (270 degrees counter-clockwise).
constexpr int kHistoLabelAngle = 2700;

// Copied bytewise, as the record is plain memory with no promise of alignment.
int32_t histo_time(const void *record)
{
    int32_t t;
    std::memcpy(&t, record, sizeof t);
    return t;
}

// Cuts at 19 characters and always terminates; a null pointer gives an empty text.
void histo_copy(char (&to)[20], const char *from)
{
    std::snprintf(to, sizeof to, "%s", from != nullptr ? from : "");
}

std::string histo_text(unsigned id)
{
    return vqxw::load_string(id).toStdString();
}

// The smallest of 1, 2, 5, 10, 20, 50 ... 5 * 10^8 times unit that is greater than d; 0 when
// there is none.
int64_t histo_nice_step(int64_t d, int64_t unit)
{
    // The candidates rise, so the first one above d is the smallest. With unit 60, d = 130 passes
    // over 60 and 120 and gives 300; d = 120 gives 300 too, because the step must be greater than
    // d.
    int64_t power = 1;
    for (int k = 0; k <= 8; ++k, power *= 10)
        for (const int64_t m : {1, 2, 5}) {
            const int64_t step = m * power * unit;
            if (step > d) return step;
        }
    return 0;
}

// Reads the value cells of one info string: the letter, its size and the invalid marker found
// once, then each cell by the database layer's decoder (a float through the layer's own test).
struct histo_cells {
    // Held by reference, so the info must outlive the reader.
    const vqxdb_info_t &info;
    char letter;
    bool integer;
    bool marker;
    size_t size;

    explicit histo_cells(const vqxdb_info_t &i)
        : info(i), letter(i.format[0]), integer(false), marker((i.flags & VQXDB_INFO_FLAG_INVALID) != 0), size(0)
    {
        const int bytes = vqxdb_value_size(i.format);
        // Letters without a size and floats are left to the database layer in read(); integer
        // marks the cells that are decoded here.
        integer = bytes > 0 && letter != 'f';
        size = letter == 'r' ? 4 : static_cast<size_t>(bytes > 0 ? bytes : 0);
    }
    // The cell's first size bytes (the bytes the invalid marker is compared on).
    uint32_t bits(const uint8_t *cell) const
    {
        switch (size) {
        case 1: return cell[0];
        case 2: return uint32_t(cell[0]) | uint32_t(cell[1]) << 8;
        default:
            return uint32_t(cell[0]) | uint32_t(cell[1]) << 8 | uint32_t(cell[2]) << 16 | uint32_t(cell[3]) << 24;
        }
    }
    // The value of a valid cell; false for an invalid one or an unknown letter.
    bool read(const uint8_t *cell, int32_t *v) const
    {
        // Validity is tested first, so *v is not written for an invalid cell.
        if (!integer)
            return vqxdb_value_is_valid(cell, &info) && vqxdb_value_to_int(cell, &info, v);
        // Compared as raw bits before decoding, and only when the info declares a marker; without
        // the flag each bit pattern counts as a value.
        if (marker && bits(cell) == bits(info.invalid)) return false;
        // The common letters here (little-endian, as the layer's decoder reads them), the rest
        // by the decoder.
        switch (letter) {
        // The cast to 16 bits carries the sign: the bytes FF FF give -1 here and 65535 under 'w'.
        case 'x': *v = static_cast<int16_t>(cell[0] | cell[1] << 8); return true;
        case 'w': *v = cell[0] | cell[1] << 8; return true;
        case 's':
            *v = static_cast<int32_t>(uint32_t(cell[0]) | uint32_t(cell[1]) << 8 | uint32_t(cell[2]) << 16 |
                                      uint32_t(cell[3]) << 24);
            return true;
        default: {
            vqxdb_cell_value_t value;
            vqxdb_value_decode(cell, letter, &value);
            *v = static_cast<int32_t>(value.integer);
            return true;
        }
        }
    }
};

// Drawing with the page's y (0 at the bottom of the area, upwards) on a surface whose page
// starts at y = 0 and runs downwards.
struct histo_canvas {
    // Only calls through this struct get the shift. Code that draws on the surface directly, such
    // as the bars and their rotated labels, has to add the offset itself.
    vqxw::draw_surface &s;
    int dy;
    void line(int x1, int y1, int x2, int y2) { s.line(x1, y1 + dy, x2, y2 + dy); }
    void text(int left, int top, int right, int bottom, const std::string &t, unsigned flags)
    {
        s.draw_text(vqxw::draw_rect{left, top + dy, right, bottom + dy}, t, flags);
    }
};

} // namespace

// ---- the item ----

CHistogramItem::~CHistogramItem()
{
    // The item owns the array that SetBinCount allocates.
    delete[] classes;
}

void CHistogramItem::Reset()
{
    delete[] classes;
    // Cleared after the delete, or the destructor or the next Reset would free the array a second
    // time.
    classes = nullptr;
    std::memset(format, 0, sizeof format);
    std::memset(unit, 0, sizeof unit);
    std::memset(mask, 0, sizeof mask);
    std::memset(time_unit, 0, sizeof time_unit);
    class_min = class_max = 0;
    from = to = 0;
    count = 0;
}

int CHistogramItem::SetBinCount(int n)
{
    // The old classes go before the new count is checked, so a refused count or a failed
    // allocation leaves an item with no classes and count 0, never a count without an array.
    delete[] classes;
    classes = nullptr;
    count = 0;
    if (n < 1 || n > kHistogramMaxClasses) return kHistogramTooLarge;
    // The empty parentheses set each class to zero, which HistogramClassify needs because it adds
    // to the times.
    classes = new (std::nothrow) histogram_class_t[static_cast<size_t>(n)]();
    if (classes == nullptr) return -1;
    count = n;
    return 0;
}

// ---- the classes ----

histogram_classes_t HistogramClassRange(int32_t class_min, int32_t class_max, int32_t width,
                                        bool any_valid, int32_t min_value, int32_t max_value)
{
    histogram_classes_t c;
    // A width of zero or less is raised to 1, so the divisions by it here and in HistogramClassify
    // are defined.
    c.width = std::max<int32_t>(1, width);
    // Widened before subtracting, since the two ends can lie further apart than 32 bits hold. The
    // division drops a partial class: 0 to 105 with width 10 gives 10 classes.
    const int64_t n = (static_cast<int64_t>(class_max) - class_min) / c.width;
    if (n >= 1 && n <= kHistogramMaxSettingsClasses) {
        c.class_min = class_min;
        c.class_max = class_max;
        c.count = static_cast<int32_t>(n);
        return c;
    }
    // The range of the data: the largest value lies in the last class.
    c.class_min = any_valid ? min_value : 0;
    const int64_t top = any_valid ? max_value : 10000;
    // Values from 200 to 2600 have a range of 2400. Width 1 would need more than 1000 steps, so
    // the width becomes 10, the count 241 and the upper end 2610, and 2600 falls into class 240,
    // the last. Without a valid value the range 0 to 10000 gives 1001 classes of width 10.
    const int64_t range = top - c.class_min;
    int64_t w = 1;
    while (range / w > 1000) w *= 10;
    c.width = static_cast<int32_t>(w);
    c.count = static_cast<int32_t>(range / w + 1);
    // Computed in 64 bits and capped, as the end of the last class can lie beyond the largest
    // 32-bit value.
    c.class_max = static_cast<int32_t>(std::min<int64_t>(c.class_min + c.count * w, INT32_MAX));
    return c;
}

// Sorts the time between records into classes by value. Records are expected in time order, and
// each interval is credited to the class of the record that ends it. The result is 0 or the error
// of SetBinCount.
int HistogramClassify(const histogram_settings_t &settings, const vqxdb_info_t &info,
                      const list_t *records, uint32_t cap, CHistogramItem *item)
{
    item->Reset();
    histo_copy(item->format, info.format);
    histo_copy(item->unit, info.unit);
    histo_copy(item->mask, info.mask);
    histo_copy(item->time_unit, "min");
    item->from = settings.from;
    item->to = settings.to;

    const histo_cells cells(info);
    bool any = false;
    int32_t lo = 0, hi = 0;
    // The same test as in HistogramClassRange, and the two must stay equal: only when the settings
    // give no usable classes is the list scanned for its lowest and highest value, which that
    // function then falls back on.
    const int64_t n_settings =
        (static_cast<int64_t>(settings.class_max) - settings.class_min) /
        std::max<int32_t>(1, settings.class_width);
    if (n_settings < 1 || n_settings > kHistogramMaxSettingsClasses) {
        for (list_node_t *node = list_first(records); node != nullptr;) {
            const auto *r = static_cast<const uint8_t *>(list_next(records, &node));
            int32_t v = 0;
            if (!cells.read(r + kHistoCellOffset, &v)) continue;
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    }
    const histogram_classes_t c = HistogramClassRange(settings.class_min, settings.class_max,
                                                      settings.class_width, any, lo, hi);
    item->class_min = c.class_min;
    item->class_max = c.class_max;
    const int rc = item->SetBinCount(c.count);
    if (rc != 0) return rc;
    for (int i = 0; i < item->count; ++i) {
        // The product is formed in 64 bits, since index times width can exceed 32 bits before the
        // lower end is added.
        item->classes[i].start = static_cast<int32_t>(c.class_min + static_cast<int64_t>(i) * c.width);
        item->classes[i].width = c.width;
    }
    bool first = true;
    uint32_t previous = 0;
    for (list_node_t *node = list_first(records); node != nullptr;) {
        const auto *r = static_cast<const uint8_t *>(list_next(records, &node));
        // Every record, also one skipped below, is the previous one of the next; the first is
        // its own.
        const uint32_t now = static_cast<uint32_t>(histo_time(r));
        const uint32_t dt = first ? 0 : now - previous;
        previous = now;
        first = false;
        int32_t v = 0;
        if (!cells.read(r + kHistoCellOffset, &v)) continue;
        // The range is half open: class_min belongs to the first class, class_max to none.
        if (v < item->class_min || v >= item->class_max) continue;
        const int64_t offset = static_cast<int64_t>(v) - item->class_min;
        const int64_t i = c.width == 1 ? offset : offset / c.width;
        // Needed when the width does not divide the range. With 0 to 105 and width 10, the value
        // 102 passes the test above but has index 10, one past the last class, and is left out.
        if (i < 0 || i >= item->count) continue;
        if (dt == 0) continue;
        // The cap limits what a gap in the recording can add. With a cap of 600, records at 100,
        // 160 and 1000 add nothing, 60 and 600.
        item->classes[i].time += dt > cap ? cap : dt;
    }
    return 0;
}

void ComputeHistogramData(CSite *site, vqxdb_t *database, const histogram_settings_t &settings,
                          uint32_t cap, const series_mkt_t &mkt, CHistogramItem *item,
                          histogram_result_t *result)
{
    *result = histogram_result_t{};
    // Emptied before anything can fail, so no error path leaves classes of an earlier table
    // behind.
    item->Reset();
    if (database == nullptr || vqxdb_lock(database, false) != 0) {
        result->status = histogram_status::lock_failed;
        return;
    }
    // The table pointer is used only between the lock and the unlock, and each return after this
    // point unlocks first.
    vqxdb_table_t *table = vqxdb_table_find(database, settings.type, settings.table.c_str());
    if (table == nullptr || table->type != VQXDB_TYPE_DATA) {
        result->status = table == nullptr ? histogram_status::no_table : histogram_status::not_history;
        // A failed unlock replaces whatever status was set before, here and at the end.
        if (vqxdb_unlock(database) != 0) result->status = histogram_status::lock_failed;
        return;
    }
    // Parsed ahead of the read, so the caller has the format and unit even when reading or
    // classifying fails.
    vqxdb_info_parse(&result->info, table->info);
    list_t records, days;
    list_init(&records, true);
    list_init(&days, true);
    const int read = ReadLogDataTable(site, database, table, settings.from, settings.to, &records, &days);
    if (read != 0) {
        result->status = histogram_status::lock_failed;
    } else {
        const int rc = HistogramClassify(settings, result->info, &records, cap, item);
        if (rc == kHistogramTooLarge) result->status = histogram_status::too_large;
        else if (rc != 0) result->status = histogram_status::no_memory;
        // Statistics are taken over all records read, not only those inside the class range, and
        // must be computed before the lists are destroyed. When classifying fails they are left at
        // their initial values.
        if (rc == 0) {
            const bool with_mkt = result->info.quantity == 6;
            result->stats_valid =
                CalcSeriesStatistics(&mkt, &records, &result->info, result->average,
                                     result->minimum, result->maximum, result->mkt, with_mkt) != 0;
            result->mkt_valid = result->stats_valid && with_mkt;
            result->damaged = list_count(&days) != 0;
        }
    }
    // Reached on success and on each failure after list_init, so both lists are always released.
    list_destroy(&records);
    list_destroy(&days);
    if (vqxdb_unlock(database) != 0) result->status = histogram_status::lock_failed;
}

int HistogramDecimals(const char *format)
{
    // The tests run from left to right and stop at the terminating zero, so a short format is not
    // read past its end. Only a one-digit width is recognised: "s8.2" gives 2, "x5" gives 0.
    if (format == nullptr || format[0] == 'f' || format[0] == 0 || format[1] == 0 || format[2] != '.')
        return 0;
    const char d = format[3];
    return d >= '0' && d <= '9' ? d - '0' : 0;
}

// Computes a * b / c with a 64-bit product. A zero divisor or a result outside 32 bits gives -1,
// which a caller cannot tell from a true -1.
int32_t HistogramMulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0) return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    int64_t q = product / c;
    const int64_t r = product % c;
    // Half away from zero: twice the remainder against the divisor, by magnitude.
    const int64_t r2 = r < 0 ? -2 * r : 2 * r;
    // Widened before the sign change, because the lowest 32-bit value has no positive counterpart
    // in 32 bits.
    const int64_t cm = c < 0 ? -static_cast<int64_t>(c) : c;
    // 7 / 2 leaves remainder 1, and twice that reaches 2, so 3 becomes 4; -7 / 2 becomes -4 in the
    // same way.
    if (r2 >= cm) q += ((product < 0) != (c < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int32_t>(q);
}

std::string FormatBarValue(uint32_t number, uint32_t denominator, bool as_duration, bool permille,
                           uint32_t largest, char separator)
{
    char text[64];
    if (permille) {
        // The share is taken in tenths of a percent and split at the last digit: 90 of 400 gives
        // 225, shown as "22.5" with a point as separator.
        const int32_t p = HistogramMulDiv(static_cast<int32_t>(number), 1000, static_cast<int32_t>(denominator));
        std::snprintf(text, sizeof text, "%d%c%d", p / 10, separator, p % 10);
    } else if (as_duration) {
        // The largest value picks the form, not the number itself, so all labels of one chart look
        // alike: 75 seconds is "0:01:15" when the largest is 4000 and "1:15" when it is 75.
        if (largest >= 3600)
            std::snprintf(text, sizeof text, "%u:%02u:%02u", number / 3600, number / 60 % 60, number % 60);
        else if (largest >= 60)
            std::snprintf(text, sizeof text, "%u:%02u", number / 60, number % 60);
        else
            std::snprintf(text, sizeof text, "%u", number);
    } else {
        // Whole minutes, rounded down: 119 seconds gives "1".
        std::snprintf(text, sizeof text, "%u", number / 60);
    }
    return text;
}

// ---- drawing ----

uint32_t DrawHistogram(vqxw::draw_surface &surface, const CHistogramItem &item,
                       const histogram_options_t &options, const histogram_texts_t &texts,
                       const histogram_page_t &page, int y_offset)
{
    // Coordinates below count upwards, so a rectangle's top is greater than its bottom. Every way
    // out of the function returns the largest class time in seconds, also when only a message is
    // drawn.
    histo_canvas g{surface, y_offset};
    const vqxw::draw_rect &client = page.client;
    surface.set_font(vqxw::draw_font{"DejaVu Sans", 8.0, false});
    surface.set_text_color(kHistoBlack);
    surface.set_pen(kHistoBlack, 0, vqxw::PS_SOLID);
    // The margins and steps are built from these two sizes, and the lower bound of 1 keeps them
    // from vanishing.
    const int cx = std::max(1, surface.text_width("8"));
    const int cy = std::max(1, surface.text_height());
    const auto empty = [&](unsigned id) {
        g.text(client.left, client.top, client.right, client.bottom, histo_text(id),
               vqxw::DT_CENTER | vqxw::DT_VCENTER | vqxw::DT_WORDBREAK);
    };

    // The classes: the largest and the total time, the narrowest class, the classes with time.
    uint32_t largest = 0;
    uint64_t total64 = 0;
    int32_t narrowest = INT32_MAX;
    int first = -1, last = -1;
    for (int i = 0; i < item.count; ++i) {
        const histogram_class_t &c = item.classes[i];
        largest = std::max(largest, c.time);
        total64 += c.time;
        narrowest = std::min(narrowest, c.width);
        if (c.time != 0) {
            if (first < 0) first = i;
            last = i;
        }
    }
    if (item.count <= 0) {
        empty(vqxw::IDS_HISTOGRAM_EMPTY);
        return largest;
    }
    // Capped because HistogramMulDiv takes signed 32-bit arguments; the sum itself is kept in 64
    // bits.
    const uint32_t total = static_cast<uint32_t>(std::min<uint64_t>(total64, INT32_MAX));
    int64_t x_start, x_end;
    if (options.full_x) {
        x_start = item.class_min;
        x_end = item.class_max;
    } else {
        // Cuts the axis to the classes that hold time, leaving out empty ones at both ends but not
        // those in between. If no class holds time the whole class range is used.
        x_start = first >= 0 ? item.classes[first].start : item.class_min;
        x_end = last >= 0 ? static_cast<int64_t>(item.classes[last].start) + item.classes[last].width
                          : item.class_max;
    }
    // The highest value the y axis must show, in seconds or in thousandths of the total. A largest
    // class of 300 out of 1200 seconds gives 300, or 250 with permille; with full_y it is 1200 or
    // 1000.
    int64_t m;
    if (options.full_y)
        m = options.permille ? 1000 : total;
    else
        m = options.permille && largest != 0
                ? HistogramMulDiv(static_cast<int32_t>(std::min<uint32_t>(largest, INT32_MAX)), 1000,
                                  static_cast<int32_t>(total))
                : largest;
    if (m <= 0) {
        empty(vqxw::IDS_HISTOGRAM_EMPTY);
        return largest;
    }
    // The axis runs past the highest value by cy.
    const int64_t scale = m + cy;

    const std::string mask = item.mask;
    const int mask_w = std::max(10, surface.text_width(mask));
    const int mask_h = std::max(10, surface.text_height());
    const std::string unit = item.unit[0] != 0 ? "[" + std::string(item.unit) + "]" : std::string();
    const int unit_w = unit.empty() ? 0 : surface.text_width(unit);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(largest + 100));
    // Room for the axis labels, estimated from the digits of the largest time plus 100. A largest
    // time of 950 counts as "1050", so five character widths are kept free.
    const int left = client.left + (static_cast<int>(std::strlen(digits)) + 1) * cx + page.pixel_x;
    const int right = client.right - 2 * cx - mask_w / 2 - unit_w;
    int bottom = client.bottom + 2 * cy;
    if (page.printing && page.signature) bottom += 3 * cy;
    const int top = client.top + cy / 2 - 5 * cy;
    // With y counting upwards, a top at or below the bottom means that the margins have used up
    // the height.
    if (right <= left || top <= bottom) {
        g.text(client.left, client.top, client.right, client.bottom, histo_text(vqxw::IDS_HISTOGRAM_NO_ROOM),
               vqxw::DT_CENTER | vqxw::DT_VCENTER | vqxw::DT_WORDBREAK);
        return largest;
    }
    const int plot_w = right - left;
    const int plot_h = top - bottom;
    const int64_t x_range = std::max<int64_t>(1, x_end - x_start);

    int64_t x_step = x_range;
    // About as many labels as fit side by side. A plot 600 wide with labels of 40 gives 16; a
    // range of 1000 then asks for more than 62 per step and gets 100. The step is never smaller
    // than the narrowest class.
    const int64_t kx = plot_w / mask_w + 1;
    if (kx > 2) {
        const int64_t nice = histo_nice_step(x_range / kx, 1);
        x_step = nice != 0 ? std::max<int64_t>(nice, narrowest) : x_range;
    }
    int64_t y_step = scale;
    // The same for the height, but times are in seconds and labelled in minutes, so the unit is
    // 60. For ky = 21 and a scale of 7200 the step must exceed 342 and becomes 600, giving labels
    // 0, 10, 20 and so on.
    const int64_t ky = plot_h / mask_h + 1;
    if (ky > 2) {
        const int64_t nice = histo_nice_step(scale / ky, options.permille ? 1 : 60);
        y_step = nice != 0 ? nice : scale;
    }
    // A step of zero would keep the axis loops below from ending.
    x_step = std::max<int64_t>(1, x_step);
    y_step = std::max<int64_t>(1, y_step);

    // The title, with the statistics.
    std::string title =
        vqxw::format_string(vqxw::IDS_HISTOGRAM_TITLE, texts.display).toStdString();
    if (!texts.statistics.empty()) title += " (" + texts.statistics + ")";
    g.text(left, top + 4 * cy, right, top + 3 * cy, title, vqxw::DT_LEFT | vqxw::DT_SINGLELINE);

    // The Y axis.
    const auto y_at = [&](int64_t v) {
        return bottom + HistogramMulDiv(plot_h, static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)),
                                        static_cast<int32_t>(std::min<int64_t>(scale, INT32_MAX)));
    };
    for (int64_t v = 0; v <= scale; v += y_step) {
        const int y = y_at(v);
        if (y > top) break;
        g.line(left - cx, y, left, y);
        std::string label;
        if (options.permille) {
            // The axis value is in thousandths and the label in percent: 250 is written as "25".
            std::snprintf(digits, sizeof digits, "%d", static_cast<int>(v / 10));
            label = digits;
        } else {
            label = FormatBarValue(static_cast<uint32_t>(v), total, false, false, largest, page.separator);
        }
        g.text(client.left, y + cy / 2, left - cx, y - cy / 2, label,
               vqxw::DT_RIGHT | vqxw::DT_SINGLELINE | vqxw::DT_VCENTER);
    }
    g.line(left, bottom, left, top);
    g.text(client.left, top + 3 * cy / 2, left, top + cy / 2, options.permille ? "[%]" : "[min]",
           vqxw::DT_CENTER | vqxw::DT_SINGLELINE);

    // The X axis: a label at each multiple of the step.
    const int decimals = HistogramDecimals(item.format);
    // Maps x_start to left and x_end to right. The axis marks and the bar edges both use it, so
    // they line up.
    const auto x_at = [&](int64_t v) {
        return left + static_cast<int>(static_cast<float>(v - x_start) * static_cast<float>(plot_w) /
                                       static_cast<float>(x_range));
    };
    // Finds the first multiple of the step that is not below x_start. The added step corrects the
    // negative remainder of a negative start: -25 with step 10 goes down to -30 and then up to
    // -20, while 30 stays at 30.
    int64_t v = x_start - ((x_start % x_step) + x_step) % x_step;
    if (v < x_start) v += x_step;
    for (; v <= x_end; v += x_step) {
        const int x = x_at(v);
        g.line(x, bottom, x, bottom - cy / 2);
        std::string label;
        FormatFixedDecimal(label, static_cast<int32_t>(v), decimals);
        g.text(x - 4 * cx, bottom - 3 * cy / 4, x + 4 * cx, bottom - 7 * cy / 4, label,
               vqxw::DT_CENTER | vqxw::DT_SINGLELINE);
    }
    g.line(left, bottom, right, bottom);
    if (!unit.empty()) {
        // Placed to the right of the axis, in the space that unit_w took off the plot width.
        const int ux = right + mask_w / 2 + cx;
        g.text(ux, bottom - 3 * cy / 4, ux + unit_w + cx, bottom - 7 * cy / 4, unit,
               vqxw::DT_CENTER | vqxw::DT_SINGLELINE);
    }

    // The signature line of a printout.
    if (page.printing && page.signature && !page.signature_text.empty())
        g.text(left, client.bottom + 2 * cy, right, client.bottom + cy, page.signature_text,
               vqxw::DT_LEFT | vqxw::DT_SINGLELINE);

    // The bars: green on screen, the page's white when printed.
    const int32_t denominator = options.permille
                                    ? HistogramMulDiv(static_cast<int32_t>(std::min<int64_t>(scale, INT32_MAX)),
                                                      static_cast<int32_t>(total), 1000)
                                    : static_cast<int32_t>(std::min<int64_t>(scale, INT32_MAX));
    const uint32_t fill = page.printing ? kHistoWhite : kHistoGreen;
    for (int i = 0; i < item.count; ++i) {
        const histogram_class_t &c = item.classes[i];
        if (c.time == 0) continue;
        const int x1 = x_at(c.start);
        const int x2 = x_at(static_cast<int64_t>(c.start) + c.width);
        // With permille the denominator is the end of the axis turned back into seconds, so bars
        // and marks agree. For a total of 1200 and a scale of 265 it is 318; 300 seconds in a plot
        // 200 high then give 189, the same height y_at gives for 250.
        const int h = HistogramMulDiv(plot_h, static_cast<int32_t>(std::min<uint32_t>(c.time, INT32_MAX)),
                                      denominator);
        // Widened by half a pixel of the page on each side, which covers rounding at the shared
        // edge of two bars.
        surface.rectangle(vqxw::draw_rect{x1 - page.pixel_x / 2, bottom + h + page.pixel_y / 2 + y_offset,
                                          x2 + page.pixel_x / 2, bottom - page.pixel_y / 2 + y_offset},
                          fill);
        // The text runs downwards, so the bar's width has to hold the text's height; three
        // quarters of it is enough. A bar that holds the whole time is labelled however narrow it
        // is.
        if (options.labels && (x2 - x1 >= 3 * cy / 4 || c.time == total))
            surface.text_out_rotated((x1 + x2) / 2 - cy / 2, bottom + h + cx / 2 + y_offset,
                                     FormatBarValue(c.time, total, true, options.permille, largest,
                                                    page.separator),
                                     kHistoLabelAngle);
    }
    return largest;
}

// ---- schemes ----

bool ReadHistogramScheme(const log_profile_t &profile, histogram_scheme_t *scheme)
{
    // Fields whose key is absent or refused keep the caller's values, and the result tells whether
    // at least one was taken. When a key occurs twice the later valid one wins.
    bool any = false;
    for (const auto &[key, value] : profile.values) {
        // Only plain digits pass, so signs, blanks and empty texts are refused, and at most ten of
        // them cannot overflow the 64-bit conversion.
        if (value.empty() || value.size() > 10 ||
            value.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const unsigned long long n = std::strtoull(value.c_str(), nullptr, 10);
        if (key == "timespan") {
            if (n >= 14) continue;
            scheme->kind = static_cast<int32_t>(n);
        } else if (key == "from" || key == "to") {
            // Ten digits can still exceed 32 bits: "4294967295" is taken, "4294967296" is not.
            if (n > 0xFFFFFFFFull) continue;
            (key == "from" ? scheme->from : scheme->to) = static_cast<int64_t>(n);
        } else {
            continue;
        }
        any = true;
    }
    return any;
}
