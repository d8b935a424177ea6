// Switched measurements: sets of measuring points that a ZT821 relay module switches onto one
// measured variable of the server. Each set is a device section of kind "CUMULATIVE" on the
// path "demo:"; the engine reads its keys ("cumulative_switch_name", "cumulative_var_name",
// "cumulative_input_count", "cumulative_switch_time", "input1".."input8").
//
// CDialogConfigSiteCumulativeDevices (form 653) is a page of the advanced server sheet: it
// lists the sets of the sheet's configuration and adds, edits and deletes them. One set is
// edited in CDialogConfigCumulativeDevicesSelection (form 652) over its own key set (the
// section's keys without "name", "type" and "path"), which reaches the configuration only when
// the dialog ends with OK (CumulativeStore). The dialog's checks and writes are in
// cumulative_form_t (no widgets) for the tests.
//
// The store checks every length before it changes the section: a key or value of 512
// characters or more is refused (its warning box) and the section stays as it was.
//
// The user-interface thread only.
#pragma once

#include <QString>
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

// The dialog's fields and rules.
struct cumulative_form_t {
    std::string name_before; // the set's name before editing (empty for a new set)
    QString name, switch_name;
    std::string var_name;
    QString count, time;
    std::vector<QString> inputs; // the point names of the rows shown

    // The rows' texts into the key set as "input<k>" (k from 1); an overlong one is skipped.
    void KeepRows(CConfigTree &keys) const;
    // The rows for the count text from the key set ("Pomiar<k>" for a missing name); false
    // and no rows for a count outside 1..8.
    bool BuildRows(const CConfigTree &keys);
    // The first refusal's message, 0 when the set may be stored.
    unsigned Validate(const CSiteConfig &config) const;
    // The set's keys into the key set; false when a write was refused (its box shown).
    bool Write(CConfigTree &keys) const;
};

// Writes a set into its section (created for a new set): the section's keys replaced by
// "name", "type", "path", a new set's "id" and the key set's keys; a renamed set's tunnelled
// devices follow the new name. false, the section unchanged, when a key or value is too long.
bool CumulativeStore(CSiteConfig &config, bool is_new, const std::string &section, const CConfigTree &keys,
                     const std::string &name, const std::string &old_name);
// The section of a new set: "device/<now>", lowered while taken.
std::string CumulativeNewSection(const CSiteConfig &config);

// The site's variables, names and display texts (empty without a connected site).
using cumulative_vars_t = std::vector<std::pair<std::string, QString>>;
cumulative_vars_t CumulativeSiteVariables(CSite *site);

namespace Ui {
class CDialogConfigCumulativeDevicesSelection;
}
class CDialogConfigCumulativeDevicesSelection : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 652;
    static constexpr unsigned IDC_LIST = 1345;
    CDialogConfigCumulativeDevicesSelection(CSiteConfig &config, cumulative_vars_t vars, QWidget *parent = nullptr);
    ~CDialogConfigCumulativeDevicesSelection() override;

    cumulative_form_t m_form;
    CConfigTree m_keys;
    CReportCtrl *List() const { return m_list; }
    // Before the run: the ZT821 modules of the configuration and the site's variables; without
    // either the message (249, 250) and false, and the dialog is not run.
    bool CheckSources();
    // The count edit lost the focus: the typed names kept, the rows built for the new count.
    void RebuildInputRows();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(vqxw::data_exchange &dx) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TakeRows();
    void ShowRows();
    std::unique_ptr<Ui::CDialogConfigCumulativeDevicesSelection> form_;
    CSiteConfig &m_config;
    cumulative_vars_t m_vars;
    std::vector<QString> m_switches;
    CReportCtrl *m_list = nullptr;
};

namespace Ui {
class CDialogConfigSiteCumulativeDevices;
}
class CDialogConfigSiteCumulativeDevices : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 653;
    static constexpr unsigned IDC_LIST = 1335;
    CDialogConfigSiteCumulativeDevices(CSiteConfig *config, CSite *site);
    ~CDialogConfigSiteCumulativeDevices() override;

    void FillList();
    // Adds (false) or edits (true) a set through the dialog.
    void EditDevice(bool edit);
    bool StoreDevice(bool is_new, const std::string &section, const CConfigTree &keys, const std::string &name,
                     const std::string &old_name);
    void OnDelete();
    // The selected row's section number below "device", empty when none.
    std::string GetSelectedSection() const;
    CReportCtrl *List() const { return m_list; }

protected:
    void OnInitDialog() override;

private:
    void OnSelectionChanged();
    std::unique_ptr<Ui::CDialogConfigSiteCumulativeDevices> form_;
    CSiteConfig *m_config;
    CSite *m_site;
    CReportCtrl *m_list = nullptr;
    std::vector<std::string> m_sections;
    bool m_built = false;
};

void DeviceRegisterCumulativePage();
