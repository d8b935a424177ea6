/*
 * Lists the CAL_AERO device sections of a configuration on a property page and edits one of them
 * in a modal dialog. The page loads the selected section into the dialog's form and key set, then
 * CheckSources gathers the devices and variables to offer, and the modal run follows. OnOK reads
 * the widgets, validates the form and writes the keys, in that order, and touches only the
 * dialog's own key set. The configuration changes afterwards, through DeviceStore, and a
 * successful store or delete ends in Changed, which refills the list and raises the host's flag.
 */
#include "modules/cal_aero_config.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/cfg.h"
#include "controls/report_ctrl.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_cumulative.h"
#include "devcfg/device_list_page.h"
#include "devcfg/report_list_place.h"
#include "modules/modules_string_ids.h"
#include "site/var_link.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/site_config_tree.h"
#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_cal_aero_config_dialog.h"
#include "ui_cal_aero_config_page.h"

namespace {

// The index into this table is the same as in the form's vars, the dialog's four combo boxes and
// the refusal messages in Validate, so a change of order has to be made in all of them.
constexpr const char *kVarKeys[4] = {"cal_aero_p_in", "cal_aero_p_out", "cal_aero_p_nozzle",
                                     "cal_aero_p_static_nozzle"};
constexpr const char *kCoefficientKeys[4] = {"cal_aero_nozzle_c", "cal_aero_nozzle_e",
                                             "cal_aero_nozzle_b", "cal_aero_nozzle_p"};
// In thousandths, so 600 is shown as 0.600. EditDevice takes these for keys an existing section
// lacks; a new station gets the same numbers from the initial values of the form, and the two
// lists have to agree.
constexpr int kCoefficientDefaults[4] = {1000, 1000, 600, 1200};
// Compared with the scaled number, so the largest text accepted is 2000. The limit is far below
// the range of int, which keeps the later cast defined.
constexpr double kCoefficientMax = 2000000.0;

std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }
// A missing key comes back as a null pointer; it becomes an empty text here, so callers can pass
// cfg_get_value's result straight in.
QString qtext(const char *text) { return QString::fromUtf8(text != nullptr ? text : ""); }

// A node without a "type" key matches no type; the null test has to stand before strcmp.
bool is_type(const cfg_node_t *tree, const cfg_node_t *node, const char *type)
{
    const char *t = cfg_get_value(tree, node, "type");
    return t != nullptr && std::strcmp(t, type) == 0;
}

// Turns the key set's zero for success into true, so that Write can chain its calls and stop at
// the first refusal.
bool set(CConfigTree &keys, const char *key, const std::string &value)
{
    return keys.SetString("", key, value.c_str(), true) == 0;
}

} // namespace

bool CalAeroConfigCoefficient(const QString &text, int *value)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // The leading decimal number of the text ("%lf" as the dialog reads it).
    const std::string s = t.toStdString();
    double number = 0;
    int used = 0;
    // The %n conversion is not counted in sscanf's result, so 1 means the number itself was read.
    // Text behind the number is ignored: "1.25 x" is read as 1.25 and gives 1250.
    if (std::sscanf(s.c_str(), "%lf%n", &number, &used) != 1 || used == 0)
        return false;
    const double scaled = number * 1000.0;
    // "%lf" also accepts "inf" and "nan", hence the finite test first. The truncated value is
    // tested, not the number, because 0.0005 scales to 0.5 and would be stored as 0.
    if (!std::isfinite(scaled) || std::trunc(scaled) <= 0 || scaled > kCoefficientMax)
        return false;
    *value = static_cast<int>(scaled);
    return true;
}

