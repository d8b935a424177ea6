// The BACnet device: its data view, logging settings, communication settings and logged-data
// commands, and the list of its configured objects kept from the site's copy of the server
// configuration (the device's section: "bacnet_record_count" objects, each key a base name with
// the object's index from 0, and "group_count" groups), with the names, descriptions and units
// the device reports (device function 1003), read again only when the current-data record's
// change counter moved. The views write an object's value through WriteValue (1001); the
// logging settings (1002) are edited in the BACnet logging dialog and the configuration read
// again after the write. The groups, the group look-up, the logging period and the reload are
// those of the base it shares with the MODBUS universal device (config_entries_device.h); the
// object loader is its own.
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "device/config_entries_device.h"
#include "records/bacnet_record.h"
#include "ui/slot.h"

class CDeviceBacnet;
struct bacnet_object_t;

// The logging dialog over the device's objects, groups and logging period (its title the
// device's display name): fills list (empty when given) and answers true on OK.
extern vqxw::slot<bool(QWidget *parent, const CDeviceBacnet &device, vqxc_bacnet_logging_t &list)>
    bacnet_log_dialog;
// The value-write dialog for a writable object, current its value as text: answers true on OK
// with value the checked text (a point for decimals).
extern vqxw::slot<bool(QWidget *parent, const bacnet_object_t &object, const QString &current, QString &value)>
    bacnet_save_dialog;

struct bacnet_object_t {
    uint32_t id = 0;
    uint8_t type = 0;
    char name[VQXC_BACNET_NAME] = {};
    char description[VQXC_BACNET_DESCRIPTION] = {};
    char unit[VQXC_BACNET_UNIT] = {};
    uint8_t flags = 0; // the unit type the device reports
    bool scale = false;
    double scale_a = 0.0, scale_b = 0.0;
    bool read_only = true; // only analog and binary values (types 2 and 5) may be written
    bool range = false;
    float range_from = 0.0f, range_to = 0.0f;
    bool log = false;
    int decimals = 3;
    uint16_t group = 0;
    bool filter = false;
    double filter_value = 0.0;
};

using bacnet_group_t = device_group_t;
static_assert(sizeof(bacnet_group_t::name) == VQXC_BACNET_NAME);

// Empties objects (freeing them) and loads the node's "bacnet_record_count" objects (bacnet_object_t,
// calloc'ed) in display order, their groups looked up in groups: objects with a group first, by
// group name, then those without one, by name (natural order); an object with the id and type of
// one loaded before is dropped. A count outside 1..DEVICE_CONFIG_MAX_COUNT loads none, an
// allocation failure ends the loading quietly with the objects loaded so far.
void BacnetLoadObjects(const cfg_node_t *config, const cfg_node_t *node, const list_t *groups,
                       list_t *objects);

class CDeviceBacnet : public CDeviceConfigEntries {
public:
    CDeviceBacnet(vqxc::device *device, CSite *site);

    // The objects (m_entries, bacnet_object_t), groups and logging period loaded again.
    void LoadConfig() { Reload(); }
    bool RefreshNames();
    bool WriteValue(const vqxc_bacnet_value_t &value);
    // The data view's write of an object that is not read only: the value-write dialog with
    // current as its starting text, then the value written (1001) as a real for the analog
    // value, as 0 or 1 for the binary one. False when the dialog is missing or cancelled, the
    // object is read only or the write failed.
    bool AskAndWriteValue(QWidget *parent, const bacnet_object_t &object, const QString &current);
    bool EditLogSettings();

protected:
    void LoadEntries(const cfg_node_t *config, const cfg_node_t *node) override;
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
    bool OwnCommandEnabled(int command, bool *enabled) const override;

private:
    std::optional<uint32_t> revision_;
};
