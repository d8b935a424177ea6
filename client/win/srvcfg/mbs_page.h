// CDialogConfigSiteMBS: the page "MODBUS/TCP" (form 553) of the advanced server sheet. The
// server can serve the current values of chosen variables as input registers (function 04) of
// a Modbus/TCP slave; the page switches the slave on, sets its TCP port and keeps the map of
// register addresses to variables in the section "mbs" of the sheet's configuration copy:
// "enable", "port" and one key "<register>:<type>" per binding whose value is the variable's
// name. Two dialogs edit the map: CDialogConfigMBSReg one binding, CDialogConfigMBSVars many
// variables at once on consecutive free registers. The bindings are written at once by the
// dialogs and by the delete; the page's own keys when it is left.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "srvcfg/config_site_link.h"
#include "srvcfg/mbs_map.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"

class CSite;
class CSiteConfig;
class QTreeWidgetItem;

namespace Ui {
class CDialogConfigSiteMBS;
class CDialogConfigMBSReg;
class CDialogConfigMBSVars;
} // namespace Ui

// The text of a type ("?" outside 0..4).
QString SrvCfgMbsTypeText(unsigned type);

class CDialogConfigSiteMBS : public vqxw::property_page {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 553;
    static constexpr unsigned IDC_ENABLE = 5530;
    static constexpr unsigned IDC_PORT = 5531;
    static constexpr unsigned IDC_LIST = 5532;
    static constexpr unsigned IDC_BULK = 5533;
    static constexpr unsigned IDC_ADD = 5534;
    static constexpr unsigned IDC_EDIT = 5535;
    static constexpr unsigned IDC_DELETE = 5536;

    CDialogConfigSiteMBS(CSiteConfig *config, CSite *site, QWidget *parent = nullptr);
    ~CDialogConfigSiteMBS() override;

    // The binding key of each row, top to bottom.
    std::vector<std::string> RowKeys() const;
    // Selects the rows of those indexes (the others cleared).
    void SelectRows(const std::vector<int> &rows);
    // The binding dialog on the row (-1: a new binding).
    void EditBinding(int row);
    // Question 2358, then the selected rows' keys deleted.
    void DeleteBindings();
    void BulkAdd();

  protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

  private:
    void FillList(bool sorted);
    void OnEnable();
    int CurrentRow() const;

    std::unique_ptr<Ui::CDialogConfigSiteMBS> form_;
    CSiteConfig *config_;
    CSite *site_;
};

class CDialogConfigMBSReg : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 554;
    static constexpr unsigned IDC_ADDRESS = 5540;
    static constexpr unsigned IDC_TYPE = 5541;
    static constexpr unsigned IDC_FILTER = 5542;
    static constexpr unsigned IDC_VARIABLE = 5543;

    explicit CDialogConfigMBSReg(CSite *site, QWidget *parent = nullptr);
    ~CDialogConfigMBSReg() override;

    // In and out: the register, the type code and the variable's name.
    unsigned m_address = 0;
    int m_type = 0;
    std::string m_value;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    void FillVariables();

    std::unique_ptr<Ui::CDialogConfigMBSReg> form_;
    CSite *site_;
    QString filter_;
};

class CDialogConfigMBSVars : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 5456;
    static constexpr unsigned IDC_FILTER = 54560;
    static constexpr unsigned IDC_SELECT_ALL = 54561;
    static constexpr unsigned IDC_CLEAR_ALL = 54562;
    static constexpr unsigned IDC_LIST = 54563;
    static constexpr unsigned IDC_START = 54564;

    CDialogConfigMBSVars(CSiteConfig *config, CSite *site, QWidget *parent = nullptr);
    ~CDialogConfigMBSVars() override;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    void OnFilter(const QString &text);

    std::unique_ptr<Ui::CDialogConfigMBSVars> form_;
    CSiteConfig *config_;
    CSite *site_;
    std::vector<std::string> names_;
    QString filter_;
};
