#include "modules/zt436_config_sheet.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "controls/ipv4_edit.h"
#include "modules/modules_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_zt436_config_generic.h"
#include "ui_zt436_config_inputs.h"
#include "ui_zt436_config_net.h"
#include "ui_zt436_config_password.h"

namespace {

// "Uzupełnij konfigurację adresów !", a row of the climate folder's table.
constexpr unsigned kZt436CompleteAddresses = 2224;

void zt436s_refuse(QWidget *parent, unsigned text)
{
    vqxw::message_box(parent, vqxw::load_string(text), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

const unsigned kZt436ModeTexts[8] = {vqxw::IDS_ZT436_MODE_OFF,          vqxw::IDS_ZT436_MODE_CALIBRATION,
                                vqxw::IDS_ZT436_MODE_K480,         vqxw::IDS_ZT436_MODE_THERMISTOR_TK,
                                vqxw::IDS_ZT436_MODE_0_3V,         vqxw::IDS_ZT436_MODE_BINARY,
                                vqxw::IDS_ZT436_MODE_STATE,        vqxw::IDS_ZT436_MODE_THERMISTOR_TN};

} // namespace

// ---- Password ----

CDialogZT436ConfigPassword::CDialogZT436ConfigPassword(zt436_config_form_t *form, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogZT436ConfigPassword), f_(form)
{
    form_->setupUi(this);
    connect(Control<QAbstractButton>(IDC_SET_NEW), &QAbstractButton::toggled, this,
            [this] { OnSetNew(); });
}

CDialogZT436ConfigPassword::~CDialogZT436ConfigPassword() = default;

void CDialogZT436ConfigPassword::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(Control<QLineEdit>(IDC_PASSWORD), f_->password.password);
    dx.check(Control<QAbstractButton>(IDC_SET_NEW), f_->password.set_new_password);
    dx.text(Control<QLineEdit>(IDC_NEW), f_->password.new_password, 15);
    dx.text(Control<QLineEdit>(IDC_REPEAT), repeat_, 15);
}

void CDialogZT436ConfigPassword::OnInitDialog()
{
    const bool protected_ = f_->password.protected_by_password;
    if (protected_)
        Control<QLabel>(IDC_STATE)->setText(vqxw::load_string(vqxw::IDS_ZT_NET_PASSWORD_PROTECTED));
    Control(IDC_LABEL)->setEnabled(protected_);
    Control(IDC_PASSWORD)->setEnabled(protected_);
    UpdateData(false);
    OnSetNew();
}

void CDialogZT436ConfigPassword::OnSetNew()
{
    const bool on = Control<QAbstractButton>(IDC_SET_NEW)->isChecked();
    Control(IDC_NEW)->setEnabled(on);
    Control(IDC_REPEAT)->setEnabled(on);
}

bool CDialogZT436ConfigPassword::OnKillActive()
{
    if (!UpdateData(true))
        return false;
    if (f_->password.protected_by_password && f_->password.password.isEmpty()) {
        zt436s_refuse(this, vqxw::IDS_ZT_NET_ENTER_PASSWORD);
        return false;
    }
    if (f_->password.set_new_password && f_->password.new_password != repeat_) {
        zt436s_refuse(this, vqxw::IDS_ZT_NET_PASSWORD_NOT_REPEATED);
        return false;
    }
    return true;
}

void CDialogZT436ConfigPassword::OnDestroy()
{
    ZtNetWipe(repeat_);
    for (unsigned id : {IDC_PASSWORD, IDC_NEW, IDC_REPEAT})
        Control<QLineEdit>(id)->clear();
}

// ---- General ----

CDialogZT436ConfigGeneric::CDialogZT436ConfigGeneric(zt436_config_form_t *form, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogZT436ConfigGeneric), f_(form)
{
    form_->setupUi(this);
}

CDialogZT436ConfigGeneric::~CDialogZT436ConfigGeneric() = default;

void CDialogZT436ConfigGeneric::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(Control<QLineEdit>(IDC_NAME), f_->name, 31);
}

// ---- Network ----

namespace {
const unsigned kNetModeIds[3] = {CDialogZT436ConfigNet::IDC_STATIC, CDialogZT436ConfigNet::IDC_BOOTP,
                                 CDialogZT436ConfigNet::IDC_DHCP};
const unsigned kNetAddressIds[3] = {CDialogZT436ConfigNet::IDC_ADDRESS, CDialogZT436ConfigNet::IDC_MASK,
                                    CDialogZT436ConfigNet::IDC_GATEWAY};
} // namespace

CDialogZT436ConfigNet::CDialogZT436ConfigNet(zt436_config_form_t *form, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogZT436ConfigNet), f_(form)
{
    form_->setupUi(this);
    for (unsigned id : {IDC_STATIC, IDC_BOOTP, IDC_DHCP, IDC_RESTRICT})
        connect(Control<QAbstractButton>(id), &QAbstractButton::toggled, this, [this] { Enable(); });
}

