#include "devcfg/device_cumulative.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "common/cfg.h"
#include "controls/controls_string_ids.h"
#include "controls/report_ctrl.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_list_page.h"
#include "devcfg/report_list_place.h"
#include "site/site.h"
#include "site/var_link.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/config_pages.h"
#include "srvcfg/site_config_tree.h"
#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"
#include "ui_device_cumulative_dialog.h"
#include "ui_device_cumulative_page.h"

namespace {

std::string cumul_text(const QString &text)
{
    return text.toUtf8().toStdString();
}

QString cumul_qtext(const char *text)
{
    return QString::fromUtf8(text != nullptr ? text : "");
}

bool cumul_fits(const char *key, const char *value)
{
    if (key != nullptr && std::strlen(key) >= kConfigTextLimit) {
        ConfigShowWarningBox(vqxw::IDS_CONFIG_KEY_TOO_LONG, key);
        return false;
    }
    if (value != nullptr && std::strlen(value) >= kConfigTextLimit) {
        ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, value);
        return false;
    }
    return true;
}

bool cumul_set(CConfigTree &keys, const std::string &key, const std::string &value)
{
    return keys.SetString("", key.c_str(), value.c_str(), true) == 0;
}

std::string cumul_input_key(size_t k)
{
    return "input" + std::to_string(k);
}

bool cumul_is_type(const cfg_node_t *tree, const cfg_node_t *node, const char *type)
{
    const char *t = cfg_get_value(tree, node, "type");
    return t != nullptr && std::strcmp(t, type) == 0;
}

} // namespace

// ---- Form -----------------------------------------------------------------------------------

void cumulative_form_t::KeepRows(CConfigTree &keys) const
{
    for (size_t i = 0; i < inputs.size(); i++) {
        const std::string value = cumul_text(inputs[i]);
        if (!cumul_fits(nullptr, value.c_str()))
            continue;
        cumul_set(keys, cumul_input_key(i + 1), value);
    }
}

bool cumulative_form_t::BuildRows(const CConfigTree &keys)
{
    inputs.clear();
    const auto n = vqxw::ddx_parse_int(count.trimmed());
    if (!n || *n < 1 || *n > 8)
        return false;
    for (int k = 1; k <= *n; k++) {
        const char *v = cfg_get_value(keys.Tree(), nullptr, cumul_input_key(static_cast<size_t>(k)).c_str());
        inputs.push_back(v != nullptr ? cumul_qtext(v) : vqxw::format_string(vqxw::IDS_CUMULATIVE_POINT, k));
    }
    return true;
}

unsigned cumulative_form_t::Validate(const CSiteConfig &config) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return vqxw::IDS_CUMULATIVE_NO_NAME;
    if (switch_name.isEmpty())
        return vqxw::IDS_CUMULATIVE_NO_SWITCH;
    if (var_name.empty())
        return vqxw::IDS_CUMULATIVE_NO_VARIABLE;
    const auto n = vqxw::ddx_parse_int(count.trimmed());
    if (!n || *n < 1 || *n > 8)
        return vqxw::IDS_CUMULATIVE_INPUT_COUNT;
    const auto t = vqxw::ddx_parse_int(time.trimmed());
    if (!t || *t < 10 || *t > 3600)
        return vqxw::IDS_CUMULATIVE_SWITCH_TIME;
    for (size_t i = 0; i < inputs.size(); i++) {
        const QString row = inputs[i].trimmed();
        if (row.isEmpty())
            return vqxw::IDS_CUMULATIVE_NO_INPUT_NAME;
        for (size_t j = i + 1; j < inputs.size(); j++)
            if (row == inputs[j].trimmed())
                return vqxw::IDS_CUMULATIVE_INPUT_NAMES_SAME;
    }
    const std::string wanted = cumul_text(trimmed);
    const cfg_node_t *tree = config.Tree();
    cfg_iter_t it;
    if (cfg_children_begin(tree, "device", &it)) {
        while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *other = cfg_get_value(tree, node, "name");
            if (other != nullptr && name_before != other && wanted == other)
                return vqxw::IDS_CUMULATIVE_NAME_TAKEN;
        }
    }
    return 0;
}

