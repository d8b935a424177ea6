/*
 * Edits a device's "gprs_" keys on two pages, each a plain form struct under a page that shows it.
 * Load copies the keys into the struct, DoDataExchange moves the values between struct and
 * controls, and Apply validates the struct before writing the keys back. The connection page loads
 * again each time it becomes active, the gateway page once at initialisation. A form's own Apply
 * relies on its Validate having passed, so the page classes call the two in that order.
 */
#include "devcfg/device_gprs_pages.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <string>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_sheet.h"
#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_device_gprs_page.h"
#include "ui_device_viv2udo_page.h"

namespace {

// The control ids of both forms.
enum : unsigned {
    IDC_GPRS_PASSWORD = 1300,
    // The two buttons need consecutive ids in the order of MODE_PROXY (0) and MODE_DIRECT (1):
    // RadioGroup gets the first id and a count of 2, and its index is taken as the mode.
    IDC_GPRS_PROXY = 1301, // the mode radio buttons: proxy, direct
    IDC_GPRS_DIRECT = 1302,
    IDC_GPRS_PROXY_ID = 1303,
    IDC_GPRS_PROXY_NAME = 1304,
    IDC_GPRS_PROXY_ADDRESS = 1305,
    IDC_GPRS_PROXY_PORT = 1306,
    IDC_GPRS_DIRECT_PORT = 1307,
    IDC_VIV2UDO_ID = 1310,
    IDC_VIV2UDO_NAME = 1311,
};

// A missing key and a key stored empty both come back as an empty text, so Load asks the tree
// itself where the difference matters.
QString gprs_text(const CConfigTree &keys, const char *key)
{
    const char *v = cfg_get_value(keys.Tree(), nullptr, key);
    return v != nullptr ? QString::fromUtf8(v) : QString();
}

bool gprs_set(CConfigTree &keys, const char *key, const QString &text)
{
    return keys.SetString("", key, text.toUtf8().constData(), true) == 0;
}

bool gprs_set_int(CConfigTree &keys, const char *key, long long value)
{
    return keys.SetString("", key, std::to_string(value).c_str(), true) == 0;
}

// An ID number as typed: a decimal number in 1..65535.
bool gprs_id_valid(const QString &text)
{
    // Text that yields no number fails before the range is looked at; 0 and 65536 are numbers but
    // fall outside it.
    const auto value = vqxw::ddx_parse_int(text.trimmed());
    return value && *value >= 1 && *value <= 65535;
}

// The length counts without outer blanks because Apply stores the trimmed name: " ab " counts 2
// and is refused.
bool gprs_name_valid(const QString &text)
{
    const qsizetype n = text.trimmed().size();
    return n >= 3 && n <= 14;
}

// The pattern also matches an empty text, so the field can be cleared while typing and Validate
// has to catch emptiness. The edit is the validator's parent and deletes it.
void gprs_digits_only(QLineEdit *edit)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

// The result is false in every case, so a page's Apply can return it directly as its own refusal.
bool gprs_refuse(vqxw::dialog &page, const device_form_check_t &check)
{
    vqxw::message_box(&page, vqxw::load_string(check.message), QString(), vqxw::MB_ICONERROR);
    if (QWidget *field = page.Control<QWidget>(check.field))
        field->setFocus();
    return false;
}

const QString gprs_default_port = QString::number(GPRS_DEFAULT_PORT);

} // namespace

// ---- Forms ----------------------------------------------------------------------------------

void gprs_form_t::Load(const CConfigTree &keys)
{
    password = gprs_text(keys, "gprs_password");
    mode = keys.GetInt("", "gprs_proxy_enable", 0) != 0 ? MODE_PROXY : MODE_DIRECT;
    // Load runs again at each showing, so the fields of the mode not stored are emptied here;
    // otherwise they would keep values from an earlier showing.
    proxy_id = proxy_name = proxy_address = proxy_port = direct_port = QString();
    if (mode == MODE_PROXY) {
        proxy_id = gprs_text(keys, "gprs_proxy_id");
        proxy_name = gprs_text(keys, "gprs_proxy_auth_name");
        proxy_address = gprs_text(keys, "gprs_proxy_address");
        // The default stands in only for a missing key. A port stored empty is loaded empty and
        // gets its default later, from FillDefaultPort.
        proxy_port = cfg_get_value(keys.Tree(), nullptr, "gprs_proxy_port") != nullptr ? gprs_text(keys, "gprs_proxy_port")
                                                                                        : gprs_default_port;
    } else {
        direct_port = cfg_get_value(keys.Tree(), nullptr, "gprs_direct_port") != nullptr
                          ? gprs_text(keys, "gprs_direct_port")
                          : gprs_default_port;
    }
}

