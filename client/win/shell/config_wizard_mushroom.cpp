/*
 * Wizard page that asks how many climate controllers are wanted and whether to include a
 * thermohygrometer, then creates the devices the configuration lacks. The page is filled from the
 * wizard's configuration copy; going forward validates the number and, if controllers are missing,
 * opens a server sheet on that same copy. The naming and addressing rules sit in a free function
 * that writes only through a store callback, here the sheet's device list page. It reads the
 * configuration again as it goes, so what the callback stores has to show up in the configuration
 * passed in.
 */
#include "shell/config_wizard_mushroom.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include <cstdio>

#include "controls/config_tree.h"
#include "devcfg/device_list_page.h"
#include "shell/shell_string_ids.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/site_sheet.h"
#include "ui/strings.h"

#include "ui_config_wizard_mushroom.h"

// COM1 of the device's documentation is the first serial port of this computer.
const char config_wizard_mushroom_port[] = "serial:/dev/ttyS0";

namespace {

// Device type names, used both to search the configuration and as the type handed to the store.
const char cfg_mush_converter[] = "ZT426";
const char cfg_mush_meteo[] = "ZT652";
const char cfg_mush_controller[] = "ZT620A";
// The device sheet's list mode of the basic server sheet.
constexpr int cfg_mush_sheet_devices = 3;

bool cfg_mush_free(const CSiteConfig &config, const std::string &name)
{
    return config.CheckDeviceOrOutputName(name.c_str(), nullptr, false);
}

std::string cfg_mush_text(unsigned id)
{
    return vqxw::load_string(id).toStdString();
}

std::string cfg_mush_numbered(unsigned id, int n)
{
    return vqxw::format_text(vqxw::load_string(id), n).toStdString();
}

} // namespace

void ConfigWizardAddMushroomDevices(const CSiteConfig &config, int controllers, bool zt652,
                                    const config_wizard_device_store_t &store)
{
    // One key tree serves all the stores: the converter gets it empty, and the address is set anew
    // before each later device.
    CConfigTree keys;
    std::string converter;
    if (const char *have = config.FindDeviceNameByType(cfg_mush_converter)) {
        converter = have;
    } else {
        // The plain name is tried first, then the numbered ones from 1 to 99.
        for (int n = 0; n < 100 && converter.empty(); ++n) {
            const std::string name = n == 0 ? cfg_mush_text(vqxw::IDS_CONFIG_WIZARD_MUSHROOM_CONVERTER)
                                            : cfg_mush_numbered(vqxw::IDS_CONFIG_WIZARD_MUSHROOM_CONVERTER_N, n);
            if (cfg_mush_free(config, name))
                converter = name;
        }
        // The other devices' paths contain the converter's name, so without a stored converter
        // nothing else is added.
        if (converter.empty() || !store(cfg_mush_converter, converter, config_wizard_mushroom_port, keys))
            return;
    }
    if (zt652 && !config.HasTunnelledZT652(converter.c_str())) {
        for (int n = 0; n < 100; ++n) {
            const std::string name = n == 0 ? cfg_mush_text(vqxw::IDS_CONFIG_WIZARD_MUSHROOM_METEO)
                                            : cfg_mush_numbered(vqxw::IDS_CONFIG_WIZARD_MUSHROOM_METEO_N, n);
            if (!cfg_mush_free(config, name))
                continue;
            // The address follows the name tried: the plain name gives 1, the name numbered 2
            // gives 3.
            keys.SetInt("", "address", n + 1);
            store(cfg_mush_meteo, name, "device:" + converter + "/ZT652", keys);
            break;
        }
    }
    // The count is taken again on each turn, so a refused store just moves on to the next number.
    // With hall 1 present and three controllers wanted, 1 is skipped, then 2 and 3 are stored with
    // addresses 2 and 3.
    for (int n = 1; n <= 100 && config.CountDevicesOfType(cfg_mush_controller) < controllers; ++n) {
        const std::string name = cfg_mush_numbered(vqxw::IDS_CONFIG_WIZARD_MUSHROOM_HALL, n);
        if (!cfg_mush_free(config, name))
            continue;
        keys.SetInt("", "address", n);
        // The type is ZT620A, but the path's last part is ZT620.
        store(cfg_mush_controller, name, "device:" + converter + "/ZT620", keys);
    }
}

