// The series of the graph, the report and the histogram (series_list.h).
#include "logdata/series_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/units.h"
#include "controls/client_config.h"
#include "controls/controls_host.h"
#include "controls/format.h"
#include "db/tablelist.h"
#include "logdata/log_data_read.h"
#include "logdata/logdata_host.h"

namespace {

constexpr int32_t kSeriesLimitMin = -0x40000000;
constexpr int32_t kSeriesLimitMax = 0x3FFFFFFF;
// Offsets in the records: every loaded type has its time first; an alarm period its end next.
constexpr size_t kSeriesCellOffset = 4;
constexpr size_t kSeriesPeriodEnd = 4;
constexpr size_t kSeriesPeriodStatus = 8;

bool series_loads(const CGraphSeries *s)
{
    return s->variable == 0 && (s->table_type == VQXDB_TYPE_DATA ||
                                s->table_type == VQXDB_TYPE_ALARM_PERIOD ||
                                s->table_type == VQXDB_TYPE_TEXT);
}

int32_t series_rec_time(const void *record)
{
    int32_t t;
    std::memcpy(&t, record, sizeof t);
    return t;
}

int32_t series_period_end(const void *record)
{
    int32_t t;
    std::memcpy(&t, static_cast<const uint8_t *>(record) + kSeriesPeriodEnd, sizeof t);
    return t;
}

// A period still open: the end 1, or the status "alarm on" with the end it reached so far.
bool series_period_open(const void *record)
{
    return series_period_end(record) == 1 ||
           static_cast<const uint8_t *>(record)[kSeriesPeriodStatus] == 1;
}

// The decimals of the info's format text: 0 for "f" or without "." in third place.
int series_decimals(const vqxdb_info_t &info)
{
    if (info.format[0] == 'f' || info.format[1] == 0 || info.format[2] != '.') return 0;
    const char d = info.format[3];
    return d >= '0' && d <= '9' ? d - '0' : 0;
}

int32_t series_scale_up(int32_t v, int times)
{
    for (int i = 0; i < times; ++i)
        if (v <= 214748364 && v >= -214748364) v *= 10;
    return v;
}

void series_free(CGraphSeries *s)
{
    {
        std::lock_guard<std::mutex> guard(s->lock);
        if (s->data != nullptr) {
            list_destroy(s->data);
            delete s->data;
            s->data = nullptr;
        }
    }
    delete s;
}

// One range read of a series' table under the database lock: false when the lock failed (the
// whole load ends); *found false for a missing table.
bool series_read(CSite *site, vqxdb_t *db, CGraphSeries *s, int32_t from, int32_t to,
                 list_t *records, bool *read_ok, bool *found)
{
    CLogDataLock lock(db);
    if (!lock.Lock()) return false;
    *found = false;
    *read_ok = false;
    vqxdb_table_t *t = vqxdb_table_find(db, s->table_type, s->name.c_str());
    if (t == nullptr) return lock.Unlock() != 0;
    *found = true;
    list_t days;
    list_init(&days, true);
    const int rc = ReadLogDataTable(site, db, t, from, to, records, &days);
    if (list_count(&days) != 0) s->integrity_ok = 0;
    list_destroy(&days);
    if (rc == 0) {
        *read_ok = true;
        s->record_count = t->rec_count;
    }
    return lock.Unlock() != 0;
}

// The time a loaded window reaches with this record: its time, a period's end, or for a
// period still open its start, so that the next load reads that period again.
int32_t series_reach(const void *record, bool periods)
{
    if (!periods) return series_rec_time(record);
    return series_period_open(record) ? series_rec_time(record) : series_period_end(record);
}

// Moves the records of src (ascending) onto the front of dst, keeping their order.
void series_prepend(list_t *dst, list_t *src)
{
    list_node_t *node = list_last(src);
    while (node != nullptr) {
        void *item = list_prev(src, &node);
        list_prepend(dst, item);
    }
    src->owns = 0;
    list_clear(src);
    src->owns = 1;
}

void series_append(list_t *dst, list_t *src)
{
    list_append_list(dst, src);
    src->owns = 0;
    list_clear(src);
    src->owns = 1;
}

// Brings one series to the window; false when a lock failed.
bool series_load_one(CSite *site, vqxdb_t *db, CGraphSeries *s, int32_t from, int32_t to)
{
    std::lock_guard<std::mutex> guard(s->lock);
    const bool periods = s->table_type == VQXDB_TYPE_ALARM_PERIOD;
    if (s->data == nullptr) {
        s->data = new list_t;
        list_init(s->data, true);
        s->loaded = 1;
        s->first_loaded = 1;
        s->last_loaded = 0;
        s->record_count = 0;
    } else if (s->loaded == 0) {
        list_clear(s->data);
        s->record_count = 0;
        s->loaded = 1;
    }
    if (from > 0 && from > s->first_loaded) s->first_loaded = from;
    if (to > 0 && to < s->last_loaded) s->last_loaded = to;

    // Trim what lies outside the window; an open alarm period (end 1) stays.
    list_t *d = s->data;
    while (list_count(d) != 0) {
        const void *r = list_first_data(d);
        const bool drop = periods ? (!series_period_open(r) && series_period_end(r) < s->first_loaded)
                                  : series_rec_time(r) < s->first_loaded;
        if (!drop) break;
        list_remove_first(d);
    }
    while (list_count(d) != 0) {
        const void *r = list_last_data(d);
        const bool drop = periods ? (s->last_loaded != 1 && series_rec_time(r) > s->last_loaded)
                                  : series_rec_time(r) > s->last_loaded;
        if (!drop) break;
        list_remove_last(d);
    }

    // The head.
    const int32_t head_limit = list_count(d) != 0 ? s->first_loaded - 1 : to;
    if (from < head_limit) {
        list_t got;
        list_init(&got, true);
        bool ok = false, found = false;
        if (!series_read(site, db, s, from, head_limit, &got, &ok, &found)) {
            list_destroy(&got);
            return false;
        }
        if (!found) {
            list_destroy(&got);
            return true;
        }
        if (list_count(&got) != 0) {
            const int32_t t = series_reach(list_last_data(&got), periods);
            if (list_count(d) == 0 || t > s->last_loaded) s->last_loaded = t;
            s->first_loaded = from;
            series_prepend(d, &got);
        }
        list_destroy(&got);
    }

    // The tail. A period still open is read again from its start: it may have ended or grown.
    int32_t start = from;
    if (list_count(d) != 0) {
        const void *last = list_last_data(d);
        start = periods && series_period_open(last) ? series_rec_time(last)
                                                        : s->last_loaded + 1;
    }
    if (start < to) {
        list_t got;
        list_init(&got, true);
        bool ok = false, found = false;
        if (!series_read(site, db, s, start, to, &got, &ok, &found)) {
            list_destroy(&got);
            return false;
        }
        if (list_count(&got) != 0) {
            // Periods read again replace those of the list that begin at or after them.
            const int32_t first_new = series_rec_time(list_first_data(&got));
            while (periods && list_count(d) != 0 &&
                   series_rec_time(list_last_data(d)) >= first_new)
                list_remove_last(d);
            s->last_loaded = series_reach(list_last_data(&got), periods);
            if (list_count(d) == 0 && s->first_loaded < from) s->first_loaded = from;
            series_append(d, &got);
        }
        list_destroy(&got);
    }
    return true;
}

} // namespace

