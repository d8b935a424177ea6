/*
 * Runs eight device pages from one form struct and one page base, with a constant table supplying
 * the differences. The form id selects a table row in the base constructor, and loading, exchange,
 * checking and writing then follow that row. Each derived class only builds its own controls,
 * which the base finds by number afterwards, so the numbering has to match across the forms.
 * Values go from the device keys into the form at initialisation, between form and controls in
 * DoDataExchange, and back to the keys in Apply once the names pass.
 */
#include "devcfg/device_input_pages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <string>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_sheet.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_device_zt416_page.h"
#include "ui_device_zt420_page.h"
#include "ui_device_zt428_page.h"
#include "ui_device_zt434_page.h"
#include "ui_device_zt654_page.h"
#include "ui_device_zt681_page.h"
#include "ui_device_zt684_page.h"
#include "ui_device_zt821_page.h"

namespace {

enum : unsigned {
    // The last three values below are bases to which a row index is added. With at most 16 rows
    // the active boxes end at 1425 and the names at 1445, so the ranges stay apart.
    IDC_INPUTS_ADDRESS = 1400,
    IDC_INPUTS_DEFINE_ADDRESS = 1401,
    IDC_INPUTS_ADDRESS_LABEL = 1402,
    IDC_INPUTS_ADDRESS_GROUP = 1403,
    IDC_INPUTS_CHANNEL_GROUP = 1404,
    IDC_INPUTS_ACTIVE = 1410,
    IDC_INPUTS_NAME = 1430,
    IDC_INPUTS_OPTION = 1450,
};

using NIK = named_inputs_kind_t;

// Ties a page's form id to its description; the id is the search key of NamedInputsKind.
struct devinputs_row_t {
    unsigned form_id;
    named_inputs_kind_t kind;
};

// Values stand in the member order of named_inputs_kind_t. A count must not exceed kMaxChannels,
// since the form indexes its arrays by row without a check; the ZT681 with 16 uses them fully.
// Forms keep a pointer to their row, which is valid because the table lives as long as the
// program.
const devinputs_row_t devinputs_kinds[] = {
    {CDialogConfigDeviceZT416::IDD,
     {1, 8, true, NIK::modbus_address, NIK::no_option, false, vqxw::IDS_DEVICE_INPUT_DEFAULT, 0, true, true}},
    {CDialogConfigDeviceZT420::IDD,
     {1, 8, true, NIK::modbus_address, NIK::no_option, true, vqxw::IDS_DEVICE_INPUT_DEFAULT, 0, true, true}},
    {CDialogConfigDeviceZT434::IDD,
     {1, 4, true, NIK::modbus_address, NIK::no_option, false, vqxw::IDS_DEVICE_INPUT_DEFAULT, 0, true, true}},
    {CDialogConfigDeviceZT428::IDD,
     {0, 5, true, NIK::optional_address, NIK::no_option, false, vqxw::IDS_DEVICE_INPUT_DEFAULT,
      vqxw::IDS_DEVICE_INPUT_RAIN_GAUGE, true, true}},
    {CDialogConfigDeviceZT654::IDD,
     {1, 8, true, NIK::no_address, NIK::enable_av, false, vqxw::IDS_DEVICE_INPUT_DEFAULT, 0, false, true}},
    {CDialogConfigDeviceZT681::IDD,
     {1, 16, true, NIK::no_address, NIK::time_utc, false, vqxw::IDS_DEVICE_ZT681_INPUT, 0, false, false}},
    {CDialogConfigDeviceZT684::IDD,
     {0, 9, false, NIK::no_address, NIK::comm_mode, false, vqxw::IDS_DEVICE_ZT684_INPUT, 0, false, false}},
    {CDialogConfigDeviceZT821::IDD,
     {1, 8, true, NIK::no_address, NIK::no_option, false, vqxw::IDS_RELAY_ENTRY, 0, false, true}},
};

bool devinputs_set(CConfigTree &keys, const std::string &key, const std::string &text)
{
    return keys.SetString("", key.c_str(), text.c_str(), true) == 0;
}

bool devinputs_set_int(CConfigTree &keys, const std::string &key, long long value)
{
    return devinputs_set(keys, key, std::to_string(value));
}

// The number is the channel's, not the row's: "input" and 3 give "input3".
std::string devinputs_key(const char *prefix, unsigned k)
{
    return prefix + std::to_string(k);
}

} // namespace