bool cumulative_form_t::Write(CConfigTree &keys) const
{
    for (size_t i = 0; i < inputs.size(); i++)
        if (!cumul_set(keys, cumul_input_key(i + 1), cumul_text(inputs[i])))
            return false;
    return cumul_set(keys, "path", "demo:") && cumul_set(keys, "type", "CUMULATIVE") &&
           cumul_set(keys, "name", cumul_text(name.trimmed())) && cumul_set(keys, "cumulative_var_name", var_name) &&
           cumul_set(keys, "cumulative_switch_name", cumul_text(switch_name)) &&
           cumul_set(keys, "cumulative_input_count", std::to_string(*vqxw::ddx_parse_int(count.trimmed()))) &&
           cumul_set(keys, "cumulative_switch_time", std::to_string(*vqxw::ddx_parse_int(time.trimmed())));
}

// ---- Store ----------------------------------------------------------------------------------

bool CumulativeStore(CSiteConfig &config, bool is_new, const std::string &section, const CConfigTree &keys,
                     const std::string &name, const std::string &old_name)
{
    // The key set carries the final "type" and "path"; the device store checks every length
    // before it touches the section.
    const char *type = cfg_get_value(keys.Tree(), nullptr, "type");
    const char *path = cfg_get_value(keys.Tree(), nullptr, "path");
    return DeviceStore(config, !is_new, section, keys, path != nullptr ? path : "demo:",
                       type != nullptr ? type : "CUMULATIVE", name, old_name, nullptr);
}

std::string CumulativeNewSection(const CSiteConfig &config)
{
    unsigned long n = static_cast<unsigned long>(std::time(nullptr));
    std::string section;
    for (;; n--) {
        section = "device/" + std::to_string(n);
        if (cfg_find_node(config.Tree(), nullptr, section.c_str()) == nullptr)
            return section;
    }
}

cumulative_vars_t CumulativeSiteVariables(CSite *site)
{
    cumulative_vars_t vars;
    vqxc_vars_t *table = site != nullptr ? site->GetVariables() : nullptr;
    if (table == nullptr || !LockSiteVariables(table))
        return vars;
    vqxc_vars_iter_t it;
    for (const vqxc::var_entry *v = vqxc_vars_first(table, &it); v != nullptr; v = vqxc_vars_next(table, &it)) {
        std::string shown;
        GetVarRecordDisplayName(v, shown, false);
        vars.emplace_back(v->name, QString::fromStdString(shown));
    }
    UnlockSiteVariables(table);
    return vars;
}

// ---- Dialog ---------------------------------------------------------------------------------

CDialogConfigCumulativeDevicesSelection::CDialogConfigCumulativeDevicesSelection(CSiteConfig &config,
                                                                                 cumulative_vars_t vars,
                                                                                 QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigCumulativeDevicesSelection), m_config(config),
      m_vars(std::move(vars))
{
    form_->setupUi(this);
    ConnectButtons();
    for (QWidget *w : std::initializer_list<QWidget *>{form_->id1340, form_->id1342, form_->id1343})
        w->installEventFilter(this);
}

CDialogConfigCumulativeDevicesSelection::~CDialogConfigCumulativeDevicesSelection() = default;

bool CDialogConfigCumulativeDevicesSelection::CheckSources()
{
    // The ZT821 modules of the configuration.
    m_switches.clear();
    const cfg_node_t *tree = m_config.Tree();
    cfg_iter_t it;
    if (cfg_children_begin(tree, "device", &it)) {
        while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *name = cfg_get_value(tree, node, "name");
            if (name != nullptr && cumul_is_type(tree, node, "ZT821"))
                m_switches.push_back(cumul_qtext(name));
        }
    }
    if (m_switches.empty()) {
        vqxw::message_box(parentWidget(), vqxw::load_string(vqxw::IDS_CUMULATIVE_NO_SWITCHES), QString(), vqxw::MB_OK);
        return false;
    }
    if (m_vars.empty()) {
        vqxw::message_box(parentWidget(), vqxw::load_string(vqxw::IDS_CUMULATIVE_NO_VARIABLES), QString(), vqxw::MB_OK);
        return false;
    }
    // A stored variable the site does not have (yet) is offered too.
    if (!m_form.var_name.empty() &&
        std::none_of(m_vars.begin(), m_vars.end(), [this](const auto &v) { return v.first == m_form.var_name; })) {
        std::string shown;
        GetFullVarDisplayName(m_form.var_name.c_str(), shown, true, false);
        m_vars.emplace_back(m_form.var_name, QString::fromStdString(shown));
    }
    return true;
}