CGraphSeries::CGraphSeries() = default;
CGraphSeries::~CGraphSeries()
{
    if (data != nullptr) {
        list_destroy(data);
        delete data;
    }
}

// ---- the list ----

CGraphSeries *CGraphSeriesList::AddSeries(CSite *site, vqxdb_t *database, const char *name,
                                          int32_t table_type, bool variable, int32_t order,
                                          uint32_t owner_data)
{
    if (name == nullptr) return nullptr;
    if (CGraphSeries *found = FindSeries(name, table_type, variable)) return found;
    if (database == nullptr) return nullptr;
    auto series = std::make_unique<CGraphSeries>();
    {
        CLogDataLock lock(database);
        if (!lock.Lock()) return nullptr;
        if (!variable) {
            const vqxdb_table_t *t = vqxdb_table_find(database, table_type, name);
            if (t == nullptr) return nullptr;
            vqxdb_info_parse(&series->info, t->info != nullptr ? t->info : "");
            series->record_count = t->rec_count;
        }
    }
    if (series->info.quantity == 41 || series->info.quantity == 42 || series->info.quantity == 43)
        return nullptr;
    series->name = name;
    series->table_type = table_type;
    series->variable = variable ? 1 : 0;
    series->display_name = LogDataDisplayName(site, name);
    series->owner_data = owner_data;
    series->order = order;
    CGraphSeries *s = series.release();
    InsertByOrder(s);
    if (s->info.quantity != 1 && table_type != VQXDB_TYPE_TEXT) AssignAxis(s);
    return s;
}

CGraphSeries *CGraphSeriesList::FindSeries(const char *name, int32_t table_type,
                                           bool variable) const
{
    for (CGraphSeries *s : series_)
        if (s->table_type == table_type && (s->variable != 0) == variable && s->name == name)
            return s;
    return nullptr;
}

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
    if (CGraphAxis *axis = s->axis) {
        if (--axis->share_count <= 0) {
            axes_.erase(std::find(axes_.begin(), axes_.end(), axis));
            delete axis;
        }
    }
    series_free(s);
}

