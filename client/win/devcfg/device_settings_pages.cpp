/*
 * Provides the device sheet's settings pages for single device kinds. Each page keeps its values
 * in a form struct: Load reads them from the sheet's device keys, DoDataExchange moves them
 * between struct and controls, and Apply writes them back as text. Some forms have a Validate
 * step, which the page runs before it writes anything. Kinds with the same settings share a page
 * class, and the DEVSET_PAGE macro supplies the constructors that differ only in form and range.
 * DeviceRegisterSettingsPages must run before the sheet can make these pages by their form ids.
 */
#include "devcfg/device_settings_pages.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <cstring>
#include <initializer_list>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_input_pages.h"
#include "devcfg/device_sheet.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/site_config_tree.h"
#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_device_memmert_page.h"
#include "ui_device_zt424_page.h"
#include "ui_device_zt432_page.h"
#include "ui_device_zt505_page.h"
#include "ui_device_zt512_page.h"
#include "ui_device_zt620_page.h"
#include "ui_device_zt643v3_page.h"
#include "ui_device_zt645_page.h"
#include "ui_device_zt647_page.h"
#include "ui_device_zt647gprs_page.h"
#include "ui_device_zt667_page.h"
#include "ui_device_zt672_page.h"
#include "ui_device_zt691_page.h"
#include "ui_device_zt702_page.h"
#include "ui_device_zt704_page.h"
#include "ui_device_zt820_page.h"
#include "ui_device_zt824_page.h"
#include "ui_device_zt827_page.h"

