/*
 * Turns registers of a map into rows of a report list. The columns and images are defined first,
 * and each fill then empties the list and rebuilds it from positions the caller chose. A row's
 * item data carries its register's position in the map, so the rows must be filled again once an
 * insertion or removal shifts the registers. The column numbers used while filling must keep to
 * the order of the titles.
 */
#include "devcfg/modbus_register_table.h"

#include <QImage>
#include <QPainter>

#include "controls/report_ctrl.h"
#include "devcfg/devcfg_string_ids.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"

namespace {

// A 16-pixel image: a folder for the group, a padlock for read only, a pencil for writable.
QImage mbtab_image(int which)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (which == kModbusImageGroup) {
        p.setPen(QColor(150, 110, 20));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(1, 4, 13, 9);
        p.drawRect(1, 2, 5, 2);
    } else if (which == kModbusImageReadOnly) {
        p.setPen(QColor(90, 90, 90));
        p.setBrush(Qt::NoBrush);
        p.drawRect(5, 2, 5, 5);
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(3, 7, 9, 7);
    } else {
        p.setPen(QColor(30, 120, 40));
        p.setBrush(QColor(80, 190, 90));
        const QPoint pen[] = {{2, 13}, {3, 10}, {11, 2}, {14, 5}, {6, 13}};
        p.drawPolygon(pen, 5);
    }
    return image;
}

} // namespace

const vqxw::image_list &ModbusTableImages()
{
    // Built on the first call and kept until the process ends, because the lists are handed a
    // pointer to it.
    static const vqxw::image_list *images = [] {
        auto *list = new vqxw::image_list(16, 16, "modbus-registers");
        // Runs through the image constants in rising order, 0 to 2, so that they can serve as
        // indexes into the list.
        for (int i = kModbusImageGroup; i <= kModbusImageWritable; ++i)
            list->add(mbtab_image(i));
        return list;
    }();
    return *images;
}

QString ModbusValueTypeText(int type)
{
    // Indexed by value type, so the order must follow types 0-7 and kModbusTypeFloat must stay the
    // last entry, since it bounds the check below.
    static const unsigned ids[] = {vqxw::IDS_MODBUS_TYPE_COIL, vqxw::IDS_MODBUS_TYPE_U8,  vqxw::IDS_MODBUS_TYPE_S8,
                                   vqxw::IDS_MODBUS_TYPE_U16,  vqxw::IDS_MODBUS_TYPE_S16, vqxw::IDS_MODBUS_TYPE_U32,
                                   vqxw::IDS_MODBUS_TYPE_S32,  vqxw::IDS_MODBUS_TYPE_FLOAT};
    return type >= 0 && type <= kModbusTypeFloat ? vqxw::load_string(ids[type]) : QString();
}

QString ModbusRegisterTypeText(const modbus_universal_reg_t &reg)
{
    // The read code decides before the value type does. A holding register of type 3 gives the U16
    // text, while type 0 without the coil read code gives an empty one.
    if (reg.read_code == kModbusReadCoil)
        return ModbusValueTypeText(kModbusTypeCoil);
    return reg.type >= 1 ? ModbusValueTypeText(reg.type) : QString();
}

std::string ModbusRegisterText(const modbus_universal_reg_t &reg)
{
    std::string text = std::to_string(reg.reg);
    // Bit 0 stands for the whole value: register 100 gives "100", and with bit number 5 it gives
    // "100 bit 5".
    if (reg.bit_number != 0)
        text += " bit " + std::to_string(reg.bit_number);
    return text;
}

int ModbusDescriptionWidth(int frame_width, int scroll_bar_width)
{
    // The five fixed columns take 90 + 50 + 40 + 75 + 37 = 292 of the 297, so a change to those
    // widths belongs here too. A frame of 700 with a bar of 17 leaves 386; a frame of 360 leaves
    // 46, which is raised to 70.
    const int width = frame_width - scroll_bar_width - 297;
    return width < 70 ? 70 : width;
}

void ModbusDefineRegisterTable(CReportCtrl &list, int description_width)
{
    const unsigned titles[kModbusTableColumns] = {vqxw::IDS_MODBUS_COLUMN_NAME, vqxw::IDS_MODBUS_COLUMN_REGISTER,
                                                  vqxw::IDS_MODBUS_COLUMN_UNIT, vqxw::IDS_MODBUS_COLUMN_TYPE,
                                                  vqxw::IDS_MODBUS_COLUMN_RW,   vqxw::IDS_MODBUS_COLUMN_DESCRIPTION};
    const int widths[kModbusTableColumns] = {90, 50, 40, 75, 37, description_width};
    for (int c = 0; c < kModbusTableColumns; ++c) {
        CReportModel::structSUBITEM column;
        column.title = vqxw::load_string(titles[c]).toStdString();
        column.width = widths[c];
        list.DefineColumn(c, column);
        list.ActivateColumn(c, c);
    }
    list.SetImageList(&ModbusTableImages(), nullptr, nullptr);
}

void ModbusFillRegisterTable(CReportCtrl &list, const CModbusUniversalMap &map, const std::vector<size_t> &positions)
{
    list.DeleteAllItems();
    const modbus_universal_group_t *current = nullptr;
    bool any = false;
    const auto &regs = map.Registers();
    for (size_t position : positions) {
        // A position past the end of the map is passed over without a row.
        if (position >= regs.size())
            continue;
        const modbus_universal_reg_t &r = regs[position];
        const modbus_universal_group_t *g = map.FindGroup(r.group_id);
        // A header is due when the group differs from that of the row before. Registers in A, A,
        // none, none give the A header, two rows, the header for the others and two rows; with no
        // grouped register ahead there is no header at all. A group id that no group has counts as
        // ungrouped. Positions out of map order would repeat headers.
        if ((g != nullptr && g != current) || (g == nullptr && current != nullptr && any)) {
            const std::string title = g != nullptr ? std::string(g->name)
                                                   : vqxw::load_string(vqxw::IDS_MODBUS_OTHERS).toStdString();
            const int item = list.InsertItem(list.GetItemCount(), title.c_str(), g != nullptr ? kModbusImageGroup : -1);
            // Negative, so it can't be mistaken for a register position; code reading a row's data
            // must test for it before indexing the map.
            list.SetItemData(item, kModbusHeaderRow);
        }
        current = g;
        any = true;
        const int item = list.InsertItem(list.GetItemCount(), r.name);
        list.SetItemData(item, static_cast<intptr_t>(position));
        list.SetItemText(item, 1, ModbusRegisterText(r));
        list.SetItemText(item, 2, r.unit);
        list.SetItemText(item, 3, ModbusRegisterTypeText(r).toStdString());
        list.SetItemImage(item, 4, r.read_only != 0 ? kModbusImageReadOnly : kModbusImageWritable);
        list.SetItemText(item, 5, r.description);
    }
}