void CDialogConfigCumulativeDevicesSelection::OnInitDialog()
{
    SrvCfgSetBold(form_->id1347);
    form_->id1341->clear();
    for (const QString &name : m_switches)
        form_->id1341->addItem(name);
    form_->id1341->setCurrentIndex(form_->id1341->findText(m_form.switch_name, Qt::MatchExactly));
    form_->id1344->clear();
    for (const auto &[name, text] : m_vars) {
        form_->id1344->addItem(text);
        if (name == m_form.var_name)
            form_->id1344->setCurrentIndex(form_->id1344->count() - 1);
    }
    if (m_form.name.isEmpty())
        m_form.name = vqxw::load_string(vqxw::IDS_CUMULATIVE_DEFAULT_NAME);
    m_form.count = QString::number(m_keys.GetInt("", "cumulative_input_count", 8));
    m_form.time = QString::number(m_keys.GetInt("", "cumulative_switch_time", 120));

    QLabel *place = form_->id1346;
    m_list = vqxw::report_list_in_place(this, place->parentWidget()->layout(), place, IDC_LIST,
                                        RCS_SINGLESELECT | RCS_FOCUSSUBITEMS, true);
    const unsigned titles[] = {vqxw::IDS_CUMULATIVE_INPUT_NUMBER, vqxw::IDS_CUMULATIVE_INPUT_NAME};
    const int widths[] = {80, 200};
    vqxw::define_report_columns(*m_list, titles, widths);
    m_list->installEventFilter(this);
    m_form.BuildRows(m_keys);
    ShowRows();
    vqxw::dialog::OnInitDialog();
}

void CDialogConfigCumulativeDevicesSelection::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id1340, m_form.name);
    dx.text(form_->id1342, m_form.count);
    dx.text(form_->id1343, m_form.time);
    if (dx.saving()) {
        m_form.switch_name = form_->id1341->currentText();
        const int v = form_->id1344->currentIndex();
        m_form.var_name = v >= 0 && static_cast<size_t>(v) < m_vars.size() ? m_vars[static_cast<size_t>(v)].first : "";
    }
}

void CDialogConfigCumulativeDevicesSelection::TakeRows()
{
    if (m_list == nullptr)
        return;
    m_list->EndEdit(true);
    m_form.inputs.clear();
    for (int i = 0; i < m_list->GetItemCount(); i++)
        m_form.inputs.push_back(QString::fromStdString(m_list->GetItemText(i, 1)));
}

void CDialogConfigCumulativeDevicesSelection::ShowRows()
{
    m_list->DeleteAllItems();
    for (size_t i = 0; i < m_form.inputs.size(); i++) {
        const int item = m_list->InsertItem(static_cast<int>(i), (std::to_string(i + 1) + ":").c_str());
        m_list->SetItemText(item, 1, cumul_text(m_form.inputs[i]));
    }
}

void CDialogConfigCumulativeDevicesSelection::RebuildInputRows()
{
    TakeRows();
    m_form.KeepRows(m_keys);
    m_form.count = form_->id1342->text();
    if (!m_form.BuildRows(m_keys))
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_CUMULATIVE_INPUT_COUNT), QString(), vqxw::MB_OK);
    ShowRows();
}

bool CDialogConfigCumulativeDevicesSelection::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == form_->id1342) {
        RebuildInputRows();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter never closes the dialog: it ends the edit (from the count: new rows).
            if (watched == form_->id1342)
                RebuildInputRows();
            setFocus();
            return true;
        }
    }
    return vqxw::dialog::eventFilter(watched, event);
}