// Does nothing when the page has no such group box.
void DeviceBoldGroupCaption(QWidget *page, unsigned group_id)
{
    auto *group = page->findChild<QGroupBox *>(vqxw::dialog::ControlName(group_id));
    if (group == nullptr)
        return;
    // Qt passes a parent's font on to its children, so this also turns the controls inside bold
    // until the loop below sets them back. Direct children are enough, because deeper widgets
    // inherit from those.
    SrvCfgSetBold(group);
    // A font of its own, the weight set, keeps each control from taking the group's.
    for (QWidget *child : group->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QFont normal = child->font();
        normal.setBold(false);
        child->setFont(normal);
    }
}

// The page constructor dereferences the result at once, so a form id passed to it must have a row
// in the table.
const named_inputs_kind_t *NamedInputsKind(unsigned form_id)
{
    for (const devinputs_row_t &row : devinputs_kinds)
        if (row.form_id == form_id)
            return &row.kind;
    return nullptr;
}

// A name made only of blanks passes, since just the empty text is refused. "Tank:1" is refused on
// the ZT416 but accepted on the ZT420, whose row sets quote_only.
bool DeviceChannelNameValid(const QString &name, bool quote_only)
{
    if (name.isEmpty())
        return false;
    const QString refused = quote_only ? QStringLiteral("\"") : QStringLiteral(":;/\\`'\"|");
    for (QChar c : name)
        if (refused.contains(c))
            return false;
    return true;
}

void named_inputs_form_t::Load(const CConfigTree &keys)
{
    const NIK &k = *kind_;
    if (k.address == NIK::modbus_address) {
        // A missing address becomes 1. A negative one becomes 0, as the conversion to unsigned
        // would otherwise turn it into a huge number.
        const int stored = keys.GetInt("", "address", 1);
        address = stored < 0 ? 0u : static_cast<unsigned>(stored);
    } else if (k.address == NIK::optional_address) {
        const int stored = keys.GetInt("", "address", 0);
        // Any value but 0 counts as a defined address, while only a positive one is taken over: 0
        // leaves the box off with 1 waiting in the field, and -3 sets the box on with 1.
        define_address = stored != 0;
        address = stored > 0 ? static_cast<unsigned>(stored) : 1u;
    }
    for (unsigned r = 0; r < k.count; r++) {
        // Rows count from 0, channels from the kind's first number: row 0 is "input1" on the ZT416
        // but "input0" on the ZT428.
        const unsigned ch = k.first + r;
        // Without active flags a channel counts as on, and so does one whose flag is missing.
        active[r] = !k.active || keys.GetInt("", devinputs_key("active", ch).c_str(), 1) != 0;
        const char *name = cfg_get_value(keys.Tree(), nullptr, devinputs_key("input", ch).c_str());
        // Defaults replace only a missing key. A name stored empty stays empty and is refused when
        // the page is applied.
        if (name != nullptr)
            names[r] = QString::fromUtf8(name);
        else if (r == 0 && k.first_default != 0)
            names[r] = vqxw::load_string(k.first_default);
        else
            names[r] = vqxw::format_string(k.default_name, ch);
    }
    switch (k.option) {
    case NIK::no_option:
        option = 0;
        break;
    case NIK::enable_av:
        // On when the key is missing, unlike the two options below, which start at 0.
        option = keys.GetInt("", "enable_av", 1) != 0 ? 1 : 0;
        break;
    case NIK::time_utc:
        // Any value above 0 is local time to the engine.
        option = keys.GetInt("", "time_utc", 0) > 0 ? 1 : 0;
        break;
    case NIK::comm_mode:
        // Only 1 selects the second button; any other stored value, such as 2, falls back to the
        // first.
        option = keys.GetInt("", "comm_mode", 0) == 1 ? 1 : 0;
        break;
    }
}

// Names of switched-off channels are checked too, because Apply writes them all. The result is a
// row index, to which the caller adds the first channel number.
int named_inputs_form_t::RefusedName() const
{
    for (unsigned r = 0; r < kind_->count; r++)
        if (!DeviceChannelNameValid(names[r], kind_->quote_only))
            return static_cast<int>(r);
    return -1;
}

