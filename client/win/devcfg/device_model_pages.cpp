/*
 * Edits the model-specific settings of devices, with each page split into a form that knows the
 * keys and a dialog that knows the controls. On opening, the page loads its form from the sheet's
 * key set before the base class initialises; DoDataExchange then moves values between form and
 * controls, and Apply writes the form back. Forms with a Validate must pass it first, since
 * several of their Apply methods index a table or read a parse result without testing it again.
 * The writes are chained, so the first refused key ends the chain and the keys before it stay
 * written.
 */
#include "devcfg/device_model_pages.h"

#include <QCheckBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdio>
#include <cstring>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_sheet.h"
#include "srvcfg/site_config_tree.h"
#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_device_camera_page.h"
#include "ui_device_co2a_page.h"
#include "ui_device_cs450_page.h"
#include "ui_device_dov2idi_page.h"
#include "ui_device_dwk_page.h"
#include "ui_device_gsm_page.h"
#include "ui_device_ode2_page.h"
#include "ui_device_sr50a_page.h"
#include "ui_device_wsh_page.h"
#include "ui_device_wxt520_page.h"

namespace {

// The callers take a null result as "key not there" and choose their own default.
const char *devmodel_get(const CConfigTree &keys, const char *key)
{
    return cfg_get_value(keys.Tree(), nullptr, key);
}

// Writes through the tree's setter with its boxes (4725, 4728): false when refused.
bool devmodel_set(CConfigTree &keys, const char *key, const std::string &text)
{
    return keys.SetString("", key, text.c_str(), true) == 0;
}

bool devmodel_set_int(CConfigTree &keys, const char *key, long long value)
{
    // Numbers are stored as decimal text through the same setter, so a refusal is reported in the
    // same way.
    return devmodel_set(keys, key, std::to_string(value));
}

// A refusal's box; the focus to its field.
bool devmodel_refuse(vqxw::dialog &page, const device_form_check_t &check, unsigned icon)
{
    // The box comes first and the focus after it, so the cursor is in the field at fault once the
    // box is closed.
    vqxw::message_box(&page, vqxw::load_string(check.message), QString(), icon);
    if (QWidget *field = page.Control<QWidget>(check.field))
        field->setFocus();
    // The constant false lets an Apply return this call directly as its own result.
    return false;
}

// The CO2 meter's stored texts by position; the first eight are the choices.
const char *const devmodel_co2a_values[] = {"ZT-62x", "FUJI",   "ZT-62x",  "FUJI",   "TELAIRE",
                                            "EE80",   "IGM0171", "ZT-820", "ZT-824", "10000PPM"};
// The last two texts, "ZT-824" and "10000PPM", are recognised when loading but cannot be chosen.
// The count must agree with the number of radio buttons the page exchanges.
constexpr int devmodel_co2a_choices = 8;

// The position in these two tables is the index in the page's combo boxes, so the boxes must list
// their entries in the same order.
const int devmodel_wsh_power[] = {1000, 2000, 5000, 10000, 20000};
const int devmodel_wsh_voltage[] = {24, 48, 120, 240, 480};

int devmodel_position(const int *values, int count, int value)
{
    // For the power table 2000 gives 1, while 3000, which is not listed, gives -1 and leaves the
    // box without a choice.
    for (int i = 0; i < count; i++)
        if (values[i] == value)
            return i;
    return -1;
}

} // namespace

// ---- Forms ----------------------------------------------------------------------------------

void camera_form_t::Load(const CConfigTree &keys)
{
    model = keys.GetInt("", "model", 0);
    const char *r = devmodel_get(keys, "ref");
    // A missing and an empty reference both become "-", the entry for no device; Apply turns "-"
    // back into an empty text.
    ref = r != nullptr && *r != '\0' ? r : "-";
    username = cfg_get_string(keys.Tree(), nullptr, "username", "");
    password = cfg_get_string(keys.Tree(), nullptr, "password", "");
    image_period = keys.GetInt("", "image_period", 0);
}