void CDialogConfigCumulativeDevicesSelection::OnOK()
{
    TakeRows();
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

CDialogConfigSiteCumulativeDevices::CDialogConfigSiteCumulativeDevices(CSiteConfig *config, CSite *site)
    : vqxw::property_page(IDD), form_(new Ui::CDialogConfigSiteCumulativeDevices), m_config(config), m_site(site)
{
    form_->setupUi(this);
    vqxw::route_device_buttons(
        this, form_->id1330, form_->id1331, form_->id1332, [this](bool existing) { EditDevice(existing); },
        [this] { OnDelete(); });
}

CDialogConfigSiteCumulativeDevices::~CDialogConfigSiteCumulativeDevices() = default;

void CDialogConfigSiteCumulativeDevices::OnInitDialog()
{
    vqxw::property_page::OnInitDialog();
    if (m_list == nullptr) {
        QLabel *place = form_->id1333;
        m_list = vqxw::report_list_in_place(this, layout(), place, IDC_LIST, RCS_SINGLESELECT | RCS_SHOWSELALWAYS,
                                            false);
        const QFontMetrics metrics(m_list->font());
        const int w1 = static_cast<int>(1.2 * metrics.horizontalAdvance(QStringLiteral("TOVRAN ZTXXXX"))) + 15;
        const int w2 = static_cast<int>(1.2 * metrics.horizontalAdvance(QStringLiteral("Serwer/Urządzenie/Czujnik"))) + 15;
        const int widths[] = {std::max(place->minimumWidth() - 2 * m_list->frameWidth() - w1 - w2, 40), w1, w2};
        const unsigned titles[] = {vqxw::IDS_DEVICE_LIST_NAME, vqxw::IDS_CUMULATIVE_SWITCH_COLUMN,
                                   vqxw::IDS_CUMULATIVE_VARIABLE_COLUMN};
        vqxw::define_report_columns(*m_list, titles, widths);
        vqxw::route_device_list(
            *m_list, [this] { OnSelectionChanged(); }, [this](bool existing) { EditDevice(existing); },
            [this] { OnDelete(); });
    }
    m_built = true;
    FillList();
}

void CDialogConfigSiteCumulativeDevices::OnSelectionChanged()
{
    const bool one = m_list != nullptr && !GetSelectedSection().empty();
    form_->id1331->setEnabled(one);
    form_->id1332->setEnabled(one);
}

std::string CDialogConfigSiteCumulativeDevices::GetSelectedSection() const
{
    return vqxw::selected_list_section(m_list, m_sections);
}

void CDialogConfigSiteCumulativeDevices::FillList()
{
    if (m_list == nullptr)
        return;
    form_->id1331->setEnabled(false);
    form_->id1332->setEnabled(false);
    vqxw::fill_device_kind_list(*m_list, m_config, "CUMULATIVE", 0, m_sections,
                                [this](const cfg_node_t *tree, const cfg_node_t *node, int item) {
                                    m_list->SetItemText(item, 1,
                                                        cfg_get_string(tree, node, "cumulative_switch_name", ""));
                                    std::string shown;
                                    GetVarDisplayName(m_site, cfg_get_string(tree, node, "cumulative_var_name", ""),
                                                      shown, true, false);
                                    m_list->SetItemText(item, 2, shown);
                                });
}

void CDialogConfigSiteCumulativeDevices::EditDevice(bool edit)
{
    if (m_config == nullptr)
        return;
    CDialogConfigCumulativeDevicesSelection dialog(*m_config, CumulativeSiteVariables(m_site));
    std::string section;
    if (edit) {
        const std::string selected = GetSelectedSection();
        if (selected.empty())
            return;
        section = "device/" + selected;
        cfg_node_t *tree = m_config->Tree();
        const cfg_node_t *node = cfg_find_node(tree, nullptr, section.c_str());
        if (node == nullptr)
            return;
        dialog.m_form.name = cumul_qtext(cfg_get_value(tree, node, "name"));
        dialog.m_form.switch_name = cumul_qtext(cfg_get_value(tree, node, "cumulative_switch_name"));
        dialog.m_form.var_name = cfg_get_string(tree, node, "cumulative_var_name", "");
        if (!DeviceSectionKeys(*m_config, section, dialog.m_keys))
            return;
    } else {
        section = CumulativeNewSection(*m_config);
    }
    dialog.m_form.name_before = cumul_text(dialog.m_form.name);
    const std::string old_name = dialog.m_form.name_before;
    if (!dialog.CheckSources() || dialog.DoModal() != vqxw::IDOK)
        return;
    StoreDevice(!edit, section, dialog.m_keys, cumul_text(dialog.m_form.name.trimmed()), old_name);
}

bool CDialogConfigSiteCumulativeDevices::StoreDevice(bool is_new, const std::string &section, const CConfigTree &keys,
                                                     const std::string &name, const std::string &old_name)
{
    if (m_config == nullptr || !CumulativeStore(*m_config, is_new, section, keys, name, old_name))
        return false;
    if (m_built)
        FillList();
    return true;
}

void CDialogConfigSiteCumulativeDevices::OnDelete()
{
    const std::string selected = GetSelectedSection();
    if (m_config == nullptr || selected.empty())
        return;
    if (DeviceDeleteAsked(this, *m_config, selected))
        FillList();
}

void DeviceRegisterCumulativePage()
{
    SrvCfgSetPageMaker(CDialogConfigSiteCumulativeDevices::IDD, [](const srvcfg_page_context_t &c) -> vqxw::property_page * {
        return new CDialogConfigSiteCumulativeDevices(c.config, c.site);
    });
}

#include "moc_device_cumulative.cpp"
