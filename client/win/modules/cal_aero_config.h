// The calibration stations of a server's configuration: "device" sections of type "CAL_AERO"
// on the path "demo:" with the names of the calibrated transmitter, the fan's inverter and four
// pressure variables, and the nozzle's coefficients C, E, B and P (x 1000).
//
// CDialogConfigSiteCalAero (form 768, "Kalibracja") is the last page of the advanced server
// sheet: it lists the stations of the sheet's configuration and adds, edits and deletes them.
// One station is edited in CDialogConfigCalAeroSelection (form 769) over its own key set (the
// section's keys without "name", "type" and "path": the keys the station writes itself, such
// as "cal_aero_p_default", survive), which reaches the configuration only when the dialog ends
// with OK. The dialog's checks and writes are in cal_aero_config_form_t (no widgets).
//
// The store checks every length before it changes the section and then replaces the section's
// keys at once (DeviceStore); a new station's section is the current time made unique among
// the "device" sections; a renamed station's tunnelled devices follow its new name.
//
// The user-interface thread only.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/config_tree.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"

class CSite;
class CSiteConfig;
class CReportCtrl;

// The nozzle coefficient of an edit's text: "," read as ".", the decimal number times 1000 cut
// toward zero; false for no number, a value not above 0 or one beyond 2000000 (x 1000), checked
// before the conversion.
bool CalAeroConfigCoefficient(const QString &text, int *value);
// A station name may become part of tunnel paths: no "/", ":" or control characters.
bool CalAeroConfigNameAllowed(const QString &name);

// The dialog's fields and rules.
struct cal_aero_config_form_t {
    std::string name_before; // the station's name when the dialog opened (empty for a new one)
    QString name;
    QString cal_dev, fan_dev;
    // The pressure variables' names: Pitot tube, throttle, nozzle, static nozzle.
    std::string vars[4];
    QString coefficients[4]; // C, E, B, P as typed
    int values[4] = {1000, 1000, 600, 1200};

    // The coefficients' texts from values ("%d.%03d").
    void ShowValues();
    // The first refusal's message, 0 when the station may be stored (values then set).
    unsigned Validate(const CSiteConfig &config);
    // The station's keys into the key set; false when a write was refused (its box shown).
    bool Write(CConfigTree &keys) const;
};

// The site's variables, names and display texts (empty without a connected site).
using cal_aero_config_vars_t = std::vector<std::pair<std::string, QString>>;

namespace Ui {
class CDialogConfigCalAeroSelection;
class CDialogConfigSiteCalAero;
} // namespace Ui

class CDialogConfigCalAeroSelection : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 769;
    CDialogConfigCalAeroSelection(CSiteConfig &config, cal_aero_config_vars_t vars,
                                  QWidget *parent = nullptr);
    ~CDialogConfigCalAeroSelection() override;

    cal_aero_config_form_t m_form;
    CConfigTree m_keys;
    // Before the run: the transmitters of the configuration and the site's variables; without
    // either the message (471, 250) and false, and the dialog is not run.
    bool CheckSources();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(vqxw::data_exchange &dx) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::CDialogConfigCalAeroSelection> form_;
    CSiteConfig &m_config;
    cal_aero_config_vars_t m_vars[4]; // per variable box, the stored name appended when missing
    std::vector<QString> m_probes, m_fans;
};

// What the advanced sheet gives the page.
struct cal_aero_config_host {
    CSite *site = nullptr;
    CSiteConfig *config = nullptr;
    bool *modified = nullptr; // raised when the page changed the configuration (may be null)
    // The variables the dialog offers; empty: the site's.
    std::function<cal_aero_config_vars_t()> variables;
};

class CDialogConfigSiteCalAero : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 768;
    static constexpr unsigned IDC_LIST = 1000;
    explicit CDialogConfigSiteCalAero(const cal_aero_config_host &host);
    ~CDialogConfigSiteCalAero() override;

    void FillList();
    // Adds (false) or edits (true) a station through the dialog.
    void EditDevice(bool edit);
    void OnDelete();
    // The selected row's section number below "device", empty when none.
    std::string GetSelectedSection() const;
    CReportCtrl *List() const { return m_list; }

protected:
    void OnInitDialog() override;

private:
    void OnSelectionChanged();
    void Changed();
    std::unique_ptr<Ui::CDialogConfigSiteCalAero> form_;
    cal_aero_config_host m_host;
    CReportCtrl *m_list = nullptr;
    std::vector<std::string> m_sections;
    bool m_built = false;
};

// The site's variables for the dialog.
cal_aero_config_vars_t CalAeroConfigSiteVariables(CSite *site);