namespace {

// These numbers must match the control ids in the forms, as the pages find their controls by
// number through Control<>(). A control that a shared page class uses needs the same id in each
// form of that class.
enum : unsigned {
    // Used for the bus address, the ZT620 controller number and the GPRS panel's serial number,
    // which are all stored under the key "address".
    IDC_SETTINGS_ADDRESS = 1500,
    IDC_SETTINGS_ADDRESS_GROUP = 1501,
    // The first radio button of a group of two; its index is the stored time_utc value.
    IDC_SETTINGS_UTC = 1510,
    IDC_SETTINGS_GPRS_TIMEOUT = 1512,
    // The first of a row of check boxes: input i has the id 1520 + i, so the boxes must be
    // numbered without gaps.
    IDC_SETTINGS_GPRS_INPUT = 1520,
    IDC_SETTINGS_SN = 1530,
    IDC_SETTINGS_CHANNEL = 1531,
    IDC_SETTINGS_USERNAME = 1532,
    IDC_SETTINGS_PASSWORD = 1533,
    IDC_SETTINGS_POLL_PERIOD = 1534,
    IDC_SETTINGS_TIMEOUT = 1535,
    IDC_SETTINGS_RETRIES = 1536,
    IDC_SETTINGS_SYSLOG = 1537,
    IDC_SETTINGS_DEW_POINT = 1538,
    IDC_SETTINGS_ZT505_ID = 1540,
    IDC_SETTINGS_ZT512_FACTOR = 1541,
    // The first radio button of a group of three, in the order of devset_protocols.
    IDC_SETTINGS_PROTOCOL = 1550,
    IDC_SETTINGS_COMPENSATION = 1560,
};

// SetString reports success as 0; this turns it into true, so that callers can chain writes with
// &&.
bool devset_set(CConfigTree &keys, const char *key, const std::string &text)
{
    return keys.SetString("", key, text.c_str(), true) == 0;
}

// The long long parameter holds both the int and the unsigned values of the forms without loss.
bool devset_set_int(CConfigTree &keys, const char *key, long long value)
{
    return devset_set(keys, key, std::to_string(value));
}

QString devset_string(const CConfigTree &keys, const char *key)
{
    return QString::fromUtf8(cfg_get_string(keys.Tree(), nullptr, key, ""));
}

// A negative value, stored or given as the default, becomes 0. Without this, -1 would turn into
// 4294967295 in the cast.
unsigned devset_unsigned(const CConfigTree &keys, const char *key, int def)
{
    const int v = keys.GetInt("", key, def);
    return v < 0 ? 0u : static_cast<unsigned>(v);
}

// A text shorter than the prefix does not match: "dev" against "device:" compares unequal. An
// empty text is allowed and simply fails.
bool devset_starts(const std::string &text, const char *prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Edits that take digits only.
void devset_digits(vqxw::dialog &page, std::initializer_list<unsigned> ids)
{
    // The expression is built once and shared, but each edit gets and owns its own validator. Ids
    // without a matching control are passed over. The length of the input is not limited here.
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    for (unsigned id : ids)
        if (auto *edit = page.Control<QLineEdit>(id))
            edit->setValidator(new QRegularExpressionValidator(digits, edit));
}

// A refusal's box; the focus to its field.
bool devset_refuse(vqxw::dialog &page, const QString &text, unsigned field, unsigned icon)
{
    vqxw::message_box(&page, text, QString(), icon);
    if (QWidget *control = page.Control<QWidget>(field))
        control->setFocus();
    // Always false, so that an Apply can show the box and refuse in a single return statement.
    return false;
}

// The position is the radio index: zt691_form_t::Load maps the same texts to 0, 1 and 2, so both
// must change together.
const char *const devset_protocols[] = {"P691", "MODBUS", "K480"};

} // namespace

// ---- Forms ----------------------------------------------------------------------------------

void device_address_form_t::Load(const CConfigTree &keys)
{
    // A device without a stored address starts at 1; the page's min and max play no part in
    // loading.
    address = devset_unsigned(keys, "address", 1);
}

bool device_address_form_t::Apply(CConfigTree &keys) const
{
    return devset_set_int(keys, "address", address);
}

// Looks for the device by name among the site's ZT620 controllers and takes its stored number. If
// it is not found there, the number comes from the device's own keys, and failing that one is
// proposed. Without a site configuration the proposal is 1.
void zt620_form_t::Load(const CConfigTree &keys, const CSiteConfig *config, const std::string &name)
{
    int last = 0;
    if (config != nullptr) {
        cfg_iter_t it;
        if (cfg_children_begin(config->Tree(), "device", &it)) {
            while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
                const char *type = cfg_get_value(config->Tree(), node, "type");
                // Only the first five characters are compared, so each type whose name begins with
                // ZT620 counts as one of the family.
                if (type == nullptr || std::strncmp(type, "ZT620", 5) != 0)
                    continue;
                const char *stored = cfg_get_value(config->Tree(), node, "address");
                if (stored == nullptr)
                    continue;
                // Set for each controller that has an address, before the name is compared,
                // because the proposal after the loop needs the last one seen. A device of the
                // right name with a number of 0 or less does not end the search.
                last = ConfigTextToInt(stored);
                const char *n = cfg_get_value(config->Tree(), node, "name");
                if (n != nullptr && name == n && last > 0) {
                    number = last;
                    return;
                }
            }
        }
    }
    // The next after the last controller of the family, not after the highest number.
    number = keys.GetInt("", "address", last + 1);
}

bool zt620_form_t::Apply(CConfigTree &keys) const
{
    return devset_set_int(keys, "address", number);
}

// Reduces the stored number to a radio index: 2 becomes 1, while 0 and -1 become 0. A missing key
// gives 1.
void device_time_form_t::Load(const CConfigTree &keys)
{
    // Any value above 0 is local time to the engine.
    time_utc = keys.GetInt("", "time_utc", 1) > 0 ? 1 : 0;
}

bool device_time_form_t::Apply(CConfigTree &keys) const
{
    return devset_set_int(keys, "time_utc", time_utc);
}