bool camera_form_t::Apply(CConfigTree &keys) const
{
    return devmodel_set_int(keys, "model", model) && devmodel_set(keys, "ref", ref == "-" ? std::string() : ref) &&
           devmodel_set(keys, "username", username) && devmodel_set(keys, "password", password) &&
           devmodel_set_int(keys, "image_period", image_period);
}

void co2a_form_t::Load(const CConfigTree &keys)
{
    // Set first so that a missing key leaves no button chosen, also when the form is loaded a
    // second time.
    choice = -1;
    const char *stored = devmodel_get(keys, "meter_type");
    if (stored == nullptr)
        return;
    for (int i = 0; i < static_cast<int>(std::size(devmodel_co2a_values)); i++) {
        // The first match counts. Positions 2 and 3 hold the same texts as 0 and 1, so a device
        // stored with choice 2 loads as choice 0.
        if (std::strcmp(devmodel_co2a_values[i], stored) == 0) {
            // "ZT-824" is found at position 8, beyond the choices, and so becomes -1; the user has
            // to pick another meter before Validate passes.
            choice = i < devmodel_co2a_choices ? i : -1;
            return;
        }
    }
}

device_form_check_t co2a_form_t::Validate() const
{
    if (choice < 0 || choice >= devmodel_co2a_choices)
        return {vqxw::IDS_DEVICE_CO2A_UNKNOWN, 1210};
    return {};
}

bool co2a_form_t::Apply(CConfigTree &keys) const
{
    // Indexes the table unchecked, so Validate must have accepted the choice.
    return devmodel_set(keys, "meter_type", devmodel_co2a_values[choice]);
}

void cs450_form_t::Load(const CConfigTree &keys)
{
    // Kept as text, so whatever was typed survives until Validate can judge it.
    zero = QString::number(keys.GetInt("", "zero", 0));
}

device_form_check_t cs450_form_t::Validate() const
{
    // An unparsable text gives an empty result and is refused with the same message as a number
    // out of range. Both limits, -20000 and 20000, are accepted.
    const auto value = vqxw::ddx_parse_int(zero);
    if (!value || *value < -20000 || *value > 20000)
        return {vqxw::IDS_DEVICE_CS450_RANGE, 1220};
    return {};
}

bool cs450_form_t::Apply(CConfigTree &keys) const
{
    // Reads the parse result without testing it, which holds only after Validate.
    return devmodel_set_int(keys, "zero", *vqxw::ddx_parse_int(zero));
}

void dwk_form_t::Load(const CConfigTree &keys)
{
    dev_type = keys.GetInt("", "dev_type", -1);
    // Any stored number other than 0 and 1 counts as not chosen, so Validate asks for a type
    // instead of passing an unknown one on.
    if (dev_type != 0 && dev_type != 1)
        dev_type = -1;
}

device_form_check_t dwk_form_t::Validate() const
{
    return dev_type < 0 ? device_form_check_t{vqxw::IDS_DEVICE_DWK_NO_TYPE, 1230} : device_form_check_t{};
}

bool dwk_form_t::Apply(CConfigTree &keys) const
{
    return devmodel_set_int(keys, "dev_type", dev_type);
}

void dov2idi_form_t::Load(const CConfigTree &keys)
{
    // Every model number except 1 is treated as type 0.
    model = keys.GetInt("", "model", 0) == 1 ? 1 : 0;
    for (size_t i = 0; i < ports.size(); i++) {
        // Starts from a blank port, so nothing remains of an earlier load when the key is missing
        // or has another form.
        ports[i] = port_t{};
        // The keys count from 1 and the array from 0: ports[0] is "port1".
        const std::string key = "port" + std::to_string(i + 1);
        const char *v = devmodel_get(keys, key.c_str());
        if (v == nullptr || (std::strncmp(v, "tcp:", 4) != 0 && std::strncmp(v, "udp:", 4) != 0))
            continue;
        ports[i].on = true;
        // The prefix has been checked above, so its first letter is enough. "udp:4001" gives udp
        // on and, from offset 4, the number 4001.
        ports[i].udp = v[0] == 'u';
        ports[i].number = static_cast<unsigned>(ConfigTextToInt(v + 4));
    }
    // False keeps the ports as loaded where the type allows it and fills in only the numbers that
    // are missing.
    ApplyAvailability(false);
}

