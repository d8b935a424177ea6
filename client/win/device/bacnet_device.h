// The BACnet device: its data view, logging settings, communication settings and logged-data
// commands, and the list of its configured objects kept from the site's copy of the server
// configuration (the device's section: "bacnet_record_count" objects, each key a base name with
// the object's index from 0, and "group_count" groups), with the names, descriptions and units
// the device reports (device function 1003), read again only when the current-data record's
// change counter moved. The views write an object's value through WriteValue (1001); the
// logging settings (1002) are edited in the BACnet logging dialog and the configuration read
// again after the write.
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "device/io_module_device.h"
#include "records/bacnet_record.h"
#include "ui/slot.h"

struct cfg_node_t;

// The logging dialog: fills list (empty when given) and answers true on OK.
extern vqxw::slot<bool(QWidget *parent, const QString &title, vqxc_bacnet_logging_t &list)>
    bacnet_log_dialog;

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

struct bacnet_group_t {
    char name[VQXC_BACNET_NAME] = {};
    uint16_t id = 0;
};

// The device's object and group lists and its logging period from its section of a server
// configuration (the lists are emptied first); false when the section is missing.
struct bacnet_config_t {
    std::vector<bacnet_group_t> groups;
    std::vector<bacnet_object_t> objects;
    uint32_t log_period = 0;
};
bool BacnetReadConfig(const cfg_node_t *config, const char *device_name, bacnet_config_t *out);

class CDeviceBacnet : public CDeviceModelBase {
public:
    CDeviceBacnet(vqxc::device *device, CSite *site);

    void LoadConfig();
    const bacnet_group_t *FindGroup(uint16_t id) const;
    bool RefreshNames();
    bool WriteValue(const vqxc_bacnet_value_t &value);
    bool EditLogSettings();

    const std::vector<bacnet_object_t> &Objects() const { return config_.objects; }
    const std::vector<bacnet_group_t> &Groups() const { return config_.groups; }
    uint32_t ReloadCount() const { return reloads_; }
    uint32_t LogPeriod() const { return config_.log_period; }

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
    bool OwnCommandEnabled(int command, bool *enabled) const override;

private:
    bacnet_config_t config_;
    uint32_t reloads_ = 0;
    std::optional<uint32_t> revision_;
};