// The defaults are those of a new panel: 120 for the timeout and each input switched on. The
// serial number starts at 0, which Validate refuses, so the user has to enter one before the page
// can be applied.
void zt647gprs_form_t::Load(const CConfigTree &keys)
{
    time_utc = keys.GetInt("", "time_utc", 1) > 0 ? 1 : 0;
    timeout = keys.GetInt("", "gprs_timeout_min", 120);
    serial = keys.GetInt("", "address", 0);
    for (size_t i = 0; i < inputs.size(); i++)
        inputs[i] = keys.GetInt("", kInputKeys[i], 1) != 0;
}

// Both limits are inclusive: a timeout of 10 or 720 passes, 9 or 721 does not. Only the first
// failure is reported, the timeout before the serial number, together with the id of the field
// that gets the focus.
device_form_check_t zt647gprs_form_t::Validate() const
{
    if (timeout < 10 || timeout > 720)
        return {vqxw::IDS_DEVICE_GPRS_TIMEOUT_RANGE, IDC_SETTINGS_GPRS_TIMEOUT};
    if (serial < 1 || serial > 65535)
        return {vqxw::IDS_DEVICE_GPRS_PANEL_SERIAL, IDC_SETTINGS_ADDRESS};
    return {};
}

bool zt647gprs_form_t::Apply(CConfigTree &keys) const
{
    // Writing stops at the first key that fails; the keys before it have been written by then.
    if (!devset_set_int(keys, "time_utc", time_utc) || !devset_set_int(keys, "gprs_timeout_min", timeout) ||
        !devset_set_int(keys, "address", serial))
        return false;
    for (size_t i = 0; i < inputs.size(); i++)
        if (!devset_set_int(keys, kInputKeys[i], inputs[i] ? 1 : 0))
            return false;
    return true;
}

void zt424_form_t::Load(const CConfigTree &keys)
{
    address = devset_unsigned(keys, "address", 0);
    // Kept as text, so that a missing serial number shows as an empty field and not as 0. Stored
    // values of 0 or less are shown empty too.
    const int stored_sn = keys.GetInt("", "sn", 0);
    sn = stored_sn > 0 ? QString::number(stored_sn) : QString();
    channel = devset_string(keys, "channel");
    username = devset_string(keys, "username");
    password = devset_string(keys, "password");
    syslog = keys.GetInt("", "syslog", 0) != 0;
    poll_period = keys.GetInt("", "poll_period", 0);
    timeout = keys.GetInt("", "timeout", 0);
    retries = keys.GetInt("", "retries", 0);
    dew_point = keys.GetInt("", "dew_point", 0) != 0;
}

// There are two ways to fail: message set means that the serial number was refused, and message 0
// with a false result means that a key could not be written. The path decides whether the serial
// number is used at all.
bool zt424_form_t::Apply(CConfigTree &keys, const std::string &path, unsigned &message) const
{
    message = 0;
    if (!devset_set_int(keys, "address", address))
        return false;
    if (devset_starts(path, "proxy:")) {
        // Only a proxy connection needs the serial number. It is stored as a number, so "00123" is
        // written as 123 when the text converts to that value.
        const int number = ConfigTextToInt(sn.toUtf8().constData());
        if (number <= 0) {
            message = vqxw::IDS_DEVICE_BAD_SERIAL_NUMBER;
            return false;
        }
        if (!devset_set_int(keys, "sn", number))
            return false;
    } else {
        // On any other connection the key is removed, so a number from an earlier proxy connection
        // does not stay in the device's keys.
        cfg_delete_value(keys.Tree(), nullptr, "sn");
    }
    return devset_set(keys, "channel", channel.toStdString()) && devset_set(keys, "username", username.toStdString()) &&
           devset_set(keys, "password", password.toStdString()) && devset_set_int(keys, "syslog", syslog ? 1 : 0) &&
           devset_set_int(keys, "poll_period", poll_period) && devset_set_int(keys, "timeout", timeout) &&
           devset_set_int(keys, "retries", retries) && devset_set_int(keys, "dew_point", dew_point ? 1 : 0);
}