// An empty name passes here; Validate refuses it before it asks. The control category also covers
// tabs and line breaks.
bool CalAeroConfigNameAllowed(const QString &name)
{
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

void cal_aero_config_form_t::ShowValues()
{
    // The fraction is padded to three digits, so 1005 becomes "1.005" and not "1.5".
    for (int i = 0; i < 4; ++i)
        coefficients[i] = QString::asprintf("%d.%03d", values[i] / 1000, values[i] % 1000);
}

// Checks run in a fixed order and stop at the first failure, so one message is shown per attempt.
// The form's values stay as they were unless all checks pass.
unsigned cal_aero_config_form_t::Validate(const CSiteConfig &config)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return vqxw::IDS_MODULES_CAL_AERO_CFG_NO_NAME;
    if (!CalAeroConfigNameAllowed(trimmed))
        return vqxw::IDS_MODULES_CAL_AERO_CFG_BAD_NAME;
    if (cal_dev.isEmpty())
        return vqxw::IDS_MODULES_CAL_AERO_CFG_NO_PROBE;
    if (fan_dev.isEmpty())
        return vqxw::IDS_MODULES_CAL_AERO_CFG_NO_FAN;
    static const unsigned kVarMessages[4] = {
        vqxw::IDS_MODULES_CAL_AERO_CFG_NO_PITOT, vqxw::IDS_MODULES_CAL_AERO_CFG_NO_THROTTLE,
        vqxw::IDS_MODULES_CAL_AERO_CFG_NO_NOZZLE, vqxw::IDS_MODULES_CAL_AERO_CFG_NO_STATIC};
    for (int i = 0; i < 4; ++i)
        if (vars[i].empty())
            return kVarMessages[i];
    static const unsigned kCoefficientMessages[4] = {
        vqxw::IDS_MODULES_CAL_AERO_CFG_NO_C, vqxw::IDS_MODULES_CAL_AERO_CFG_NO_E,
        vqxw::IDS_MODULES_CAL_AERO_CFG_NO_B, vqxw::IDS_MODULES_CAL_AERO_CFG_NO_P};
    // Parsed into a local array first, so a refusal of the third coefficient or of the name does
    // not leave values half replaced.
    int parsed[4] = {};
    for (int i = 0; i < 4; ++i)
        if (!CalAeroConfigCoefficient(coefficients[i], &parsed[i]))
            return kCoefficientMessages[i];
    // Names are compared as UTF-8 bytes, the form in which the tree holds them, so upper and lower
    // case count as different.
    const std::string wanted = utf8(trimmed);
    const cfg_node_t *tree = config.Tree();
    cfg_iter_t it;
    if (cfg_children_begin(tree, "device", &it)) {
        while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *other = cfg_get_value(tree, node, "name");
            // The names of all device types are compared, not just those of stations. A station
            // may keep the name it had on opening: editing "A" and leaving "A" passes, while
            // changing it to the name "B" of another device is refused. For a new station
            // name_before is empty, so no named device is exempt.
            if (other != nullptr && name_before != other && wanted == other)
                return vqxw::IDS_MODULES_CAL_AERO_CFG_NAME_TAKEN;
        }
    }
    std::copy(parsed, parsed + 4, values);
    return 0;
}

// Uses values as Validate left them, so Validate has to succeed first. A refusal midway leaves the
// earlier keys written, but only in the key set given, and a later OK writes them all again.
bool cal_aero_config_form_t::Write(CConfigTree &keys) const
{
    // FillList finds stations by this type, and the same path and type are handed to DeviceStore
    // by EditDevice.
    if (!set(keys, "path", "demo:") || !set(keys, "type", "CAL_AERO") ||
        !set(keys, "name", utf8(name.trimmed())) || !set(keys, "cal_aero_cal_dev", utf8(cal_dev)) ||
        !set(keys, "cal_aero_fan_dev", utf8(fan_dev)))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!set(keys, kVarKeys[i], vars[i]))
            return false;
    for (int i = 0; i < 4; ++i)
        if (keys.SetInt("", kCoefficientKeys[i], values[i]) != 0)
            return false;
    return true;
}

cal_aero_config_vars_t CalAeroConfigSiteVariables(CSite *site)
{
    return CumulativeSiteVariables(site);
}

// ---- Dialog ---------------------------------------------------------------------------------

