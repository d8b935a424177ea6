// The series of the graph, the report and the histogram (graph_series.h).
#include "controls/graph_series.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/units.h"
#include "controls/client_config.h"
#include "controls/controls_host.h"
#include "controls/format.h"
#include "controls/series_data.h"

namespace {

// The two limits lie 0x7FFFFFFF apart, the largest distance that still fits a signed 32-bit
// number, so the width of an axis range inside them can be computed without overflow.
constexpr int32_t kSeriesLimitMin = -0x40000000;
constexpr int32_t kSeriesLimitMax = 0x3FFFFFFF;
// Records of history series: the value cell after the time.
constexpr size_t kSeriesStatsCellOffset = 4;

// The decimals of the info's format text: 0 for "f" or without "." in third place.
int series_decimals(const vqxdb_info_t &info)
{
    // The test of the second character comes before the third is read, so a one-character format
    // is not read past its end.
    if (info.format[0] == 'f' || info.format[1] == 0 || info.format[2] != '.') return 0;
    const char d = info.format[3];
    // One digit is taken: a format with ".2" in third and fourth place gives 2, and a non-digit
    // after the point gives 0.
    return d >= '0' && d <= '9' ? d - '0' : 0;
}

// Moves a fixed-point value to more decimals: 205 with one decimal (20.5) becomes 2050 with two
// (20.50). A step that would overflow 32 bits is left out, so values beyond 214748364 either way,
// the default axis limits among them, stay as they are.
int32_t series_scale_up(int32_t v, int times)
{
    for (int i = 0; i < times; ++i)
        if (v <= 214748364 && v >= -214748364) v *= 10;
    return v;
}

} // namespace

CGraphSeries::CGraphSeries() = default;
// The axis is not released here: it belongs to the list and may serve other series too.
CGraphSeries::~CGraphSeries()
{
    SeriesDataFree(data);
}

// ---- the list ----

CGraphSeries *CGraphSeriesList::FindSeries(const char *name, int32_t table_type,
                                           bool variable) const
{
    for (CGraphSeries *s : series_)
        if (s->table_type == table_type && (s->variable != 0) == variable && s->name == name)
            return s;
    return nullptr;
}

// A missing series and one whose stored data is 0 give the same answer, 0.
uint32_t CGraphSeriesList::GetSeriesOwnerData(const char *name, int32_t table_type,
                                              bool variable) const
{
    const CGraphSeries *s = FindSeries(name, table_type, variable);
    return s != nullptr ? s->owner_data : 0;
}

void CGraphSeriesList::SetSeriesOwnerData(const char *name, int32_t table_type, bool variable,
                                          uint32_t data)
{
    if (CGraphSeries *s = FindSeries(name, table_type, variable)) s->owner_data = data;
}

// Keeps series with an order ahead of the first one of higher order. Equal orders keep their order
// of arrival: a new 2 put into 0, 2, 5 lands between the 2 and the 5. A negative order means no
// fixed place and goes to the end.
void CGraphSeriesList::InsertByOrder(CGraphSeries *series)
{
    if (series->order >= 0) {
        for (auto it = series_.begin(); it != series_.end(); ++it) {
            if ((*it)->order > series->order) {
                series_.insert(it, series);
                return;
            }
        }
    }
    series_.push_back(series);
}

// The position counts in the list without the moved series, because that is taken out first. With
// A, B, C, moving A to 1 gives B, A, C; moving it to 2, the size of the shortened list, appends
// it. The orders of the other series are not renumbered.
void CGraphSeriesList::MoveSeries(const char *name, int32_t table_type, bool variable,
                                  int32_t position)
{
    CGraphSeries *s = FindSeries(name, table_type, variable);
    if (s == nullptr) return;
    series_.erase(std::find(series_.begin(), series_.end(), s));
    s->order = position;
    if (position >= 0 && static_cast<size_t>(position) < series_.size())
        series_.insert(series_.begin() + position, s);
    else
        series_.push_back(s);
}

