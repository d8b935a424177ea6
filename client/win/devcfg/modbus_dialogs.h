// The modal dialogs of a MODBUS universal register map: the register editor (one register:
// add, copy or edit), the set editor (several registers at once), the scaling calculator, the
// group dialog (also opened by the BACnet object editors) and the value-write dialog that the
// device's data view opens. Each returns true on OK, with its results written back as said.
#pragma once

#include <string>
#include <vector>

#include "devcfg/modbus_map.h"

class QWidget;

// The register editor. editing: an existing register (title "Edytuj rejestr"), else a new one or
// a copy ("Dodaj rejestr"); edited: the position of that register in map (left out of the
// uniqueness checks), -1 when adding or copying. reg holds the fields shown (a default register
// for an empty new one: one without a name, when not editing, starts with nothing chosen) and,
// on OK, every field the editor sets. The group dialog it opens may
// change map's groups, which stay changed even when the editor is then cancelled.
bool DeviceModbusEditRegister(QWidget *parent, bool editing, CModbusUniversalMap &map, long edited,
                              modbus_universal_reg_t &reg);
// The set editor over the registers of map at rows; on OK the lines marked for change are
// applied to each of them (the map reordered as its order requires).
bool DeviceModbusEditSet(QWidget *parent, CModbusUniversalMap &map, const std::vector<size_t> &rows);
// The scaling calculator; on OK *a and *b hold the factors of result = A*input + B.
bool DeviceModbusScaleCalculator(QWidget *parent, double *a, double *b);
// The group dialog over groups (the caller's list, replaced by the dialog's on OK, in its order).
bool DeviceModbusEditGroups(QWidget *parent, std::vector<modbus_universal_group_t> &groups);
// The value-write dialog for a register that is not read only: current is its value as text;
// on OK *value is the checked text to write (a point for decimals).
bool DeviceModbusWriteValue(QWidget *parent, const modbus_universal_reg_t &reg, const std::string &current,
                            std::string *value);
