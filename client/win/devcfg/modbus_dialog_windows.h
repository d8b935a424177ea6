// The windows behind modbus_dialogs.h: each dialog's class with its form, for the callers that
// set a dialog up themselves and for the tests. The checks of OK are the widget-free ones of
// modbus_map.h; these classes move the controls' contents in and out of them and keep the
// controls enabled as the choices made allow.
//
// The user-interface thread only.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "devcfg/modbus_map.h"
#include "ui/dialog.h"

class CReportCtrl;

// A name of a group or register edit as the records keep it: trimmed and cut to whole
// characters within bytes - 1 UTF-8 bytes.
std::string ModbusRecordText(const QString &text, size_t bytes);

namespace Ui {
class CDialogConfigDeviceModbusGroup;
}
// The group dialog over a working copy of the caller's groups (which it also sees, for the ids
// in use). After OK Groups() holds the list the caller takes over.
class CDialogConfigDeviceModbusGroup : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 417;
    static constexpr unsigned IDC_LIST = 1501, IDC_NAME = 1502, IDC_ADD = 1503, IDC_RENAME = 1504,
                              IDC_DELETE = 1505;
    CDialogConfigDeviceModbusGroup(const std::vector<modbus_universal_group_t> &page, QWidget *parent = nullptr);
    ~CDialogConfigDeviceModbusGroup() override;

    const std::vector<modbus_universal_group_t> &Groups() const { return m_groups.Groups(); }
    // The selected row, -1 when none.
    int Selected() const;
    void Select(int row);
    void OnAdd();
    void OnRename();
    void OnDelete();

protected:
    void OnInitDialog() override;

private:
    void FillList();
    void OnSelectionChanged();
    void Refuse(const modbus_refusal_t &refusal);
    std::unique_ptr<Ui::CDialogConfigDeviceModbusGroup> form_;
    CModbusGroupList m_groups;
};

namespace Ui {
class CModbusUniversalCalcHelpDlg;
}
// The scaling calculator: A and B from a measuring range and a result range.
class CModbusUniversalCalcHelpDlg : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 714;
    static constexpr unsigned IDC_MEASURE_FROM = 1511, IDC_MEASURE_TO = 1512, IDC_RESULT_FROM = 1513,
                              IDC_RESULT_TO = 1514;
    explicit CModbusUniversalCalcHelpDlg(QWidget *parent = nullptr);
    ~CModbusUniversalCalcHelpDlg() override;

    double m_a = 0, m_b = 0;

protected:
    void OnOK() override;

private:
    std::unique_ptr<Ui::CModbusUniversalCalcHelpDlg> form_;
};
