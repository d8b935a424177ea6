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

namespace Ui {
class CModbusUniversalEditDlg;
}
// The register editor over one register of the page's map (its groups replaced by the group
// dialog). After OK m_reg holds every field the editor sets.
class CModbusUniversalEditDlg : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 310;
    static constexpr unsigned IDC_STANDARD = 1521, IDC_PROTOCOL = 1522, IDC_REGISTER = 1523, IDC_KIND = 1524,
                              IDC_TYPE = 1525, IDC_NAME = 1526, IDC_DESCRIPTION = 1527, IDC_UNIT = 1528,
                              IDC_GROUP = 1529, IDC_GROUPS = 1530, IDC_READ_ONLY = 1531, IDC_SEPARATE = 1532,
                              IDC_SCALE = 1533, IDC_A = 1534, IDC_B = 1535, IDC_CALC = 1536, IDC_FILTER = 1537,
                              IDC_FILTER_VALUE = 1538, IDC_BIT = 1539, IDC_BIT_NUMBER = 1540, IDC_RANGE = 1541,
                              IDC_FROM = 1542, IDC_TO = 1543, IDC_DECIMALS = 1544;
    // filled: the register's fields are shown (an existing register or a copy); otherwise the
    // editor starts as for a new, empty register.
    CModbusUniversalEditDlg(bool editing, bool filled, CModbusUniversalMap &map, long edited,
                            const modbus_universal_reg_t &reg, QWidget *parent = nullptr);
    ~CModbusUniversalEditDlg() override;

    modbus_universal_reg_t m_reg;
    // The controls' contents as the checks of OK take them.
    modbus_reg_edit_form_t Form() const;
    void OnGroups();
    void OnCalc();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnScaleChanged();
    void DecimalsRule();
    void OnFilterChanged();
    void OnReadOnlyChanged();
    void OnRangeChanged();
    void OnBitChanged();
    void OnKindChanged();
    std::unique_ptr<Ui::CModbusUniversalEditDlg> form_;
    bool m_editing, m_filled;
    CModbusUniversalMap &m_map;
    long m_edited;
    unsigned m_group_at_open = 0;
};

// The set editor's five lines as chosen (texts untrimmed; -1 for no choice), the checks of its
// OK and the values they take.
struct modbus_set_edit_form_t {
    bool change_unit = false, change_group = false, change_read_only = false, change_filter = false,
         change_decimals = false;
    int unit = 0;      // position in ModbusUnits(), -1 none
    std::string group; // the name chosen, empty for none
    bool read_only = false;
    bool filter = false;
    std::string filter_value;
    std::string decimals;

    // Taken by Accept.
    unsigned group_id = 0;
    double filter_coefficient = 0;
    unsigned decimals_count = 0;

    // The checks of OK in order, over the lines marked for change (the map's groups give the
    // group's id); the first refusal.
    modbus_refusal_t Accept(const CModbusUniversalMap &map);
    // The accepted values of the lines marked for change into one register. The rules of a
    // register stay kept: an input register stays read only, a bit register unfiltered, and a
    // register made read only loses its write range.
    void ApplyTo(modbus_universal_reg_t &reg) const;
};

// Applies an accepted set form to the registers of map at positions, then puts the whole map
// back in its order.
void ModbusApplySet(CModbusUniversalMap &map, const std::vector<size_t> &positions, const modbus_set_edit_form_t &form);

namespace Ui {
class CModbusUniversalEditSetDlg;
}
class CModbusUniversalEditSetDlg : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4611;
    static constexpr unsigned IDC_LIST = 1550, IDC_CHANGE_UNIT = 1553, IDC_UNIT = 1554, IDC_CHANGE_GROUP = 1555,
                              IDC_GROUP = 1556, IDC_GROUPS = 1557, IDC_CHANGE_READ_ONLY = 1558, IDC_READ_ONLY = 1559,
                              IDC_CHANGE_FILTER = 1560, IDC_FILTER = 1561, IDC_FILTER_VALUE = 1562,
                              IDC_CHANGE_DECIMALS = 1563, IDC_DECIMALS = 1564;
    CModbusUniversalEditSetDlg(CModbusUniversalMap &map, std::vector<size_t> positions, QWidget *parent = nullptr);
    ~CModbusUniversalEditSetDlg() override;

    // After OK: the lines and their values as accepted.
    modbus_set_edit_form_t m_result;
    modbus_set_edit_form_t Form() const;
    CReportCtrl *List() const { return m_list; }
    void OnGroups();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillList();
    void Follow();
    std::unique_ptr<Ui::CModbusUniversalEditSetDlg> form_;
    CModbusUniversalMap &m_map;
    std::vector<size_t> m_positions;
    CReportCtrl *m_list = nullptr;
    bool m_read_only_locked = false, m_filter_locked = false;
    unsigned m_group_at_open = 0;
};

// Whether a value the write dialog checked is a number the register takes: a real when it is
// scaled or of value type float, else a whole number of 32 bits (signed or not).
bool ModbusWriteValueIsNumber(const modbus_universal_reg_t &reg, const std::string &value);

namespace Ui {
class CModbusUniversalSaveDlg;
}
// The value-write dialog of one register.
class CModbusUniversalSaveDlg : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 328;
    static constexpr unsigned IDC_NAME = 1571, IDC_DESCRIPTION = 1572, IDC_VALUE = 1573, IDC_RANGE = 1574;
    CModbusUniversalSaveDlg(const modbus_universal_reg_t &reg, const QString &current, QWidget *parent = nullptr);
    ~CModbusUniversalSaveDlg() override;

    // After OK: the value trimmed, with a point.
    std::string m_value;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CModbusUniversalSaveDlg> form_;
    modbus_universal_reg_t m_reg;
    QString m_current;
};
