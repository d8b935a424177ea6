// CDialogConfigDevicePathTunnel: the connection page of a device reached through another
// device of the server (form 3187): the parent (a device of a kind others may connect
// through) and one of its inputs, by the parent's kind, make "device:<parent>/<input>". A
// serial gateway parent ("I7188E", "VIV2UDO") brings the serial page in settings mode after
// this page, which appends the line's settings.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "devcfg/device_page.h"

class CSiteConfig;

namespace Ui {
class CDialogConfigDevicePathTunnel;
}

// The inputs of a parent device by its kind and its own path (the converter's: the "port"
// keys of its section, read from config by its name), in list order.
std::vector<std::string> TunnelParentInputs(const CSiteConfig &config, const char *parent_name,
                                            const char *kind, const char *parent_path);
// Whether a parent of that kind is a serial gateway (its line's settings follow the input).
bool TunnelParentIsSerialGateway(const char *kind);

class CDialogConfigDevicePathTunnel : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3187;
    static constexpr unsigned IDC_PARENT = 1060;
    static constexpr unsigned IDC_INPUT = 1061;

    explicit CDialogConfigDevicePathTunnel(CDialogConfigDevice &sheet);
    ~CDialogConfigDevicePathTunnel() override;

    bool Apply() override;
    // Refills the inputs for the parent chosen, and sets the extra page by its kind.
    void FillPorts();
    // Appends prefix + 1..count.
    static void AddNumberedPorts(std::vector<std::string> &out, const char *prefix, unsigned count);

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    bool OnSetActive() override;

private:
    std::unique_ptr<Ui::CDialogConfigDevicePathTunnel> form_;
    std::string m_settings;
};