CDialogConfigCalAeroSelection::CDialogConfigCalAeroSelection(CSiteConfig &config,
                                                             cal_aero_config_vars_t vars,
                                                             QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(std::make_unique<Ui::CDialogConfigCalAeroSelection>()),
      m_config(config)
{
    // The widgets exist only after this call; the event filters below need them.
    form_->setupUi(this);
    ConnectButtons();
    // Each box gets its own copy because CheckSources may append a different missing variable to
    // each of them.
    for (auto &box : m_vars)
        box = vars;
    // The name and the four coefficient edits are watched, so that eventFilter sees Enter before
    // the edit does.
    for (QWidget *w : std::initializer_list<QWidget *>{form_->id1861, form_->id1862, form_->id1863,
                                                       form_->id1864, form_->id1865})
        w->installEventFilter(this);
}

// Defined here, where the generated form class is complete; the header only declares it, and
// unique_ptr needs the full type to delete it.
CDialogConfigCalAeroSelection::~CDialogConfigCalAeroSelection() = default;

// Has to run after m_form is filled and before DoModal, since OnInitDialog builds the boxes from
// the lists made here. The messages use the parent as owner because this dialog is not on screen
// yet.
bool CDialogConfigCalAeroSelection::CheckSources()
{
    m_probes.clear();
    m_fans.clear();
    const cfg_node_t *tree = m_config.Tree();
    cfg_iter_t it;
    if (cfg_children_begin(tree, "device", &it)) {
        while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *name = cfg_get_value(tree, node, "name");
            if (name == nullptr)
                continue;
            // These three types are offered as the calibrated transmitter and "ODE2" as the fan;
            // devices of other types or without a name are left out. An empty fan list does not
            // stop the dialog, but Validate then refuses the missing fan.
            if (is_type(tree, node, "ZT702SER") || is_type(tree, node, "ZT704SER") ||
                is_type(tree, node, "ZT548SER"))
                m_probes.push_back(qtext(name));
            else if (is_type(tree, node, "ODE2"))
                m_fans.push_back(qtext(name));
        }
    }
    if (m_probes.empty()) {
        vqxw::message_box(parentWidget(), vqxw::load_string(vqxw::IDS_MODULES_CAL_AERO_CFG_NO_PROBES),
                          QString(), vqxw::MB_OK);
        return false;
    }
    // Testing the first list is enough: at this point all four are still equal copies. The test
    // must stay above the loop that appends stored variables, or one stored name would hide an
    // empty site.
    if (m_vars[0].empty()) {
        vqxw::message_box(parentWidget(), vqxw::load_string(vqxw::IDS_CUMULATIVE_NO_VARIABLES),
                          QString(), vqxw::MB_OK);
        return false;
    }
    // A stored variable the site does not have (any more) is offered too.
    for (int i = 0; i < 4; ++i) {
        const std::string &stored = m_form.vars[i];
        if (!stored.empty() && std::none_of(m_vars[i].begin(), m_vars[i].end(),
                                            [&](const auto &v) { return v.first == stored; })) {
            std::string shown;
            GetFullVarDisplayName(stored.c_str(), shown, true, false);
            m_vars[i].emplace_back(stored, QString::fromStdString(shown));
        }
    }
    return true;
}

void CDialogConfigCalAeroSelection::OnInitDialog()
{
    form_->id2019->clear();
    for (const QString &n : m_probes)
        form_->id2019->addItem(n);
    // findText gives -1 for a device that is no longer there, which leaves the box without a
    // choice, and Validate then asks for one.
    form_->id2019->setCurrentIndex(form_->id2019->findText(m_form.cal_dev, Qt::MatchExactly));
    form_->id3103->clear();
    for (const QString &n : m_fans)
        form_->id3103->addItem(n);
    form_->id3103->setCurrentIndex(form_->id3103->findText(m_form.fan_dev, Qt::MatchExactly));
    QComboBox *boxes[4] = {form_->id3104, form_->id3105, form_->id3106, form_->id3107};
    for (int i = 0; i < 4; ++i) {
        boxes[i]->clear();
        // Items are added in the order of m_vars[i], because DoDataExchange uses the box's index
        // to find the variable name again.
        for (const auto &[var, text] : m_vars[i]) {
            boxes[i]->addItem(text);
            if (var == m_form.vars[i])
                boxes[i]->setCurrentIndex(boxes[i]->count() - 1);
        }
        // A combo box makes its first added item current by itself. Without this reset a new
        // station would silently get the first variable in all four boxes.
        if (m_form.vars[i].empty())
            boxes[i]->setCurrentIndex(-1);
    }
    // The suggested name does not reach name_before, which EditDevice set earlier, so a new
    // station is still compared with all devices.
    if (m_form.name.isEmpty())
        m_form.name = vqxw::load_string(vqxw::IDS_MODULES_CAL_AERO_CFG_DEFAULT_NAME);
    m_form.ShowValues();
    vqxw::dialog::OnInitDialog();
}

