// CDialogConfigDeviceBacnet: the model page of BACnet devices. It lists the device's objects
// (bacnet_map_t), fills the list and its texts from the device through the server (list 6 of
// command 17 with the sheet's connection path), lets the user tick the objects the engine takes
// over, and writes the ticked ones into the device key set when the sheet goes forward or
// finishes. Objects come only from the device or from the configuration: there is no add or
// delete.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devcfg/bacnet_map.h"
#include "devcfg/device_page.h"

class CReportCtrl;
namespace Ui {
class CDialogConfigDeviceBacnet;
}

class CDialogConfigDeviceBacnet : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4620;
    static constexpr unsigned IDC_LIST = 1400, IDC_EDIT = 1401, IDC_FILL = 1402, IDC_TICK_ALL = 1403,
                              IDC_UNTICK_ALL = 1404;
    explicit CDialogConfigDeviceBacnet(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceBacnet() override;
    bool Apply() override;

    bacnet_map_t m_map; // public for the tests

    void ReadObjectsFromDevice();
    void OnTickAll() { SetAllTicks(true); }
    void OnUntickAll() { SetAllTicks(false); }
    void FillList();
    void UpdateButtons();
    // "Edytuj": the object editor for one selected object, the set editor for several.
    void OnEdit();
    void EditObject(int object);
    void EditObjectSet(const std::vector<int> &objects);

protected:
    void OnInitDialog() override;

private:
    void SetAllTicks(bool on);
    void OnTableClick(int item, bool on_check);

    std::unique_ptr<Ui::CDialogConfigDeviceBacnet> form_;
    CReportCtrl *m_list = nullptr;
    std::string m_remembered; // the name of the row to select after a refill
};

// The page's registration with the device sheet (devcfg_register.cpp).
void DeviceRegisterBacnetPage();