void zt505_form_t::Load(const CConfigTree &keys)
{
    // The ID is kept under the key "sn" and read as text, since as a number it would lose leading
    // zeros: "00012345" must stay eight characters long.
    id = devset_string(keys, "sn");
}

device_form_check_t zt505_form_t::Validate() const
{
    // Tests the length alone; that the characters are digits is left to the validator which the
    // page puts on the edit.
    return id.size() == 8 ? device_form_check_t{} : device_form_check_t{vqxw::IDS_DEVICE_ZT505_BAD_ID, IDC_SETTINGS_ZT505_ID};
}

bool zt505_form_t::Apply(CConfigTree &keys) const
{
    return devset_set(keys, "sn", id.toStdString());
}

// The factor is held as text, so the range test and its message belong to Validate and not to the
// data exchange. A missing key gives "4".
void zt512_form_t::Load(const CConfigTree &keys)
{
    factor = QString::number(keys.GetInt("", "timeout_factor", 4));
}

device_form_check_t zt512_form_t::Validate() const
{
    // The same conversion is used in Apply, so the number tested here is the number written there.
    const int value = ConfigTextToInt(factor.toUtf8().constData());
    if (value < 1 || value > 10)
        return {vqxw::IDS_DEVICE_REPEATS_RANGE, IDC_SETTINGS_ZT512_FACTOR};
    return {};
}

bool zt512_form_t::Apply(CConfigTree &keys) const
{
    return devset_set_int(keys, "timeout_factor", ConfigTextToInt(factor.toUtf8().constData()));
}

void device_access_form_t::Load(const CConfigTree &keys)
{
    // Without a user name in the form the key is neither read here nor written in Apply, so a
    // stored user name stays as it is.
    if (with_user)
        username = devset_string(keys, "username");
    password = devset_string(keys, "password");
}

bool device_access_form_t::Apply(CConfigTree &keys) const
{
    if (with_user && !devset_set(keys, "username", username.toStdString()))
        return false;
    return devset_set(keys, "password", password.toStdString());
}

void zt691_form_t::Load(const CConfigTree &keys)
{
    // A missing or unknown protocol is taken as index 1, MODBUS, and Apply then writes it as such.
    // Only the exact texts "P691" and "K480" select the other two.
    const char *stored = cfg_get_value(keys.Tree(), nullptr, "protocol");
    protocol = 1;
    if (stored != nullptr && std::strcmp(stored, "P691") == 0)
        protocol = 0;
    else if (stored != nullptr && std::strcmp(stored, "K480") == 0)
        protocol = 2;
    address = devset_unsigned(keys, "address", 1);
}

bool zt691_form_t::Apply(CConfigTree &keys) const
{
    // Keeps the array access in bounds: an index outside 0..2, such as -1, is written as MODBUS.
    const int index = protocol >= 0 && protocol < 3 ? protocol : 1;
    return devset_set(keys, "protocol", devset_protocols[index]) && devset_set_int(keys, "address", address);
}

void device_compensation_form_t::Load(const CConfigTree &keys)
{
    compensation = keys.GetInt("", "compensation", 0) != 0;
}

bool device_compensation_form_t::Apply(CConfigTree &keys) const
{
    return devset_set_int(keys, "compensation", compensation ? 1 : 0);
}

// ---- Pages ----------------------------------------------------------------------------------

// Address pages.
CDialogConfigDeviceAddress::CDialogConfigDeviceAddress(unsigned form_id, CDialogConfigDevice &sheet, unsigned min,
                                                       unsigned max)
    : CDialogConfigDeviceCommon(form_id, sheet)
{
    // The range comes from the concrete page's constructor and is used at each data exchange, so
    // one class can serve devices with different address limits.
    m_form.min = min;
    m_form.max = max;
}