// The edits are exchanged in both directions; the combo boxes are only read here, as OnInitDialog
// fills them.
void CDialogConfigCalAeroSelection::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id1861, m_form.name);
    QLineEdit *edits[4] = {form_->id1862, form_->id1863, form_->id1864, form_->id1865};
    for (int i = 0; i < 4; ++i)
        dx.text(edits[i], m_form.coefficients[i]);
    if (dx.saving()) {
        m_form.cal_dev = form_->id2019->currentText();
        m_form.fan_dev = form_->id3103->currentText();
        QComboBox *boxes[4] = {form_->id3104, form_->id3105, form_->id3106, form_->id3107};
        for (int i = 0; i < 4; ++i) {
            const int v = boxes[i]->currentIndex();
            // The variable's name is stored, not the display text. No selection (-1) gives an
            // empty name, which Validate answers with the message for that box.
            m_form.vars[i] = v >= 0 && static_cast<size_t>(v) < m_vars[i].size()
                                 ? m_vars[i][static_cast<size_t>(v)].first
                                 : std::string();
        }
    }
}

bool CDialogConfigCalAeroSelection::eventFilter(QObject *watched, QEvent *event)
{
    // The cast to QKeyEvent is valid only after this type test. Key_Enter below is the key of the
    // numeric keypad.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter never closes the dialog: in an edit it moves the focus to the dialog.
            setFocus();
            return true;
        }
    }
    return vqxw::dialog::eventFilter(watched, event);
}

void CDialogConfigCalAeroSelection::OnOK()
{
    // Each early return skips the base call, so the dialog stays open with what the user typed.
    if (!UpdateData(true))
        return;
    if (const unsigned refusal = m_form.Validate(m_config)) {
        vqxw::message_box(this, vqxw::load_string(refusal), QString(), vqxw::MB_OK);
        return;
    }
    if (!m_form.Write(m_keys))
        return;
    vqxw::dialog::OnOK();
}

// ---- Page -----------------------------------------------------------------------------------

CDialogConfigSiteCalAero::CDialogConfigSiteCalAero(const cal_aero_config_host &host)
    : vqxw::property_page(IDD), form_(std::make_unique<Ui::CDialogConfigSiteCalAero>()),
      m_host(host)
{
    form_->setupUi(this);
    vqxw::route_device_buttons(
        this, form_->id1001, form_->id1002, form_->id1003,
        [this](bool existing) { EditDevice(existing); }, [this] { OnDelete(); });
}

CDialogConfigSiteCalAero::~CDialogConfigSiteCalAero() = default;

void CDialogConfigSiteCalAero::OnInitDialog()
{
    vqxw::property_page::OnInitDialog();
    // The list is built once in place of the form's label; a repeated initialisation only refills
    // it.
    if (m_list == nullptr) {
        QLabel *place = form_->id1000;
        m_list = vqxw::report_list_in_place(this, layout(), place, IDC_LIST,
                                            RCS_SINGLESELECT | RCS_SHOWSELALWAYS, false);
        const int w = std::max(place->minimumWidth() - 2 * m_list->frameWidth(), 100);
        // The second column takes four tenths: a width of 300 splits into 180 for the name and 120
        // for the transmitter.
        const int c = 4 * w / 10;
        const unsigned titles[] = {vqxw::IDS_DEVICE_LIST_NAME,
                                   vqxw::IDS_MODULES_CAL_AERO_CFG_PROBE_COLUMN};
        const int widths[] = {w - c, c};
        vqxw::define_report_columns(*m_list, titles, widths);
        vqxw::route_device_list(
            *m_list, [this] { OnSelectionChanged(); },
            [this](bool existing) { EditDevice(existing); }, [this] { OnDelete(); });
    }
    // Until this is set, Changed does not fill the list and only raises the host's flag.
    m_built = true;
    FillList();
}

