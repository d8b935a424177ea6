// The register map of a MODBUS universal device: its registers and groups as the device page
// holds them while it is open, their order, their keys in the device key set and the register
// map file (".vqa", a configuration tree of its own). No Qt: the fuzz target reads map files
// and key sets through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/cfg.h"

class CConfigTree;

// Read codes (register kinds).
constexpr unsigned char kModbusReadInput = 0;
constexpr unsigned char kModbusReadHolding = 1;
constexpr unsigned char kModbusReadCoil = 2;
// Value types.
constexpr unsigned char kModbusTypeCoil = 0;
constexpr unsigned char kModbusTypeFloat = 7;
// Device types: a standard device, and the DA-605, which always uses float order CDAB.
constexpr int kModbusDeviceStandard = 0;
constexpr int kModbusDeviceDa605 = 1;
// Byte orders 0-3: ABCD, BADC, CDAB, DCBA.
constexpr int kModbusOrderCdab = 2;
// Counts above this load nothing from the key set.
constexpr unsigned kModbusMapMaxCount = 5000;
constexpr unsigned kModbusLastBit = 32;
constexpr unsigned kModbusMaxDecimals = 10;

struct modbus_universal_reg_t {
    uint32_t index = 0;           // the number behind its keys when loaded; 0 when added or imported
    unsigned char data_number = 1; // addressing mode: 1 protocol address, 0 standard register number
    uint16_t reg = 0;
    unsigned char type = 0;        // value type 0-7
    char name[64] = {};
    char description[128] = {};
    char unit[16] = {};
    char unit_type[16] = {};
    unsigned char decimals = 3;
    unsigned char scale_enable = 0;
    double scale_a = 0;
    double scale_b = 0;
    unsigned char read_only = 1;
    unsigned char range_enable = 0;
    float range_from = 0;
    float range_to = 0;
    unsigned char log_enable = 0;
    uint16_t group_id = 0;
    unsigned char bit_number = 0; // 0 the whole value, 1-32 one bit from the lowest
    unsigned char read_code = 0;  // 0 input, 1 holding, 2 coil
    unsigned char separate_reading = 0;
    unsigned char filter_enable = 0;
    double filter_value = 0;
};

struct modbus_universal_group_t {
    char name[64] = {};
    uint16_t id = 0;
};

// One entry of the unit table: the code kept in "modbus_unit_type" and the text shown.
struct modbus_unit_t {
    const char *code;
    const char *text;
};
// The 23 units in the order of the unit combo.
const std::vector<modbus_unit_t> &ModbusUnits();

// A byte order as stored: 1-3 as they are, anything else 0.
int ModbusByteOrder(int stored);

// Whether a register keeps the rules the editors keep, with the ranges of its fields: bit
// number 0-32 (a bit register unscaled and unfiltered), coils of value type 0 and value type 0
// for coils only, input registers read only and read-only registers without a write range,
// value type 0-7, read code 0-2, addressing mode 0 or 1, decimals 0-10, a filter coefficient
// of 0.001-0.999, a range whose end is above its start, and finite reals.
bool ModbusRegisterValid(const modbus_universal_reg_t &reg);

// The two lists of the map with the device's general settings.
class CModbusUniversalMap {
  public:
    int address = 1;
    int device_type = kModbusDeviceStandard;
    int float_order = 0;
    int int32_order = 0;

    const std::vector<modbus_universal_reg_t> &Registers() const { return regs_; }
    std::vector<modbus_universal_reg_t> &Registers() { return regs_; }
    const std::vector<modbus_universal_group_t> &Groups() const { return groups_; }
    std::vector<modbus_universal_group_t> &Groups() { return groups_; }

    // The group of that id, or nullptr (also for id 0).
    const modbus_universal_group_t *FindGroup(unsigned id) const;
    // Puts the register at its place in map order (grouped registers by group name, then
    // ungrouped ones; by natural name order within each); a bit register loses its scaling
    // and filter first. Returns its position.
    size_t InsertRegister(modbus_universal_reg_t reg);