void CDialogConfigDeviceAddress::OnInitDialog()
{
    // The form is loaded before the base class sets up the dialog, so anything the base does with
    // the data finds the stored values and not the struct's initial ones. The other pages keep the
    // same order.
    m_form.Load(DeviceSheet().DeviceKeys());
    devset_digits(*this, {IDC_SETTINGS_ADDRESS});
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceAddress::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(Control<QLineEdit>(IDC_SETTINGS_ADDRESS), m_form.address, m_form.min, m_form.max);
}

bool CDialogConfigDeviceAddress::Apply()
{
    return m_form.Apply(DeviceSheet().DeviceKeys());
}

// Defines just the constructor of a page. The Ui object can be a local, because setupUi makes the
// controls children of the page and the code later finds them by id. IDD is the page class's own
// constant. Arguments after Base go to the base constructor, and __VA_OPT__ drops the comma when
// there are none: ZT667 gives Base(IDD, sheet, 1u, 32u), ZT620 gives Base(IDD, sheet).
#define DEVSET_PAGE(Class, Base, ...)                                                                                  \
    Class::Class(CDialogConfigDevice &sheet) : Base(IDD, sheet __VA_OPT__(, ) __VA_ARGS__)                             \
    {                                                                                                                  \
        Ui::Class form;                                                                                                \
        form.setupUi(this);                                                                                            \
    }

// The ZT667 and ZT827 pages take 1..32, the ZT820 and ZT824 pages 0..247.
DEVSET_PAGE(CDialogConfigDeviceZT432, CDialogConfigDeviceAddress, 1u, 247u)
DEVSET_PAGE(CDialogConfigDeviceZT824, CDialogConfigDeviceAddress, 0u, 247u)
DEVSET_PAGE(CDialogConfigDeviceZT820, CDialogConfigDeviceAddress, 0u, 247u)
DEVSET_PAGE(CDialogConfigDeviceZT667, CDialogConfigDeviceAddress, 1u, 32u)
DEVSET_PAGE(CDialogConfigDeviceZT827, CDialogConfigDeviceAddress, 1u, 32u)

// Controller number.
DEVSET_PAGE(CDialogConfigDeviceZT620, CDialogConfigDeviceCommon)

void CDialogConfigDeviceZT620::OnInitDialog()
{
    // Needs the site's configuration and the device's name besides the keys, as the number is
    // looked up or proposed from the other controllers.
    m_form.Load(DeviceSheet().DeviceKeys(), DeviceSheet().Config(), DeviceSheet().DeviceName());
    devset_digits(*this, {IDC_SETTINGS_ADDRESS});
    CDialogConfigDeviceCommon::OnInitDialog();
    DeviceBoldGroupCaption(this, IDC_SETTINGS_ADDRESS_GROUP);
}

void CDialogConfigDeviceZT620::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(Control<QLineEdit>(IDC_SETTINGS_ADDRESS), m_form.number, 1, 99);
}

bool CDialogConfigDeviceZT620::Apply()
{
    return m_form.Apply(DeviceSheet().DeviceKeys());
}

// Time interpretation.
CDialogConfigDeviceTime::CDialogConfigDeviceTime(unsigned form_id, CDialogConfigDevice &sheet)
    : CDialogConfigDeviceCommon(form_id, sheet)
{
}

void CDialogConfigDeviceTime::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceTime::DoDataExchange(vqxw::data_exchange &dx)
{
    // The exchange works on the radio index, which is also the value stored, so the order of the
    // two buttons in the form fixes the meaning of the key.
    RadioGroup(dx, IDC_SETTINGS_UTC, 2, m_form.time_utc);
}

bool CDialogConfigDeviceTime::Apply()
{
    return m_form.Apply(DeviceSheet().DeviceKeys());
}

// These three differ only in their form; each form must have the radio buttons that start at
// IDC_SETTINGS_UTC.
DEVSET_PAGE(CDialogConfigDeviceZT643v3, CDialogConfigDeviceTime)
DEVSET_PAGE(CDialogConfigDeviceZT645, CDialogConfigDeviceTime)
DEVSET_PAGE(CDialogConfigDeviceZT647, CDialogConfigDeviceTime)

