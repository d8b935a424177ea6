// CDialogConfigDeviceModbus: the model page of MODBUS universal devices. It shows the device's
// register map (CModbusUniversalMap) in a table grouped by register groups, with header rows
// before each group and "Pozostałe" before the ungrouped registers that follow them; registers
// are added, copied, edited (one or several at once) and deleted through the register map's
// dialogs; the slave address, the device type and the byte orders are set on the page; the map
// is read from or written to a register map file under the client's data folder ("modbus").
// Apply checks the page and writes the map into the device key set.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "devcfg/device_page.h"
#include "devcfg/modbus_map.h"
#include "devcfg/modbus_register_table.h"
#include "ui/slot.h"

class CReportCtrl;
namespace Ui {
class CDialogConfigDeviceModbus;
}

class CDialogConfigDeviceModbus : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 358;
    static constexpr unsigned IDC_LIST = 1000, IDC_ADD = 1001, IDC_COPY = 1002, IDC_EDIT = 1003, IDC_DELETE = 1004,
                              IDC_ADDRESS = 1005, IDC_DEVICE_TYPE = 1006, IDC_INT32_ORDER = 1007,
                              IDC_FLOAT_ORDER = 1008, IDC_IMPORT = 1009, IDC_EXPORT = 1010;
    // The images of the table (the register table's): a group header, a read-only and a
    // writable register.
    enum { IMAGE_GROUP = kModbusImageGroup, IMAGE_READ_ONLY = kModbusImageReadOnly, IMAGE_WRITABLE = kModbusImageWritable };

    explicit CDialogConfigDeviceModbus(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceModbus() override;
    bool Apply() override;

    CModbusUniversalMap m_map; // public for the tests

    void FillList();
    void UpdateButtons();
    void OnDeviceTypeChanged();
    // source: the register to copy, nullptr for an empty new one.
    void AddRegister(const modbus_universal_reg_t *source);
    void EditSelected();
    void EditRegister(size_t position);
    void EditRegisterSet(const std::vector<size_t> &positions);
    void DeleteRegisters();
    void ImportMap();
    void ExportMap();

    CReportCtrl *List() const { return m_list; }
    // The positions in the map of the registers of the selected rows, in the order of the rows
    // (header rows skipped).
    std::vector<size_t> SelectedRegisters() const;
    const std::string &RememberedName() const { return m_remembered; }

    // The folder the map file dialogs start in: "modbus" under the client's data folder.
    static QString MapFileFolder();

protected:
    void OnInitDialog() override;
    void DoDataExchange(vqxw::data_exchange &dx) override;

private:
    // The checks shared by Apply and the export, in their order; each failure shows its box.
    // With write set, each checked value is written into the key set as it passes.
    bool CheckSettings(bool write);
    QString ChooseMapFile(bool save);

    std::unique_ptr<Ui::CDialogConfigDeviceModbus> form_;
    CReportCtrl *m_list = nullptr;
    std::string m_remembered; // the name of the register to select after a refill
    QString m_address;
};

// The map file dialogs of the page: the path chosen (empty for Cancel). save: the export's save
// dialog, else the import's open dialog; folder: where it starts. Empty: Qt's file dialog with
// the page's filter and title.
extern vqxw::slot<QString(QWidget *parent, bool save, const QString &folder)> device_modbus_map_file_dialog;

// The page's registration with the device sheet (devcfg_register.cpp).
void DeviceRegisterModbusPage();
