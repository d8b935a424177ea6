/*
 * Holds the rules of the watering dialog as free functions without state of their own.
 * ColWaterAvailable derives what can be offered from the site and the choice so far, and
 * ColWaterChoose moves an item while keeping a whole controller and its single sections from being
 * chosen together. ColWaterCheck turns the form's texts into an ending, which ColWaterBuild then
 * expands into one entry per section and start. Both return 0 or the string id of the message to
 * show. Amounts of kind 1 are in hundredths throughout; kind 0 carries a whole-number duration.
 */
#include "climate/col_water_plan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "climate/climate_string_ids.h"
#include "ui/strings.h"

// Sections count from 0 inside and from 1 on the screen: section 0 is shown as 1.
QString ColWaterItemText(const water_section_item &item)
{
    if (item.all)
        return vqxw::load_string(vqxw::IDS_COL_WATER_ALL).replace(QStringLiteral("%s"), item.name);
    return vqxw::load_string(vqxw::IDS_COL_WATER_SECTION)
        .replace(QStringLiteral("%s"), item.name)
        .replace(QStringLiteral("%d"), QString::number(item.section + 1));
}

namespace {

bool cw_chosen_all(const std::vector<water_section_item> &chosen, int device_id)
{
    return std::any_of(chosen.begin(), chosen.end(), [&](const water_section_item &c) {
        return c.all && c.device_id == device_id;
    });
}

bool cw_in(const std::vector<water_section_item> &list, const water_section_item &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

// Offers, in site order, each controller as a whole and then its sections whose byte is not zero.
// A controller chosen as a whole is left out entirely; one with single sections chosen is still
// offered as a whole. The filter has to be upper case already.
std::vector<water_section_item> ColWaterAvailable(const std::vector<col_water_controller> &site,
                                                  const std::vector<water_section_item> &chosen,
                                                  const QString &filter)
{
    std::vector<water_section_item> out;
    auto offer = [&](const water_section_item &item) {
        if (filter.isEmpty() || ColWaterItemText(item).toUpper().contains(filter))
            out.push_back(item);
    };
    for (const col_water_controller &c : site) {
        if (c.type != kColWaterControllerType || cw_chosen_all(chosen, c.device_id))
            continue;
        offer({c.name, c.device_id, 0, true, 0});
        for (int s = 0; s < kColWaterSections; ++s) {
            const water_section_item item{c.name, c.device_id, s, false, 0};
            if (c.sections[s] != 0 && !cw_in(chosen, item))
                offer(item);
        }
    }
    return out;
}

// On false neither list has changed: the controller is already chosen as a whole, or the item is
// not on offer.
bool ColWaterChoose(std::vector<water_section_item> &available,
                    std::vector<water_section_item> &chosen, const water_section_item &item)
{
    if (cw_chosen_all(chosen, item.device_id))
        return false;
    auto it = std::find(available.begin(), available.end(), item);
    if (it == available.end())
        return false;
    // Copied before the erase, which invalidates the iterator. The sequence comes from the
    // caller's item, since changed entries must keep theirs.
    water_section_item row = *it;
    row.sequence = item.sequence;
    available.erase(it);
    // The whole controller replaces its sections chosen earlier, otherwise they would be planned
    // twice.
    if (row.all)
        std::erase_if(chosen, [&](const water_section_item &c) {
            return !c.all && c.device_id == row.device_id;
        });
    chosen.push_back(row);
    return true;
}

QString ColWaterKey(const QString &name, unsigned section)
{
    return name + QStringLiteral(": ") + QString::number(section);
}

// Later rows overwrite earlier ones with the same key, so the last row in the given order counts.
// Rows too short to hold the fields are skipped.
std::map<QString, col_water_last>
ColWaterLastWaterings(const std::vector<std::vector<uint8_t>> &rows)
{
    std::map<QString, col_water_last> out;
    for (const std::vector<uint8_t> &row : rows) {
        if (row.size() < kColWaterDoneBytes)
            continue;
        const char *name = reinterpret_cast<const char *>(row.data() + kColWaterDoneName);
        // A name that fills its field has no terminating zero, so the length is bounded by the
        // field.
        const size_t length = strnlen(name, kColWaterDoneNameBytes);
        col_water_last last;
        std::memcpy(&last.kind, row.data() + kColWaterDoneKind, sizeof last.kind);
        std::memcpy(&last.amount, row.data() + kColWaterDoneAmount, sizeof last.amount);
        out[ColWaterKey(QString::fromUtf8(name, qsizetype(length)),
                        row[kColWaterDoneSection])] = last;
    }
    return out;
}

// The rest is padded to two digits: 1205 gives 12 and 05, not 12 and 5.
QString ColWaterAmountText(uint16_t amount, QChar separator)
{
    return QString::number(amount / 100) + separator +
           QStringLiteral("%1").arg(amount % 100, 2, 10, QLatin1Char('0'));
}

namespace {

// The text read as an integer as the dialog framework reads one (0 for none).
long cw_integer(const QString &text)
{
    // Reading stops at the first character that is not part of the number: "15 min" gives 15.
    const std::string s = text.trimmed().toStdString();
    return std::strtol(s.c_str(), nullptr, 10);
}

} // namespace

// Writes *ending only when everything has passed; on a refusal the caller's value stays as it was.
// The order of the tests decides which message appears when several things are wrong.
unsigned ColWaterCheck(const col_water_form &form, int64_t now, col_water_ending *ending)
{
    if (!form.chosen)
        return vqxw::IDS_COL_WATER_NO_DEVICE;
    // The start may lie at most seven days ahead (7 * 86400 seconds).
    if (form.start > now + 604800)
        return vqxw::IDS_COL_WATER_START_TOO_LATE;
    col_water_ending e;
    if (form.by_duration) {
        const long d = cw_integer(form.duration);
        if (d < 1 || d > 9999)
            return vqxw::IDS_COL_WATER_DURATION_RANGE;
        e.kind = 0;
        e.amount = static_cast<uint16_t>(d);
    } else if (form.by_amount) {
        std::string s = form.amount.trimmed().toStdString();
        std::replace(s.begin(), s.end(), ',', '.');
        const double v = std::strtod(s.c_str(), nullptr);
        // Written as a negated range so that a NaN, which strtod can return, is refused too.
        if (!(v > 0 && v <= 500))
            return vqxw::IDS_COL_WATER_AMOUNT_RANGE;
        e.kind = 1;
        // Rounds to the nearest hundredth: "1,25" becomes 1.25, then 125.5, then 125. The upper
        // limit of 500 gives 50000, which still fits 16 bits.
        e.amount = static_cast<uint16_t>(std::trunc(v * 100 + 0.5));
    } else {
        return vqxw::IDS_COL_WATER_NO_END;
    }
    // Filling in one of the two fields asks for a repetition, and the other then reads as 0 and is
    // refused. Both empty means a single start.
    if (!form.count.trimmed().isEmpty() || !form.period.trimmed().isEmpty()) {
        const long n = cw_integer(form.count), p = cw_integer(form.period);
        // A negative count or period would pass as a single start: refused as a zero is.
        if (n <= 0 || p <= 0)
            return vqxw::IDS_COL_WATER_REPEAT_BAD;
        if (n > 10)
            return vqxw::IDS_COL_WATER_REPEAT_COUNT;
        if (p > 168)
            return vqxw::IDS_COL_WATER_REPEAT_PERIOD;
        e.count = int(n);
        e.period = int(p);
    }
    *ending = e;
    return 0;
}

// Entries of 0 and 1 at this start give 2; with none at this start the numbering begins at 0.
int ColWaterNextSequence(const std::vector<vqx_water_plan_entry_t> &schedule, int64_t start)
{
    int next = 0;
    for (const vqx_water_plan_entry_t &e : schedule)
        if (e.t == start)
            next = std::max(next, e.start_order + 1);
    return next;
}

// On a refusal *out is emptied, so a partly built plan cannot be sent.
unsigned ColWaterBuild(const std::vector<water_section_item> &chosen,
                       const std::function<bool(int, col_water_controller *)> &find,
                       int64_t start, const col_water_ending &ending, bool change, int first,
                       std::vector<vqx_water_plan_entry_t> *out)
{
    std::vector<vqx_water_plan_entry_t> entries;
    int counter = first;
    auto add = [&](const water_section_item &item, int section) {
        vqx_water_plan_entry_t e;
        e.device_id = static_cast<uint32_t>(item.device_id);
        e.section_nr = static_cast<uint8_t>(section);
        e.amount_type = ending.kind;
        e.amount = ending.amount;
        // New entries are numbered through all repetitions without a restart: first 2 with three
        // sections and one repetition gives 2 to 4, then 5 to 7. In change mode a whole
        // controller's sections count from its item's number, so number 4 and section 2 give 6.
        const int sequence = change ? item.sequence + (item.all ? section : 0) : counter++;
        // start_order is one byte; a larger number would wrap and collide with an earlier one.
        if (sequence < 0 || sequence > 255)
            return false;
        e.start_order = static_cast<uint8_t>(sequence);
        entries.push_back(e);
        return true;
    };
    // count is the number of repeats after the first start: count 2 and period 24 give starts at
    // 0, 24 and 48 hours. The product is taken in 64 bits.
    for (int k = 0; k <= ending.count; ++k) {
        const int64_t t = start + int64_t(k) * ending.period * 3600;
        // The entries carry signed 32-bit times: a start past them is never sent.
        if (t < 0 || t > INT32_MAX)
            return out->clear(), vqxw::IDS_COL_WATER_START_TOO_LATE;
        const size_t from = entries.size();
        for (const water_section_item &item : chosen) {
            if (!item.all) {
                if (!add(item, item.section))
                    return out->clear(), vqxw::IDS_COL_WATER_SEQUENCE_FULL;
                continue;
            }
            col_water_controller c;
            // A controller the lookup does not find adds no entries.
            if (!find(item.device_id, &c))
                continue;
            for (int s = 0; s < kColWaterSections; ++s)
                if (c.sections[s] != 0 && !add(item, s))
                    return out->clear(), vqxw::IDS_COL_WATER_SEQUENCE_FULL;
        }
        // Only the entries added in this round get this time; those before from keep theirs.
        for (size_t i = from; i < entries.size(); ++i)
            entries[i].t = static_cast<int32_t>(t);
    }
    *out = std::move(entries);
    return 0;
}
