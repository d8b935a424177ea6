// The base of the devices whose entries the user lists one by one in the server configuration
// (the MODBUS universal device's registers, the BACnet device's objects): a client-side copy,
// taken from the site's cached server configuration, of the device node's entries (in the
// class's display order), its groups (in configuration order), a reload counter that the data
// views compare with the value they saw last, and the logging period (0: logging off).
//
// The group list, the group look-up and the logging period are the same for every such device;
// only the entry loader is the class's own (LoadEntries). The loaders are free functions over a
// configuration tree and the device's node, so that any configuration text can be run through
// them (tests, fuzz targets, benchmarks).
//
// Ownership: both lists own their entries (calloc'ed), freed by the destructor.
// Threads: user-interface thread only; the lists are not shared with the poll thread and are
// not locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/cfg.h"
#include "common/list.h"
#include "device/io_module_device.h"

// A group of entries; the entries name it by its id.
struct device_group_t {
    char name[64];
    uint16_t id;
};

// The largest entry and group counts that load.
constexpr int DEVICE_CONFIG_MAX_COUNT = 5000;

// The key of an entry's or group's value: the base followed by the index ("%s%u").
struct device_config_key_t {
    char text[48];
    device_config_key_t(const char *base, unsigned index)
    {
        std::snprintf(text, sizeof text, "%s%u", base, index);
    }
};

// The values of an entry's or group's keys ("%s%u" of the base and the index) through the
// configuration's typed getters: an integer with its default, a double (default 0.0), a text
// copied bounded into its field (missing: empty).
int DeviceConfigIntAt(const cfg_node_t *config, const cfg_node_t *node, const char *base,
                      unsigned index, int def);
double DeviceConfigDoubleAt(const cfg_node_t *config, const cfg_node_t *node, const char *base,
                            unsigned index);
void DeviceConfigTextAt(const cfg_node_t *config, const cfg_node_t *node, const char *base,
                        unsigned index, char *out, size_t size);
// The "device" section of config whose "name" is name (null: none).
const cfg_node_t *DeviceConfigFindNode(const cfg_node_t *config, const char *name);
// The count under key when 1..DEVICE_CONFIG_MAX_COUNT, else 0.
unsigned DeviceConfigCount(const cfg_node_t *config, const cfg_node_t *node, const char *key);
// A text copied into a field of size bytes, bounded and always ended (null: empty).
void DeviceConfigCopyText(char *out, size_t size, const char *text);
// Empties groups (freeing its entries) and loads the node's "group_count" groups
// ("group_name", "group_id" with the index) in configuration order; a count outside
// 1..DEVICE_CONFIG_MAX_COUNT loads none, an allocation failure ends the loading quietly.
void DeviceConfigLoadGroups(const cfg_node_t *config, const cfg_node_t *node, list_t *groups);
// The first group of that id (null: none).
const device_group_t *DeviceConfigFindGroup(const list_t *groups, uint16_t id);
// "log_period" (default 600) when "log_run" > 0 and the period is positive, else 0.
uint32_t DeviceConfigLoggingPeriod(const cfg_node_t *config, const cfg_node_t *node);
// The group part of the display order of two entries whose groups have been looked up (null:
// none): negative when the first goes first (it has a group and the other none, or its group's
// name is smaller byte-wise), positive when it goes after, 0 when their names decide.
int DeviceConfigGroupOrder(const device_group_t *first, const device_group_t *second);

class CDeviceConfigEntries : public CDeviceModelBase {
public:
    CDeviceConfigEntries(vqxc::device *device, CSite *site, const device_model_row_t &row);
    ~CDeviceConfigEntries() override;

    // Rebuilds groups, entries and logging period from the site's cached server configuration
    // and counts the reload; without a configuration or a node for the device nothing changes.
    void Reload();
    const device_group_t *FindGroup(uint16_t id) const
    {
        return DeviceConfigFindGroup(&m_groups, id);
    }
    uint32_t ReloadCount() const { return m_reload_count; }
    uint32_t LogPeriod() const { return m_log_period; }

    // Read directly by the data views and the logging dialogs.
    list_t m_entries;
    list_t m_groups;
    uint32_t m_reload_count = 0;
    uint32_t m_log_period = 0;

protected:
    // The class's entries of the node into m_entries (m_groups is loaded already).
    virtual void LoadEntries(const cfg_node_t *config, const cfg_node_t *node) = 0;
    // After every write of the logging settings: the server configuration read again (its
    // force flag) and reloaded, whether the write succeeded or not.
    void ReloadFromServer();
};
