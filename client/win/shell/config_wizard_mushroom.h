// The configuration wizard's page of the mushroom-house devices (496,
// CDialogConfigWizardStepMushroomDevices), on the path of that installation type: the number of
// growing-hall climate controllers (ZT620A) and whether a thermohygrometer (ZT652) is wanted,
// all attached to one ZT426 converter on the first serial port, which is added when the
// configuration has none. The devices are stored into the wizard's configuration copy through
// the device list page of the basic server sheet, which then opens on them; they reach the
// server with "Zakończ".
//
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/config_wizard.h"

class CConfigTree;
class CSiteConfig;

namespace Ui {
class CDialogConfigWizardStepMushroomDevices;
}

// The converter's path: the first serial port.
extern const char config_wizard_mushroom_port[];

// Stores one new device (type, name, path, further root keys); false when refused.
using config_wizard_device_store_t =
    std::function<bool(const std::string &type, const std::string &name, const std::string &path, const CConfigTree &keys)>;
// The devices a configuration lacks for `controllers` halls (and the thermohygrometer when
// zt652), each handed to store in turn: the converter when there is none (no free name: nothing
// at all), the thermohygrometer unless one is attached to the converter already, the halls
// "Hala <n>" (n up to 100, a name in use skipped) with "address" n until there are enough
// controllers. Names are free when no device and no alarm output has them.
void ConfigWizardAddMushroomDevices(const CSiteConfig &config, int controllers, bool zt652,
                                    const config_wizard_device_store_t &store);

// Registers the page into the wizard.
void ConfigWizardAddMushroomPage();

class CDialogConfigWizardStepMushroomDevices : public config_wizard_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES;
    static constexpr unsigned IDC_TITLE = 1958, IDC_COUNT = 2195, IDC_SPIN = 2357, IDC_ZT652 = 2394;
    static constexpr int kMaxControllers = 30;

    explicit CDialogConfigWizardStepMushroomDevices(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepMushroomDevices() override;

    bool OnCreatePage() override;
    int OnWizardNext() override;
    // The devices into the wizard's configuration through the device list's sheet.
    void CreateDevices();

    int m_controllerCount = 1;
    int m_addZt652 = 1;

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepMushroomDevices> form_;
};
