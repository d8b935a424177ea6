// The BACnet device class.
#include "device/bacnet_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/cfg.h"
#include "device/device_string_ids.h"
#include "site/site.h"
#include "site/site_config.h"

vqxw::slot<bool(QWidget *, const QString &, vqxc_bacnet_logging_t &)> bacnet_log_dialog{
    "bacnet_log_dialog"};

namespace {

using vqxw::IDS_DEVICE_CMD_ADD_COMMENT;
using vqxw::IDS_DEVICE_CMD_DATA;
using vqxw::IDS_DEVICE_CMD_GRAPH_24H;
using vqxw::IDS_DEVICE_CMD_REPORT_24H;

constexpr int kCmdComm = 8501, kCmdData = 8502, kCmdLog = 8504;
constexpr uint32_t kCountMax = 5000;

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

std::string key(const char *base, uint32_t n)
{
    char k[64];
    std::snprintf(k, sizeof k, "%s%u", base, n);
    return k;
}

void copy_bounded(char *to, size_t size, const char *from)
{
    if (from == nullptr)
        from = "";
    std::strncpy(to, from, size - 1);
    to[size - 1] = '\0';
}

// A count key used only when 1 to 5000 (else 0).
uint32_t count_of(const cfg_node_t *config, const cfg_node_t *node, const char *name)
{
    const int n = cfg_get_int(config, node, name, 0);
    return n >= 1 && static_cast<uint32_t>(n) <= kCountMax ? static_cast<uint32_t>(n) : 0;
}

const bacnet_group_t *find_group(const std::vector<bacnet_group_t> &groups, uint16_t id)
{
    for (const bacnet_group_t &g : groups)
        if (g.id == id)
            return &g;
    return nullptr;
}

// Objects with a group first, by group name, then by name.
bool goes_before(const std::vector<bacnet_group_t> &groups, const bacnet_object_t &a,
                 const bacnet_object_t &b)
{
    const bacnet_group_t *ga = find_group(groups, a.group);
    const bacnet_group_t *gb = find_group(groups, b.group);
    if ((ga != nullptr) != (gb != nullptr))
        return ga != nullptr;
    if (ga != nullptr) {
        const int c = std::strcmp(ga->name, gb->name);
        if (c != 0)
            return c < 0;
    }
    return std::strcmp(a.name, b.name) < 0;
}

} // namespace

bool BacnetReadConfig(const cfg_node_t *config, const char *device_name, bacnet_config_t *out)
{
    out->groups.clear();
    out->objects.clear();
    out->log_period = 0;
    const cfg_node_t *node = nullptr;
    cfg_iter_t it;
    cfg_children_begin(config, "device", &it);
    while (void *entry = cfg_iter_next_item(&it)) {
        const auto *n = static_cast<const cfg_node_t *>(entry);
        const char *name = cfg_get_value(config, n, "name");
        if (name != nullptr && device_name != nullptr && std::strcmp(name, device_name) == 0) {
            node = n;
            break;
        }
    }
    if (node == nullptr)
        return false;
    const uint32_t groups = count_of(config, node, "group_count");
    for (uint32_t i = 0; i < groups; ++i) {
        bacnet_group_t g;
        copy_bounded(g.name, sizeof g.name,
                     cfg_get_value(config, node, key("group_name", i).c_str()));
        g.id = static_cast<uint16_t>(cfg_get_int(config, node, key("group_id", i).c_str(), 0));
        out->groups.push_back(g);
    }
    const uint32_t objects = count_of(config, node, "bacnet_record_count");
    for (uint32_t i = 0; i < objects; ++i) {
        auto get_int = [&](const char *base, int def) {
            return cfg_get_int(config, node, key(base, i).c_str(), def);
        };
        auto get_double = [&](const char *base) {
            return cfg_get_double(config, node, key(base, i).c_str(), 0.0);
        };
        bacnet_object_t o;
        o.id = static_cast<uint32_t>(get_int("id", 0));
        o.type = static_cast<uint8_t>(get_int("type", 0));
        o.scale = get_int("scale_enable", 0) != 0;
        o.scale_a = get_double("scale_a");
        o.scale_b = get_double("scale_b");
        o.read_only = (o.type == 2 || o.type == 5) ? get_int("bacnet_read_only", 1) != 0 : true;
        o.range = get_int("range", 0) != 0;
        o.range_from = static_cast<float>(get_double("range_from"));
        o.range_to = static_cast<float>(get_double("range_to"));
        o.log = get_int("log_enable", 0) != 0;
        o.decimals = get_int("double_dec_pos", 3);
        o.group = static_cast<uint16_t>(get_int("id_group", 0));
        o.filter = get_int("filter_enable", 0) != 0;
        o.filter_value = get_double("filter_value");
        const bool repeated = std::any_of(
            out->objects.begin(), out->objects.end(),
            [&](const bacnet_object_t &h) { return h.id == o.id && h.type == o.type; });
        if (repeated)
            continue;
        auto at = std::find_if(out->objects.begin(), out->objects.end(),
                               [&](const bacnet_object_t &h) {
                                   return goes_before(out->groups, o, h);
                               });
        out->objects.insert(at, o);
    }
    const int run = cfg_get_int(config, node, "log_run", 0);
    const int period = cfg_get_int(config, node, "log_period", 600);
    out->log_period = run > 0 && period > 0 ? static_cast<uint32_t>(period) : 0;
    return true;
}

CDeviceBacnet::CDeviceBacnet(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, kBacnetRow)
{
    LoadConfig();
}

void CDeviceBacnet::LoadConfig()
{
    if (site_ == nullptr)
        return;
    const std::string name = GetDeviceName();
    bacnet_config_t loaded;
    bool found = false;
    site_->Config().WithServerConfig([&](const cfg_node_t *config) {
        found = BacnetReadConfig(config, name.c_str(), &loaded);
    });
    if (!found)
        return;
    config_ = std::move(loaded);
    ++reloads_;
}

const bacnet_group_t *CDeviceBacnet::FindGroup(uint16_t id) const
{
    return find_group(config_.groups, id);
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
    for (bacnet_object_t &o : config_.objects) {
        list_node_t *node = list_first(&reply.objects);
        while (node != nullptr) {
            const auto *info =
                static_cast<const vqxc_bacnet_object_info_t *>(list_next(&reply.objects, &node));
            if (info == nullptr || info->instance != o.id || info->type != o.type)
                continue;
            copy_bounded(o.name, sizeof o.name, info->name);
            copy_bounded(o.description, sizeof o.description, info->description);
            copy_bounded(o.unit, sizeof o.unit, info->unit);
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

bool CDeviceBacnet::EditLogSettings()
{
    if (!bacnet_log_dialog.available())
        return false;
    vqxc_bacnet_logging_t list{};
    list_init(&list.items, true);
    if (!bacnet_log_dialog(nullptr, GetDisplayName(), list)) {
        vqxc_bacnet_logging_free(&list);
        return false;
    }
    const bool written = SendRecords(vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, kLoggingRow, &list,
                                     sizeof list, nullptr, 0) == 1;
    vqxc_bacnet_logging_free(&list);
    if (site_ != nullptr)
        site_->Config().LoadServerConfig(true);
    LoadConfig();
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