// Touches the chosen mode's port only. After a direct configuration is loaded proxy_port is empty,
// and a click on the proxy button makes it "24150"; a port already typed is kept.
void gprs_form_t::FillDefaultPort()
{
    QString &port = mode == MODE_PROXY ? proxy_port : direct_port;
    if (port.isEmpty())
        port = gprs_default_port;
}

device_form_check_t gprs_form_t::Validate() const
{
    // Measured as Apply will store it: "abc   " counts 3 and is refused although six characters
    // were typed.
    const qsizetype n = password.trimmed().size();
    if (n < 6 || n > 32)
        return {vqxw::IDS_DEVICE_GPRS_PASSWORD_LENGTH, IDC_GPRS_PASSWORD};
    if (mode == MODE_PROXY) {
        if (!gprs_id_valid(proxy_id))
            return {vqxw::IDS_DEVICE_GPRS_ID_RANGE, IDC_GPRS_PROXY_ID};
        if (!gprs_name_valid(proxy_name))
            return {vqxw::IDS_DEVICE_GPRS_NAME_LENGTH, IDC_GPRS_PROXY_NAME};
    }
    return {};
}

// Validate must have passed for the same values: the ID number is parsed again and dereferenced
// unchecked, which is undefined for text that yields no number. Writing stops at the first refused
// key.
bool gprs_form_t::Apply(CConfigTree &keys) const
{
    if (!gprs_set(keys, "gprs_password", password.trimmed()) ||
        !gprs_set_int(keys, "gprs_proxy_enable", mode == MODE_PROXY ? 1 : 0))
        return false;
    cfg_node_t *root = keys.Tree();
    if (mode == MODE_PROXY) {
        if (!gprs_set_int(keys, "gprs_proxy_id", *vqxw::ddx_parse_int(proxy_id.trimmed())) ||
            !gprs_set(keys, "gprs_proxy_auth_name", proxy_name.trimmed()) ||
            !gprs_set(keys, "gprs_proxy_address", proxy_address) || !gprs_set(keys, "gprs_proxy_port", proxy_port))
            return false;
        // Reached only after the proxy writes succeeded, so a refused one leaves the stored direct
        // port in place.
        cfg_delete_value(root, nullptr, "gprs_direct_port");
        return true;
    }
    for (const char *key : {"gprs_proxy_id", "gprs_proxy_auth_name", "gprs_proxy_address", "gprs_proxy_port"})
        cfg_delete_value(root, nullptr, key);
    return gprs_set(keys, "gprs_direct_port", direct_port);
}

void viv2udo_form_t::Load(const CConfigTree &keys)
{
    modem_id = gprs_text(keys, "gprs_modem_id");
    modem_name = gprs_text(keys, "gprs_modem_name");
}

device_form_check_t viv2udo_form_t::Validate() const
{
    if (!gprs_id_valid(modem_id))
        return {vqxw::IDS_DEVICE_GPRS_ID_RANGE, IDC_VIV2UDO_ID};
    if (!gprs_name_valid(modem_name))
        return {vqxw::IDS_DEVICE_GPRS_NAME_LENGTH, IDC_VIV2UDO_NAME};
    return {};
}

// Has the same precondition as the other form: a passed Validate, because of the unchecked
// dereference. A refused ID number stops the chain before the name is written.
bool viv2udo_form_t::Apply(CConfigTree &keys) const
{
    return gprs_set_int(keys, "gprs_modem_id", *vqxw::ddx_parse_int(modem_id.trimmed())) &&
           gprs_set(keys, "gprs_modem_name", modem_name.trimmed());
}

// ---- Views ----------------------------------------------------------------------------------

