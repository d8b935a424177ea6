// The BACnet device class.
#include "device/bacnet_device.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "common/cfg.h"
#include "common/convert.h"
#include "device/device_string_ids.h"

vqxw::slot<bool(QWidget *, const CDeviceBacnet &, vqxc_bacnet_logging_t &)> bacnet_log_dialog{
    "bacnet_log_dialog"};
vqxw::slot<bool(QWidget *, const bacnet_object_t &, const QString &, QString &)> bacnet_save_dialog{
    "bacnet_save_dialog"};

namespace {

using vqxw::IDS_DEVICE_CMD_ADD_COMMENT;
using vqxw::IDS_DEVICE_CMD_DATA;
using vqxw::IDS_DEVICE_CMD_GRAPH_24H;
using vqxw::IDS_DEVICE_CMD_REPORT_24H;

constexpr int kCmdComm = 8501, kCmdData = 8502, kCmdLog = 8504;

const site_command_row_t kBacnetRows[] = {
    DeviceCommandRow(kCmdData, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(kCmdLog, vqxw::IDS_K480_CMD_LOGGING, 267, 1, 1, 0),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(DEVICE_CMD_GRAPH_24H, IDS_DEVICE_CMD_GRAPH_24H, 275, 1, 1, 0, 1),
    DeviceCommandRow(DEVICE_CMD_REPORT_24H, IDS_DEVICE_CMD_REPORT_24H, 313, 1, 1, 0, 2),
    DeviceCommandRow(DEVICE_CMD_ADD_COMMENT, IDS_DEVICE_CMD_ADD_COMMENT, 317, 1, 0, 0),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(kCmdComm, vqxw::IDS_K480_CMD_SETUP, 267, 0, 0, 0),
    site_command_row_t{},
};
const int kBacnetAlways[] = {DEVICE_CMD_GRAPH_24H, DEVICE_CMD_REPORT_24H, 0};
const device_model_row_t kBacnetRow = {
    120, kBacnetRows, kCmdData, "CViewBacnetData", 0, true, true, kBacnetAlways};

const device_request_row_t kWriteRow{VQXC_BACNET_FUNC_WRITE, sizeof(vqxc_bacnet_value_t),
                                     vqxc_bacnet_value_serialize, 0, nullptr};
const device_request_row_t kLoggingRow{VQXC_BACNET_FUNC_LOGGING, sizeof(vqxc_bacnet_logging_t),
                                       vqxc_bacnet_logging_serialize, 0, nullptr};
const device_request_row_t kObjectsRow{VQXC_BACNET_FUNC_OBJECTS, 0, nullptr,
                                       sizeof(vqxc_bacnet_objects_t),
                                       vqxc_bacnet_objects_serialize};

// Objects with a group first, by group name, then by name.
bool bacnet_goes_before(const bacnet_object_t &a, const device_group_t *ga,
                        const bacnet_object_t &b, const device_group_t *gb)
{
    const int group = DeviceConfigGroupOrder(ga, gb);
    if (group != 0)
        return group < 0;
    return string_compare_natural(a.name, b.name, nullptr) < 0;
}

void bacnet_read_object(const cfg_node_t *config, const cfg_node_t *node, unsigned i,
                        bacnet_object_t *o)
{
    auto get_int = [&](const char *base, int def) {
        return DeviceConfigIntAt(config, node, base, i, def);
    };
    auto get_double = [&](const char *base) { return DeviceConfigDoubleAt(config, node, base, i); };
    *o = bacnet_object_t{};
    o->id = static_cast<uint32_t>(get_int("id", 0));
    o->type = static_cast<uint8_t>(get_int("type", 0));
    o->scale = get_int("scale_enable", 0) != 0;
    o->scale_a = get_double("scale_a");
    o->scale_b = get_double("scale_b");
    o->read_only = (o->type == 2 || o->type == 5) ? get_int("bacnet_read_only", 1) != 0 : true;
    o->range = get_int("range", 0) != 0;
    o->range_from = static_cast<float>(get_double("range_from"));
    o->range_to = static_cast<float>(get_double("range_to"));
    o->log = get_int("log_enable", 0) != 0;
    o->decimals = get_int("double_dec_pos", 3);
    o->group = static_cast<uint16_t>(get_int("id_group", 0));
    o->filter = get_int("filter_enable", 0) != 0;
    o->filter_value = get_double("filter_value");
}

} // namespace

void BacnetLoadObjects(const cfg_node_t *config, const cfg_node_t *node, const list_t *groups,
                       list_t *objects)
{
    list_clear(objects);
    const unsigned count = DeviceConfigCount(config, node, "bacnet_record_count");
    // The walk of the insertion: each object in front of the first that it sorts before, else
    // at the tail; the groups looked up once per object.
    struct keyed {
        bacnet_object_t *object;
        const device_group_t *group;
    };
    std::vector<keyed> order;
    std::set<std::pair<uint32_t, uint8_t>> seen;
    for (unsigned i = 0; i < count; ++i) {
        bacnet_object_t o;
        bacnet_read_object(config, node, i, &o);
        auto *copy = static_cast<bacnet_object_t *>(std::calloc(1, sizeof(bacnet_object_t)));
        if (copy == nullptr)
            break;
        *copy = o;
        const keyed k{copy, DeviceConfigFindGroup(groups, o.group)};
        try {
            if (!seen.insert({o.id, o.type}).second) {
                std::free(copy);
                continue;
            }
            auto at = std::find_if(order.begin(), order.end(), [&](const keyed &e) {
                return bacnet_goes_before(*k.object, k.group, *e.object, e.group);
            });
            order.insert(at, k);
        } catch (const std::bad_alloc &) {
            std::free(copy);
            break;
        }
    }
    size_t i = 0;
    for (; i < order.size(); ++i)
        if (list_append(objects, order[i].object) == nullptr)
            break;
    for (; i < order.size(); ++i)
        std::free(order[i].object);
}

CDeviceBacnet::CDeviceBacnet(vqxc::device *device, CSite *site)
    : CDeviceConfigEntries(device, site, kBacnetRow)
{
    Reload();
}

void CDeviceBacnet::LoadEntries(const cfg_node_t *config, const cfg_node_t *node)
{
    BacnetLoadObjects(config, node, &m_groups, &m_entries);
}

bool CDeviceBacnet::RefreshNames()
{
    uint32_t revision = 0;
    Lock();
    if (device_ != nullptr && device_->record() != nullptr &&
        device_->record_size() >= sizeof(vqxc_bacnet_data_t))
        revision = static_cast<const vqxc_bacnet_data_t *>(device_->record())->change_counter;
    Unlock();
    if (revision_ && *revision_ == revision)
        return true;
    vqxc_bacnet_objects_t reply{};
    list_init(&reply.objects, true);
    const int rc = SendRecords(vqxw::IDS_DEVICE_REQ_READ_SETTINGS, kObjectsRow, nullptr, 0,
                               &reply, sizeof reply);
    if (rc != 1) {
        vqxc_bacnet_objects_free(&reply);
        return false;
    }
    list_node_t *at = list_first(&m_entries);
    while (at != nullptr) {
        bacnet_object_t &o = *static_cast<bacnet_object_t *>(list_next(&m_entries, &at));
        list_node_t *node = list_first(&reply.objects);
        while (node != nullptr) {
            const auto *info =
                static_cast<const vqxc_bacnet_object_info_t *>(list_next(&reply.objects, &node));
            if (info == nullptr || info->instance != o.id || info->type != o.type)
                continue;
            DeviceConfigCopyText(o.name, sizeof o.name, info->name);
            DeviceConfigCopyText(o.description, sizeof o.description, info->description);
            DeviceConfigCopyText(o.unit, sizeof o.unit, info->unit);
            o.flags = info->unit_type;
            break;
        }
    }
    vqxc_bacnet_objects_free(&reply);
    revision_ = revision;
    return true;
}

bool CDeviceBacnet::WriteValue(const vqxc_bacnet_value_t &value)
{
    return SendRecords(vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, kWriteRow, &value, sizeof value,
                       nullptr, 0) == 1;
}

bool CDeviceBacnet::AskAndWriteValue(QWidget *parent, const bacnet_object_t &object, const QString &current)
{
    if (object.read_only || !bacnet_save_dialog.available())
        return false;
    QString text;
    if (!bacnet_save_dialog(parent, object, current, text))
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok); // the C form, as the dialog gives it
    if (!ok)
        return false;
    vqxc_bacnet_value_t value{};
    value.instance = object.id;
    value.type = object.type;
    if (object.type == 5) {
        value.kind = VQXC_BACNET_KIND_BOOLEAN;
        value.raw = number != 0 ? 1 : 0;
        value.value = value.raw;
    } else {
        value.kind = VQXC_BACNET_KIND_REAL;
        value.value = number;
    }
    value.valid = 1;
    return WriteValue(value);
}

bool CDeviceBacnet::EditLogSettings()
{
    if (!bacnet_log_dialog.available())
        return false;
    vqxc_bacnet_logging_t list{};
    list_init(&list.items, true);
    if (!bacnet_log_dialog(nullptr, *this, list)) {
        vqxc_bacnet_logging_free(&list);
        return false;
    }
    const bool written = SendRecords(vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, kLoggingRow, &list,
                                     sizeof list, nullptr, 0) == 1;
    vqxc_bacnet_logging_free(&list);
    ReloadFromServer();
    return written;
}

bool CDeviceBacnet::RunOwnCommand(int command, int, int, int *result)
{
    switch (command) {
    case kCmdComm: *result = EditCommSettings() ? 1 : 0; return true;
    case kCmdLog: *result = EditLogSettings() ? 1 : 0; return true;
    default: return false;
    }
}

bool CDeviceBacnet::OwnCommandEnabled(int command, bool *enabled) const
{
    switch (command) {
    case kCmdComm: *enabled = device_comm_settings_dialog.available(); return true;
    case kCmdLog: *enabled = bacnet_log_dialog.available(); return true;
    default: return false;
    }
}
