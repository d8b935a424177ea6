// CDialogZT436Config: the ZT436's configuration sheet (caption 2240 "konfiguracja") with its
// Password (657 "Hasło"), General (660 "Ogólne"), Network (658 "Sieć") and Inputs (659
// "Wejścia") pages. Opened by CDeviceZT436::EditConfig through zt436_config_dialog with the
// values of the current-data record; the device object builds the 148-byte write (function 6)
// from the form after OK.
//
// The module keeps a 31-character name and 15-character input names: the edits stop there, so
// nothing typed is cut silently. The permitted peer is no part of the module's configuration:
// the restriction starts unticked and what is typed there is not kept. With no addressing
// radio chosen the form keeps the record's byte.
//
// User-interface thread only.
#pragma once

#include <QPushButton>
#include <QString>

#include <memory>

#include "device/zt436_device.h"
#include "ui/property_sheet.h"

namespace Ui {
class CDialogZT436ConfigPassword;
class CDialogZT436ConfigGeneric;
class CDialogZT436ConfigNet;
class CDialogZT436ConfigInputs;
} // namespace Ui

class CDialogZT436ConfigPassword : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 657;
    static constexpr unsigned IDC_STATE = 1009, IDC_LABEL = 2240, IDC_PASSWORD = 1780,
                              IDC_SET_NEW = 1005, IDC_NEW = 1006, IDC_REPEAT = 1007;
    explicit CDialogZT436ConfigPassword(zt436_config_form_t *form, QWidget *parent = nullptr);
    ~CDialogZT436ConfigPassword() override;
    void OnSetNew();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnDestroy() override;

private:
    std::unique_ptr<Ui::CDialogZT436ConfigPassword> form_;
    zt436_config_form_t *f_;
    QString repeat_;
};

class CDialogZT436ConfigGeneric : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 660;
    static constexpr unsigned IDC_NAME = 1782;
    explicit CDialogZT436ConfigGeneric(zt436_config_form_t *form, QWidget *parent = nullptr);
    ~CDialogZT436ConfigGeneric() override;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;

private:
    std::unique_ptr<Ui::CDialogZT436ConfigGeneric> form_;
    zt436_config_form_t *f_;
};

class CDialogZT436ConfigNet : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 658;
    static constexpr unsigned IDC_ETHERNET = 1822, IDC_STATIC = 2384, IDC_BOOTP = 2386,
                              IDC_DHCP = 2392, IDC_ADDRESS = 1818, IDC_MASK = 1819,
                              IDC_GATEWAY = 1820, IDC_RESTRICT = 2390, IDC_PEER = 1826;
    explicit CDialogZT436ConfigNet(zt436_config_form_t *form, QWidget *parent = nullptr);
    ~CDialogZT436ConfigNet() override;
    void Enable();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    std::unique_ptr<Ui::CDialogZT436ConfigNet> form_;
    zt436_config_form_t *f_;
    bool restrict_ = false;
};

class CDialogZT436ConfigInputs : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 659;
    static constexpr unsigned IDC_NAME[ZT436_INPUTS] = {2285, 2286, 2287, 2288};
    static constexpr unsigned IDC_MODE[ZT436_INPUTS] = {2393, 2401, 2402, 2403};
    explicit CDialogZT436ConfigInputs(zt436_config_form_t *form, QWidget *parent = nullptr);
    ~CDialogZT436ConfigInputs() override;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT436ConfigInputs> form_;
    zt436_config_form_t *f_;
    int mode_[ZT436_INPUTS] = {};
};

class CDialogZT436Config : public vqxw::property_sheet {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 2240;
    explicit CDialogZT436Config(QWidget *parent = nullptr);
    ~CDialogZT436Config() override;

    // Filled before DoModal (its title the display name), read after IDOK.
    zt436_config_form_t m_form;
    uint8_t m_version = 0; // stored, gating nothing

protected:
    void OnInitDialog() override;
};

// The runner zt436_config_dialog is set to.
bool RunZT436ConfigSheet(QWidget *parent, zt436_config_form_t &form);
