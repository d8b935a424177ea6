// The base of the devices with configured entries and groups, and its shared loaders.
#include "device/config_entries_device.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "site/site.h"
#include "site/site_config.h"

// Copies one device's node from a configuration tree into client-side lists of groups and entries.
// The free functions read the tree through the cfg getters and keep no state of their own. Reload
// ties them together: it looks the node up by device name inside the site's configuration
// callback, then loads groups, entries and logging period, in that order because LoadEntries may
// look groups up in m_groups. The reload counter moves only when the node was found.
const cfg_node_t *DeviceConfigFindNode(const cfg_node_t *config, const char *name)
{
    if (config == nullptr || name == nullptr)
        return nullptr;
    cfg_iter_t it;
    cfg_children_begin(config, "device", &it);
    while (void *entry = cfg_iter_next_item(&it)) {
        const auto *node = static_cast<const cfg_node_t *>(entry);
        const char *n = cfg_get_value(config, node, "name");
        if (n != nullptr && std::strcmp(n, name) == 0)
            return node;
    }
    return nullptr;
}

unsigned DeviceConfigCount(const cfg_node_t *config, const cfg_node_t *node, const char *key)
{
    const int n = cfg_get_int(config, node, key, 0);
    // A count above the limit is refused, not clipped: 5000 loads 5000 items, 5001 loads none.
    return n >= 1 && n <= DEVICE_CONFIG_MAX_COUNT ? static_cast<unsigned>(n) : 0;
}

void DeviceConfigCopyText(char *out, size_t size, const char *text)
{
    // With size 0 there is no room even for the terminator, and size - 1 would wrap to a huge
    // length.
    if (size == 0)
        return;
    if (text == nullptr)
        text = "";
    // strncpy adds no terminator when the text fills the space, hence the explicit one below; a
    // 70-byte name in the 64-byte group field keeps its first 63 bytes.
    std::strncpy(out, text, size - 1);
    out[size - 1] = '\0';
}

int DeviceConfigIntAt(const cfg_node_t *config, const cfg_node_t *node, const char *base,
                      unsigned index, int def)
{
    // The temporary key lives until the end of the full expression, so its text stays valid
    // throughout the call.
    return cfg_get_int(config, node, device_config_key_t(base, index).text, def);
}

double DeviceConfigDoubleAt(const cfg_node_t *config, const cfg_node_t *node, const char *base,
                            unsigned index)
{
    return cfg_get_double(config, node, device_config_key_t(base, index).text, 0.0);
}

void DeviceConfigTextAt(const cfg_node_t *config, const cfg_node_t *node, const char *base,
                        unsigned index, char *out, size_t size)
{
    DeviceConfigCopyText(out, size,
                         cfg_get_value(config, node, device_config_key_t(base, index).text));
}

void DeviceConfigLoadGroups(const cfg_node_t *config, const cfg_node_t *node, list_t *groups)
{
    list_clear(groups);
    const unsigned count = DeviceConfigCount(config, node, "group_count");
    for (unsigned i = 0; i < count; ++i) {
        auto *g = static_cast<device_group_t *>(std::calloc(1, sizeof(device_group_t)));
        if (g == nullptr)
            return;
        DeviceConfigTextAt(config, node, "group_name", i, g->name, sizeof g->name);
        g->id = static_cast<uint16_t>(DeviceConfigIntAt(config, node, "group_id", i, 0));
        if (list_append(groups, g) == nullptr) {
            // The list did not take this block, so it is freed here; groups appended earlier stay
            // loaded.
            std::free(g);
            return;
        }
    }
}

const device_group_t *DeviceConfigFindGroup(const list_t *groups, uint16_t id)
{
    list_node_t *it = list_first(groups);
    while (it != nullptr) {
        const auto *g = static_cast<const device_group_t *>(list_next(groups, &it));
        if (g->id == id)
            return g;
    }
    return nullptr;
}

uint32_t DeviceConfigLoggingPeriod(const cfg_node_t *config, const cfg_node_t *node)
{
    // A missing "log_run" reads as 0, so logging is off whatever the period says.
    if (cfg_get_int(config, node, "log_run", 0) <= 0)
        return 0;
    // A period that is not positive turns logging off.
    const int period = cfg_get_int(config, node, "log_period", 600);
    return period > 0 ? static_cast<uint32_t>(period) : 0;
}

int DeviceConfigGroupOrder(const device_group_t *first, const device_group_t *second)
{
    // True when exactly one side has a group. Two groups with different ids but equal names
    // compare as 0, so their entries sort together.
    if ((first != nullptr) != (second != nullptr))
        return first != nullptr ? -1 : 1;
    return first != nullptr ? std::strcmp(first->name, second->name) : 0;
}

CDeviceConfigEntries::CDeviceConfigEntries(vqxc::device *device, CSite *site,
                                           const device_model_row_t &row)
    : CDeviceModelBase(device, site, row)
{
    list_init(&m_entries, true);
    list_init(&m_groups, true);
}

CDeviceConfigEntries::~CDeviceConfigEntries()
{
    list_clear(&m_entries);
    list_clear(&m_groups);
}

void CDeviceConfigEntries::Reload()
{
    if (site_ == nullptr)
        return;
    const std::string name = GetDeviceName();
    bool found = false;
    site_->Config().WithServerConfig([&](const cfg_node_t *config) {
        const cfg_node_t *node = DeviceConfigFindNode(config, name.c_str());
        // Leaves only the lambda; found stays false and the old lists remain.
        if (node == nullptr)
            return;
        found = true;
        // Frees the previous groups, so a pointer got from FindGroup must not be kept across a
        // reload.
        DeviceConfigLoadGroups(config, node, &m_groups);
        LoadEntries(config, node);
        m_log_period = DeviceConfigLoggingPeriod(config, node);
    });
    if (found)
        ++m_reload_count;
}

void CDeviceConfigEntries::ReloadFromServer()
{
    // Must come first, because Reload reads only the cached configuration.
    if (site_ != nullptr)
        site_->Config().LoadServerConfig(true);
    Reload();
}