void CGraphSeriesList::RemoveAll()
{
    for (CGraphSeries *s : series_) series_free(s);
    series_.clear();
    for (CGraphAxis *a : axes_) delete a;
    axes_.clear();
}

void CGraphSeriesList::CopyFrom(const CGraphSeriesList &other)
{
    if (&other == this) return;
    RemoveAll();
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
        s->first_loaded = o->first_loaded;
        s->last_loaded = o->last_loaded;
        std::memcpy(s->average, o->average, VQXDB_VALUE_SIZE);
        std::memcpy(s->minimum, o->minimum, VQXDB_VALUE_SIZE);
        std::memcpy(s->maximum, o->maximum, VQXDB_VALUE_SIZE);
        std::memcpy(s->mkt, o->mkt, VQXDB_VALUE_SIZE);
        s->stats_valid = o->stats_valid;
        s->with_mkt = o->with_mkt;
        s->info = o->info;
        s->order = o->order;
        s->record_count = o->record_count;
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
        if (a->quantity != info.quantity || a->unit_name != unit) continue;
        series->axis = a;
        ++a->share_count;
        if (is_float) a->is_float = 1;
        if (a->decimals < decimals) {
            const int more = decimals - a->decimals;
            a->view_min = series_scale_up(a->view_min, more);
            a->view_max = series_scale_up(a->view_max, more);
            a->limit_min = series_scale_up(a->limit_min, more);
            a->limit_max = series_scale_up(a->limit_max, more);
            a->decimals = static_cast<uint8_t>(decimals);
            a->decimals_in_use = static_cast<uint8_t>(decimals);
        }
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

// ---- loading ----

int LoadSeriesData(CSite *site, vqxdb_t *database, CGraphSeriesList *list, int32_t from,
                   int32_t to, vqxdb_progress_fn progress, void *context)
{
    if (list == nullptr) return 0;
    const auto &all = list->Series();
    const int count = static_cast<int>(all.size());
    for (int i = 0; i < count; ++i) {
        if (progress != nullptr &&
            progress(context, 1, (i + 1) * 100 / count, 0, nullptr) != 0)
            return 0;
        CGraphSeries *s = all[static_cast<size_t>(i)];
        if (!series_loads(s)) continue;
        if (!series_load_one(site, database, s, from, to)) return 0;
    }
    return 1;
}

// ---- statistics and texts ----

int CalcSeriesStatistics(const series_mkt_t *mkt, const list_t *records, const vqxdb_info_t *info,
                         uint8_t *average, uint8_t *minimum, uint8_t *maximum, uint8_t *mkt_out,
                         bool with_mkt)
{
    if (info == nullptr || info->format[0] == 0 || records == nullptr || list_count(records) == 0)
        return 0;
    std::vector<series_value_t> values;
    values.reserve(list_count(records));
    list_node_t *node = list_first(records);
    while (node != nullptr) {
        const auto *r = static_cast<const uint8_t *>(list_next(records, &node));
        const uint8_t *cell = r + kSeriesCellOffset;
        series_value_t v{};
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
    const series_format_t format{info->format[0], info->scale > 0 ? info->scale : 1};
    series_stats_t st{};
    if (CalcSeriesStatistics(mkt, values.data(), values.size(), &format, &st, with_mkt) == 0)
        return 0;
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
    k[0] = 0;
    if (with_mkt) vqxdb_value_format(mkt, info, k, sizeof k, sep, from_unit, to_unit);
    char line[1100];
    series_stats_text(line, sizeof line, mn, mx, a, k, unit != nullptr ? unit : "", with_mkt);
    out = line;
}

void FormatFixedDecimal(std::string &out, int32_t value, int decimals)
{
    char digits[32];
    std::snprintf(digits, sizeof digits, "%d", value);
    out = digits;
    if (decimals <= 0) return;
    const size_t sign = out[0] == '-' ? 1 : 0;
    while (out.size() - sign < static_cast<size_t>(decimals) + 1) out.insert(sign, 1, '0');
    out.insert(out.size() - static_cast<size_t>(decimals), 1, FormatDecimalSeparator());
}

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

uint32_t GetSeriesDisplayUnit(const vqxdb_info_t *info)
{
    if (info == nullptr) return 0;
    const CClientConfig *cfg = GetClientConfig();
    const auto pick = [](int option, uint32_t def) {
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
    if (unit != 0) return unit_name(unit, !ControlsLatinUnitNames());
    return info != nullptr ? std::string(info->unit) : std::string();
}

std::string GetHistoryTableUnit(vqxdb_t *database, const char *name)
{
    if (database == nullptr || name == nullptr) return std::string();
    const vqxdb_table_t *t = vqxdb_table_find(database, VQXDB_TYPE_DATA, name);
    if (t == nullptr || t->info == nullptr) return std::string();
    vqxdb_info_t info{};
    vqxdb_info_parse(&info, t->info);
    return info.unit;
}
