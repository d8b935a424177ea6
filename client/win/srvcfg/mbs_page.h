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

// The register types of a binding: 0 float, 1 and 2 16-bit unsigned and signed, 3 and 4 32-bit
// unsigned and signed.
constexpr unsigned kMbsTypeFloat = 0;
constexpr unsigned kMbsTypeU16 = 1;
constexpr unsigned kMbsTypeS16 = 2;
constexpr unsigned kMbsTypeU32 = 3;
constexpr unsigned kMbsTypeS32 = 4;
constexpr unsigned kMbsLastRegister = 65535;

// A binding key: "<register>:<type>" in decimal, or the register, a colon and one other
// character (an older float form such as "100:f"), which is type 0. false for any other key
// (also "enable" and "port"). Numbers beyond 32 bits do not parse.
bool SrvCfgMbsParseKey(const char *key, unsigned *reg, unsigned *type);
// The key of a binding.
std::string SrvCfgMbsKey(unsigned reg, unsigned type);
// The registers a type occupies: 2 for float and 32-bit, else 1.
unsigned SrvCfgMbsWidth(unsigned type);
// The text of a type ("?" outside 0..4).
QString SrvCfgMbsTypeText(unsigned type);
// The type the bulk add gives a variable of that info string (by its first letter).
unsigned SrvCfgMbsTypeOfInfo(const std::string &info);
// The registers the bindings of "mbs" occupy (65536 flags).
std::vector<bool> SrvCfgMbsUsedRegisters(const CSiteConfig &config);
// The first register from start that is free (with the next one, for a two-register type);
// the search runs again from 0 when nothing is found from start. false when no place is left.
bool SrvCfgMbsFindRegister(const std::vector<bool> &used, unsigned start, unsigned type,
                           unsigned *reg);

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