void dov2idi_form_t::ApplyAvailability(bool changed)
{
    for (size_t i = 0; i < ports.size(); i++) {
        // Type 0 "inny": ports 1..8 from 1001; type 1 (Moxa): port 1 only, 4001.
        const unsigned def = model == 1 ? (i == 0 ? 4001 : 0) : 1001 + static_cast<unsigned>(i);
        port_t &p = ports[i];
        // Governs the check box alone. With type 1 the user can switch no port: the first is
        // forced on and the others off.
        p.enabled = model == 0;
        if (def == 0)
            p.on = false;
        else if (model == 1)
            p.on = true;
        else if (changed)
            p.on = false;
        // Zero counts as "no number". When the type has just changed to 0, port 3 gets 1001 + 2 =
        // 1003 whatever it held before; without a change only a zero is replaced. With type 1 the
        // ports after the first keep their numbers, as they have no default.
        if (def != 0 && (changed || p.number == 0))
            p.number = def;
    }
}

bool dov2idi_form_t::Apply(CConfigTree &keys) const
{
    if (!devmodel_set_int(keys, "model", model))
        return false;
    for (size_t i = 0; i < ports.size(); i++) {
        const std::string key = "port" + std::to_string(i + 1);
        if (!ports[i].on) {
            // A port that is off has no key at all, which is how Load recognises it.
            cfg_delete_value(keys.Tree(), nullptr, key.c_str());
            continue;
        }
        if (!devmodel_set(keys, key.c_str(), std::string(ports[i].udp ? "udp" : "tcp") + ":" + std::to_string(ports[i].number)))
            return false;
    }
    return true;
}

void gsm_form_t::Load(const CConfigTree &keys)
{
    pin = QString::fromUtf8(cfg_get_string(keys.Tree(), nullptr, "pin", ""));
    smsc = QString::fromUtf8(cfg_get_string(keys.Tree(), nullptr, "smsc", ""));
    const char *p = devmodel_get(keys, "power");
    // Only the exact text "dtr" selects 1; a missing key or any other text falls back to 0.
    power = p != nullptr && std::strcmp(p, "dtr") == 0 ? 1 : 0;
    const char *m = devmodel_get(keys, "modem_type");
    // A missing key means the first modem, while a text that is neither of the two known ones
    // means 2, the "other" entry.
    modem_type = m == nullptr || std::strcmp(m, "wavecom") == 0 ? 0 : std::strcmp(m, "telit") == 0 ? 1 : 2;
}

device_form_check_t gsm_form_t::Validate() const
{
    if (pin.trimmed().size() != 4)
        return {vqxw::IDS_DEVICE_GSM_PIN, 1290};
    // Trimmed here just as in Apply, so the text checked is the text stored.
    const QString s = smsc.trimmed();
    if (s.isEmpty())
        return {vqxw::IDS_DEVICE_GSM_NO_SMSC, 1291};
    if (!s.startsWith(QLatin1Char('+')))
        return {vqxw::IDS_DEVICE_GSM_SMSC_FORMAT, 1291};
    for (QChar c : s.mid(1))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {vqxw::IDS_DEVICE_GSM_SMSC_FORMAT, 1291};
    if (power < 0)
        return {vqxw::IDS_DEVICE_GSM_NO_POWER, 1292};
    // Load gives 0 to 2, so this catches a form left without a choice before Apply uses the value
    // as an index.
    if (modem_type < 0)
        return {vqxw::IDS_DEVICE_GSM_NO_MODEM, 1294};
    return {};
}

