// The windows of the BACnet object map: the object editor CDialogBacnetEdit (form 4625), the
// object set editor CDialogBacnetEditSet (4626), both opened by the BACnet device page, and
// the two dialogs that serve the BACnet device outside the configuration sheet: the logging
// dialog CDialogBacnetLog (4621), which the device's logging command opens through the device
// folder's slot, and the value-write dialog CDialogBacnetSave (4624), which the device's data
// view opens for a writable object. Their fields and checks are the forms of bacnet_map.h;
// the group dialog and the scaling calculator are the MODBUS map's (modbus_dialogs.h).
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "devcfg/bacnet_map.h"
#include "ui/dialog.h"

class CReportCtrl;
class QComboBox;
namespace Ui {
class CDialogBacnetEdit;
class CDialogBacnetEditSet;
class CDialogBacnetLog;
class CDialogBacnetSave;
} // namespace Ui

// The group dialog over the map's groups: true on OK, with groups replaced by the dialog's.
bool BacnetEditGroups(QWidget *parent, std::vector<bacnet_map_group_t> &groups);
// Fills a "Grupa" combo: an empty entry, then the group names (item data: the id), the
// group of that id selected (the empty entry when none).
void BacnetFillGroupCombo(QComboBox &combo, const std::vector<bacnet_map_group_t> &groups, unsigned selected);
// The id of the combo's group; 0 for the empty entry or none.
uint16_t BacnetGroupComboId(const QComboBox &combo);

class CDialogBacnetEdit : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4625;
    static constexpr unsigned IDC_INSTANCE = 1501, IDC_TYPE = 1502, IDC_NAME = 1503, IDC_DESCRIPTION = 1504,
                              IDC_UNIT = 1505, IDC_GROUP = 1506, IDC_GROUPS = 1507, IDC_READ_ONLY = 1508,
                              IDC_SCALE = 1509, IDC_A = 1510, IDC_B = 1511, IDC_CALCULATE = 1512,
                              IDC_FILTER = 1513, IDC_COEFFICIENT = 1514, IDC_RANGE = 1515, IDC_FROM = 1516,
                              IDC_TO = 1517, IDC_DECIMALS = 1518, IDC_DECIMALS_SPIN = 1519;

    // object: the fields shown and, on OK, the edited ones; map: the page's objects and groups
    // (the group dialog changes its groups, which stay changed even when the editor is
    // cancelled). editing: the title "Edytuj rejestr", else "Dodaj rejestr".
    CDialogBacnetEdit(bool editing, bacnet_map_object_t &object, bacnet_map_t &map, QWidget *parent = nullptr);
    ~CDialogBacnetEdit() override;

    void OnObjectTypeChanged();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void TakeForm();
    void UpdateRules();
    void OnGroups();
    void OnCalculate();

    std::unique_ptr<Ui::CDialogBacnetEdit> form_;
    bool m_editing;
    bacnet_map_object_t &m_object;
    bacnet_map_t &m_map;
    bacnet_edit_form_t m_form;
};

class CDialogBacnetEditSet : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4626;
    static constexpr unsigned IDC_LIST = 1530, IDC_CHANGE_GROUP = 1531, IDC_GROUP = 1532, IDC_GROUPS = 1533,
                              IDC_CHANGE_READ_ONLY = 1534, IDC_READ_ONLY = 1535, IDC_CHANGE_FILTER = 1536,
                              IDC_FILTER = 1537, IDC_COEFFICIENT = 1538, IDC_CHANGE_DECIMALS = 1539,
                              IDC_DECIMALS = 1540, IDC_DECIMALS_SPIN = 1541;

    // objects: indexes into map's objects, in the order of the page's rows; on OK m_form holds
    // the lines to change and their values.
    CDialogBacnetEditSet(const std::vector<int> &objects, bacnet_map_t &map, QWidget *parent = nullptr);
    ~CDialogBacnetEditSet() override;

    bacnet_edit_set_form_t m_form;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillList();
    void TakeForm();
    void UpdateRules();

    std::unique_ptr<Ui::CDialogBacnetEditSet> form_;
    std::vector<int> m_objects;
    bacnet_map_t &m_map;
    CReportCtrl *m_list = nullptr;
};

class CDialogBacnetLog : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4621;
    static constexpr unsigned IDC_LIST = 1550, IDC_FILTER = 1551, IDC_TICK_ALL = 1552, IDC_UNTICK_ALL = 1553,
                              IDC_LOGGING = 1554, IDC_PERIOD = 1555, IDC_PERIOD_LABEL = 1556,
                              IDC_SECONDS_LABEL = 1557;

    // display_name: the device's; objects with their logging flags, the device's groups and
    // its logging period in seconds (0: off).
    CDialogBacnetLog(const QString &display_name, const std::vector<bacnet_map_object_t> &objects,
                     const std::vector<bacnet_map_group_t> &groups, int period, QWidget *parent = nullptr);
    ~CDialogBacnetLog() override;

    // After OK: the period (0: logging off) and one entry per object of the device.
    int m_period = 0;
    std::vector<bacnet_map_log_entry_t> m_entries;
    // The form (public for the tests).
    bacnet_log_form_t m_form;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillList();
    void UpdateRules();
    void OnTableClick(int item, bool on_check);

    std::unique_ptr<Ui::CDialogBacnetLog> form_;
    QString m_display_name;
    int m_device_period;
    CReportCtrl *m_list = nullptr;
};

class CDialogBacnetSave : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4624;
    static constexpr unsigned IDC_NAME = 1570, IDC_DESCRIPTION = 1571, IDC_VALUE = 1572, IDC_RANGE = 1573;

    CDialogBacnetSave(const bacnet_map_object_t &object, const QString &value, QWidget *parent = nullptr);
    ~CDialogBacnetSave() override;

    // After OK: the value text, trimmed, with a point for decimals.
    QString m_value;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogBacnetSave> form_;
    bacnet_map_object_t m_object;
};

// Sets the device folder's slots of the BACnet device's logging and value-write dialogs
// (devcfg_register.cpp).
void DeviceRegisterBacnetDialogs();