CDialogConfigDeviceGPRS::CDialogConfigDeviceGPRS(CDialogConfigDevice &sheet)
    : CDialogConfigDeviceCommon(IDD, sheet), form_(new Ui::CDialogConfigDeviceGPRS)
{
    form_->setupUi(this);
    // The password is never shown in clear; a placeholder of a configuration read without
    // the administer right stays what it is unless it is typed over.
    form_->id1300->setEchoMode(QLineEdit::Password);
    gprs_digits_only(form_->id1303);
    // The clicked signal comes from the user's clicks and not from code that checks a button, so
    // the UpdateData(false) ending UpdateModeControls does not start it again.
    for (QRadioButton *radio : {form_->id1301, form_->id1302})
        connect(radio, &QRadioButton::clicked, this, [this] { UpdateModeControls(); });
}

// Defined in the source file because unique_ptr needs the complete Ui class to delete it, and the
// header only declares that class.
CDialogConfigDeviceGPRS::~CDialogConfigDeviceGPRS() = default;

bool CDialogConfigDeviceGPRS::OnSetActive()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    // The loaded values must reach the controls before UpdateModeControls, which begins by reading
    // the controls back; in the other order their old contents would replace what was just loaded.
    UpdateData(false);
    UpdateModeControls();
    return CDialogConfigDeviceCommon::OnSetActive();
}

void CDialogConfigDeviceGPRS::UpdateModeControls()
{
    // Typed text is taken into the form first, since the closing UpdateData(false) rewrites the
    // fields from the form and would discard it.
    UpdateData(true);
    const bool proxy = m_form.mode == gprs_form_t::MODE_PROXY;
    for (QWidget *w : std::initializer_list<QWidget *>{form_->id1303, form_->id1304, form_->id1305, form_->id1306})
        w->setEnabled(proxy);
    form_->id1307->setEnabled(!proxy);
    m_form.FillDefaultPort();
    UpdateData(false);
}

void CDialogConfigDeviceGPRS::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id1300, m_form.password);
    // The exchange works on a copy, so a negative index, meaning no button chosen, leaves the
    // form's mode as it was.
    int mode = m_form.mode;
    RadioGroup(dx, IDC_GPRS_PROXY, 2, mode);
    if (mode >= 0)
        m_form.mode = mode;
    dx.text(form_->id1303, m_form.proxy_id);
    dx.text(form_->id1304, m_form.proxy_name);
    dx.text(form_->id1305, m_form.proxy_address);
    dx.text(form_->id1306, m_form.proxy_port);
    dx.text(form_->id1307, m_form.direct_port);
}

bool CDialogConfigDeviceGPRS::Apply()
{
    const device_form_check_t check = m_form.Validate();
    if (!check.ok())
        return gprs_refuse(*this, check);
    if (!m_form.Apply(DeviceSheet().DeviceKeys()))
        return false;
    // Set only once the keys are stored, so a refused field or write leaves the sheet's connection
    // path unchanged.
    DeviceSheet().SetConnectionPath("gprs_viv2udo:");
    return true;
}

CDialogConfigDeviceVIV2UDO::CDialogConfigDeviceVIV2UDO(CDialogConfigDevice &sheet)
    : CDialogConfigDeviceCommon(IDD, sheet), form_(new Ui::CDialogConfigDeviceVIV2UDO)
{
    form_->setupUi(this);
    gprs_digits_only(form_->id1310);
}

CDialogConfigDeviceVIV2UDO::~CDialogConfigDeviceVIV2UDO() = default;

void CDialogConfigDeviceVIV2UDO::OnInitDialog()
{
    // The form is filled before the base initialises the page. This is the page's only load, so
    // showing it again does not read the keys anew.
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceVIV2UDO::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id1310, m_form.modem_id);
    dx.text(form_->id1311, m_form.modem_name);
}

bool CDialogConfigDeviceVIV2UDO::Apply()
{
    const device_form_check_t check = m_form.Validate();
    return check.ok() ? m_form.Apply(DeviceSheet().DeviceKeys()) : gprs_refuse(*this, check);
}

void DeviceRegisterGprsPages()
{
    // The id registered must be the IDD that the page's constructor hands to its base, here and
    // below.
    DeviceSheetSetPageMaker(CDialogConfigDeviceGPRS::IDD, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceGPRS(s); });
    DeviceSheetSetPageMaker(CDialogConfigDeviceVIV2UDO::IDD,
                            [](CDialogConfigDevice &s) { return new CDialogConfigDeviceVIV2UDO(s); });
}

#include "moc_device_gprs_pages.cpp"