// The tree is changed key by key and the first refusal ends the work. The place of the option
// depends on its kind: "comm_mode" goes before the address and channels, "enable_av" and
// "time_utc" after them.
bool named_inputs_form_t::Apply(CConfigTree &keys) const
{
    const NIK &k = *kind_;
    if (k.option == NIK::comm_mode && !devinputs_set_int(keys, "comm_mode", option))
        return false;
    if (k.address == NIK::modbus_address && !devinputs_set_int(keys, "address", address))
        return false;
    // An address switched off is stored as 0, which Load reads back as none defined.
    if (k.address == NIK::optional_address && !devinputs_set_int(keys, "address", define_address ? address : 0))
        return false;
    for (unsigned r = 0; r < k.count; r++) {
        const unsigned ch = k.first + r;
        // Kinds without flags, here the ZT684, get no "active" keys at all.
        if (k.active && !devinputs_set_int(keys, devinputs_key("active", ch), active[r] ? 1 : 0))
            return false;
        // toStdString gives UTF-8, matching the fromUtf8 in Load.
        if (!devinputs_set(keys, devinputs_key("input", ch), names[r].toStdString()))
            return false;
    }
    if (k.option == NIK::enable_av)
        return devinputs_set_int(keys, "enable_av", option);
    if (k.option == NIK::time_utc)
        return devinputs_set_int(keys, "time_utc", option);
    return true;
}

// ---- Pages ----------------------------------------------------------------------------------

CDialogConfigDeviceNamedInputs::CDialogConfigDeviceNamedInputs(unsigned form_id, CDialogConfigDevice &sheet)
    : CDialogConfigDeviceCommon(form_id, sheet), m_form(*NamedInputsKind(form_id))
{
}

CDialogConfigDeviceNamedInputs::~CDialogConfigDeviceNamedInputs() = default;

// Looks the check box up by number, so it finds nothing before setupUi has run; that is why the
// base constructor cannot do this. On a page without the box nothing is connected.
void CDialogConfigDeviceNamedInputs::ConnectControls()
{
    if (auto *define = Control<QCheckBox>(IDC_INPUTS_DEFINE_ADDRESS))
        connect(define, &QCheckBox::toggled, this, [this] { EnableAddress(); });
}

void CDialogConfigDeviceNamedInputs::EnableAddress()
{
    auto *define = Control<QCheckBox>(IDC_INPUTS_DEFINE_ADDRESS);
    // Pages without the check box keep their address field as the form set it.
    if (define == nullptr)
        return;
    SrvCfgEnable({Control<QWidget>(IDC_INPUTS_ADDRESS), Control<QWidget>(IDC_INPUTS_ADDRESS_LABEL)}, define->isChecked());
}

void CDialogConfigDeviceNamedInputs::OnInitDialog()
{
    // Loaded first, so the form holds the stored values before the base initialises the page.
    m_form.Load(DeviceSheet().DeviceKeys());
    // The address takes digits only.
    if (auto *address = Control<QLineEdit>(IDC_INPUTS_ADDRESS))
        address->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), address));
    CDialogConfigDeviceCommon::OnInitDialog();
    if (m_form.Kind().bold_address)
        DeviceBoldGroupCaption(this, IDC_INPUTS_ADDRESS_GROUP);
    if (m_form.Kind().bold_channels)
        DeviceBoldGroupCaption(this, IDC_INPUTS_CHANNEL_GROUP);
    // Called directly because toggled is emitted only on a change: a box that starts unchecked and
    // is loaded unchecked sends no signal, and the address would keep its initial state.
    EnableAddress();
}

