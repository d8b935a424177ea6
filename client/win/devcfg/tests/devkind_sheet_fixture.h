// A device sheet for the tests of the general page and the connection pages: a wizard-mode
// sheet on the layer's property sheet that holds what the device sheet holds for its pages
// (CDeviceSheetLink) over a configuration of the test. The connection pages of this folder are
// made by their makers; any other page it is asked for (serial, tunnel, model pages) is a
// plain page of that form id. Its connection-point check runs FindPathConflict; a conflict
// asks a Yes/No box ("konflikt: <name>"), Yes ignores it.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "devcfg/connection_path.h"
#include "devcfg/device_general_page.h"
#include "devcfg/device_kind.h"
#include "devcfg/device_pages.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"

class devkind_sheet : public vqxw::property_sheet, public CDeviceSheetLink {
public:
    // The general page first (general), or the connection page of first_page alone.
    explicit devkind_sheet(const char *config_text = "", unsigned first_page = CDialogConfigDeviceGeneral::IDD)
        : vqxw::property_sheet(1540, QStringLiteral("Konfiguracja urządzenia"))
    {
        cfg_parse_text(config.Tree(), config_text);
        SetWizardMode(true);
        AddPage(first_page, QString(), [this, first_page] { return make(first_page); });
    }

    CSite *Site() const override { return nullptr; }
    CSiteConfig *Config() const override { return const_cast<CSiteConfig *>(&config); }
    const std::string &SectionPath() const override { return section; }
    bool IsEdit() const override { return edit; }
    CConfigTree &DeviceKeys() override { return keys; }
    const std::string &KindKey() const override { return kind; }
    void SetKindKey(const std::string &k) override { kind = k; }
    const std::string &DeviceName() const override { return name; }
    void SetDeviceName(const std::string &n) override { name = n; }
    const std::string &ConnectionPath() const override { return path; }
    void SetConnectionPath(const std::string &p) override { path = p; }
    void SetConnectionPage(unsigned id) override { connection_page = id; }
    void SetSerialPortMode(bool on) override { serial_port_mode = on; }
    void SetModelPage(unsigned id) override { model_page = id; }

    void RebuildPages(vqxw::property_page *page) override
    {
        int index = -1;
        for (int i = 0; i < GetPageCount(); i++)
            if (GetPage(i) == page)
                index = i;
        // The layer removes behind the page shown; while the first page is being made it is
        // the only one.
        if (index < 0 || (index != GetActiveIndex() && index + 1 != GetPageCount()))
            return;
        if (index == GetActiveIndex())
            RemovePagesAfterActive();
        for (unsigned id : {connection_page, model_page})
            if (id != 0 && FindPage(id) < 0)
                AddPage(id, QString(), [this, id] { return make(id); });
    }

    bool CheckPathConflict(const std::string &p, bool with_kind_sharing, bool with_message) override
    {
        checks.push_back(p + (with_kind_sharing ? " shared" : " alone"));
        const cfg_node_t *other = FindPathConflict(config.Tree(), section, kind.c_str(), p, with_kind_sharing);
        if (other == nullptr)
            return true;
        if (!with_message)
            return false;
        const char *other_name = cfg_get_value(config.Tree(), other, "name");
        return vqxw::message_box(this, QStringLiteral("konflikt: ") + QString::fromUtf8(other_name ? other_name : "?"),
                                 QString(), vqxw::MB_ICONERROR | vqxw::MB_YESNO) == vqxw::IDYES;
    }

    CSiteConfig config;
    CConfigTree keys;
    std::string section = "device/100";
    bool edit = false;
    std::string kind, name, path;
    unsigned connection_page = 0, model_page = 0;
    bool serial_port_mode = false;
    std::vector<std::string> checks; // the connection-point checks asked: "<path> shared|alone"

private:
    vqxw::property_page *make(unsigned id)
    {
        if (id == CDialogConfigDeviceGeneral::IDD)
            return MakeDeviceGeneralPage(*this);
        if (vqxw::property_page *page = MakeDevicePathPage(id, *this))
            return page;
        return new vqxw::property_page(id);
    }
};