bool gsm_form_t::Apply(CConfigTree &keys) const
{
    // The order repeats the numbering of Load. An unknown modem text, loaded as 2, is therefore
    // rewritten as "other" by the next Apply.
    static const char *const modems[] = {"wavecom", "telit", "other"};
    // "alarm_device" has no field in the form: applying this page sets it to 1 every time.
    return devmodel_set(keys, "pin", pin.trimmed().toStdString()) &&
           devmodel_set(keys, "smsc", smsc.trimmed().toStdString()) && devmodel_set_int(keys, "alarm_device", 1) &&
           devmodel_set(keys, "power", power == 1 ? "dtr" : "none") &&
           devmodel_set(keys, "modem_type", modems[modem_type]);
}

void ode2_form_t::Load(const CConfigTree &keys)
{
    // The key holds tenths: the default 200 appears as "20" and 125 as "12.5". Zero or less means
    // no limit and leaves the speed field empty.
    const int limit = keys.GetInt("", "ode2_speed_limit", 200);
    limited = limit > 0;
    char text[32];
    std::snprintf(text, sizeof text, "%g", limit / 10.0);
    speed = limited ? QString::fromLatin1(text) : QString();
    var = cfg_get_string(keys.Tree(), nullptr, "ode2_speed_limit_var", "");
}

device_form_check_t ode2_form_t::Validate() const
{
    // Without a limit the speed is not used, so its text is not checked either.
    if (!limited)
        return {};
    QString text = speed.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || v <= 0)
        return {vqxw::IDS_DEVICE_ODE2_NO_SPEED, 1301};
    return {};
}

bool ode2_form_t::Apply(CConfigTree &keys) const
{
    // Switching the limit off stores 0, which Load reads as unlimited, and clears the variable as
    // well.
    if (!limited)
        return devmodel_set_int(keys, "ode2_speed_limit", 0) && devmodel_set(keys, "ode2_speed_limit_var", "");
    QString text = speed.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    // Adding 0.5 before the cut rounds to the nearest tenth: "12,37" becomes 123.7 + 0.5 = 124.2
    // and is stored as 124. This works for positive values, which Validate has ensured.
    const auto tenths = static_cast<long long>(text.toDouble() * 10 + 0.5);
    return devmodel_set_int(keys, "ode2_speed_limit", tenths) && devmodel_set(keys, "ode2_speed_limit_var", var);
}

void sr50a_form_t::Load(const CConfigTree &keys)
{
    address = QString::fromUtf8(cfg_get_string(keys.Tree(), nullptr, "address", "33"));
    zero = keys.GetInt("", "zero", 0);
    period = keys.GetInt("", "period", 60);
}

bool sr50a_form_t::Apply(CConfigTree &keys) const
{
    return devmodel_set(keys, "address", address.toStdString()) && devmodel_set_int(keys, "zero", zero) &&
           devmodel_set_int(keys, "period", period);
}

void wsh_form_t::Load(const CConfigTree &keys)
{
    // The stored value is the power itself, not its position. A missing key gives 0, which is not
    // in the table, so nothing is chosen.
    power = devmodel_position(devmodel_wsh_power, 5, keys.GetInt("", "power_level", 0));
    voltage = devmodel_position(devmodel_wsh_voltage, 5, keys.GetInt("", "voltage_level", 0));
}

device_form_check_t wsh_form_t::Validate() const
{
    // Power is tested before voltage, so with both missing the focus goes to the power box.
    if (power < 0)
        return {vqxw::IDS_DEVICE_WSH_INCOMPLETE, 1320};
    if (voltage < 0)
        return {vqxw::IDS_DEVICE_WSH_INCOMPLETE, 1321};
    return {};
}

bool wsh_form_t::Apply(CConfigTree &keys) const
{
    // Turns positions back into values, for example voltage 1 into 48; a position of -1 must have
    // been stopped by Validate.
    return devmodel_set_int(keys, "power_level", devmodel_wsh_power[power]) &&
           devmodel_set_int(keys, "voltage_level", devmodel_wsh_voltage[voltage]);
}