void ConfigWizardAddMushroomPage()
{
    ConfigWizardAddPage<CDialogConfigWizardStepMushroomDevices>();
}

CDialogConfigWizardStepMushroomDevices::CDialogConfigWizardStepMushroomDevices(CDialogConfigWizard &wizard)
    : config_wizard_page(wizard, IDD), form_(new Ui::CDialogConfigWizardStepMushroomDevices)
{
    form_->setupUi(this);
    form_->id1958->setText(QStringLiteral("PIECZARKARNIA"));
    // The number field is the spin box's own edit (its buddy); digits only.
    form_->id2357->setRange(0, kMaxControllers);
    // Naming the inner edit lets Control<QLineEdit>(IDC_COUNT) reach it later in this class.
    form_->id2357->findChild<QLineEdit *>()->setObjectName(ControlName(IDC_COUNT));
}

// Defined here, where the form's class is complete, as the unique_ptr needs to delete it.
CDialogConfigWizardStepMushroomDevices::~CDialogConfigWizardStepMushroomDevices() = default;

bool CDialogConfigWizardStepMushroomDevices::OnCreatePage()
{
    config_wizard_page::OnCreatePage();
    const int have = wizard_.SiteConfig().CountDevicesOfType(cfg_mush_controller);
    m_controllerCount = have > 0 ? have : 1;
    form_->id2357->setValue(std::min(m_controllerCount, kMaxControllers));
    // Written after setValue, which would overwrite it: with 35 controllers the spin box is given
    // 30, but the text shows 35.
    Control<QLineEdit>(IDC_COUNT)->setText(QString::number(m_controllerCount));
    form_->id2394->setChecked(m_addZt652 != 0);
    return true;
}

int CDialogConfigWizardStepMushroomDevices::OnWizardNext()
{
    m_addZt652 = form_->id2394->isChecked() ? 1 : 0;
    const QString text = Control<QLineEdit>(IDC_COUNT)->text().trimmed();
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Digits beyond any number are a number above the range.
    const qlonglong count = ok ? value : (text.startsWith(QLatin1Char('-')) ? 0 : kMaxControllers);
    // "45" becomes 30 and "-3" becomes 0. Existing controllers are not removed: 35 present against
    // 30 asked creates nothing.
    m_controllerCount = static_cast<int>(std::clamp<qlonglong>(count, 0, kMaxControllers));
    if (wizard_.SiteConfig().CountDevicesOfType(cfg_mush_controller) < m_controllerCount)
        CreateDevices();
    return wizard_.GetNextPage(IDD);
}

void CDialogConfigWizardStepMushroomDevices::CreateDevices()
{
    CSite *site = wizard_.GetSite();
    if (site == nullptr)
        return;
    CSiteConfig &config = wizard_.SiteConfig();
    // The sheet edits the wizard's own copy, so stored devices count at once in the function
    // called below.
    CDialogConfigSite sheet(site, &config, cfg_mush_sheet_devices, this);
    // Without a device list as first page nothing is stored, yet the sheet still opens.
    auto *list = sheet.GetPageCount() > 0 ? dynamic_cast<CDialogConfigSiteDevices *>(sheet.GetPage(0)) : nullptr;
    if (list != nullptr)
        ConfigWizardAddMushroomDevices(config, m_controllerCount, m_addZt652 != 0,
                                       [list](const std::string &type, const std::string &name,
                                              const std::string &path, const CConfigTree &keys) {
                                           return list->StoreDevice(false, std::string(), keys, path, type, name,
                                                                    std::string());
                                       });
    // What the sheet does with them is the user's.
    sheet.DoModal();
}

#include "moc_config_wizard_mushroom.cpp"