// ZT647 GPRS panel.
DEVSET_PAGE(CDialogConfigDeviceZT647GPRS, CDialogConfigDeviceCommon)

void CDialogConfigDeviceZT647GPRS::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceZT647GPRS::DoDataExchange(vqxw::data_exchange &dx)
{
    RadioGroup(dx, IDC_SETTINGS_UTC, 2, m_form.time_utc);
    // The ranges are the page's own checks, with their own messages.
    dx.text(Control<QLineEdit>(IDC_SETTINGS_GPRS_TIMEOUT), m_form.timeout, INT32_MIN, INT32_MAX);
    dx.text(Control<QLineEdit>(IDC_SETTINGS_ADDRESS), m_form.serial, INT32_MIN, INT32_MAX);
    // Box i belongs to kInputKeys[i], so the order of the check boxes in the form must follow that
    // of the keys.
    for (unsigned i = 0; i < m_form.inputs.size(); i++)
        dx.check(Control<QCheckBox>(IDC_SETTINGS_GPRS_INPUT + i), m_form.inputs[i]);
}

bool CDialogConfigDeviceZT647GPRS::Apply()
{
    // The check comes before the first write, so a refusal leaves the device keys unchanged.
    const device_form_check_t check = m_form.Validate();
    if (!check.ok())
        return devset_refuse(*this, vqxw::load_string(check.message), check.field, vqxw::MB_OK);
    return m_form.Apply(DeviceSheet().DeviceKeys());
}

// ZT424 and ZT438.
CDialogConfigDeviceZT424::CDialogConfigDeviceZT424(CDialogConfigDevice &sheet) : CDialogConfigDeviceCommon(IDD, sheet)
{
    Ui::CDialogConfigDeviceZT424 form;
    form.setupUi(this);
}

CDialogConfigDeviceZT424::~CDialogConfigDeviceZT424()
{
    // Done in the destructor's body, where m_form still exists; the members are destroyed after
    // it.
    m_form.password.fill(QChar(u'\0'));
}

void CDialogConfigDeviceZT424::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    devset_digits(*this, {IDC_SETTINGS_ADDRESS, IDC_SETTINGS_SN});
    CDialogConfigDeviceCommon::OnInitDialog();
}

bool CDialogConfigDeviceZT424::OnSetActive()
{
    // The connection may have changed since the page was made.
    const std::string &path = DeviceSheet().ConnectionPath();
    // The address can be edited for paths that begin with "serial:" or "device:", the serial
    // number and the channel for "proxy:". On any other path all three are disabled. The control
    // is used without a null test, so the form must contain it.
    Control<QWidget>(IDC_SETTINGS_ADDRESS)->setEnabled(devset_starts(path, "serial:") || devset_starts(path, "device:"));
    const bool proxy = devset_starts(path, "proxy:");
    SrvCfgEnable({Control<QWidget>(IDC_SETTINGS_SN), Control<QWidget>(IDC_SETTINGS_CHANNEL)}, proxy);
    return CDialogConfigDeviceCommon::OnSetActive();
}

void CDialogConfigDeviceZT424::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(Control<QLineEdit>(IDC_SETTINGS_ADDRESS), m_form.address, 0u, 247u);
    dx.text(Control<QLineEdit>(IDC_SETTINGS_SN), m_form.sn);
    dx.text(Control<QLineEdit>(IDC_SETTINGS_CHANNEL), m_form.channel);
    dx.text(Control<QLineEdit>(IDC_SETTINGS_USERNAME), m_form.username, 16);
    dx.text(Control<QLineEdit>(IDC_SETTINGS_PASSWORD), m_form.password, 16);
    dx.text(Control<QLineEdit>(IDC_SETTINGS_POLL_PERIOD), m_form.poll_period, 0, 86400);
    dx.text(Control<QLineEdit>(IDC_SETTINGS_TIMEOUT), m_form.timeout, 0, 60000);
    dx.text(Control<QLineEdit>(IDC_SETTINGS_RETRIES), m_form.retries, 0, 99);
    dx.check(Control<QCheckBox>(IDC_SETTINGS_SYSLOG), m_form.syslog);
    dx.check(Control<QCheckBox>(IDC_SETTINGS_DEW_POINT), m_form.dew_point);
}

