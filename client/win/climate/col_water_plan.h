// The planning behind the watering schedule entry dialog, without widgets: the section items of
// the ZT622M controllers (type 55) offered and chosen, the last finished watering of each section
// from the rows of table 30, the checks of the dialog's OK and the planned-watering entries it
// sends with command 68.
//
// Sections exist when the first byte of their 16-byte block in the controller's current data is
// not 0; the callers read those bytes under the device's lock. Table 30's rows come from the
// server: a row shorter than the fields read is skipped, and the controller's name is read up to
// its field's end when it has no terminator.
//
// Pure functions; no locks of their own.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "records/command_records.h"

// The controllers' type code the watering group runs over (ZT622M).
inline constexpr int kColWaterControllerType = 55;
inline constexpr int kColWaterSections = 4;
// Table 30 "Zakonczone podlewanie": the fields read of a finished-watering row.
inline constexpr int32_t kColWaterDoneTable = 30;
inline constexpr const char *kColWaterDoneTableName = "Zakonczone podlewanie";
inline constexpr uint32_t kColWaterDoneName = 8, kColWaterDoneNameBytes = 81,
                          kColWaterDoneSection = 89, kColWaterDoneKind = 90,
                          kColWaterDoneAmount = 94, kColWaterDoneBytes = 96;

// One row of the dialog's lists.
struct water_section_item {
    QString name;
    int device_id = 0;
    int section = 0;   // 0..3 (0 for an all-sections item)
    bool all = false;  // the row stands for every section of the controller
    int sequence = 0;  // change mode: the entry's sequence number
    bool operator==(const water_section_item &o) const
    {
        return device_id == o.device_id && section == o.section && all == o.all;
    }
};
// "%s: wszystko" or "%s: sekcja %d" (section + 1).
QString ColWaterItemText(const water_section_item &item);

// A controller of the site as the dialog sees it.
struct col_water_controller {
    QString name;
    int device_id = 0;
    int type = 0;
    uint8_t sections[kColWaterSections] = {}; // first byte of each section's block
};

// The available items: per controller of type 55 in order, unless chosen as all sections, its
// all-sections item and each existing section not chosen yet, those containing the filter (upper
// case) when it is not empty.
std::vector<water_section_item> ColWaterAvailable(const std::vector<col_water_controller> &site,
                                                  const std::vector<water_section_item> &chosen,
                                                  const QString &filter);
// Moves the available row matching item (taking the item's sequence) to the end of chosen; an
// all-sections item takes its controller's single sections out of chosen. False (nothing moved)
// when the controller is chosen as all sections or no available row matches.
bool ColWaterChoose(std::vector<water_section_item> &available,
                    std::vector<water_section_item> &chosen, const water_section_item &item);

// The last finished watering of a section, keyed "%s: %u" (name, section).
struct col_water_last {
    uint32_t kind = 0;
    uint16_t amount = 0;
};
QString ColWaterKey(const QString &name, unsigned section);
// A later row replaces an earlier one of the same key; short rows are skipped.
std::map<QString, col_water_last>
ColWaterLastWaterings(const std::vector<std::vector<uint8_t>> &rows);

// An amount in hundredths as "%u%c%02u".
QString ColWaterAmountText(uint16_t amount, QChar separator);

// What OK takes from the dialog.
struct col_water_form {
    bool chosen = false;       // the chosen list is not empty
    int64_t start = 0;         // the start time already joined
    bool by_duration = false;  // "Czas trwania:" set
    bool by_amount = false;    // "Ilość wody:" set
    QString duration, amount;  // texts of 3022 and 3021
    QString count, period;     // texts of 3023 and 3024
};
// What OK builds from.
struct col_water_ending {
    uint8_t kind = 0;     // 0 duration, 1 amount of water
    uint16_t amount = 0;  // seconds or hundredths of l/m2
    int count = 0;        // repetitions after the first start
    int period = 0;       // hours
};
// 0 with the ending, or the string id of the message refusing the form.
unsigned ColWaterCheck(const col_water_form &form, int64_t now, col_water_ending *ending);

// One more than the largest sequence number of the entries starting exactly at start (256 when
// that is 255), or 0.
int ColWaterNextSequence(const std::vector<vqx_water_plan_entry_t> &schedule, int64_t start);

// The entries of the chosen items for k = 0..count at start + k * period hours, in the chosen
// order; an all-sections item gives one entry per existing section of its controller as
// find(device id) answers (none when not found). New mode numbers the entries from first
// onwards; change mode gives each its item's sequence (plus the section for an all-sections
// item). 0, or IDS_COL_WATER_SEQUENCE_FULL when a number would pass 255, or
// IDS_COL_WATER_START_TOO_LATE when a start does not fit a signed 32-bit time (out left empty).
unsigned ColWaterBuild(const std::vector<water_section_item> &chosen,
                       const std::function<bool(int, col_water_controller *)> &find,
                       int64_t start, const col_water_ending &ending, bool change, int first,
                       std::vector<vqx_water_plan_entry_t> *out);