void wxt520_form_t::Load(const CConfigTree &keys)
{
    // The address is a single character stored as its code: 48, the default, is "0" and 65 is "A".
    const int code = keys.GetInt("", "address", 48);
    const char32_t ch = static_cast<char32_t>(code);
    // Codes that are not positive or lie past the end of Unicode give an empty field, which
    // Validate then refuses.
    address = code > 0 && code < 0x110000 ? QString::fromUcs4(&ch, 1) : QString();
}

device_form_check_t wxt520_form_t::Validate() const
{
    const QString a = address.trimmed();
    // The ranges are spelled out so that only ASCII letters and digits pass, not the letters of
    // other alphabets.
    const bool ok = a.size() == 1 && ((a[0] >= QLatin1Char('0') && a[0] <= QLatin1Char('9')) ||
                                      (a[0] >= QLatin1Char('a') && a[0] <= QLatin1Char('z')) ||
                                      (a[0] >= QLatin1Char('A') && a[0] <= QLatin1Char('Z')));
    return ok ? device_form_check_t{} : device_form_check_t{vqxw::IDS_DEVICE_WXT520_ADDRESS, 1330};
}

bool wxt520_form_t::Apply(CConfigTree &keys) const
{
    // Taking the first character needs a non-empty text, so Validate has to come first. "a" is
    // stored as 97.
    return devmodel_set_int(keys, "address", address.trimmed()[0].unicode());
}

// ---- Pages ----------------------------------------------------------------------------------

#define DEVMODEL_PAGE_BASICS(Class)                                                                                    \
    Class::Class(CDialogConfigDevice &sheet) : CDialogConfigDeviceCommon(IDD, sheet), form_(new Ui::Class)            \
    {                                                                                                                  \
        form_->setupUi(this);                                                                                          \
    }                                                                                                                  \
    Class::~Class() = default;

// These pages need nothing beyond setting up their form. The camera and converter pages have
// constructors and destructors of their own below because they do more there.
DEVMODEL_PAGE_BASICS(CDialogConfigDeviceCO2A)
DEVMODEL_PAGE_BASICS(CDialogConfigDeviceCS450)
DEVMODEL_PAGE_BASICS(CDialogConfigDeviceDWK)
DEVMODEL_PAGE_BASICS(CDialogConfigDeviceModemGSM)
DEVMODEL_PAGE_BASICS(CDialogConfigDeviceODE2)
DEVMODEL_PAGE_BASICS(CDialogConfigDeviceSR50A)
DEVMODEL_PAGE_BASICS(CDialogConfigDeviceWSH)
DEVMODEL_PAGE_BASICS(CDialogConfigDeviceWXT520)

// Camera.
CDialogConfigDeviceCamera::CDialogConfigDeviceCamera(CDialogConfigDevice &sheet)
    : CDialogConfigDeviceCommon(IDD, sheet), form_(new Ui::CDialogConfigDeviceCamera)
{
    form_->setupUi(this);
}

CDialogConfigDeviceCamera::~CDialogConfigDeviceCamera()
{
    // Overwrites the characters of the password before the member is destroyed.
    std::fill(m_form.password.begin(), m_form.password.end(), '\0');
}