void CGraphSeriesList::RemoveSeries(const char *name, int32_t table_type, bool variable)
{
    CGraphSeries *s = FindSeries(name, table_type, variable);
    if (s == nullptr) return;
    series_.erase(std::find(series_.begin(), series_.end(), s));
    // The axis goes with its last series. It is read from the series before the series is freed,
    // and taken out of the list before it is deleted, so no dangling pointer stays behind.
    if (CGraphAxis *axis = s->axis) {
        if (--axis->share_count <= 0) {
            axes_.erase(std::find(axes_.begin(), axes_.end(), axis));
            delete axis;
        }
    }
    SeriesFreeLocked(s);
}

void CGraphSeriesList::RemoveAll()
{
    for (CGraphSeries *s : series_) SeriesFreeLocked(s);
    series_.clear();
    for (CGraphAxis *a : axes_) delete a;
    axes_.clear();
}

void CGraphSeriesList::CopyFrom(const CGraphSeriesList &other)
{
    // Copying a list onto itself would otherwise empty it in the next step.
    if (&other == this) return;
    RemoveAll();
    // Axes are copied before the series so that these can be linked to the new ones. The share
    // count comes along with the copy, which is why linking below does not raise it.
    for (const CGraphAxis *a : other.axes_) axes_.push_back(new CGraphAxis(*a));
    for (const CGraphSeries *o : other.series_) {
        auto *s = new CGraphSeries;
        s->state = o->state;
        s->name = o->name;
        s->table_type = o->table_type;
        s->variable = o->variable;
        s->display_name = o->display_name;
        s->owner_data = o->owner_data;
        s->loaded = o->loaded;
        SeriesCopyLoadedState(s, o);
        s->integrity_ok = o->integrity_ok;
        if (o->axis != nullptr)
            for (CGraphAxis *a : axes_)
                if (a->quantity == o->axis->quantity && a->quantity_name == o->axis->quantity_name) {
                    s->axis = a;
                    break;
                }
        InsertByOrder(s);
    }
}

// Gives the series a value axis: an existing one of the same quantity and shown unit name, else a
// new one that the list owns. Needs the series' info; without a format the series keeps the axis
// pointer it has.
void CGraphSeriesList::AssignAxis(CGraphSeries *series)
{
    const vqxdb_info_t &info = series->info;
    if (info.format[0] == 0) return;
    const uint32_t base = GetSeriesBaseUnit(&info);
    const uint32_t display = GetSeriesDisplayUnit(&info);
    const std::string unit = GetSeriesUnitName(display, &info);
    const int decimals = series_decimals(info);
    const bool is_float = info.format[0] == 'f';
    int32_t lower = 0, upper = 0;
    const bool has_lower = vqxdb_value_to_int(info.min, &info, &lower);
    const bool has_upper = vqxdb_value_to_int(info.max, &info, &upper);

    for (CGraphAxis *a : axes_) {
        // Units are compared by their shown name, so series of one quantity whose names differ get
        // separate axes.
        if (a->quantity != info.quantity || a->unit_name != unit) continue;
        series->axis = a;
        ++a->share_count;
        if (is_float) a->is_float = 1;
        // The axis takes the highest number of decimals among its series. Its view and limits are
        // integers in units of the last decimal, so they must be scaled in the same step or the
        // shown range would shrink by a factor of ten per added decimal.
        if (a->decimals < decimals) {
            const int more = decimals - a->decimals;
            a->view_min = series_scale_up(a->view_min, more);
            a->view_max = series_scale_up(a->view_max, more);
            a->limit_min = series_scale_up(a->limit_min, more);
            a->limit_max = series_scale_up(a->limit_max, more);
            a->decimals = static_cast<uint8_t>(decimals);
            a->decimals_in_use = static_cast<uint8_t>(decimals);
        }
        // The longest mask wins, so the axis follows its widest value text.
        if (std::strlen(info.mask) > a->mask.size()) a->mask = info.mask;
        if (has_lower && lower < a->limit_min) a->limit_min = lower;
        if (has_upper && upper > a->limit_max) a->limit_max = upper;
        return;
    }
    auto *a = new CGraphAxis;
    a->share_count = 1;
    a->quantity = info.quantity;
    a->mode = info.mode;
    a->mask = info.mask;
    a->quantity_name = vqxdb_type_short_name(info.quantity);
    a->base_unit = base;
    a->display_unit = display;
    a->unit_name = unit;
    a->label = unit.empty() ? a->quantity_name : a->quantity_name + " [" + unit + "]";
    a->decimals = a->decimals_in_use = static_cast<uint8_t>(decimals);
    a->is_float = is_float ? 1 : 0;
    a->limit_min = has_lower ? lower : kSeriesLimitMin;
    a->limit_max = has_upper ? upper : kSeriesLimitMax;
    // An empty or reversed range, such as 0 to 0, counts as no limits and opens the axis fully.
    if (a->limit_min >= a->limit_max) {
        a->limit_min = kSeriesLimitMin;
        a->limit_max = kSeriesLimitMax;
    }
    a->limit_min = std::max(a->limit_min, kSeriesLimitMin);
    a->limit_max = std::min(a->limit_max, kSeriesLimitMax);
    series->axis = a;
    axes_.push_back(a);
}

