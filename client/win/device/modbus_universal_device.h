// The MODBUS universal device (type code 60): a Modbus slave whose registers the user lists one
// by one in the server configuration. CDeviceModbusUniversal keeps a client-side copy of that
// list taken from the site's cached server configuration: the register entries in display
// order (entries of a group first, by group name, then those without one; natural order of
// names within; configuration order for equal ones), the groups in configuration order, a
// reload counter that its data view compares with the value it saw last, and the logging
// period (0: logging off).
//
// The group list, the group look-up, the logging period and the reload are those of the base
// it shares with the BACnet device (config_entries_device.h); the entry loader is its own, a
// free function over a configuration tree and the device's node, so it can be run on any
// configuration text (a test, the fuzz target, the benchmark).
//
// The data view and the logging dialog are other folders' windows: the view is found by its
// template (command 1902 is disabled while the template has no factories), the dialog through
// the slot below (command 1904 is disabled while it is empty).
//
// Threads: user-interface thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "common/cfg.h"
#include "common/list.h"
#include "device/config_entries_device.h"
#include "records/modbus_universal_record.h"
#include "ui/slot.h"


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

using mbu_group_t = device_group_t;

// The largest "modbus_record_count" that loads.
constexpr int MBU_MAX_ENTRIES = DEVICE_CONFIG_MAX_COUNT;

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
// N goes before E in display order.
bool MbuEntrySortsBefore(const mbu_entry_t &n, const mbu_entry_t &e, const list_t *groups);

class CDeviceModbusUniversal;

// The logging dialog: the device (its entries and logging period to show) and the request
// record to fill (one item per entry, the period in seconds, 0 = off); true on OK.
extern vqxw::slot<bool(QWidget *parent, const QString &title, CDeviceModbusUniversal &device,
                       vqxc_mbu_logging_t &request)>
    modbus_universal_log_dialog;

// The value-write dialog of an entry that is not read only: the entry, its current value as
// text; on OK *value is the checked text to write (a point for decimals); true on OK.
extern vqxw::slot<bool(QWidget *parent, const mbu_entry_t &entry, const QString &current, QString *value)>
    modbus_universal_write_dialog;

// The write dialog's starting text: the value of data's entry of the entry's index ("%.0<d>f"
// with the entry's decimals for a float value; else by the value type: 1 and 3 the low byte or
// 16 bits unsigned, 2 and 4 signed, 6 the 32 bits signed, any other unsigned); empty when data
// has no such entry (or is null).
QString MbuWriteValueText(const mbu_entry_t &entry, const vqxc_mbu_data_t *data);
// The value record of a write: a real (the float flag set) when the entry is scaled or of value
// type 7, else an integer of 32 bits (a negative one as its two's complement); the index,
// register, bit number and the valid flag from the entry. false when the text is no such number.
bool MbuBuildWriteValue(const mbu_entry_t &entry, const QString &text, vqxc_mbu_value_t *value);

// Command numbers of the class.
enum : int {
    MBU_CMD_COMM_SETTINGS = 1901,
    MBU_CMD_DATA = 1902,
    MBU_CMD_LOG_SETTINGS = 1904,
};

class CDeviceModbusUniversal : public CDeviceConfigEntries {
public:
    CDeviceModbusUniversal(vqxc::device *device, CSite *site);

    // Command 1904: the dialog, then function 1002; the configuration is read again from the
    // server and reloaded after OK whether the write succeeded or not. True when it did.
    bool EditLogSettings();
    // Function 1001 with the register-write record; true when the request succeeded.
    bool WriteRegister(const vqxc_mbu_value_t &value);
    // The data view's write of one entry: nothing for a read-only entry; without communication
    // the error box; else the write dialog with the entry's current value, and on OK the value
    // written (WriteRegister). True when a value was written.
    bool WriteEntryValue(QWidget *parent, const mbu_entry_t &entry);

protected:
    void LoadEntries(const cfg_node_t *config, const cfg_node_t *node) override;
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
    bool OwnCommandEnabled(int command, bool *enabled) const override;
};

// The factory row's constructor of type 60; the data view's template is found in the site's
// registry by its class name.
void DeviceRegisterModbusUniversal();
void DeviceUnregisterModbusUniversal();