void CDialogConfigDeviceCamera::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    m_devices.clear();
    // Without a site configuration the list stays empty and the box offers only "-".
    if (CSiteConfig *config = DeviceSheet().Config()) {
        cfg_iter_t it;
        // Devices without a name are left out, as the reference is stored by name.
        if (cfg_children_begin(config->Tree(), "device", &it))
            while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it)))
                if (const char *name = cfg_get_value(config->Tree(), node, "name"))
                    m_devices.emplace_back(name);
    }
    form_->id1201->clear();
    // "-" takes position 0, so the device at m_devices[i] is entry i + 1, an offset DoDataExchange
    // relies on both ways.
    form_->id1201->addItem(QStringLiteral("-"));
    for (const std::string &name : m_devices)
        form_->id1201->addItem(QString::fromStdString(name));
    // Called after the form and the box are filled, so that the reference can be found among the
    // entries.
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceCamera::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.combo_index(form_->id1200, m_form.model);
    // A reference that matches no listed device shows as "-", and saving the page then stores an
    // empty one. If two devices share the name, the later entry is shown.
    int ref = 0;
    for (size_t i = 0; i < m_devices.size(); i++)
        if (m_devices[i] == m_form.ref)
            ref = static_cast<int>(i) + 1;
    dx.combo_index(form_->id1201, ref);
    // Position 2 becomes m_devices[1]. Nothing is taken over after a failed exchange, so the form
    // keeps its earlier reference.
    if (dx.saving() && !dx.failed())
        m_form.ref = ref > 0 ? m_devices[static_cast<size_t>(ref - 1)] : std::string("-");
    // The form holds std::string and the controls QString, so both texts pass through locals that
    // are copied back only after a successful save.
    QString user = QString::fromStdString(m_form.username), password = QString::fromStdString(m_form.password);
    dx.text(form_->id1202, user, static_cast<int>(kConfigTextLimit) - 1);
    dx.text(form_->id1203, password);
    dx.text(form_->id1204, m_form.image_period, 1, 1440);
    if (dx.saving() && !dx.failed()) {
        m_form.username = user.toStdString();
        m_form.password = password.toStdString();
    }
    // The local copy of the password is overwritten whether the exchange was loading or saving.
    password.fill(QChar(u'\0'));
}

bool CDialogConfigDeviceCamera::Apply()
{
    return m_form.Apply(DeviceSheet().DeviceKeys());
}

// CO2 meter.
void CDialogConfigDeviceCO2A::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceCO2A::DoDataExchange(vqxw::data_exchange &dx)
{
    // The first button's identifier and the number of buttons; 1210 is also the control that
    // Validate names for the focus.
    RadioGroup(dx, 1210, 8, m_form.choice);
}

bool CDialogConfigDeviceCO2A::Apply()
{
    const device_form_check_t check = m_form.Validate();
    // The refusal itself returns false, so a failed check leaves the key set untouched.
    return check.ok() ? m_form.Apply(DeviceSheet().DeviceKeys()) : devmodel_refuse(*this, check, vqxw::MB_ICONERROR);
}

// Depth gauge.
void CDialogConfigDeviceCS450::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceCS450::DoDataExchange(vqxw::data_exchange &dx)
{
    // Exchanged as plain text without limits; the range is checked only on Apply.
    dx.text(form_->id1220, m_form.zero);
}

bool CDialogConfigDeviceCS450::Apply()
{
    const device_form_check_t check = m_form.Validate();
    return check.ok() ? m_form.Apply(DeviceSheet().DeviceKeys()) : devmodel_refuse(*this, check, vqxw::MB_OK);
}

// Character display.
void CDialogConfigDeviceDWK::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceDWK::DoDataExchange(vqxw::data_exchange &dx)
{
    RadioGroup(dx, 1230, 2, m_form.dev_type);
}

bool CDialogConfigDeviceDWK::Apply()
{
    const device_form_check_t check = m_form.Validate();
    return check.ok() ? m_form.Apply(DeviceSheet().DeviceKeys()) : devmodel_refuse(*this, check, vqxw::MB_ICONERROR);
}

// Ethernet/serial converter.
CDialogConfigDeviceDov2idi::CDialogConfigDeviceDov2idi(CDialogConfigDevice &sheet)
    : CDialogConfigDeviceCommon(IDD, sheet), form_(new Ui::CDialogConfigDeviceDov2idi)
{
    form_->setupUi(this);
    for (unsigned i = 0; i < 8; i++) {
        // Each row's TCP and UDP exclude each other only.
        auto *group = new QButtonGroup(this);
        // The controls of a row differ by tens: the third row (i = 2) has check box 1252, TCP
        // 1262, UDP 1272 and number 1282.
        group->addButton(Control<QRadioButton>(1260 + i));
        group->addButton(Control<QRadioButton>(1270 + i));
        connect(Control<QCheckBox>(1250 + i), &QCheckBox::toggled, this, [this] { EnableRows(); });
    }
    // This signal reports only choices made by the user, so setting the box from UpdateData does
    // not start OnTypeChanged again.
    connect(form_->id1240, &QComboBox::activated, this, [this] { OnTypeChanged(); });
}

