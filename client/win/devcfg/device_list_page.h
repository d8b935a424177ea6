// CDialogConfigSiteDevices: the "Urządzenia" page of the basic server sheet (form 378): the
// devices of the server configuration (except the cumulative counters and the calibration
// station, edited on other pages), sorted by name, with "Dodaj ...", "Edytuj ..." and "Usuń".
// Adding and editing run the device sheet (CDialogConfigDevice) and store its result into the
// device's section when it ended with "Zakończ"; deleting asks first and runs the
// configuration's cascade (CSiteConfig::DeleteDevice). While the device sheet cannot run (its
// general page not registered) adding and editing stay disabled.
//
// DeviceStore is the store without a sheet (the configuration wizard adds devices so): it
// checks every key and value first and writes only when all pass, so a refusal leaves the
// section as it was.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/property_sheet.h"

class CConfigTree;
class CReportCtrl;
class CSite;
class CSiteConfig;

namespace Ui {
class CDialogConfigSiteDevices;
}

// One row of the list: the section's identifier <n> below "device", the name, the kind's
// display name (the type itself when the kind table has none) and the connection path.
struct device_list_row_t {
    std::string section;
    std::string name;
    std::string kind;
    std::string path;
};
// The listed devices of a configuration, in the tree's order.
std::vector<device_list_row_t> DeviceListRows(const CSiteConfig &config);

// Writes one device: the section (empty: a new one by the configuration's unique-name rule),
// a new section made when not editing, its values replaced by "name", "type", "path", the id
// (kept when editing, the next one for a new device or one without) and the key set's root
// keys; a renamed device's tunnelled devices follow its new name. false, nothing written,
// when a value or key is 512 characters or more (warning box 4728 or 4725); *written (may be
// null) gets the section path.
bool DeviceStore(CSiteConfig &config, bool edit, const std::string &section, const CConfigTree &keys,
                 const std::string &path, const std::string &kind, const std::string &name,
                 const std::string &old_name, std::string *written = nullptr);

// Copies the values of a device's section ("device/<n>") into the key set's root, without
// "name", "type" and "path" (the store writes those). false when a value was refused (its
// warning box shown); the key set may then hold part of the section.
bool DeviceSectionKeys(const CSiteConfig &config, const std::string &section, CConfigTree &keys);

// Deletes the device of section "device/<selected>" through the configuration's cascade after
// the questions (over parent): "tunnelled devices follow it" when some do, then "used by an
// alarm output" when it is, else the plain question unless the first was answered. false when
// there is no such device or a question was answered No.
bool DeviceDeleteAsked(QWidget *parent, CSiteConfig &config, const std::string &selected);

class CDialogConfigSiteDevices : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 378;
    static constexpr unsigned IDC_CAPTION = 1079;
    static constexpr unsigned IDC_ADD = 1080;
    static constexpr unsigned IDC_EDIT = 1081;
    static constexpr unsigned IDC_DELETE = 1082;
    static constexpr unsigned IDC_PLACE = 1083;
    static constexpr unsigned IDC_LIST = 1084;

    CDialogConfigSiteDevices(CSiteConfig *config, CSite *site, QWidget *parent = nullptr);
    ~CDialogConfigSiteDevices() override;

    // Rebuilds the list.
    void FillList();
    // The section identifier of the selected row; empty when none.
    std::string GetSelectedSection() const;
    // Adds (false) or edits (true) through the device sheet; false when a stored key or value
    // is too long for the sheet or the store was refused.
    bool EditDevice(bool edit);
    bool StoreDevice(bool edit, const std::string &section, const CConfigTree &keys, const std::string &path,
                     const std::string &kind, const std::string &name, const std::string &old_name);
    // Deletes the selected device after the questions.
    void OnDelete();

    CReportCtrl *List() const { return m_list; }
    // The identifiers of the rows, in the order they were added.
    const std::vector<std::string> &Sections() const { return m_sections; }

protected:
    void OnInitDialog() override;

private:
    void UpdateButtons();

    std::unique_ptr<Ui::CDialogConfigSiteDevices> form_;
    CSiteConfig *m_config;
    CSite *m_site;
    CReportCtrl *m_list = nullptr;
    std::vector<std::string> m_sections;
    bool m_initialised = false;
};
