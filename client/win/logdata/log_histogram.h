// The histogram of one history table: how long the value stayed in each of a row of equal
// classes during a time range. CHistogramItem is the computed histogram; ComputeHistogramData
// reads a table of a document's database and classifies its records; DrawHistogram draws an
// item as a bar chart on a drawing surface (ui/draw_surface.h) in the page mapping, on screen
// or on a printed page; FormatBarValue gives the texts of the bars and the Y axis.
//
// Classes with an automatic range (the settings give fewer than 1 or more than 10000 classes):
// the range runs from the smallest to the largest valid value with n = R / width + 1 classes,
// so that the largest value lies in the last class and a constant series has one class.
//
// Values are the table's stored integers (the displayed value times 10 to the power of the
// info string's decimals); times are seconds since 1970.
//
// Threads: the user-interface thread (the reads take the database's lock).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/series_stats.h"
#include "db/infostr.h"
#include "ui/draw_surface.h"

class CSite;
struct vqxdb_t;

// The settings of a histogram view (all fields 32-bit, as a view profile keeps them).
struct histogram_settings_t {
    std::string table;   // the history table
    std::string display; // its display name (the title)
    int32_t type = 2;
    int32_t class_min = 0;
    int32_t class_max = 1000; // exclusive
    int32_t class_width = 10; // below 1 counts as 1
    int32_t from = 0, to = 0;
    int32_t kind = 0; // the time-range preset (log_time_range.h)
};

struct histogram_class_t {
    int32_t start = 0;
    int32_t width = 0;
    uint32_t time = 0; // seconds
};

constexpr int kHistogramMaxClasses = 100000;
// SetBinCount's answer for a count outside 1..100000 (the number of its message).
constexpr int kHistogramTooLarge = 2354;
// Above this many classes of the settings the range is chosen from the data.
constexpr int kHistogramMaxSettingsClasses = 10000;

class CHistogramItem {
public:
    CHistogramItem() = default;
    virtual ~CHistogramItem();
    CHistogramItem(const CHistogramItem &) = delete;
    CHistogramItem &operator=(const CHistogramItem &) = delete;

    // Releases the classes and sets every field to zero.
    void Reset();
    // Releases the old classes and allocates n zeroed ones: 0 done; 2354 for n outside
    // 1..100000 (no classes then); -1 when the memory could not be had.
    int SetBinCount(int n);

    char format[20] = {};
    char unit[20] = {};
    char mask[20] = {};
    int32_t class_min = 0, class_max = 0;
    char time_unit[20] = {}; // "min"
    int32_t from = 0, to = 0;
    int32_t count = 0;
    histogram_class_t *classes = nullptr;
};

// What a computation ended with.
enum class histogram_status {
    ok,
    lock_failed,   // the lock, the read or the unlock failed: message 1825
    no_table,      // no such table (silent)
    not_history,   // not a table of type 2 (silent)
    too_large,     // message 2354
    no_memory,     // the allocation's own text
};

struct histogram_result_t {
    histogram_status status = histogram_status::ok;
    vqxdb_info_t info{};
    bool stats_valid = false;
    bool mkt_valid = false;
    uint8_t average[8]{}, minimum[8]{}, maximum[8]{}, mkt[8]{};
    bool damaged = false; // records whose checksum does not match: message 4688
};

// The class range, width and count an item takes for the settings' range and width and the
// valid values of the records (min_value > max_value: none). n is the class count.
struct histogram_classes_t {
    int32_t class_min = 0, class_max = 0, width = 1, count = 0;
};
histogram_classes_t HistogramClassRange(int32_t class_min, int32_t class_max, int32_t width,
                                        bool any_valid, int32_t min_value, int32_t max_value);

// Classifies history records (time, value cell; ascending) into the item: the class range of
// HistogramClassRange, each interval between two records counted for the class of the later
// one, an interval of more than cap seconds counted as cap. The item takes format, unit and mask
// of the info and the settings' from and to. 0, 2354 or -1 as SetBinCount.
int HistogramClassify(const histogram_settings_t &settings, const vqxdb_info_t &info,
                      const list_t *records, uint32_t cap, CHistogramItem *item);

// Reads the table of the settings from the database (served by the site when its cache is) and
// classifies it; then the statistics, with the mean kinetic temperature for a temperature.
void ComputeHistogramData(CSite *site, vqxdb_t *database, const histogram_settings_t &settings,
                          uint32_t cap, const series_mkt_t &mkt, CHistogramItem *item,
                          histogram_result_t *result);

// The decimals of an info string's format: 0 for "f..." or without '.' as third character.
int HistogramDecimals(const char *format);

// MulDiv: a * b / c with a 64-bit product, rounded half away from zero; -1 when c is 0.
int32_t HistogramMulDiv(int32_t a, int32_t b, int32_t c);

// The text of a bar or of a Y label. Per-mille: "%d%c%d" of p / 10, the separator, p mod 10 with
// p = MulDiv(number, 1000, denominator). Time: as duration by the largest class time
// ("h:mm:ss", "m:ss" or seconds), else whole minutes.
std::string FormatBarValue(uint32_t number, uint32_t denominator, bool as_duration, bool permille,
                           uint32_t largest, char separator);

// The display options of a view.
struct histogram_options_t {
    bool full_x = false;   // X over the whole class range
    bool full_y = false;   // Y up to the total
    bool permille = false; // Y in per-mille of the total, shown as percent
    bool labels = true;    // texts on the bars
};

// One drawing: the area in the page mapping's units with y upward (left, bottom the area's
// lower-left corner), one device pixel in those units, and what a printed page adds.
struct histogram_page_t {
    vqxw::draw_rect client; // top > bottom
    int pixel_x = 1, pixel_y = 1;
    bool printing = false;
    bool signature = false;     // printing with "show-signature"
    std::string signature_text; // its line
    char separator = ',';
};

// The texts of the chart beside the item.
struct histogram_texts_t {
    std::string display;    // the display name of the title
    std::string statistics; // FormatStatistics' text, empty without valid statistics
};

// Draws the item (the surface already in the page mapping). y values of the page are added
// to y_offset before they reach the surface (the surface's page runs from 0 downwards). The
// largest class time, which the bar texts use.
uint32_t DrawHistogram(vqxw::draw_surface &surface, const CHistogramItem &item,
                       const histogram_options_t &options, const histogram_texts_t &texts,
                       const histogram_page_t &page, int y_offset);

// A scheme of the histogram dialog: the time-range kind and the times of a profile's values
// ("timespan" decimal, "from" and "to" as unsigned decimals); missing or unreadable values
// leave the fields as they are. True when the profile gives at least one of them.
struct histogram_scheme_t {
    int32_t kind = -1;
    int64_t from = -1, to = -1;
};
struct log_profile_t;
bool ReadHistogramScheme(const log_profile_t &profile, histogram_scheme_t *scheme);