CDialogConfigDeviceDov2idi::~CDialogConfigDeviceDov2idi() = default;

void CDialogConfigDeviceDov2idi::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
    // Needed once by hand, because a check box that starts out unchecked and stays so sends no
    // toggled signal. It reads the boxes, so it comes after the base class.
    EnableRows();
}

void CDialogConfigDeviceDov2idi::OnTypeChanged()
{
    // Read straight from the box rather than by a full save, which an unusable port number could
    // make fail.
    m_form.model = form_->id1240->currentIndex() == 1 ? 1 : 0;
    // True discards the ports as entered and sets the defaults of the new type; the two calls
    // after it bring them to the controls.
    m_form.ApplyAvailability(true);
    UpdateData(false);
    EnableRows();
}

void CDialogConfigDeviceDov2idi::EnableRows()
{
    for (unsigned i = 0; i < 8; i++) {
        auto *box = Control<QCheckBox>(1250 + i);
        // The check box follows the type, the row's other fields follow the check box. With type 1
        // the first row is thus locked on while its protocol and number can still be edited.
        box->setEnabled(m_form.ports[i].enabled);
        const bool on = box->isChecked();
        for (unsigned id : {1260 + i, 1270 + i, 1280 + i})
            Control<QWidget>(id)->setEnabled(on);
    }
}

void CDialogConfigDeviceDov2idi::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.combo_index(form_->id1240, m_form.model);
    for (unsigned i = 0; i < 8; i++) {
        dov2idi_form_t::port_t &p = m_form.ports[i];
        // Exchanged before the number, because whether the number is read when saving depends on
        // this flag.
        dx.check(Control<QCheckBox>(1250 + i), p.on);
        auto *tcp = Control<QRadioButton>(1260 + i);
        auto *udp = Control<QRadioButton>(1270 + i);
        // When saving, the protocol is taken only while no field has failed; when loading, one of
        // the two buttons is checked, which clears the other of its group.
        if (dx.saving()) {
            if (!dx.failed())
                p.udp = udp->isChecked();
        } else {
            (p.udp ? udp : tcp)->setChecked(true);
        }
        // A port's number matters only while it is used.
        if (p.on || !dx.saving())
            dx.text(Control<QLineEdit>(1280 + i), p.number, 0u, 65535u);
    }
}

bool CDialogConfigDeviceDov2idi::Apply()
{
    return m_form.Apply(DeviceSheet().DeviceKeys());
}

// GSM modem.
void CDialogConfigDeviceModemGSM::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceModemGSM::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id1290, m_form.pin, 8);
    dx.text(form_->id1291, m_form.smsc, 20);
    // Two buttons start at 1292 and three at 1294, the same identifiers that Validate uses to
    // place the focus.
    RadioGroup(dx, 1292, 2, m_form.power);
    RadioGroup(dx, 1294, 3, m_form.modem_type);
}

bool CDialogConfigDeviceModemGSM::Apply()
{
    const device_form_check_t check = m_form.Validate();
    return check.ok() ? m_form.Apply(DeviceSheet().DeviceKeys()) : devmodel_refuse(*this, check, vqxw::MB_ICONERROR);
}