    // Fills both lists (emptied first) and the general settings from the device key set.
    void LoadMap(const CConfigTree &keys);
    // Writes the general settings, the registers in list order (renumbered from 0) and the
    // groups into the key set. false when the key set refused a key (its box shown); the keys
    // written before it stay written.
    bool StoreMap(CConfigTree &keys) const;

    // The register map file's tree (no slave address).
    void ExportMap(cfg_node_t *file) const;
    // Reads a map file's tree into the map, replacing both lists and the byte orders (the
    // device type only when the file names 0 or 1). A file without registers, or one whose
    // registers break the editors' rules, hold numbers too wide for their fields or share a
    // name, or whose groups share a name or an id (or have id 0), is refused whole: false, the
    // map unchanged.
    bool ImportMap(const cfg_node_t *file);

  private:
    std::vector<modbus_universal_reg_t> regs_;
    std::vector<modbus_universal_group_t> groups_;
};

// The readers of a map file, current and older format, into the given map (lists appended,
// the caller empties them); each register inserted in map order. The general settings are
// set as the format says.
void ModbusReadMapFile(const cfg_node_t *file, CModbusUniversalMap &map);
void ModbusReadMapFileOld(const cfg_node_t *file, CModbusUniversalMap &map);

// ---- The register editors' checks ------------------------------------------------------------

// A refusal of an editor: the message's string id (0: none) and, for 454, the other register's
// name.
struct modbus_refusal_t {
    unsigned message = 0;
    std::string argument;
    bool ok() const { return message == 0; }
};

// The register editor's fields as typed (texts untrimmed; -1 for no choice) and its OK.
struct modbus_reg_edit_form_t {
    std::string reg;
    int data_number = -1; // 0 standard numbering, 1 protocol address
    int read_code = -1;
    int type = -1;
    bool read_only = true, separate_reading = true;
    bool bit = false;
    std::string bit_number;
    bool scale = false;
    std::string scale_a, scale_b;
    bool filter = false;
    std::string filter_value;
    std::string decimals = "3";
    bool range = false;
    std::string range_from, range_to;
    int unit = 0; // position in ModbusUnits(), -1 none
    std::string name, description, group; // group: the name chosen, empty for none

    // The checks of OK in order over the page's map (skip: the position of the register being
    // edited, or -1); the fields into out (its index and logging untouched), the first refusal
    // returned.
    modbus_refusal_t Accept(const CModbusUniversalMap &map, long skip, modbus_universal_reg_t &out) const;
};

// A number typed with a comma or a point; false for an empty text or one that is no number.
bool ModbusParseReal(const std::string &text, double *value);
// The scaling calculator: A and B mapping the measuring range m1-m2 onto the result range
// r1-r2 (texts as typed); 605 when one is empty, 408 when a range is empty.
modbus_refusal_t ModbusScaleFromRanges(const std::string &m1, const std::string &m2, const std::string &r1,
                                       const std::string &r2, double *a, double *b);
// The value-write dialog's OK: the value trimmed with a point (into *out); 407 when empty,
// 410 when outside the register's range.
modbus_refusal_t ModbusCheckWriteValue(const modbus_universal_reg_t &reg, const std::string &text, std::string *out);
// The group dialog's new id: the smallest from 1 that no group of either list has (0 when none
// is left).
unsigned ModbusNewGroupId(const std::vector<modbus_universal_group_t> &page,
                          const std::vector<modbus_universal_group_t> &working);

// The group dialog's working copy of the page's groups. Add and Rename take the name trimmed
// (an empty one does nothing and gives true) and cut to 63 characters; a name another group
// has is refused with 403. Delete removes the first group of that name.
class CModbusGroupList {
  public:
    explicit CModbusGroupList(const std::vector<modbus_universal_group_t> &page) : page_(page), groups_(page) {}
    const std::vector<modbus_universal_group_t> &Groups() const { return groups_; }
    modbus_refusal_t Add(const std::string &name);
    modbus_refusal_t Rename(size_t position, const std::string &name);
    void Delete(const std::string &name);

  private:
    const std::vector<modbus_universal_group_t> &page_;
    std::vector<modbus_universal_group_t> groups_;
};