CDialogZT436ConfigNet::~CDialogZT436ConfigNet() = default;

void CDialogZT436ConfigNet::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.combo_index(Control<QComboBox>(IDC_ETHERNET), f_->ethernet);
    if (!dx.saving()) {
        for (int i = 0; i < 3; ++i)
            Control<QAbstractButton>(kNetModeIds[i])->setChecked(f_->ip_config == i);
    } else {
        for (int i = 0; i < 3; ++i)
            if (Control<QAbstractButton>(kNetModeIds[i])->isChecked())
                f_->ip_config = i;
    }
    dx.check(Control<QAbstractButton>(IDC_RESTRICT), restrict_);
}

void CDialogZT436ConfigNet::OnInitDialog()
{
    for (int i = 0; i < 3; ++i)
        Control<vqxw::ipv4_edit>(kNetAddressIds[i])->SetAddress(f_->address[i]);
    // The module keeps no permitted peer.
    Control<vqxw::ipv4_edit>(IDC_PEER)->SetAddress(0);
    restrict_ = false;
    UpdateData(false);
    Enable();
}

void CDialogZT436ConfigNet::Enable()
{
    const bool fixed = Control<QAbstractButton>(IDC_STATIC)->isChecked();
    for (unsigned id : kNetAddressIds)
        Control(id)->setEnabled(fixed);
    Control(IDC_PEER)->setEnabled(Control<QAbstractButton>(IDC_RESTRICT)->isChecked());
}

bool CDialogZT436ConfigNet::OnKillActive()
{
    if (!UpdateData(true))
        return false;
    uint32_t addresses[3] = {};
    for (int i = 0; i < 3; ++i) {
        const vqxw::ipv4_value v = Control<vqxw::ipv4_edit>(kNetAddressIds[i])->Address();
        if (!v.valid || v.empty) {
            zt436s_refuse(this, kZt436CompleteAddresses);
            return false;
        }
        addresses[i] = v.address;
    }
    if (restrict_) {
        const vqxw::ipv4_value v = Control<vqxw::ipv4_edit>(IDC_PEER)->Address();
        if (!v.valid || v.empty) {
            zt436s_refuse(this, kZt436CompleteAddresses);
            return false;
        }
    }
    for (int i = 0; i < 3; ++i)
        f_->address[i] = addresses[i];
    return true;
}

// ---- Inputs ----

CDialogZT436ConfigInputs::CDialogZT436ConfigInputs(zt436_config_form_t *form, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogZT436ConfigInputs), f_(form)
{
    form_->setupUi(this);
}

CDialogZT436ConfigInputs::~CDialogZT436ConfigInputs() = default;

void CDialogZT436ConfigInputs::DoDataExchange(vqxw::data_exchange &dx)
{
    for (int k = 0; k < ZT436_INPUTS; ++k) {
        dx.text(Control<QLineEdit>(IDC_NAME[k]), f_->input_name[k], 15);
        if (!dx.saving())
            mode_[k] = f_->input_type[k] < 8 ? f_->input_type[k] : -1;
        dx.combo_index(Control<QComboBox>(IDC_MODE[k]), mode_[k]);
        // A mode the list does not have stays as the module has it.
        if (dx.saving() && mode_[k] >= 0)
            f_->input_type[k] = static_cast<uint8_t>(mode_[k]);
    }
}

void CDialogZT436ConfigInputs::OnInitDialog()
{
    for (unsigned id : IDC_MODE) {
        auto *combo = Control<QComboBox>(id);
        combo->clear();
        for (unsigned text : kZt436ModeTexts)
            combo->addItem(vqxw::load_string(text));
    }
    UpdateData(false);
}

// ---- the sheet ----

CDialogZT436Config::CDialogZT436Config(QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_ZT_NET_CONFIG_CAPTION), parent)
{
    AddPage(new CDialogZT436ConfigPassword(&m_form));
    AddPage(new CDialogZT436ConfigGeneric(&m_form));
    AddPage(new CDialogZT436ConfigNet(&m_form));
    AddPage(new CDialogZT436ConfigInputs(&m_form));
}

CDialogZT436Config::~CDialogZT436Config() = default;

void CDialogZT436Config::OnInitDialog()
{
    SetDisplayName(m_form.title);
    vqxw::property_sheet::OnInitDialog();
}

bool RunZT436ConfigSheet(QWidget *parent, zt436_config_form_t &form)
{
    CDialogZT436Config sheet(parent);
    sheet.m_form = form;
    sheet.m_version = form.protocol;
    const bool ok = sheet.DoModal() == vqxw::IDOK;
    if (ok)
        form = sheet.m_form;
    ZtNetWipe(sheet.m_form.password);
    return ok;
}