// Frequency inverter.
void CDialogConfigDeviceODE2::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    // The site's variables come with the variables view's table; until then the list holds
    // the variable stored, so that an apply keeps it.
    m_vars.clear();
    // With no variable stored the list is empty and the exchange below selects nothing.
    if (!m_form.var.empty())
        m_vars.push_back(m_form.var);
    form_->id1302->clear();
    for (const std::string &v : m_vars)
        form_->id1302->addItem(QString::fromStdString(v));
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceODE2::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.check(form_->id1300, m_form.limited);
    dx.text(form_->id1301, m_form.speed);
    // Stays -1 when the variable is not listed; saving with nothing chosen stores an empty name.
    int index = -1;
    for (size_t i = 0; i < m_vars.size(); i++)
        if (m_vars[i] == m_form.var)
            index = static_cast<int>(i);
    dx.combo_index(form_->id1302, index);
    if (dx.saving() && !dx.failed())
        m_form.var = index >= 0 ? m_vars[static_cast<size_t>(index)] : std::string();
}

bool CDialogConfigDeviceODE2::Apply()
{
    const device_form_check_t check = m_form.Validate();
    return check.ok() ? m_form.Apply(DeviceSheet().DeviceKeys()) : devmodel_refuse(*this, check, vqxw::MB_OK);
}

// Ultrasonic distance sensor.
void CDialogConfigDeviceSR50A::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceSR50A::DoDataExchange(vqxw::data_exchange &dx)
{
    // These limits are the only checks on this page, as its form has no Validate.
    dx.text(form_->id1310, m_form.address, 2);
    dx.text(form_->id1311, m_form.zero, 0, 10000);
    dx.text(form_->id1312, m_form.period, 1, 86400);
}

bool CDialogConfigDeviceSR50A::Apply()
{
    return m_form.Apply(DeviceSheet().DeviceKeys());
}

// Wind/solar hybrid controller.
void CDialogConfigDeviceWSH::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceWSH::DoDataExchange(vqxw::data_exchange &dx)
{
    // The boxes exchange table positions, not watts or volts; the form converts them.
    dx.combo_index(form_->id1320, m_form.power);
    dx.combo_index(form_->id1321, m_form.voltage);
}

bool CDialogConfigDeviceWSH::Apply()
{
    const device_form_check_t check = m_form.Validate();
    return check.ok() ? m_form.Apply(DeviceSheet().DeviceKeys()) : devmodel_refuse(*this, check, vqxw::MB_OK);
}

// Weather transmitter.
void CDialogConfigDeviceWXT520::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceWXT520::DoDataExchange(vqxw::data_exchange &dx)
{
    // The text is taken as typed; blanks around the character are cut off by Validate and Apply.
    dx.text(form_->id1330, m_form.address);
}

bool CDialogConfigDeviceWXT520::Apply()
{
    const device_form_check_t check = m_form.Validate();
    return check.ok() ? m_form.Apply(DeviceSheet().DeviceKeys()) : devmodel_refuse(*this, check, vqxw::MB_ICONERROR);
}

void DeviceRegisterModelPages()
{
    // Registers one maker per page identifier. Each call of a maker builds a new page bound to the
    // sheet passed to it, so no page exists before that.
    DeviceSheetSetPageMaker(DEVICE_PAGE_CAMERA, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceCamera(s); });
    DeviceSheetSetPageMaker(DEVICE_PAGE_CO2A, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceCO2A(s); });
    DeviceSheetSetPageMaker(DEVICE_PAGE_CS450, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceCS450(s); });
    DeviceSheetSetPageMaker(DEVICE_PAGE_DWK, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceDWK(s); });
    DeviceSheetSetPageMaker(DEVICE_PAGE_DOV2IDI, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceDov2idi(s); });
    DeviceSheetSetPageMaker(DEVICE_PAGE_MODEM_GSM, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceModemGSM(s); });
    DeviceSheetSetPageMaker(DEVICE_PAGE_ODE2, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceODE2(s); });
    DeviceSheetSetPageMaker(DEVICE_PAGE_SR50A, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceSR50A(s); });
    DeviceSheetSetPageMaker(DEVICE_PAGE_WSH, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceWSH(s); });
    DeviceSheetSetPageMaker(DEVICE_PAGE_WXT520, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceWXT520(s); });
}

#include "moc_device_model_pages.cpp"