bool CDialogConfigDeviceZT424::Apply()
{
    // The connection path goes along because it decides between storing and deleting the serial
    // number.
    unsigned message = 0;
    if (m_form.Apply(DeviceSheet().DeviceKeys(), DeviceSheet().ConnectionPath(), message))
        return true;
    // Only a refused serial number has a message; a failed write returns false without a box from
    // this page.
    if (message != 0)
        devset_refuse(*this, vqxw::load_string(message), IDC_SETTINGS_SN, vqxw::MB_OK);
    return false;
}

// ZT505.
DEVSET_PAGE(CDialogConfigDeviceZT505, CDialogConfigDeviceCommon)

void CDialogConfigDeviceZT505::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    // Together with the length test in Validate, this makes an ID entered by hand exactly eight
    // digits.
    devset_digits(*this, {IDC_SETTINGS_ZT505_ID});
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceZT505::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(Control<QLineEdit>(IDC_SETTINGS_ZT505_ID), m_form.id);
}

bool CDialogConfigDeviceZT505::Apply()
{
    const device_form_check_t check = m_form.Validate();
    if (!check.ok())
        return devset_refuse(*this, vqxw::load_string(check.message), check.field, vqxw::MB_ICONERROR);
    return m_form.Apply(DeviceSheet().DeviceKeys());
}

// ZT512.
DEVSET_PAGE(CDialogConfigDeviceZT512, CDialogConfigDeviceCommon)

void CDialogConfigDeviceZT512::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceZT512::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(Control<QLineEdit>(IDC_SETTINGS_ZT512_FACTOR), m_form.factor);
}

bool CDialogConfigDeviceZT512::Apply()
{
    const device_form_check_t check = m_form.Validate();
    // The limits 1 and 10 are put into the message here and are tested in Validate, so a new range
    // must be entered in both places.
    if (!check.ok())
        return devset_refuse(*this, vqxw::format_string(check.message, 1, 10), check.field, vqxw::MB_ICONWARNING);
    return m_form.Apply(DeviceSheet().DeviceKeys());
}

// Access data.
CDialogConfigDeviceAccess::CDialogConfigDeviceAccess(unsigned form_id, CDialogConfigDevice &sheet, bool with_user)
    : CDialogConfigDeviceCommon(form_id, sheet)
{
    // Set in the constructor, as Load, the data exchange and Apply all depend on it; it does not
    // change afterwards.
    m_form.with_user = with_user;
}

CDialogConfigDeviceAccess::~CDialogConfigDeviceAccess()
{
    m_form.password.fill(QChar(u'\0'));
}

void CDialogConfigDeviceAccess::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceAccess::DoDataExchange(vqxw::data_exchange &dx)
{
    // A form without a user name need not have that edit, so it must not be asked for.
    if (m_form.with_user)
        dx.text(Control<QLineEdit>(IDC_SETTINGS_USERNAME), m_form.username);
    dx.text(Control<QLineEdit>(IDC_SETTINGS_PASSWORD), m_form.password);
}

bool CDialogConfigDeviceAccess::Apply()
{
    return m_form.Apply(DeviceSheet().DeviceKeys());
}

// The last argument says whether the form has a user name: the ZT672 page has only a password, the
// Memmert page both.
DEVSET_PAGE(CDialogConfigDeviceZT672, CDialogConfigDeviceAccess, false)
DEVSET_PAGE(CDialogConfigDeviceMemmert, CDialogConfigDeviceAccess, true)

