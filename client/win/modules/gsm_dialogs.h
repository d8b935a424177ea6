// The GSM modem's dialogs (the SIM unlocked by its PUK, CDialogGSMPUK; one SMS sent through the
// modem, the sheet CDialogGSMSendSMS with its pages Data, Centre, Validity and Options), the
// VIV2UDO gateway's settings collisions (CDialogVIV2UDOCollision) and the I-7188E converter's
// information (CDialogI7188EInfo). The device objects of device/gsm_device.h read what they
// show, run them through their slots and send what OK left (functions 12 and 13).
//
// The server builds modem commands from the numbers and the text: a number is "+" and digits
// (at most 20), a text at most 160 characters without Ctrl-Z or ESC (they end or cancel the
// modem's text entry); the PUK and the PIN are digits only. The PUK and the PIN are shown
// masked, never logged, and their fields are cleared once the dialog has handed them over.
//
// The user-interface thread only.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "device/gsm_device.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"

namespace Ui {
class CDialogGSMPUK;
class CDialogGSMSendSMSData;
class CDialogGSMSendSMSCentre;
class CDialogGSMSendSMSVP;
class CDialogGSMSendSMSOptions;
class CDialogVIV2UDOCollision;
class CDialogI7188EInfo;
}

// ---- Rules without widgets ---------------------------------------------------------------

constexpr int GSM_NUMBER_MAX = 20;
constexpr int GSM_SMS_TEXT_MAX = 160;

// A telephone number the modem is given: an optional leading "+" and 1..20 characters in all,
// the rest digits.
bool GsmNumberValid(const QString &number);
// An SMS text: at most 160 characters (and as many bytes, what the request carries), no Ctrl-Z
// and no ESC.
bool GsmSmsTextValid(const QString &text);
// Digits only (empty counts as digits only).
bool GsmDigitsOnly(const QString &text);
// The relative validity period's text of a slider position (0..255).
QString GsmValidityText(int position);
// The slider range of a validity radio (index 0..3: 1943, 1945, 1946, 1947); the slider starts
// at its top.
std::pair<int, int> GsmValidityRange(int index);
// The coding scheme's radio index of a stored DCS (0, 240..243; any other value 0), and back.
int GsmCodingIndex(uint8_t dcs);
uint8_t GsmCodingOfIndex(int index);
// The collision dialog's text of what the gateway sent (has_data false: none read).
QString Viv2udoCollisionText(bool has_data, const vqxc_viv2udo_collisions_t &record);
// The seven texts of the information dialog in control order 1646..1652.
std::array<QString, 7> I7188eInfoTexts(const vqxs_i7188e_info_t &info,
                                       const vqxs_i7188e_net_t &net);

// ---- The PUK dialog ----------------------------------------------------------------------

class CDialogGSMPUK : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 353;
    static constexpr unsigned IDC_PUK = 1957;
    static constexpr unsigned IDC_PIN = 1958;

    explicit CDialogGSMPUK(const QString &title, QWidget *parent = nullptr);
    ~CDialogGSMPUK() override;

    // After IDOK: the codes, NUL-terminated (the caller wipes them).
    vqxc_gsm_puk_t m_codes{};

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    std::unique_ptr<Ui::CDialogGSMPUK> form_;
};

bool RunGsmPukDialog(QWidget *parent, gsm_puk_form_t &form);

// ---- The SMS sheet -----------------------------------------------------------------------

class CDialogGSMSendSMS;

class CDialogGSMSendSMSData : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 250;
    static constexpr unsigned IDC_RECIPIENT = 1931;
    static constexpr unsigned IDC_TEXT = 1932;

    explicit CDialogGSMSendSMSData(CDialogGSMSendSMS &sheet);
    ~CDialogGSMSendSMSData() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;
    bool OnApply() override;

private:
    CDialogGSMSendSMS &sheet_;
    std::unique_ptr<Ui::CDialogGSMSendSMSData> form_;
};