void CDialogConfigSiteCalAero::OnSelectionChanged()
{
    const bool one = m_list != nullptr && !GetSelectedSection().empty();
    form_->id1002->setEnabled(one);
    form_->id1003->setEnabled(one);
}

std::string CDialogConfigSiteCalAero::GetSelectedSection() const
{
    // Rows are mapped to sections through m_sections, which FillList renews together with the
    // rows; the two must not be changed apart.
    return vqxw::selected_list_section(m_list, m_sections);
}

void CDialogConfigSiteCalAero::Changed()
{
    if (m_built)
        FillList();
    if (m_host.modified != nullptr)
        *m_host.modified = true;
}

void CDialogConfigSiteCalAero::FillList()
{
    if (m_list == nullptr)
        return;
    // Refilling drops the old rows, so editing and deleting stay off until a row is selected
    // again.
    form_->id1002->setEnabled(false);
    form_->id1003->setEnabled(false);
    vqxw::fill_device_kind_list(*m_list, m_host.config, "CAL_AERO", -1, m_sections,
                                [this](const cfg_node_t *tree, const cfg_node_t *node, int item) {
                                    m_list->SetItemText(
                                        item, 1, cfg_get_string(tree, node, "cal_aero_cal_dev", ""));
                                });
}

void CDialogConfigSiteCalAero::EditDevice(bool edit)
{
    if (m_host.config == nullptr)
        return;
    CSiteConfig &config = *m_host.config;
    // The host's function wins when it is set; otherwise the variables come from the site.
    CDialogConfigCalAeroSelection dialog(
        config, m_host.variables ? m_host.variables() : CalAeroConfigSiteVariables(m_host.site),
        this);
    std::string section;
    if (edit) {
        const std::string selected = GetSelectedSection();
        if (selected.empty())
            return;
        section = "device/" + selected;
        cfg_node_t *tree = config.Tree();
        const cfg_node_t *node = cfg_find_node(tree, nullptr, section.c_str());
        if (node == nullptr)
            return;
        cal_aero_config_form_t &f = dialog.m_form;
        f.name = qtext(cfg_get_value(tree, node, "name"));
        f.cal_dev = qtext(cfg_get_value(tree, node, "cal_aero_cal_dev"));
        f.fan_dev = qtext(cfg_get_value(tree, node, "cal_aero_fan_dev"));
        for (int i = 0; i < 4; ++i) {
            f.vars[i] = cfg_get_string(tree, node, kVarKeys[i], "");
            f.values[i] = cfg_get_int(tree, node, kCoefficientKeys[i], kCoefficientDefaults[i]);
        }
        // The section's present keys are loaded first and Write then overlays the station's own,
        // which is how keys unknown to the form survive an edit.
        if (!DeviceSectionKeys(config, section, dialog.m_keys))
            return;
    }
    // Taken before the dialog runs, because OnInitDialog may put in a default name and the user
    // may type another one. DeviceStore receives both the old and the new name.
    dialog.m_form.name_before = utf8(dialog.m_form.name);
    const std::string old_name = dialog.m_form.name_before;
    if (!dialog.CheckSources() || dialog.DoModal() != vqxw::IDOK)
        return;
    // A new station's section: the current time, made unique among the devices.
    if (DeviceStore(config, edit, section, dialog.m_keys, "demo:", "CAL_AERO",
                    utf8(dialog.m_form.name.trimmed()), old_name))
        Changed();
}

void CDialogConfigSiteCalAero::OnDelete()
{
    const std::string selected = GetSelectedSection();
    if (m_host.config == nullptr || selected.empty())
        return;
    // The page is refreshed and marked as modified only when this returns true.
    if (DeviceDeleteAsked(this, *m_host.config, selected))
        Changed();
}

#include "moc_cal_aero_config.cpp"
