// The MODBUS universal device class and its configuration loaders.
#include "device/modbus_universal_device.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/convert.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"

// Loads the register entries of a MODBUS universal device from its configuration, keeps them in
// display order and sends register values and logging settings to the server. Loading fills all
// entries in one walk over the node's values, or key by key when the node cannot be reached by its
// path, then applies the single-bit rule and sorts by group and name. A write turns the device's
// current record into text, lets a dialog edit it, and builds the value to send from the result.
// The dialogs are reached through slots, which are asked whether they are available before they
// are called.
vqxw::slot<bool(QWidget *, const QString &, CDeviceModbusUniversal &, vqxc_mbu_logging_t &)>
    modbus_universal_log_dialog{"modbus_universal_log_dialog"};
vqxw::slot<bool(QWidget *, const mbu_entry_t &, const QString &, QString *)> modbus_universal_write_dialog{
    "modbus_universal_write_dialog"};

namespace {

constexpr int kTypeCode = 60;
constexpr const char *kViewClass = "CViewModbusUniversalData";

const site_command_row_t kRows[] = {
    DeviceCommandRow(MBU_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(MBU_CMD_LOG_SETTINGS, vqxw::IDS_K480_CMD_LOGGING, 267, 1, 1, 0),
    DeviceSeparatorRow(),
    DeviceCommandRow(DEVICE_CMD_GRAPH_24H, vqxw::IDS_DEVICE_CMD_GRAPH_24H, 275, 1, 1, 0),
    DeviceCommandRow(DEVICE_CMD_REPORT_24H, vqxw::IDS_DEVICE_CMD_REPORT_24H, 313, 1, 1, 0),
    DeviceCommandRow(DEVICE_CMD_ADD_COMMENT, vqxw::IDS_DEVICE_CMD_ADD_COMMENT, 317, 1, 0, 0),
    DeviceSeparatorRow(),
    DeviceCommandRow(MBU_CMD_COMM_SETTINGS, vqxw::IDS_K480_CMD_SETUP, 267, 0, 0, 0),
    site_command_row_t{},
};
const int kMbuAlways[] = {DEVICE_CMD_GRAPH_24H, DEVICE_CMD_REPORT_24H, 0};
const device_model_row_t kMbuRow = {
    kTypeCode, kRows, MBU_CMD_DATA, kViewClass, 0, true, true, kMbuAlways};


// The entry's values as the lookups of the keys would give them: an integer when the text
// starts as one ('-' or a digit, then strtol), a double when it starts as one ('.' too), the
// texts bounded by their fields.
int text_int(const char *text, int def)
{
    // Reads 12abc as 12 and 010 as 10, while an empty text, a leading blank or a plus sign gives
    // the default. A lone minus sign passes the test and yields 0 from strtol.
    if (text == nullptr || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9')))
        return def;
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

// The fields of an entry by key base: each sets its field from the value's text.
struct entry_key_t {
    const char *base;
    void (*set)(mbu_entry_t *e, const char *text);
};

// The default here applies only to text that does not start as a number; an entry whose key is
// missing keeps what default_entry set, so both have to name the same defaults. The cast keeps the
// low bits: 300 in an 8-bit field becomes 44.
#define MBU_INT_FIELD(key, field, type, def)                                                       \
    {key, [](mbu_entry_t *e, const char *t) { e->field = static_cast<type>(text_int(t, def)); }}
// Text that is not a number leaves the field as it was, which is the zero from calloc.
#define MBU_DOUBLE_FIELD(key, field, type)                                                         \
    {key, [](mbu_entry_t *e, const char *t) {                                                      \
         double v = 0.0;                                                                           \
         if (cfg_text_double(t, &v))                                                               \
             e->field = static_cast<type>(v);                                                      \
     }}
#define MBU_TEXT_FIELD(key, field)                                                                 \
    {key, [](mbu_entry_t *e, const char *t) { DeviceConfigCopyText(e->field, sizeof e->field, t); }}

bool cfg_text_double(const char *text, double *out);

// Keys, fields and defaults repeat those of MbuReadEntry, which takes over when the walk over the
// node's values is not possible. A new field has to go into both, or it would be loaded on one
// path only. No base may end in a digit, since split_indexed_key would count that digit as part of
// the index.
const entry_key_t kEntryKeys[] = {
    MBU_INT_FIELD("modbus_data_number", data_number, uint8_t, 1),
    MBU_INT_FIELD("modbus_reg", reg, uint16_t, 0),
    MBU_INT_FIELD("modbus_type", type, uint8_t, 0),
    MBU_TEXT_FIELD("modbus_name", name),
    MBU_TEXT_FIELD("modbus_description", description),
    MBU_TEXT_FIELD("modbus_unit", unit),
    MBU_TEXT_FIELD("modbus_unit_type", unit_type),
    MBU_INT_FIELD("decimal_pos", decimal_pos, uint8_t, 3),
    MBU_INT_FIELD("scale_enable", scale_enable, uint8_t, 0),
    MBU_DOUBLE_FIELD("scale_a", scale_a, double),
    MBU_DOUBLE_FIELD("scale_b", scale_b, double),
    MBU_INT_FIELD("modbus_read_only", read_only, uint8_t, 1),
    MBU_INT_FIELD("range", range, uint8_t, 0),
    MBU_DOUBLE_FIELD("range_from", range_from, float),
    MBU_DOUBLE_FIELD("range_to", range_to, float),
    MBU_INT_FIELD("log_enable", log_enable, uint8_t, 0),
    MBU_INT_FIELD("id_group", id_group, uint16_t, 0),
    MBU_INT_FIELD("bit_number", bit_number, uint8_t, 0),
    MBU_INT_FIELD("modbus_read_code", read_code, uint8_t, 0),
    MBU_INT_FIELD("separate_reading", separate_reading, uint8_t, 0),
    MBU_INT_FIELD("filter_enable", filter_enable, uint8_t, 0),
    MBU_DOUBLE_FIELD("filter_value", filter_value, double),
};
#undef MBU_INT_FIELD
#undef MBU_DOUBLE_FIELD
#undef MBU_TEXT_FIELD

// The double of a text as cfg_get_double reads it ('.' the separator whatever the locale):
// false (the default kept) when it does not start as a number.
bool cfg_text_double(const char *text, double *out)
{
    if (text == nullptr ||
        !(text[0] == '-' || text[0] == '.' || (text[0] >= '0' && text[0] <= '9')))
        return false;
    // Made once on first use and kept from then on. Under a locale with a decimal comma, plain
    // strtod would stop at the point and read 0.5 as 0.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    *out = c != static_cast<locale_t>(nullptr) ? strtod_l(text, nullptr, c)
                                               : std::strtod(text, nullptr);
    return true;
}

// The defaults of an entry whose keys are all missing.
void default_entry(unsigned i, mbu_entry_t *e)
{
    // The entry comes zeroed from calloc, so only fields with another default are set.
    e->index = i;
    e->data_number = 1;
    e->decimal_pos = 3;
    e->read_only = 1;
}

// A single bit is shown as it is: no scaling, no smoothing.
void single_bit_rule(mbu_entry_t *e)
{
    // Has to run after all fields are read, because a scale value set later would undo the reset.
    // Running it twice changes nothing.
    if (e->bit_number != 0) {
        e->scale_enable = 0;
        e->scale_a = 0.0;
        e->scale_b = 0.0;
        e->filter_enable = 0;
        e->filter_value = 0.0;
    }
}

// Splits "<base><index>" as "%s%u" writes it (the index without leading zeros); false when the
// key does not end in such an index.
bool split_indexed_key(const char *key, std::string_view *base, unsigned *index)
{
    const size_t length = std::strlen(key);
    size_t digits = 0;
    // Digits are counted from the end, so scale_a12 splits into scale_a and 12.
    while (digits < length && key[length - 1 - digits] >= '0' && key[length - 1 - digits] <= '9')
        ++digits;
    // Ten digits are enough for any 32-bit index and keep strtoull far from overflow. A key of
    // digits alone has no base.
    if (digits == 0 || digits > 10 || digits == length)
        return false;
    const char *first = key + length - digits;
    // With leading zeros range07 and range7 would name the same entry; only a lone 0 is accepted.
    if (first[0] == '0' && digits > 1)
        return false;
    const unsigned long long value = std::strtoull(first, nullptr, 10);
    // Ten digits can still exceed 32 bits: 4294967296 would wrap to index 0 and change the first
    // entry.
    if (value > 0xFFFFFFFFull)
        return false;
    *base = std::string_view(key, length - digits);
    *index = static_cast<unsigned>(value);
    return true;
}

// The display-order rule over entries whose groups have been looked up (null: none).
bool sorts_before(const mbu_entry_t &n, const mbu_group_t *gn, const mbu_entry_t &e,
                  const mbu_group_t *ge)
{
    const int group = DeviceConfigGroupOrder(gn, ge);
    if (group != 0)
        return group < 0;
    // Equal names give false in both directions, so the stable sort keeps such entries in index
    // order.
    return string_compare_natural(n.name, e.name, nullptr) < 0;
}

CDeviceGeneric *make_modbus_universal(vqxc::device *device, CSite *site)
{
    return new CDeviceModbusUniversal(device, site);
}

} // namespace

bool MbuEntrySortsBefore(const mbu_entry_t &n, const mbu_entry_t &e, const list_t *groups)
{
    return sorts_before(n, DeviceConfigFindGroup(groups, n.id_group), e, DeviceConfigFindGroup(groups, e.id_group));
}

void MbuLoadEntries(const cfg_node_t *config, const cfg_node_t *node, const list_t *groups,
                    list_t *entries)
{
    // Emptied first, so each early return below leaves an empty list and not the entries of an
    // earlier load.
    list_clear(entries);
    const int count = cfg_get_int(config, node, "modbus_record_count", 0);
    // A count out of range loads nothing at all rather than a part.
    if (count < 1 || count > MBU_MAX_ENTRIES)
        return;
    std::vector<mbu_entry_t *> loaded;
    try {
        // With the room reserved, push_back below cannot throw and leak the entry just allocated.
        loaded.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc &) {
        return;
    }
    for (unsigned i = 0; i < static_cast<unsigned>(count); ++i) {
        auto *e = static_cast<mbu_entry_t *>(std::calloc(1, sizeof(mbu_entry_t)));
        // Running out of memory ends the loop but keeps the entries made so far; from here on
        // loaded.size() is the limit, not count.
        if (e == nullptr)
            break;
        default_entry(i, e);
        loaded.push_back(e);
    }
    // One walk over the node's values instead of a look-up of every key of every entry: each
    // value whose key is an entry key with the index of a loaded entry sets its field.
    char path[512];
    cfg_iter_t it;
    // The node's path without its leading '/' (the form the path look-ups take), used only
    // when it names this node again.
    const bool have_path =
        cfg_node_path(config, node, path, sizeof path) == 0 && std::strlen(path) + 1 < sizeof path;
    const char *relative = have_path && path[0] == '/' ? path + 1 : path;
    // The path has to lead back to this very node, otherwise the walk would read the values of
    // another one. If it does not, or does not fit the buffer, each key is looked up by itself.
    if (have_path && relative[0] != 0 && cfg_find_node(config, nullptr, relative) == node &&
        cfg_values_begin(config, relative, &it)) {
        while (void *item = cfg_iter_next_item(&it)) {
            const auto *value = static_cast<const cfg_value_t *>(item);
            std::string_view base;
            unsigned index = 0;
            // Passes over keys without an index, such as modbus_record_count, and those whose
            // index would reach past the end of the vector.
            if (!split_indexed_key(value->key, &base, &index) || index >= loaded.size())
                continue;
            for (const entry_key_t &k : kEntryKeys)
                if (base == k.base) {
                    k.set(loaded[index], value->value);
                    break;
                }
        }
    } else {
        for (mbu_entry_t *e : loaded)
            MbuReadEntry(config, node, e->index, e);
    }
    for (mbu_entry_t *e : loaded)
        single_bit_rule(e);
    // Each entry goes in front of the first that it sorts before, else at the tail: the order
    // of a stable sort by the same rule. The group of each entry is looked up once.
    struct keyed {
        mbu_entry_t *entry;
        const mbu_group_t *group;
    };
    std::vector<keyed> keys;
    try {
        keys.reserve(loaded.size());
    } catch (const std::bad_alloc &) {
        // The entries are in no list yet, so nothing else would free them.
        for (mbu_entry_t *e : loaded)
            std::free(e);
        return;
    }
    for (mbu_entry_t *e : loaded)
        keys.push_back({e, DeviceConfigFindGroup(groups, e->id_group)});
    std::stable_sort(keys.begin(), keys.end(), [](const keyed &n, const keyed &e) {
        return sorts_before(*n.entry, n.group, *e.entry, e.group);
    });
    // i runs on through both loops: the first stops at the entry that could not be appended, and
    // the second frees that one and all after it. Appended entries are left to the list.
    size_t i = 0;
    for (; i < keys.size(); ++i)
        if (list_append(entries, keys[i].entry) == nullptr)
            break;
    for (; i < keys.size(); ++i)
        std::free(keys[i].entry);
}

void MbuReadEntry(const cfg_node_t *config, const cfg_node_t *node, unsigned index,
                  mbu_entry_t *entry)
{
    const unsigned i = index;
    mbu_entry_t *e = entry;
    // Discards whatever the entry held, so callers may pass one that is not initialised.
    std::memset(e, 0, sizeof *e);
    e->index = i;
    e->data_number = static_cast<uint8_t>(DeviceConfigIntAt(config, node, "modbus_data_number", i, 1));
    e->reg = static_cast<uint16_t>(DeviceConfigIntAt(config, node, "modbus_reg", i, 0));
    e->type = static_cast<uint8_t>(DeviceConfigIntAt(config, node, "modbus_type", i, 0));
    DeviceConfigTextAt(config, node, "modbus_name", i, e->name, sizeof e->name);
    DeviceConfigTextAt(config, node, "modbus_description", i, e->description, sizeof e->description);
    DeviceConfigTextAt(config, node, "modbus_unit", i, e->unit, sizeof e->unit);
    DeviceConfigTextAt(config, node, "modbus_unit_type", i, e->unit_type, sizeof e->unit_type);
    e->decimal_pos = static_cast<uint8_t>(DeviceConfigIntAt(config, node, "decimal_pos", i, 3));
    e->scale_enable = static_cast<uint8_t>(DeviceConfigIntAt(config, node, "scale_enable", i, 0));
    e->scale_a = DeviceConfigDoubleAt(config, node, "scale_a", i);
    e->scale_b = DeviceConfigDoubleAt(config, node, "scale_b", i);
    e->read_only = static_cast<uint8_t>(DeviceConfigIntAt(config, node, "modbus_read_only", i, 1));
    e->range = static_cast<uint8_t>(DeviceConfigIntAt(config, node, "range", i, 0));
    e->range_from = static_cast<float>(DeviceConfigDoubleAt(config, node, "range_from", i));
    e->range_to = static_cast<float>(DeviceConfigDoubleAt(config, node, "range_to", i));
    e->log_enable = static_cast<uint8_t>(DeviceConfigIntAt(config, node, "log_enable", i, 0));
    e->id_group = static_cast<uint16_t>(DeviceConfigIntAt(config, node, "id_group", i, 0));
    e->bit_number = static_cast<uint8_t>(DeviceConfigIntAt(config, node, "bit_number", i, 0));
    e->read_code = static_cast<uint8_t>(DeviceConfigIntAt(config, node, "modbus_read_code", i, 0));
    e->separate_reading = static_cast<uint8_t>(DeviceConfigIntAt(config, node, "separate_reading", i, 0));
    e->filter_enable = static_cast<uint8_t>(DeviceConfigIntAt(config, node, "filter_enable", i, 0));
    e->filter_value = DeviceConfigDoubleAt(config, node, "filter_value", i);
    single_bit_rule(e);
}

CDeviceModbusUniversal::CDeviceModbusUniversal(vqxc::device *device, CSite *site)
    : CDeviceConfigEntries(device, site, kMbuRow)
{
    // By now the base class is built and virtual calls resolve to this class, which they would not
    // do from the base constructor.
    Reload();
}

// A false result means that the command is not one of this class's own; *enabled is then left
// untouched.
bool CDeviceModbusUniversal::OwnCommandEnabled(int command, bool *enabled) const
{
    switch (command) {
    case MBU_CMD_LOG_SETTINGS: *enabled = modbus_universal_log_dialog.available(); return true;
    case MBU_CMD_COMM_SETTINGS: *enabled = device_comm_settings_dialog.available(); return true;
    default: return false;
    }
}

// The return value tells only that the command was handled here; whether it succeeded is in
// *result.
bool CDeviceModbusUniversal::RunOwnCommand(int command, int, int, int *result)
{
    switch (command) {
    case MBU_CMD_COMM_SETTINGS: *result = EditCommSettings() ? 1 : 0; return true;
    case MBU_CMD_LOG_SETTINGS: *result = EditLogSettings() ? 1 : 0; return true;
    default: return false;
    }
}

void CDeviceModbusUniversal::LoadEntries(const cfg_node_t *config, const cfg_node_t *node)
{
    MbuLoadEntries(config, node, &m_groups, &m_entries);
}

bool CDeviceModbusUniversal::WriteRegister(const vqxc_mbu_value_t &value)
{
    return Request<mbu_write_register_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                                value) == 1;
}

bool CDeviceModbusUniversal::EditLogSettings()
{
    if (!modbus_universal_log_dialog.available())
        return false;
    vqxc_mbu_logging_t request{};
    // The list is set up before the dialog gets the request, and each way out from here on frees
    // the request.
    list_init(&request.items, true);
    if (!modbus_universal_log_dialog(nullptr, GetDisplayName(), *this, request)) {
        vqxc_modbus_universal_logging_free(&request);
        return false;
    }
    const bool ok = Request<mbu_logging_write_function>(
                        true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, request) == 1;
    vqxc_modbus_universal_logging_free(&request);
    // What the server holds now, whatever the write did.
    ReloadFromServer();
    return ok;
}

void DeviceRegisterModbusUniversal() { DeviceFactoryRegister(kTypeCode, make_modbus_universal); }

void DeviceUnregisterModbusUniversal() { DeviceFactoryRegister(kTypeCode, nullptr); }

QString MbuWriteValueText(const mbu_entry_t &entry, const vqxc_mbu_data_t *data)
{
    if (data == nullptr)
        return QString();
    list_node_t *at = list_first(&data->values);
    while (at != nullptr) {
        // list_next hands out the item at the current position and moves at forward, so the
        // continue below goes on with the next one.
        const auto *v = static_cast<const vqxc_mbu_value_t *>(list_next(&data->values, &at));
        if (v == nullptr || v->index != entry.index)
            continue;
        if (v->is_float != 0)
            return QString::asprintf("%.*f", static_cast<int>(entry.decimal_pos), v->value);
        // The narrow types use only their own low bits and take the sign from those: raw 0xFFFE is
        // 65534 for type 3 and -2 for type 4. Types not listed print all 32 bits as unsigned.
        switch (entry.type) {
        case 1: return QString::number(v->raw & 0xFFu);
        case 2: return QString::number(static_cast<int8_t>(v->raw & 0xFFu));
        case 3: return QString::number(v->raw & 0xFFFFu);
        case 4: return QString::number(static_cast<int16_t>(v->raw & 0xFFFFu));
        case 6: return QString::number(static_cast<int32_t>(v->raw));
        default: return QString::number(v->raw);
        }
    }
    return QString();
}

bool MbuBuildWriteValue(const mbu_entry_t &entry, const QString &text, vqxc_mbu_value_t *value)
{
    *value = vqxc_mbu_value_t{};
    bool ok = false;
    if (entry.scale_enable != 0 || entry.type == 7) {
        value->value = text.trimmed().toDouble(&ok); // the C form: the dialog gives a point
        if (!ok || !std::isfinite(value->value))
            return false;
        value->is_float = 1;
    } else {
        // The accepted range spans signed and unsigned 32-bit numbers at once. -5 is stored as
        // 0xFFFFFFFB, which MbuWriteValueText turns back into -5 for types 2, 4 and 6.
        const qlonglong number = text.trimmed().toLongLong(&ok);
        if (!ok || number < INT32_MIN || number > static_cast<qlonglong>(UINT32_MAX))
            return false;
        value->raw = static_cast<uint32_t>(number);
    }
    value->index = entry.index;
    value->reg = entry.reg;
    value->bit = entry.bit_number;
    value->valid = 1;
    return true;
}

bool CDeviceModbusUniversal::WriteEntryValue(QWidget *parent, const mbu_entry_t &entry)
{
    if (entry.read_only != 0 || !modbus_universal_write_dialog.available())
        return false;
    if (!CheckCommunication())
        return false;
    QString current;
    Lock();
    // The text is made while the lock is held, because the record belongs to the device and may
    // change afterwards. The dialog comes after Unlock, so the lock is not held for as long as it
    // stays open. The size test keeps the cast from reading past a shorter record.
    if (device_ != nullptr && device_->record() != nullptr && device_->record_size() >= sizeof(vqxc_mbu_data_t))
        current = MbuWriteValueText(entry, static_cast<const vqxc_mbu_data_t *>(device_->record()));
    Unlock();
    QString text;
    if (!modbus_universal_write_dialog(parent, entry, current, &text))
        return false;
    // The dialog has checked the text; one that is still no number is not written.
    vqxc_mbu_value_t value;
    // WriteRegister runs only when a complete value was built from the text.
    return MbuBuildWriteValue(entry, text, &value) && WriteRegister(value);
}
