// The records, the description and the report of an info pack (info_pack_report.h).
#include "logdata/info_pack_report.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/list.h"
#include "controls/format.h"
#include "logdata/log_data_read.h"
#include "logdata/logdata_string_ids.h"
#include "ui/strings.h"

namespace {

// The quantities of the history tables of the inputs.
constexpr int infopack_temperature = 6;
constexpr int infopack_humidity = 5;
constexpr int infopack_door = 11;
// The table types of a report's series: FormatReport stores one in each ReportSeries, and
// UpdateCacheForPack passes it on as the type of the cache request.
constexpr int32_t infopack_history_type = 2;
constexpr int32_t infopack_text_type = 17;
// The model of the 8-input loggers (the start of a "dev_type" value).
constexpr const char *infopack_eight_inputs = "ZT-527";
// The cell of an empty history value in the control, padded as the others.
constexpr const char *infopack_no_value = "-         ";

std::string infopack_text(const uint8_t *field, size_t size)
{
    const auto *text = reinterpret_cast<const char *>(field);
    // The field need not end in a null: strnlen stops at the field's size, so a text that fills it
    // completely is taken whole and nothing behind it is read.
    return std::string(text, strnlen(text, size));
}

uint32_t infopack_get32(const uint8_t *p)
{
    uint32_t v;
    // The record's fields are packed and can start at any offset, such as 6 for a pack's start, so
    // the value is copied out instead of being read through a cast pointer. It is taken in the
    // machine's own byte order.
    std::memcpy(&v, p, 4);
    return v;
}

QString infopack_qs(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

bool infopack_starts(const std::string &s, const char *prefix)
{
    // A text shorter than the prefix does not match, as compare then sees fewer characters than
    // the prefix has.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Gives the exact key of one logger or input: "input_var" and 3 make "input_var3". Such keys are
// looked up whole, so "input_var1" does not also find "input_var10".
std::string infopack_indexed(const char *stem, int index) { return stem + std::to_string(index); }

// "%-10s" of a text: padded with blanks to 10 characters.
QString infopack_pad10(const QString &text)
{
    // A text of 10 or more characters is returned as it is, neither cut nor followed by a blank.
    // "T1[C]" has 5 characters and gets 5 blanks.
    return text.size() >= 10 ? text : text + QString(10 - text.size(), QLatin1Char(' '));
}

struct infopack_label_t {
    const char *key;
    unsigned label;
};

// The summary, in output order.
enum infopack_summary_kind { infopack_plain, infopack_time, infopack_end_time, infopack_minutes, infopack_distance };
// Ties an entity key to its caption and to the way its stored text is shown; FormatReport switches
// on the kind.
struct infopack_summary_t {
    const char *key;
    unsigned label;
    infopack_summary_kind kind;
};
// These keys carry no index and are matched whole: "dev_type" here does not take "dev_type0",
// which belongs to a logger and is left for FormatLoggerLines.
constexpr infopack_summary_t infopack_summary[] = {
    {"device_name", vqxw::IDS_INFOPACK_DEVICE, infopack_plain},
    {"cargo_name", vqxw::IDS_INFOPACK_CARGO, infopack_plain},
    {"car", vqxw::IDS_INFOPACK_CAR, infopack_plain},
    {"route", vqxw::IDS_INFOPACK_ROUTE, infopack_plain},
    {"time_from", vqxw::IDS_INFOPACK_START, infopack_time},
    {"time_to", vqxw::IDS_INFOPACK_END, infopack_end_time},
    {"duration", vqxw::IDS_INFOPACK_DURATION, infopack_minutes},
    {"distance", vqxw::IDS_INFOPACK_DISTANCE, infopack_distance},
    {"dev_count", vqxw::IDS_INFOPACK_SENSOR_COUNT, infopack_plain},
    {"t_max", vqxw::IDS_INFOPACK_T_MAX, infopack_plain},
    {"t_min", vqxw::IDS_INFOPACK_T_MIN, infopack_plain},
    {"t_av", vqxw::IDS_INFOPACK_T_AV, infopack_plain},
    {"rh_max", vqxw::IDS_INFOPACK_RH_MAX, infopack_plain},
    {"rh_min", vqxw::IDS_INFOPACK_RH_MIN, infopack_plain},
    {"rh_av", vqxw::IDS_INFOPACK_RH_AV, infopack_plain},
    {"dev_type", vqxw::IDS_INFOPACK_TYPE, infopack_plain},
    {"dev_sn", vqxw::IDS_INFOPACK_SERIAL, infopack_plain},
};

// Every entity whose key begins with one of these is left out.
constexpr const char *infopack_hidden[] = {"report_id", "input_var", "device_id", "config_id", "interval", "input_type"};

// The name comes first because the first key found gives the logger's group its caption. The
// logger's index is appended to each key.
constexpr infopack_label_t infopack_logger_keys[] = {
    {"dev_name", vqxw::IDS_INFOPACK_LOGGER_NAME},
    {"dev_type", vqxw::IDS_INFOPACK_TYPE},
    {"dev_sn", vqxw::IDS_INFOPACK_SERIAL},
};

// The table's order is the order of the lines under an input. The channel number is appended to
// each key before it is looked up.
constexpr infopack_label_t infopack_input_keys[] = {
    {"input_alarm_lo", vqxw::IDS_INFOPACK_ALARM_LO},
    {"input_alarm_hi", vqxw::IDS_INFOPACK_ALARM_HI},
    {"input_alarm_door", vqxw::IDS_INFOPACK_ALARM_DOOR},
    {"input_t_min", vqxw::IDS_INFOPACK_INPUT_T_MIN},
    {"input_t_max", vqxw::IDS_INFOPACK_INPUT_T_MAX},
    {"input_t_av", vqxw::IDS_INFOPACK_INPUT_T_AV},
    {"input_rh_min", vqxw::IDS_INFOPACK_INPUT_RH_MIN},
    {"input_rh_max", vqxw::IDS_INFOPACK_INPUT_RH_MAX},
    {"input_rh_av", vqxw::IDS_INFOPACK_INPUT_RH_AV},
};

// The first working entity of exactly that key (end: none).
std::vector<const info_pack_entity_t *>::iterator infopack_find(std::vector<const info_pack_entity_t *> &work,
                                                                 const std::string &key)
{
    return std::find_if(work.begin(), work.end(), [&key](const info_pack_entity_t *e) { return e->key == key; });
}

} // namespace

// Reads the packed layout: id at 0, a two-byte type at 4, start at 6 and end at 10. A null or
// short record returns false before anything is written to out.
bool InfoPackFromRecord(const uint8_t *record, size_t size, info_pack_t *out)
{
    if (record == nullptr || size < kInfoPackRecordSize) return false;
    out->id = infopack_get32(record);
    std::memcpy(&out->type, record + 4, 2);
    out->start = static_cast<int32_t>(infopack_get32(record + 6));
    out->end = static_cast<int32_t>(infopack_get32(record + 10));
    return true;
}

bool InfoPackEntityFromRecord(const uint8_t *record, size_t size, info_pack_entity_t *out)
{
    if (record == nullptr || size < kInfoPackEntityRecordSize) return false;
    out->time = static_cast<int32_t>(infopack_get32(record));
    out->pack = infopack_get32(record + 4);
    out->key = infopack_text(record + 8, kInfoPackKeySize);
    // The value follows directly after the key's full field, whatever the length of the text in
    // it.
    out->value = infopack_text(record + 8 + kInfoPackKeySize, kInfoPackValueSize);
    return true;
}

QString InfoPackDescription(const std::vector<info_pack_entity_t> &entities)
{
    // The order of this table, and not that of the entities, decides the order of the description.
    // A key that is absent leaves no gap, and of several entities with the same key the first is
    // used.
    static constexpr infopack_label_t parts[] = {
        {"car", vqxw::IDS_INFOPACK_CAR}, {"route", vqxw::IDS_INFOPACK_ROUTE}, {"device_name", vqxw::IDS_INFOPACK_DEVICE}};
    QStringList shown;
    for (const infopack_label_t &p : parts) {
        const auto found = std::find_if(entities.begin(), entities.end(),
                                        [&p](const info_pack_entity_t &e) { return e.key == p.key; });
        if (found == entities.end()) continue;
        // Both texts go into a single arg call, so a percent sign followed by a digit in a stored
        // value is not taken for a place marker.
        const QString part = QStringLiteral("%1: %2")
                                 .arg(vqxw::load_string(p.label).trimmed(), infopack_qs(found->value).trimmed());
        if (!part.isEmpty()) shown << part;
    }
    return shown.join(QStringLiteral(", "));
}

// Results are appended to out, which is not cleared first. When the read fails, out stays as it
// was, limited is set to false and the code is returned to the caller.
int InfoPackRead(CSite *site, vqxdb_t *database, vqxdb_table_t *table, uint32_t id, int32_t from, int32_t to,
                 const std::vector<vqxdb_info_pack_filter_t> &filters, std::vector<info_pack_t> *out,
                 bool *limited)
{
    list_t filter_list, records;
    list_init(&filter_list, true);
    list_init(&records, true);
    for (const vqxdb_info_pack_filter_t &f : filters) {
        // The filters are const and the list takes plain pointers, so each one is copied into a
        // block of its own.
        auto *copy = static_cast<vqxdb_info_pack_filter_t *>(std::malloc(sizeof f));
        if (copy == nullptr) continue;
        *copy = f;
        list_append(&filter_list, copy);
    }
    uint8_t more = 0;
    const int rc = ReadInfoPacks(site, database, table, id, from, to, &filter_list, &records, &more);
    // The result code is part of the loop's condition, so a failed read skips the records but
    // still reaches the two list_destroy calls. The record size passed below is a constant: it
    // relies on the list holding whole pack records.
    for (list_node_t *n = list_first(&records); rc == 0 && n != nullptr; n = list_node_next(&records, n)) {
        info_pack_t pack;
        if (InfoPackFromRecord(static_cast<const uint8_t *>(list_node_data(&records, n)), kInfoPackRecordSize, &pack))
            out->push_back(pack);
    }
    list_destroy(&records);
    list_destroy(&filter_list);
    if (limited != nullptr) *limited = rc == 0 && more != 0;
    return rc;
}

// Works like InfoPackRead: entities are appended to out, and a failure adds none. The last
// argument of the read is null, as the altered days that LoadInfoPack collects there are not
// wanted here.
int InfoPackReadEntities(CSite *site, vqxdb_t *database, vqxdb_table_t *table, uint32_t pack,
                         std::vector<info_pack_entity_t> *out)
{
    list_t records;
    list_init(&records, true);
    const int rc = ReadInfoPackEntity(site, database, table, pack, nullptr, &records, nullptr);
    for (list_node_t *n = list_first(&records); rc == 0 && n != nullptr; n = list_node_next(&records, n)) {
        info_pack_entity_t e;
        if (InfoPackEntityFromRecord(static_cast<const uint8_t *>(list_node_data(&records, n)),
                                     kInfoPackEntityRecordSize, &e))
            out->push_back(std::move(e));
    }
    list_destroy(&records);
    return rc;
}

bool CInfoPackReport::Progress(int percent, const QString &text)
{
    // True means that the caller wants to stop. Without a progress function the answer is false,
    // so the report runs to its end.
    return env_.progress && env_.progress(percent, text);
}

// Returns the new row's index, which the lines below it use as their parent. Rows are only ever
// appended here, so an index stays valid while the report grows. A file has no tree, so the result
// there is -1 and serves merely as a placeholder.
int CInfoPackReport::Section(info_pack_output &out, const QString &caption)
{
    if (out.file) {
        out.lines.push_back(caption.toStdString() + "\r\n");
        return -1;
    }
    out.rows.push_back({-1, true, false, caption, QString()});
    return static_cast<int>(out.rows.size()) - 1;
}

int CInfoPackReport::Group(info_pack_output &out, int parent, const QString &caption)
{
    if (out.file) {
        out.lines.push_back(caption.toStdString() + "\r\n");
        return -1;
    }
    out.rows.push_back({parent, true, false, caption, QString()});
    return static_cast<int>(out.rows.size()) - 1;
}

void CInfoPackReport::Line(info_pack_output &out, int parent, const QString &caption, const QString &value)
{
    if (out.file) {
        // In a file the parent is ignored: what ties a line to its section is its place after the
        // caption.
        out.lines.push_back(caption.toStdString() + out.separator + value.toStdString() + "\r\n");
        return;
    }
    out.rows.push_back({parent, false, false, caption, value});
}

void CInfoPackReport::Expand(info_pack_output &out, int row)
{
    // The range test also takes in the -1 that Section and Group return for a file.
    if (!out.file && row >= 0 && row < static_cast<int>(out.rows.size())) out.rows[static_cast<size_t>(row)].expanded = true;
}

// Sorts the entities into sections by using them up. The working list holds pointers into
// entities, which must stay unchanged during the call; the channels' names and units are taken
// from it first, then the hidden keys go, then the summary and the logger or alarm lines remove
// what they show. Whatever is left lands in the section of other entries, so a step moved earlier
// or later changes what appears there. The history sections follow from the series lists gathered
// at the start. False means stopped or failed; a null pack has nothing to write and returns true.
bool CInfoPackReport::FormatReport(const info_pack_t *pack, const std::vector<info_pack_entity_t> &entities,
                                   info_pack_output &out)
{
    if (pack == nullptr) return true;
    const QString filling = vqxw::load_string(vqxw::IDS_INFOPACK_FILLING);
    if (Progress(10, filling)) return false;
    // These members are shared with FormatInputLines and the end time's text, so values of an
    // earlier report must not remain when the next one starts.
    number_.fill(0);
    in_progress_ = false;
    working_t work;
    work.reserve(entities.size());
    for (const info_pack_entity_t &e : entities) work.push_back(&e);

    bool eight = false;
    // A single logger of the 8-input model is enough to switch the numbering of the whole pack.
    for (const info_pack_entity_t *e : work)
        if (infopack_starts(e->key, "dev_type") && infopack_starts(e->value, infopack_eight_inputs)) eight = true;
    // The channels match the loggers listed further down: 60 is 30 loggers with 2 inputs for type
    // 2, and 8 is 4 loggers with 2 inputs for the types other than 2 and 3.
    const int channels = pack->type == 2 ? 60 : pack->type == 3 ? 5 : 8;

    std::vector<ReportSeries> temperature, humidity, door, comments;
    std::map<std::string, std::string> headings;
    const auto join = [](std::vector<ReportSeries> &list, const std::string &name, int32_t type) {
        // The third value is the series' position in its own list, counted from 0 and taken before
        // the new entry is added.
        list.push_back({name, type, static_cast<int32_t>(list.size())});
    };
    for (int c = 0; c < channels; ++c) {
        unit_[c].clear();
        name_[c].clear();
        const std::string key = infopack_indexed("input_var", c);
        for (const info_pack_entity_t *e : work) {
            if (e->key != key) continue;
            const std::string &v = e->value;
            unit_[c] = env_.unit ? env_.unit(v) : std::string();
            int n = 0;
            std::string heading;
            const auto quantity = [&](int q) { return env_.is_history_of && env_.is_history_of(v, q); };
            const auto named = [&](const char *stem) {
                // The name leaves out the number 1 and the heading keeps it: number 1 gives the
                // name "T" and a heading such as "T1[C]", number 2 gives "T2" and "T2[C]".
                name_[c] = n <= 1 ? std::string(stem) : stem + std::to_string(n);
                heading = stem + std::to_string(n) + "[" + unit_[c] + "]";
            };
            // The tests run in a fixed order and the first match decides, so a variable joins one
            // list only. With two inputs per logger the channels pair up: channels 2 and 3 both
            // get number 2 (2 / 2 + 1 and 3 / 2 + 1). With eight, channel 2 is number 3.
            if (quantity(infopack_temperature)) {
                n = eight ? c + 1 : c / 2 + 1;
                join(temperature, v, infopack_history_type);
                named("T");
            } else if (quantity(infopack_humidity)) {
                n = eight ? c + 1 : c / 2 + 1;
                join(humidity, v, infopack_history_type);
                named("RH");
            } else if (quantity(infopack_door)) {
                // On the 8-input model door numbers start at channel 4: 4 - 3 gives 1 and 7 - 3
                // gives 4.
                n = eight ? c - 3 : c / 2 + 1;
                join(door, v, infopack_history_type);
                named("D");
            } else if (env_.has_text_table && env_.has_text_table(v)) {
                // Comments are numbered by their channel as it stands, and the first one found is
                // captioned without a number. The name and the heading are the same text here.
                n = c;
                const bool first = comments.empty();
                join(comments, v, infopack_text_type);
                heading = first ? vqxw::load_string(vqxw::IDS_INFOPACK_COMMENT).toStdString()
                                : vqxw::format_text(vqxw::load_string(vqxw::IDS_INFOPACK_COMMENT_N), n).toStdString();
                name_[c] = heading;
            } else {
                // A variable that matches nothing keeps its unit but gets no name, number or
                // series, so its input lines show the plain caption.
                continue;
            }
            number_[c] = n;
            headings[v] = heading;
        }
    }

    // The hidden keys go; a configuration still running marks the pack as in progress.
    work.erase(std::remove_if(work.begin(), work.end(),
                              [this](const info_pack_entity_t *e) {
                                  // This has to run after the channel loop, which reads the
                                  // "input_var" entities removed here, and before the summary,
                                  // which needs in_progress_ for the end time. The match is by
                                  // prefix, so the numbered forms of a key go as well.
                                  for (const char *prefix : infopack_hidden) {
                                      if (!infopack_starts(e->key, prefix)) continue;
                                      if (std::strcmp(prefix, "config_id") == 0 && std::atoi(e->value.c_str()) != 0)
                                          in_progress_ = true;
                                      return true;
                                  }
                                  return false;
                              }),
               work.end());

    const int summary = Section(out, vqxw::load_string(vqxw::IDS_INFOPACK_SUMMARY));
    Expand(out, summary);
    const auto time_text = [this](const std::string &value) {
        // A value of 0, or one that does not begin with a number, gives an empty text and not a
        // date.
        const auto t = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        if (t == 0) return QString();
        std::string text;
        if (env_.format_time)
            text = env_.format_time(t);
        else
            FormatDateTimeNoSeconds(text, t);
        return infopack_qs(text);
    };
    for (const infopack_summary_t &s : infopack_summary) {
        // The search starts again after each erase, which invalidates the iterator, and goes on
        // until the key is used up. An entity stored twice therefore gives two lines here and none
        // among the other entries.
        for (auto it = infopack_find(work, s.key); it != work.end(); it = infopack_find(work, s.key)) {
            const std::string &value = (*it)->value;
            QString shown;
            bool show = true;
            switch (s.kind) {
            case infopack_plain: shown = infopack_qs(value); break;
            case infopack_time: shown = time_text(value); break;
            case infopack_end_time:
                shown = time_text(value);
                if (in_progress_) shown += QLatin1Char(' ') + vqxw::load_string(vqxw::IDS_INFOPACK_IN_PROGRESS);
                break;
            // The duration is stored in seconds and shown in whole minutes, rounded down: 5400
            // gives 90 and 119 gives 1.
            case infopack_minutes: shown = QString::number(std::atoi(value.c_str()) / 60); break;
            case infopack_distance:
                // A distance of "0" gets no line but is still erased below, so it does not turn up
                // among the other entries.
                show = value != "0";
                shown = infopack_qs(value);
                break;
            }
            if (show) Line(out, summary, vqxw::load_string(s.label), shown);
            work.erase(it);
        }
    }

    if (pack->type == 3) {
        const int alarms = Section(out, vqxw::load_string(vqxw::IDS_INFOPACK_ALARMS));
        Expand(out, alarms);
        FormatInputLines(out, alarms, 0, work);
        FormatInputLines(out, alarms, 1, work);
    } else {
        const int loggers = Section(out, vqxw::load_string(vqxw::IDS_INFOPACK_LOGGERS));
        Expand(out, loggers);
        const int count = pack->type == 2 ? 30 : 4;
        for (int a = 0; a < count; ++a) FormatLoggerLines(out, loggers, a, work);
    }

    if (!work.empty()) {
        const int other = Section(out, vqxw::load_string(vqxw::IDS_INFOPACK_OTHER));
        // The remaining entities are shown under their raw keys, and their section is not
        // expanded.
        for (const info_pack_entity_t *e : work) Line(out, other, infopack_qs(e->key), infopack_qs(e->value));
        work.clear();
    }
    if (Progress(20, filling)) return false;

    switch (pack->type) {
    case 1:
        if (!FormatHistorySection(out, *pack, vqxw::IDS_INFOPACK_HISTORY_T, headings, temperature)) return false;
        return FormatHistorySection(out, *pack, vqxw::IDS_INFOPACK_HISTORY_DOOR, headings, door);
    case 2:
        if (!FormatHistorySection(out, *pack, vqxw::IDS_INFOPACK_HISTORY_T, headings, temperature)) return false;
        FormatHistorySection(out, *pack, vqxw::IDS_INFOPACK_HISTORY_RH, headings, humidity);
        return true;
    case 3:
        if (!FormatHistorySection(out, *pack, vqxw::IDS_INFOPACK_HISTORY_T, headings, temperature)) return false;
        FormatHistorySection(out, *pack, vqxw::IDS_INFOPACK_HISTORY_RH, headings, humidity);
        FormatHistorySection(out, *pack, vqxw::IDS_INFOPACK_COMMENTS, headings, comments);
        return true;
    default: return true;
    }
}

// Removes the logger's own entities from the working list and then those of its inputs. A logger
// with none of the three keys returns without a group, and entities of its inputs stay behind for
// the section of other entries.
void CInfoPackReport::FormatLoggerLines(info_pack_output &out, int parent, int logger, working_t &work)
{
    int inputs = 2;
    int group = -1;
    bool found = false;
    for (const infopack_label_t &k : infopack_logger_keys) {
        const auto it = infopack_find(work, infopack_indexed(k.key, logger));
        if (it == work.end()) continue;
        // The pointer leads to the caller's entity and not into the working list, so it stays
        // valid after the erase.
        const info_pack_entity_t *e = *it;
        work.erase(it);
        const bool is_type = std::strcmp(k.key, "dev_type") == 0;
        // Set before the branch below that continues, so the number of inputs is also right when
        // the type is the first key found.
        if (is_type) inputs = infopack_starts(e->value, infopack_eight_inputs) ? 8 : 2;
        if (!found) {
            found = true;
            const QString caption = std::strcmp(k.key, "dev_name") == 0
                                        ? infopack_qs(e->value)
                                        : vqxw::format_text(vqxw::load_string(vqxw::IDS_INFOPACK_INPUT_N), logger);
            // The group has to exist before any line is added, because its index is the parent of
            // the logger's lines and inputs.
            group = Group(out, parent, caption);
            continue;
        }
        Line(out, group, vqxw::load_string(k.label), infopack_qs(e->value));
    }
    if (!found) return;
    // The channels run on from logger to logger: with 2 inputs logger 3 has channels 6 and 7, with
    // 8 inputs logger 1 has channels 8 to 15.
    for (int i = 0; i < inputs; ++i) FormatInputLines(out, group, logger * inputs + i, work);
    Expand(out, group);
}

void CInfoPackReport::FormatInputLines(info_pack_output &out, int parent, int channel, working_t &work)
{
    // The channel indexes the name, number and unit arrays below, so it is checked against their
    // limit first.
    if (channel < 0 || channel >= kInfoPackChannels) return;
    const auto c = static_cast<size_t>(channel);
    for (const infopack_label_t &k : infopack_input_keys) {
        // One entity is taken for each key, so a second one with the same key remains for the
        // section of other entries.
        const auto it = infopack_find(work, infopack_indexed(k.key, channel));
        if (it == work.end()) continue;
        const info_pack_entity_t *e = *it;
        work.erase(it);
        QString caption = vqxw::load_string(k.label);
        if (!name_[c].empty())
            caption += QLatin1Char(' ') + infopack_qs(name_[c]);
        else if (number_[c] > 0)
            caption += QLatin1Char(' ') + QString::number(number_[c]);
        QString value = infopack_qs(e->value);
        // The unit is added in the control only; a file gets the bare value.
        if (!out.file && !unit_[c].empty()) value += QLatin1Char(' ') + infopack_qs(unit_[c]);
        Line(out, parent, caption, value);
    }
}

bool CInfoPackReport::UpdateCacheForPack(const info_pack_t &pack, const std::vector<ReportSeries> &series)
{
    // Without an update function the data is taken as it stands and the section goes on.
    if (!env_.update_cache) return true;
    std::vector<log_cache_request_t> requests;
    for (const ReportSeries &s : series) requests.push_back({s.type, s.name, pack.start, pack.end});
    return env_.update_cache(requests);
}

// False stops the whole report where the caller passes it on: the user stopped it or the grid
// could not be built. An empty series list or a failed cache update merely leaves this section out
// and returns true.
bool CInfoPackReport::FormatHistorySection(info_pack_output &out, const info_pack_t &pack, unsigned title,
                                           const std::map<std::string, std::string> &headings,
                                           const std::vector<ReportSeries> &series)
{
    if (series.empty()) return true;
    // An open pack's history reaches up to now.
    info_pack_t span = pack;
    // Only the local copy is changed, so the caller's pack stays open. The new end bounds both the
    // cache request and the grid.
    if (span.end == 0) span.end = static_cast<int32_t>(env_.now ? env_.now() : 0);
    if (!UpdateCacheForPack(span, series)) return true;
    const QString caption = vqxw::load_string(title);
    const QString text = vqxw::format_text(vqxw::load_string(vqxw::IDS_INFOPACK_UPDATING), caption);
    if (Progress(0, text)) return false;
    report_cells_t cells;
    uint32_t rows = 0;
    // With no grid function the result counts as success with 0 rows, so the section has its
    // heading line and nothing below it.
    const int32_t rc = env_.build_grid ? env_.build_grid(series, span.start, span.end, cells, &rows) : 0;
    if (rc != 0) {
        FreeReportCells(cells);
        return false;
    }
    const QChar separator = QLatin1Char(out.separator);
    const int section = Section(out, caption);
    QStringList titles;
    for (const ReportSeries &s : series) {
        const auto found = headings.find(s.name);
        if (found == headings.end()) continue;
        titles << (out.file ? infopack_qs(found->second) : infopack_pad10(infopack_qs(found->second)));
    }
    Line(out, section, vqxw::load_string(vqxw::IDS_INFOPACK_DATE), titles.join(out.file ? QString(separator) : QString()));
    // The grid is one flat array, row after row, with the time in the first cell of each. With 2
    // series a row has 3 cells, so row 2 starts at cell 6 and its values are cells 7 and 8.
    const size_t columns = series.size() + 1;
    bool ok = true;
    for (uint32_t r = 0; r < rows; ++r) {
        const size_t base = static_cast<size_t>(r) * columns;
        const ReportCell *time = base < cells.size() ? cells[base] : nullptr;
        // The first row without a time ends the table, and this counts as a normal end. The index
        // is tested against the array first, so a grid shorter than rows promises is not read past
        // its end.
        if (time == nullptr || time->text == nullptr || time->text[0] == 0) break;
        // The 64-bit constant keeps the product from overflowing at high row numbers; row 50 of
        // 200 reports 25. A stop leaves the loop by break and not by return, as the cells still
        // have to be freed below.
        if (Progress(static_cast<int>(100ull * r / rows), text)) {
            ok = false;
            break;
        }
        QStringList values;
        for (size_t j = 1; j < columns; ++j) {
            const ReportCell *cell = base + j < cells.size() ? cells[base + j] : nullptr;
            // An empty value still takes its place in the line, so the values after it stay under
            // their own headings.
            if (cell == nullptr || cell->text == nullptr || cell->text[0] == 0) {
                values << (out.file ? QStringLiteral("-") : QString::fromLatin1(infopack_no_value));
                continue;
            }
            QString v = QString::fromUtf8(cell->text);
            if (!out.file) v = infopack_pad10(v);
            // A line break inside a value would split the row in two, so three blanks take its
            // place.
            values << v.replace(QLatin1Char('\n'), QStringLiteral("   "));
        }
        Line(out, section, QString::fromUtf8(time->text), values.join(out.file ? QString(separator) : QString()));
    }
    // A section that was stopped midway keeps the rows written so far but is not expanded.
    if (ok) Expand(out, section);
    FreeReportCells(cells);
    return ok;
}