void CDialogConfigDeviceNamedInputs::DoDataExchange(vqxw::data_exchange &dx)
{
    const NIK &k = m_form.Kind();
    if (k.address == NIK::modbus_address)
        dx.text(Control<QLineEdit>(IDC_INPUTS_ADDRESS), m_form.address, 1u, 247u);
    if (k.address == NIK::optional_address) {
        // The box is exchanged before the address, since the test below needs its new state when
        // saving. With the box off, the address text is neither read nor range-checked.
        dx.check(Control<QCheckBox>(IDC_INPUTS_DEFINE_ADDRESS), m_form.define_address);
        // The address counts only while one is defined.
        if (!dx.saving() || m_form.define_address)
            dx.text(Control<QLineEdit>(IDC_INPUTS_ADDRESS), m_form.address, 1u, 99u);
    }
    for (unsigned r = 0; r < k.count; r++) {
        if (k.active)
            dx.check(Control<QCheckBox>(IDC_INPUTS_ACTIVE + r), m_form.active[r]);
        dx.text(Control<QLineEdit>(IDC_INPUTS_NAME + r), m_form.names[r]);
    }
    if (k.option == NIK::enable_av) {
        // The check box exchanges a bool while the form keeps an int, hence the conversion both
        // ways.
        bool on = m_form.option != 0;
        dx.check(Control<QCheckBox>(IDC_INPUTS_OPTION), on);
        m_form.option = on ? 1 : 0;
    } else if (k.option != NIK::no_option) {
        // The remaining options use two radio buttons with consecutive ids, whose index 0 or 1 is
        // the stored value itself.
        RadioGroup(dx, IDC_INPUTS_OPTION, 2, m_form.option);
    }
}

bool CDialogConfigDeviceNamedInputs::Apply()
{
    // All names are checked before the first write, so a refused name leaves the keys as they
    // were.
    const int bad = m_form.RefusedName();
    if (bad >= 0) {
        // The message names the channel while the focus goes by row: on the ZT416 row 2 is
        // reported as channel 3 and its edit is 1432.
        const unsigned ch = m_form.Kind().first + static_cast<unsigned>(bad);
        vqxw::message_box(this, vqxw::format_string(vqxw::IDS_DEVICE_INPUT_NAME_INVALID, ch), QString(),
                          vqxw::MB_ICONERROR);
        if (QWidget *edit = Control<QWidget>(IDC_INPUTS_NAME + static_cast<unsigned>(bad)))
            edit->setFocus();
        return false;
    }
    return m_form.Apply(DeviceSheet().DeviceKeys());
}

// The Ui object may end with the constructor because the widgets it creates belong to the page.
// The base reaches them by control id later, so no pointer to it is kept.
#define DEVINPUTS_PAGE(Class)                                                                                          \
    Class::Class(CDialogConfigDevice &sheet) : CDialogConfigDeviceNamedInputs(IDD, sheet)                              \
    {                                                                                                                  \
        Ui::Class form;                                                                                                \
        form.setupUi(this);                                                                                            \
        ConnectControls();                                                                                             \
    }

// A page added here also needs its table row above and its maker below.
DEVINPUTS_PAGE(CDialogConfigDeviceZT416)
DEVINPUTS_PAGE(CDialogConfigDeviceZT420)
DEVINPUTS_PAGE(CDialogConfigDeviceZT434)
DEVINPUTS_PAGE(CDialogConfigDeviceZT428)
DEVINPUTS_PAGE(CDialogConfigDeviceZT654)
DEVINPUTS_PAGE(CDialogConfigDeviceZT681)
DEVINPUTS_PAGE(CDialogConfigDeviceZT684)
DEVINPUTS_PAGE(CDialogConfigDeviceZT821)

void DeviceRegisterInputPages()
{
    // Each maker is registered under the same IDD that its class passes to the base constructor,
    // so page and table row agree.
    DeviceSheetSetPageMaker(CDialogConfigDeviceZT416::IDD, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceZT416(s); });
    DeviceSheetSetPageMaker(CDialogConfigDeviceZT420::IDD, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceZT420(s); });
    DeviceSheetSetPageMaker(CDialogConfigDeviceZT434::IDD, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceZT434(s); });
    DeviceSheetSetPageMaker(CDialogConfigDeviceZT428::IDD, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceZT428(s); });
    DeviceSheetSetPageMaker(CDialogConfigDeviceZT654::IDD, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceZT654(s); });
    DeviceSheetSetPageMaker(CDialogConfigDeviceZT681::IDD, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceZT681(s); });
    DeviceSheetSetPageMaker(CDialogConfigDeviceZT684::IDD, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceZT684(s); });
    DeviceSheetSetPageMaker(CDialogConfigDeviceZT821::IDD, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceZT821(s); });
}

#include "moc_device_input_pages.cpp"
