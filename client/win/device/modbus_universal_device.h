// The MODBUS universal device (type code 60): a Modbus slave whose registers the user lists one
// by one in the server configuration. CDeviceModbusUniversal keeps a client-side copy of that
// list taken from the site's cached server configuration: the register entries in display
// order (entries of a group first, by group name, then those without one; natural order of
// names within; configuration order for equal ones), the groups in configuration order, a
// reload counter that its data view compares with the value it saw last, and the logging
// period (0: logging off).
//
// The loaders are free functions over a configuration tree and the device's node, so they can
// be run on any configuration text (a test, the fuzz target, the benchmark). The group list,
// the group look-up and the logging period read the same keys as the BACnet device's.
//
// The data view and the logging dialog are other folders' windows: the view is found by its
// template (command 1902 is disabled while the template has no factories), the dialog through
// the slot below (command 1904 is disabled while it is empty).
//
// Ownership: both lists own their entries (calloc'ed), freed by the destructor.
// Threads: user-interface thread only; the lists are not shared with the poll thread and are
// not locked.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "common/cfg.h"
#include "common/list.h"
#include "device/device_generic.h"
#include "records/modbus_universal_record.h"
#include "ui/slot.h"

class QMdiArea;
namespace vqxw {
class doc_template_registry;
}

// One configured register; every field 0 before loading.
struct mbu_entry_t {
    uint32_t index;
    uint8_t data_number;
    uint16_t reg;
    uint8_t type;
    char name[64];
    char description[128];
    char unit[16];
    char unit_type[16];
    uint8_t decimal_pos;
    uint8_t scale_enable;
    double scale_a;
    double scale_b;
    uint8_t read_only;
    uint8_t range;
    float range_from;
    float range_to;
    uint8_t log_enable;
    uint16_t id_group;
    uint8_t bit_number; // 0: the whole register
    uint8_t read_code;
    uint8_t separate_reading;
    uint8_t filter_enable;
    double filter_value;
};

struct mbu_group_t {
    char name[64];
    uint16_t id;
};

// The largest "modbus_record_count" and "group_count" that load.
constexpr int MBU_MAX_ENTRIES = 5000;
constexpr int MBU_MAX_GROUPS = 5000;

// The "device" section of config whose "name" is name (null: none).
const cfg_node_t *MbuFindDeviceNode(const cfg_node_t *config, const char *name);
// Empties groups (freeing its entries) and loads "group_count" groups of node in configuration
// order; a count outside 1..MBU_MAX_GROUPS loads none.
void MbuLoadGroups(const cfg_node_t *config, const cfg_node_t *node, list_t *groups);
// The first group of that id (null: none).
const mbu_group_t *MbuFindGroup(const list_t *groups, uint16_t id);
// Empties entries (freeing them) and loads "modbus_record_count" entries of node in display
// order, their group names looked up in groups; a count outside 1..MBU_MAX_ENTRIES loads none,
// an allocation failure ends the loading with the entries loaded so far.
void MbuLoadEntries(const cfg_node_t *config, const cfg_node_t *node, const list_t *groups,
                    list_t *entries);
// One entry as its keys of node give it (index 0 first), every key looked up through the
// configuration's typed getters; MbuLoadEntries gives each entry the same fields from one walk
// over the node's values.
void MbuReadEntry(const cfg_node_t *config, const cfg_node_t *node, unsigned index,
                  mbu_entry_t *entry);
// "log_period" (default 600) when "log_run" > 0 and the period is positive, else 0.
uint32_t MbuLoggingPeriod(const cfg_node_t *config, const cfg_node_t *node);
// N goes before E in display order.
bool MbuEntrySortsBefore(const mbu_entry_t &n, const mbu_entry_t &e, const list_t *groups);

class CDeviceModbusUniversal;

// The logging dialog: the device (its entries and logging period to show) and the request
// record to fill (one item per entry, the period in seconds, 0 = off); true on OK.
extern vqxw::slot<bool(QWidget *parent, const QString &title, CDeviceModbusUniversal &device,
                       vqxc_mbu_logging_t &request)>
    modbus_universal_log_dialog;

// Command numbers of the class.
enum : int {
    MBU_CMD_COMM_SETTINGS = 1901,
    MBU_CMD_DATA = 1902,
    MBU_CMD_LOG_SETTINGS = 1904,
};

class CDeviceModbusUniversal : public CDeviceGeneric {
public:
    CDeviceModbusUniversal(vqxc::device *device, CSite *site);
    ~CDeviceModbusUniversal() override;

    const site_command_row_t *GetCommandTable() const override;
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override { ExecuteCommand(MBU_CMD_DATA, 0, 0); }

    // Rebuilds groups, entries and logging period from the site's cached server configuration
    // and counts the reload; without a configuration or a node for the device nothing changes.
    void Reload();
    // Command 1904: the dialog, then function 1002; the configuration is read again from the
    // server and reloaded after OK whether the write succeeded or not. True when it did.
    bool EditLogSettings();
    // Function 1001 with the register-write record; true when the request succeeded.
    bool WriteRegister(const vqxc_mbu_value_t &value);

    // The template of the data view in the site's registry (null: none).
    vqxw::doc_template *DataTemplate() const;

    // Read directly by the data view and the logging dialog.
    list_t m_entries;
    list_t m_groups;
    uint32_t m_reload_count = 0;
    uint32_t m_log_period = 0;

    const mbu_group_t *FindGroup(uint16_t id) const { return MbuFindGroup(&m_groups, id); }
};

// The factory row's constructor of type 60; the data view's template is found in the site's
// registry by its class name.
void DeviceRegisterModbusUniversal();
void DeviceUnregisterModbusUniversal();
