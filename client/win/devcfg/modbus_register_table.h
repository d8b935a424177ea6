// The set editor's table of MODBUS universal registers: the columns "Nazwa", "Rejestr", "Jedn.", "Typ", "R/W" and "Opis", a
// header row before each group's registers and "Pozostałe" before ungrouped registers that
// follow grouped ones, and per register its name, register text, unit, value type, an image
// for read only or writable, and its description.
//
// The user-interface thread only.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devcfg/modbus_map.h"

class CReportCtrl;
namespace vqxw {
class image_list;
}

constexpr int kModbusTableColumns = 6;
// Item data of a header row; a register row's is its position in the map.
constexpr intptr_t kModbusHeaderRow = -1;
// The images of the table's list: the group header's, a read-only register's and a writable
// one's.
constexpr int kModbusImageGroup = 0, kModbusImageReadOnly = 1, kModbusImageWritable = 2;
const vqxw::image_list &ModbusTableImages();

// The text of a value type 0-7 ("1 bit (Coil)" for 0), empty for any other.
QString ModbusValueTypeText(int type);
// The table's type text of a register: "1 bit (Coil)" for a coil, else its value type 1-7.
QString ModbusRegisterTypeText(const modbus_universal_reg_t &reg);
// "%d", or "%d bit %d" with the bit number.
std::string ModbusRegisterText(const modbus_universal_reg_t &reg);

// Defines the columns (the description's width given) and the image list.
void ModbusDefineRegisterTable(CReportCtrl &list, int description_width);
// The width left for the description in a frame of that width: frame width - vertical scroll
// bar width - 297, at least 70.
int ModbusDescriptionWidth(int frame_width, int scroll_bar_width);
// The rows of the registers at positions (map order) into the emptied list.
void ModbusFillRegisterTable(CReportCtrl &list, const CModbusUniversalMap &map, const std::vector<size_t> &positions);