bool CGraphSeriesList::HasVariableSeries() const
{
    return std::any_of(series_.begin(), series_.end(),
                       [](const CGraphSeries *s) { return s->variable != 0; });
}

// ---- statistics and texts ----

int CalcSeriesStatistics(const series_mkt_t *mkt, const list_t *records, const vqxdb_info_t *info,
                         uint8_t *average, uint8_t *minimum, uint8_t *maximum, uint8_t *mkt_out,
                         bool with_mkt)
{
    // On this and the later return of 0 the output cells are left untouched.
    if (info == nullptr || info->format[0] == 0 || records == nullptr || list_count(records) == 0)
        return 0;
    std::vector<series_value_t> values;
    values.reserve(list_count(records));
    list_node_t *node = list_first(records);
    while (node != nullptr) {
        const auto *r = static_cast<const uint8_t *>(list_next(records, &node));
        const uint8_t *cell = r + kSeriesStatsCellOffset;
        series_value_t v{};
        // Invalid records stay in the array with the valid flag at 0, so the array keeps one entry
        // per record in record order.
        v.valid = vqxdb_value_is_valid(cell, info) ? 1 : 0;
        if (v.valid != 0) {
            if (info->format[0] == 'f') {
                double d = 0;
                vqxdb_value_to_double(cell, info, &d, true);
                v.real = static_cast<float>(d);
            } else {
                int32_t n = 0;
                vqxdb_value_to_int(cell, info, &n);
                v.integer = n;
            }
        }
        values.push_back(v);
    }
    // The scale is raised to at least 1, so an unset one cannot reach the calculation as 0 or a
    // negative number.
    const series_format_t format{info->format[0], info->scale > 0 ? info->scale : 1};
    series_stats_t st{};
    if (CalcSeriesStatistics(mkt, values.data(), values.size(), &format, &st, with_mkt) == 0)
        return 0;
    // The results go back into cells in the format of the info, so they can be formatted like any
    // record's value. The fourth cell is passed on whether with_mkt is set or not.
    if (st.is_float != 0) {
        vqxdb_value_from_double(st.average_real, info, average);
        vqxdb_value_from_double(st.minimum_real, info, minimum);
        vqxdb_value_from_double(st.maximum_real, info, maximum);
        vqxdb_value_from_double(st.mkt_real, info, mkt_out);
    } else {
        vqxdb_value_set_int(st.average, info, average);
        vqxdb_value_set_int(st.minimum, info, minimum);
        vqxdb_value_set_int(st.maximum, info, maximum);
        vqxdb_value_set_int(st.mkt, info, mkt_out);
    }
    return 1;
}

