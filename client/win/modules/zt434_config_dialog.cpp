#include "modules/zt434_config_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "controls/ipv4_edit.h"
#include "modules/modules_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_zt434_config_dialog.h"

namespace {

// "Uzupełnij konfigurację adresów !", a row of the climate folder's table.
constexpr unsigned kCompleteAddresses = 2224;

const unsigned kAddressIds[3] = {CDialogZT434Config::IDC_ADDRESS, CDialogZT434Config::IDC_MASK,
                                 CDialogZT434Config::IDC_GATEWAY};
const unsigned kModeIds[3] = {CDialogZT434Config::IDC_STATIC, CDialogZT434Config::IDC_BOOTP,
                              CDialogZT434Config::IDC_DHCP};

} // namespace

CDialogZT434Config::CDialogZT434Config(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT434Config)
{
    form_->setupUi(this);
    ConnectButtons();
    for (unsigned id : {IDC_STATIC, IDC_BOOTP, IDC_DHCP, IDC_RESTRICT, IDC_SET_NEW})
        connect(Control<QAbstractButton>(id), &QAbstractButton::toggled, this, [this] { Enable(); });
    m_form.ethernet = -1;
    m_form.ip_config = -1;
    m_form.port[0] = m_form.port[1] = -1;
}

CDialogZT434Config::~CDialogZT434Config() = default;

void CDialogZT434Config::DoDataExchange(vqxw::data_exchange &dx)
{
    zt434_config_form_t &f = m_form;
    dx.text(Control<QLineEdit>(IDC_PASSWORD), f.password.password);
    dx.check(Control<QAbstractButton>(IDC_SET_NEW), f.password.set_new_password);
    dx.text(Control<QLineEdit>(IDC_NEW), f.password.new_password, 8);
    dx.text(Control<QLineEdit>(IDC_REPEAT), m_repeat, 8);
    dx.text(Control<QLineEdit>(IDC_NAME), f.name, 16);
    dx.combo_index(Control<QComboBox>(IDC_ETHERNET), f.ethernet);
    if (dx.failed())
        return;
    if (!dx.saving()) {
        for (int i = 0; i < 3; ++i)
            Control<QAbstractButton>(kModeIds[i])->setChecked(f.ip_config == i);
    } else {
        for (int i = 0; i < 3; ++i)
            if (Control<QAbstractButton>(kModeIds[i])->isChecked())
                f.ip_config = i;
    }
    dx.check(Control<QAbstractButton>(IDC_RESTRICT), m_restrict);
    dx.text(Control<QLineEdit>(IDC_MODBUS), m_modbus, 1u, 247u);
    dx.combo_index(Control<QComboBox>(IDC_PORT1), f.port[0]);
    dx.combo_index(Control<QComboBox>(IDC_PORT2), f.port[1]);
    if (dx.saving() && !dx.failed())
        f.modbus_address = static_cast<uint8_t>(m_modbus);
}

void CDialogZT434Config::OnInitDialog()
{
    setWindowTitle(m_form.title.isEmpty() ? windowTitle()
                                          : m_form.title + QStringLiteral(" - ") + windowTitle());
    const bool protected_ = m_form.password.protected_by_password;
    for (unsigned id : {IDC_PROTECTED, IDC_PASSWORD_LABEL, IDC_PASSWORD})
        Control(id)->setEnabled(protected_);
    Control(IDC_NAME)->setEnabled(m_form.above_1);
    for (int i = 0; i < 3; ++i)
        Control<vqxw::ipv4_edit>(kAddressIds[i])->SetAddress(m_form.address[i]);
    Control<vqxw::ipv4_edit>(IDC_PEER)->SetAddress(m_form.address[3]);
    m_restrict = m_form.address[3] != 0;
    m_modbus = m_form.modbus_address;
    UpdateData(false);
    Enable();
}

void CDialogZT434Config::Enable()
{
    const bool new_password = Control<QAbstractButton>(IDC_SET_NEW)->isChecked();
    Control(IDC_NEW)->setEnabled(new_password);
    Control(IDC_REPEAT)->setEnabled(new_password);
    const bool fixed = Control<QAbstractButton>(IDC_STATIC)->isChecked();
    for (unsigned id : kAddressIds)
        Control(id)->setEnabled(fixed);
    Control(IDC_PEER)->setEnabled(Control<QAbstractButton>(IDC_RESTRICT)->isChecked());
}

void CDialogZT434Config::OnOK()
{
    if (!UpdateData(true))
        return;
    auto refuse = [this](unsigned text) {
        vqxw::message_box(this, vqxw::load_string(text), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
    };
    if (m_form.password.protected_by_password && m_form.password.password.isEmpty())
        return refuse(vqxw::IDS_ZT_NET_ENTER_PASSWORD);
    if (m_form.password.set_new_password && m_form.password.new_password != m_repeat)
        return refuse(vqxw::IDS_ZT_NET_PASSWORD_NOT_REPEATED);
    uint32_t addresses[3] = {};
    for (int i = 0; i < 3; ++i) {
        const vqxw::ipv4_value v = Control<vqxw::ipv4_edit>(kAddressIds[i])->Address();
        if (!v.valid || v.empty)
            return refuse(kCompleteAddresses);
        addresses[i] = v.address;
    }
    uint32_t peer = 0;
    if (m_restrict) {
        const vqxw::ipv4_value v = Control<vqxw::ipv4_edit>(IDC_PEER)->Address();
        if (!v.valid || v.empty)
            return refuse(kCompleteAddresses);
        peer = v.address;
    }
    for (int i = 0; i < 3; ++i)
        m_form.address[i] = addresses[i];
    m_form.address[3] = peer;
    EndDialog(vqxw::IDOK);
}

void CDialogZT434Config::OnDestroy()
{
    ZtNetWipe(m_repeat);
    for (unsigned id : {IDC_PASSWORD, IDC_NEW, IDC_REPEAT})
        Control<QLineEdit>(id)->clear();
}

bool RunZT434ConfigDialog(QWidget *parent, zt434_config_form_t &form)
{
    CDialogZT434Config d(parent);
    d.m_form = form;
    const bool ok = d.DoModal() == vqxw::IDOK;
    if (ok)
        form = d.m_form;
    ZtNetWipe(d.m_form.password);
    return ok;
}