class CDialogGSMSendSMSCentre : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 354;
    static constexpr unsigned IDC_SIM = 1933;
    static constexpr unsigned IDC_OTHER = 1934;
    static constexpr unsigned IDC_SIM_TEXT = 1951;
    static constexpr unsigned IDC_NUMBER = 1005;

    explicit CDialogGSMSendSMSCentre(CDialogGSMSendSMS &sheet);
    ~CDialogGSMSendSMSCentre() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    void Enable();

    CDialogGSMSendSMS &sheet_;
    std::unique_ptr<Ui::CDialogGSMSendSMSCentre> form_;
};

class CDialogGSMSendSMSVP : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 355;
    static constexpr unsigned IDC_SLIDER = 1944;
    static constexpr unsigned IDC_VALUE = 1949;
    // The range radios in index order.
    static constexpr unsigned IDC_RANGES[4] = {1943, 1945, 1946, 1947};

    explicit CDialogGSMSendSMSVP(CDialogGSMSendSMS &sheet);
    ~CDialogGSMSendSMSVP() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    void ApplyRange(int index);
    void ShowValue();

    CDialogGSMSendSMS &sheet_;
    std::unique_ptr<Ui::CDialogGSMSendSMSVP> form_;
};

class CDialogGSMSendSMSOptions : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 251;
    static constexpr unsigned IDC_CODINGS[5] = {1936, 1938, 1939, 1940, 1941};
    static constexpr unsigned IDC_MR = 1937;
    static constexpr unsigned IDC_PID = 1942;

    explicit CDialogGSMSendSMSOptions(CDialogGSMSendSMS &sheet);
    ~CDialogGSMSendSMSOptions() override;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;

private:
    CDialogGSMSendSMS &sheet_;
    std::unique_ptr<Ui::CDialogGSMSendSMSOptions> form_;
    int m_coding = 0, m_mr = 0, m_pid = 0;
};

class CDialogGSMSendSMS : public vqxw::property_sheet {
    Q_OBJECT
public:
    // The sheet is named by its caption's string.
    static constexpr unsigned IDD = 1518;

    explicit CDialogGSMSendSMS(const gsm_sms_form_t &form, QWidget *parent = nullptr);
    ~CDialogGSMSendSMS() override;

    // What the pages hold (the caller reads them after IDOK).
    QString m_sim_centre; // the SIM card's centre (shown, preset)
    QString m_centre;     // the chosen centre
    QString m_recipient, m_text;
    int m_vp = 196; // a fresh sheet: 30 days
    uint8_t m_dcs = 0, m_pid = 0, m_mr = 0;

    void TakeResult(gsm_sms_form_t &form) const;
};

bool RunGsmSendSmsSheet(QWidget *parent, gsm_sms_form_t &form);

// ---- The gateway's collisions and the converter's information ------------------------------

class CDialogVIV2UDOCollision : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 702;
    static constexpr unsigned IDC_TEXT = 2972;

    explicit CDialogVIV2UDOCollision(const viv2udo_collision_form_t &form,
                                     QWidget *parent = nullptr);
    ~CDialogVIV2UDOCollision() override;

protected:
    void OnInitDialog() override;

private:
    const viv2udo_collision_form_t &form_data_;
    std::unique_ptr<Ui::CDialogVIV2UDOCollision> form_;
};

bool RunViv2udoCollisionDialog(QWidget *parent, const viv2udo_collision_form_t &form);

class CDialogI7188EInfo : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 231;
    static constexpr unsigned IDC_FIRST = 1646; // .. 1652

    explicit CDialogI7188EInfo(const i7188e_info_form_t &form, QWidget *parent = nullptr);
    ~CDialogI7188EInfo() override;

protected:
    void OnInitDialog() override;

private:
    const i7188e_info_form_t &form_data_;
    std::unique_ptr<Ui::CDialogI7188EInfo> form_;
};

bool RunI7188eInfoDialog(QWidget *parent, const i7188e_info_form_t &form);
