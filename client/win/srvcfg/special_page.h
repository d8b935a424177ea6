// CDialogConfigSiteSpecial: the page "Ustawienia dodatkowe" (form 568) of the advanced server
// sheet: the variable the heliograph's computation uses ("heliograph"), the two constants of the
// mean kinetic temperature ("mkt", kept as the texts typed) and where the map views take their
// tiles from ("map"). The variable list is the site's variables table (config_site_link.h); a
// stored variable the server no longer has stays on the list and selected.
//
// The tile server's address is a host name or address without blanks or control characters;
// its port 1-65535 (empty or 0 is 80).
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "ui/property_sheet.h"

class CConfigTree;
class CSite;
class QRadioButton;

namespace Ui {
class CDialogConfigSiteSpecial;
}

// A decimal number at the start of a text in the C notation (blanks and sign first, a point as
// the separator), whatever the user's locale; a text that starts with no number is 0.
double SrvCfgTextToDouble(const QString &text);

class CDialogConfigSiteSpecial : public vqxw::property_page {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 568;
    static constexpr unsigned IDC_HELIOGRAPH = 5681;
    static constexpr unsigned IDC_VARIABLE = 5683;
    static constexpr unsigned IDC_ENERGY = 5686;
    static constexpr unsigned IDC_GAS = 5689;
    static constexpr unsigned IDC_MAP_LOCAL = 5692;
    static constexpr unsigned IDC_MAP_SERVER = 5693;
    static constexpr unsigned IDC_MAP_ADDRESS = 5695;
    static constexpr unsigned IDC_MAP_PORT = 5697;

    CDialogConfigSiteSpecial(CConfigTree *config, CSite *site, QWidget *parent = nullptr);
    ~CDialogConfigSiteSpecial() override;

  protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

  private:
    std::vector<QRadioButton *> MapButtons() const;

    std::unique_ptr<Ui::CDialogConfigSiteSpecial> form_;
    CConfigTree *config_;
    CSite *site_;
};
