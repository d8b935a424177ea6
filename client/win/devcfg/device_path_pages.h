// The network connection pages of the device sheet: USB, TCP/IP, incoming UDP (plain and
// multiplexed), incoming TCP/IP, relay proxy and BACnet. Each shows the fields of the sheet's
// connection path when the path is of its kind, and its Apply (the sheet runs it when the user
// goes forward or finishes, never back) checks the fields, builds the path by the rules of
// devcfg/connection_path.h, runs the sheet's connection-point check and stores the path in the
// sheet. A refusal shows its box and keeps the page; the sheet's path keeps its value. The
// pages write nothing into the device key set.
//
// Forms: device_path_<kind>_page.ui (controls by id as the constants below name them; the
// interface address of the BACnet page is a line edit taking four octets 0-255). The "..."
// buttons ask the sheet's site for the server's list (USB serial numbers of the kind, BACnet
// addresses seen on the interface); without a site they are disabled.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "ui/property_sheet.h"

class CDeviceSheetLink;
class QComboBox;
class QLineEdit;
struct path_build_t;

namespace Ui {
class CDialogConfigDevicePathUSB;
class CDialogConfigDevicePathInet;
class CDialogConfigDevicePathUDPS;
class CDialogConfigDevicePathUDPSMultiplexed;
class CDialogConfigDevicePathIncoming;
class CDialogConfigDevicePathProxy;
class CDialogConfigDevicePathBacnet;
} // namespace Ui

// What the connection pages share: the sheet, the wizard buttons by the page's place, Apply
// on the way forward.
class CDialogConfigDevicePathPage : public vqxw::property_page {
    Q_OBJECT
public:
    CDialogConfigDevicePathPage(unsigned template_id, CDeviceSheetLink &sheet, QWidget *parent);
    ~CDialogConfigDevicePathPage() override;

    CDeviceSheetLink &DeviceSheet() const { return m_sheet; }
    // Back and Next, Back and Finish on the last page.
    void UpdateWizardButtons();
    // The page's checks and path; false keeps the page (its box shown).
    virtual bool Apply() = 0;

protected:
    bool OnSetActive() override;
    bool OnApply() override;
    // The end of an apply: the refusal's box (field focused), or the path through its
    // connection-point check into the sheet.
    bool StorePath(const path_build_t &built, QWidget *field);
    // The server's list of that kind into a drop-down list, the typed text kept; none_found:
    // the information box of an empty answer.
    void DetectInto(QComboBox *list, uint8_t kind, uint32_t parameter, const std::string &text, unsigned none_found);

private:
    CDeviceSheetLink &m_sheet;
};

class CDialogConfigDevicePathUSB : public CDialogConfigDevicePathPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3186;
    static constexpr unsigned IDC_SERIAL = 1191, IDC_DETECT = 1192;
    explicit CDialogConfigDevicePathUSB(CDeviceSheetLink &sheet, QWidget *parent = nullptr);
    ~CDialogConfigDevicePathUSB() override;
    bool Apply() override;
    void DetectDevices();

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDevicePathUSB> form_;
};

class CDialogConfigDevicePathInet : public CDialogConfigDevicePathPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3191;
    static constexpr unsigned IDC_ADDRESS = 1193, IDC_PORT = 1194;
    explicit CDialogConfigDevicePathInet(CDeviceSheetLink &sheet, QWidget *parent = nullptr);
    ~CDialogConfigDevicePathInet() override;
    bool Apply() override;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDevicePathInet> form_;
};

// The three pages of one port: incoming UDP, multiplexed incoming UDP, incoming TCP/IP.
class CDialogConfigDevicePathPort : public CDialogConfigDevicePathPage {
    Q_OBJECT
public:
    static constexpr unsigned IDC_PORT = 1195;
    CDialogConfigDevicePathPort(unsigned template_id, CDeviceSheetLink &sheet, QWidget *parent);
    ~CDialogConfigDevicePathPort() override;
    bool Apply() override;

protected:
    void OnInitDialog() override;
    // Set by the page's constructor once its form is up.
    void SetPortEdit(QLineEdit *edit);

private:
    QLineEdit *m_port = nullptr;
};

class CDialogConfigDevicePathUDPS : public CDialogConfigDevicePathPort {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3188;
    explicit CDialogConfigDevicePathUDPS(CDeviceSheetLink &sheet, QWidget *parent = nullptr);
    ~CDialogConfigDevicePathUDPS() override;

private:
    std::unique_ptr<Ui::CDialogConfigDevicePathUDPS> form_;
};

class CDialogConfigDevicePathUDPSMultiplexed : public CDialogConfigDevicePathPort {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3189;
    explicit CDialogConfigDevicePathUDPSMultiplexed(CDeviceSheetLink &sheet, QWidget *parent = nullptr);
    ~CDialogConfigDevicePathUDPSMultiplexed() override;

private:
    std::unique_ptr<Ui::CDialogConfigDevicePathUDPSMultiplexed> form_;
};

class CDialogConfigDevicePathIncoming : public CDialogConfigDevicePathPort {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3190;
    explicit CDialogConfigDevicePathIncoming(CDeviceSheetLink &sheet, QWidget *parent = nullptr);
    ~CDialogConfigDevicePathIncoming() override;

private:
    std::unique_ptr<Ui::CDialogConfigDevicePathIncoming> form_;
};

class CDialogConfigDevicePathProxy : public CDialogConfigDevicePathPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3192;
    static constexpr unsigned IDC_ADDRESS = 1196, IDC_PORT = 1197, IDC_PASSWORD = 1198;
    explicit CDialogConfigDevicePathProxy(CDeviceSheetLink &sheet, QWidget *parent = nullptr);
    ~CDialogConfigDevicePathProxy() override;
    bool Apply() override;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDevicePathProxy> form_;
};

class CDialogConfigDevicePathBacnet : public CDialogConfigDevicePathPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 4623;
    static constexpr unsigned IDC_INTERFACE = 1199, IDC_ADDRESS = 1200, IDC_DETECT = 1201;
    explicit CDialogConfigDevicePathBacnet(CDeviceSheetLink &sheet, QWidget *parent = nullptr);
    ~CDialogConfigDevicePathBacnet() override;
    bool Apply() override;
    void DetectDevices();
    // The interface field's four octets: empty octets (and an empty field) read as 0.
    static void InterfaceOctets(const QString &text, unsigned char octets[4]);

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDevicePathBacnet> form_;
};