void FormatStatistics(std::string &out, const vqxdb_info_t *info, uint32_t from_unit,
                      uint32_t to_unit, const char *unit, const uint8_t *average,
                      const uint8_t *minimum, const uint8_t *maximum, const uint8_t *mkt,
                      bool with_mkt)
{
    const char sep = FormatDecimalSeparator();
    char a[256], mn[256], mx[256], k[256];
    vqxdb_value_format(average, info, a, sizeof a, sep, from_unit, to_unit);
    vqxdb_value_format(minimum, info, mn, sizeof mn, sep, from_unit, to_unit);
    vqxdb_value_format(maximum, info, mx, sizeof mx, sep, from_unit, to_unit);
    // Without with_mkt its text stays empty and the mkt cell is not looked at.
    k[0] = 0;
    if (with_mkt) vqxdb_value_format(mkt, info, k, sizeof k, sep, from_unit, to_unit);
    char line[1100];
    series_stats_text(line, sizeof line, mn, mx, a, k, unit != nullptr ? unit : "", with_mkt);
    out = line;
}

// Works on the digits as text, so no floating-point rounding comes in and the lowest 32-bit number
// needs no special case.
void FormatFixedDecimal(std::string &out, int32_t value, int decimals)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, "%d", value);
    out = digits;
    if (decimals <= 0) return;
    // Zeros go in after the sign until one digit stands before the separator: -5 with two decimals
    // becomes "-005" and then "-0.05", while 1234 becomes "12.34".
    const size_t sign = out[0] == '-' ? 1 : 0;
    while (out.size() - sign < static_cast<size_t>(decimals) + 1) out.insert(sign, 1, '0');
    out.insert(out.size() - static_cast<size_t>(decimals), 1, FormatDecimalSeparator());
}

// Quantities not listed, and a null info, have no unit number and give 0.
uint32_t GetSeriesBaseUnit(const vqxdb_info_t *info)
{
    if (info == nullptr) return 0;
    switch (info->quantity) {
    case 6: return 1;
    case 7: return 6;
    case 8: return 24;
    case 17: return 5;
    case 18: return 7;
    case 33: return 18;
    case 34: return 19;
    case 35: return 17;
    case 47: return 33;
    case 48: return 34;
    default: return 0;
    }
}

// The unit chosen in the client configuration, else the base unit of the quantity. Quantities 7,
// 17 and 18 share the pressure option but have different defaults, so these must stay in step with
// GetSeriesBaseUnit.
uint32_t GetSeriesDisplayUnit(const vqxdb_info_t *info)
{
    if (info == nullptr) return 0;
    const CClientConfig *cfg = GetClientConfig();
    const auto pick = [](int option, uint32_t def) {
        // Options of 0 or less count as not set; a missing configuration is treated the same way
        // through the zeros below.
        return option > 0 ? static_cast<uint32_t>(option) : def;
    };
    const int temp = cfg != nullptr ? cfg->GetTempUnit() : 0;
    const int press = cfg != nullptr ? cfg->GetPressUnit() : 0;
    const int speed = cfg != nullptr ? cfg->GetSpeedUnit() : 0;
    const int dist = cfg != nullptr ? cfg->GetDistUnit() : 0;
    switch (info->quantity) {
    case 6: return pick(temp, 1);
    case 7: return pick(press, 6);
    case 17: return pick(press, 5);
    case 18: return pick(press, 7);
    case 8: return pick(speed, 24);
    case 48: return pick(speed, 34);
    case 33: return pick(dist, 18);
    case 34: return pick(dist, 19);
    case 35: return pick(dist, 17);
    default: return 0;
    }
}

std::string GetSeriesUnitName(uint32_t unit, const vqxdb_info_t *info)
{
    // The degree sign in every interface language but Chinese, as the other unit names have it.
    if (unit != 0) return unit_name(unit, ControlsLatinUnitNames());
    // Unit 0 falls back to the unit text the info carries, which is how quantities without a unit
    // number get their name.
    return info != nullptr ? std::string(info->unit) : std::string();
}