// ZT691.
DEVSET_PAGE(CDialogConfigDeviceZT691, CDialogConfigDeviceCommon)

void CDialogConfigDeviceZT691::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    devset_digits(*this, {IDC_SETTINGS_ADDRESS});
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceZT691::DoDataExchange(vqxw::data_exchange &dx)
{
    // Only MODBUS/RTU can be chosen; a stored other protocol is shown on its disabled button.
    RadioGroup(dx, IDC_SETTINGS_PROTOCOL, 3, m_form.protocol);
    // 0 can be entered here, although Load starts a device without a stored address at 1.
    dx.text(Control<QLineEdit>(IDC_SETTINGS_ADDRESS), m_form.address, 0u, 247u);
}

bool CDialogConfigDeviceZT691::Apply()
{
    return m_form.Apply(DeviceSheet().DeviceKeys());
}

// Pressure compensation.
CDialogConfigDeviceCompensation::CDialogConfigDeviceCompensation(unsigned form_id, CDialogConfigDevice &sheet)
    : CDialogConfigDeviceCommon(form_id, sheet)
{
}

void CDialogConfigDeviceCompensation::OnInitDialog()
{
    m_form.Load(DeviceSheet().DeviceKeys());
    CDialogConfigDeviceCommon::OnInitDialog();
}

void CDialogConfigDeviceCompensation::DoDataExchange(vqxw::data_exchange &dx)
{
    // The key is read as on for any value other than 0 and is written back as 1 or 0.
    dx.check(Control<QCheckBox>(IDC_SETTINGS_COMPENSATION), m_form.compensation);
}

bool CDialogConfigDeviceCompensation::Apply()
{
    return m_form.Apply(DeviceSheet().DeviceKeys());
}

// Both forms need the check box IDC_SETTINGS_COMPENSATION; nothing else sets the two pages apart.
DEVSET_PAGE(CDialogConfigDeviceZT702, CDialogConfigDeviceCompensation)
DEVSET_PAGE(CDialogConfigDeviceZT704, CDialogConfigDeviceCompensation)

namespace {

// Ties a page class to its form id. The lambda captures nothing and makes a new page on each call,
// so the registration holds no sheet or page. Page needs an IDD and a constructor that takes the
// sheet alone.
template <class Page>
void devset_register()
{
    DeviceSheetSetPageMaker(Page::IDD, [](CDialogConfigDevice &s) { return new Page(s); });
}

} // namespace

// Lists each concrete page of these settings; the shared base classes have no form of their own
// and are left out. A new page must be added here as well, or no maker is registered for its form
// id. The ids must differ from one another, as they are what the makers are registered under.
void DeviceRegisterSettingsPages()
{
    devset_register<CDialogConfigDeviceZT432>();
    devset_register<CDialogConfigDeviceZT824>();
    devset_register<CDialogConfigDeviceZT820>();
    devset_register<CDialogConfigDeviceZT667>();
    devset_register<CDialogConfigDeviceZT827>();
    devset_register<CDialogConfigDeviceZT620>();
    devset_register<CDialogConfigDeviceZT643v3>();
    devset_register<CDialogConfigDeviceZT645>();
    devset_register<CDialogConfigDeviceZT647>();
    devset_register<CDialogConfigDeviceZT647GPRS>();
    devset_register<CDialogConfigDeviceZT424>();
    devset_register<CDialogConfigDeviceZT505>();
    devset_register<CDialogConfigDeviceZT512>();
    devset_register<CDialogConfigDeviceZT672>();
    devset_register<CDialogConfigDeviceMemmert>();
    devset_register<CDialogConfigDeviceZT691>();
    devset_register<CDialogConfigDeviceZT702>();
    devset_register<CDialogConfigDeviceZT704>();
}

#include "moc_device_settings_pages.cpp"
