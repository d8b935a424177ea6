/*
 * Fills, runs and stores the two radio receiver pages, with the rules kept in smesh_form_t and the
 * widgets in the page class. When the page opens, candidate serials come from the source hook or
 * from the configuration, Load turns them into records, and FillLoggerList draws one row for each
 * record. Clicks and the relay dialog change the records. Apply takes the ticks back from the
 * list, checks relays and interval, and then writes the sheet's key set. Both pages share the two
 * hooks, which are read while the page opens, so they must be set before that.
 */
#include "devcfg/device_smesh_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <cstring>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "controls/report_ctrl.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_sheet.h"
#include "devcfg/report_list_place.h"
#include "srvcfg/site_config_tree.h"
#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_device_smesh_page.h"

namespace {

constexpr unsigned IDC_SMESH_EDIT = 1321;
constexpr unsigned IDC_SMESH_INTERVAL = 1322;
constexpr unsigned IDC_SMESH_EXT_POWER = 1323;

// The entries are positional and must follow the field order of smesh_variant_t. SmeshVariant
// picks by index, ZT516 at 0 and ZT529 at 1. The 0 in the second entry is its relay_text, which
// makes RelayText write the whole chain.
const smesh_variant_t smesh_variants[2] = {
    {"ZT516", 606, vqxw::IDS_SMESH_ZT516_ADDRESS, vqxw::IDS_SMESH_ZT516_INFO, vqxw::IDS_SMESH_ZT516_LOGGER,
     vqxw::IDS_SMESH_ZT516_IN_USE_NAMED, vqxw::IDS_SMESH_ZT516_IN_USE, vqxw::IDS_SMESH_ZT516_RELAY,
     vqxw::IDS_SMESH_ZT516_NONE_TICKED, vqxw::IDS_SMESH_ZT516_RELAY_LOOP, vqxw::IDS_SMESH_ZT516_RELAY_INACTIVE,
     vqxw::IDS_SMESH_ZT516_INTERVAL_RANGE, vqxw::IDS_SMESH_ZT516_INTERVAL_SHORT, vqxw::IDS_SMESH_ZT516_EXT_POWER},
    {"ZT529", 931, vqxw::IDS_SMESH_ZT529_ADDRESS, vqxw::IDS_SMESH_ZT529_INFO, vqxw::IDS_SMESH_ZT529_LOGGER,
     vqxw::IDS_SMESH_ZT529_IN_USE_NAMED, vqxw::IDS_SMESH_ZT529_IN_USE, 0, vqxw::IDS_SMESH_ZT529_NONE_TICKED,
     vqxw::IDS_SMESH_ZT529_RELAY_LOOP, vqxw::IDS_SMESH_ZT529_RELAY_INACTIVE, vqxw::IDS_SMESH_ZT529_INTERVAL_RANGE,
     vqxw::IDS_SMESH_ZT529_INTERVAL_SHORT, vqxw::IDS_SMESH_ZT529_EXT_POWER},
};

// The function-local static is constructed at the first call, so a hook can be set without
// depending on the initialisation order of other globals. The returned reference serves for both
// setting and reading.
smesh_logger_source_t &smesh_source()
{
    static smesh_logger_source_t source;
    return source;
}

smesh_relay_dialog_t &smesh_relay_dialog()
{
    static smesh_relay_dialog_t dialog;
    return dialog;
}

// A null key gives false. Whatever follows the prefix is accepted, so "address0" and "address12"
// both match "address".
bool smesh_prefixed(const char *key, const char *prefix)
{
    return key != nullptr && std::strncmp(key, prefix, std::strlen(prefix)) == 0;
}

// The loggers the configuration's receivers of the model name, each once, in configuration
// order: the candidates when the site gives none of its own.
std::vector<int> smesh_configured(const CSiteConfig &config, const char *model)
{
    // Receivers holding 7, 9 and then 9, 11 give 7, 9, 11. A value of 0 is dropped, because 0
    // stands for the interface in a relay and cannot name a logger.
    std::vector<int> serials;
    const cfg_node_t *tree = config.Tree();
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "device", &it))
        return serials;
    while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *type = cfg_get_value(tree, node, "type");
        if (type == nullptr || std::strcmp(type, model) != 0)
            continue;
        cfg_iter_t keys;
        cfg_node_values_begin(tree, node, &keys);
        while (const char *value = cfg_iter_next(&keys)) {
            const int serial = ConfigTextToInt(value);
            if (smesh_prefixed(cfg_iter_key(&keys), "address") && serial != 0 &&
                std::find(serials.begin(), serials.end(), serial) == serials.end())
                serials.push_back(serial);
        }
    }
    return serials;
}

QString smesh_format(unsigned id, int number)
{
    return vqxw::format_string(id, number);
}

} // namespace

const smesh_variant_t &SmeshVariant(bool long_range)
{
    return smesh_variants[long_range ? 1 : 0];
}

std::vector<std::pair<int, int>> SmeshStoredPairs(const CConfigTree &keys)
{
    std::vector<std::pair<int, int>> pairs;
    const cfg_node_t *tree = keys.Tree();
    cfg_iter_t it;
    // The walk goes over the root values because the sheet keeps the device's keys at the root of
    // its own tree, not in a section.
    cfg_root_values_begin(tree, &it);
    while (const char *value = cfg_iter_next(&it)) {
        const char *key = cfg_iter_key(&it);
        if (!smesh_prefixed(key, "address"))
            continue;
        const int serial = ConfigTextToInt(value);
        if (serial == 0)
            continue;
        // The 7 is the length of "address", so what remains is the suffix: "address2" leads to
        // "prev2". The suffix is kept as text and need not be a number.
        const std::string prev = std::string("prev") + (key + 7);
        const char *relay = cfg_get_value(tree, nullptr, prev.c_str());
        pairs.emplace_back(serial, relay != nullptr ? ConfigTextToInt(relay) : 0);
    }
    return pairs;
}

// ---- Form -----------------------------------------------------------------------------------

void smesh_form_t::Load(const std::vector<int> &candidates, const CSiteConfig *config, const std::string &own_section,
                        const CConfigTree &keys)
{
    loggers.clear();
    const cfg_node_t *tree = config != nullptr ? config->Tree() : nullptr;
    // The receiver being edited is recognised in the configuration by its name, so this name is
    // looked up once before the candidates are walked.
    const char *own_name = tree != nullptr ? cfg_get_value_at(tree, own_section.c_str(), "name") : nullptr;
    for (int serial : candidates) {
        smesh_logger_t logger;
        logger.serial = serial;
        cfg_iter_t it;
        if (tree != nullptr && serial != 0 && cfg_children_begin(tree, "device", &it)) {
            // The walk ends at the first other receiver of the model that holds the serial, so
            // that one's name is shown. If it has no name, other_receiver stays empty and the row
            // gets the text without a name.
            while (!logger.in_use_elsewhere) {
                auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it));
                if (node == nullptr)
                    break;
                const char *name = cfg_get_value(tree, node, "name");
                if (own_name != nullptr && (name == nullptr || std::strcmp(name, own_name) == 0))
                    continue;
                const char *type = cfg_get_value(tree, node, "type");
                if (type == nullptr || std::strcmp(type, variant->model) != 0)
                    continue;
                cfg_iter_t values;
                cfg_node_values_begin(tree, node, &values);
                while (const char *value = cfg_iter_next(&values)) {
                    if (smesh_prefixed(cfg_iter_key(&values), "address") && ConfigTextToInt(value) == serial) {
                        logger.in_use_elsewhere = true;
                        if (name != nullptr)
                            logger.other_receiver = name;
                        break;
                    }
                }
            }
        }
        loggers.push_back(std::move(logger));
    }
    // This must follow the search above, because a pair stored in this key set overrides a use
    // elsewhere and keeps the logger tickable here. If a serial is stored twice, the later pair's
    // relay stays. A stored serial without a record selects nothing, and ApplyLoggers, which
    // writes from the records, will not write it again.
    for (const auto &[serial, relay] : SmeshStoredPairs(keys)) {
        for (smesh_logger_t &logger : loggers) {
            if (logger.serial != serial)
                continue;
            logger.selected = true;
            logger.in_use_elsewhere = false;
            logger.other_receiver.reset();
            logger.relay = relay;
            break;
        }
    }
    // Without stored keys the page starts at 600 seconds with relaying denied. The interval is
    // held as text because the user edits it, and CheckInterval parses it later.
    interval = QString::number(keys.GetInt("", "smesh_interval", 600));
    ext_power_deny = keys.GetInt("", "smesh_ext_power_deny", 1) != 0;
}

// One record in use elsewhere or already selected is enough to leave all of them alone. The
// repeated call after a relay edit therefore changes nothing, since that edit needs a selected
// logger.
void smesh_form_t::SelectAllWhenNew()
{
    for (const smesh_logger_t &l : loggers)
        if (l.in_use_elsewhere || l.selected)
            return;
    for (smesh_logger_t &l : loggers)
        l.selected = true;
}

const smesh_logger_t *smesh_form_t::Find(int serial) const
{
    for (const smesh_logger_t &l : loggers)
        if (l.serial == serial)
            return &l;
    return nullptr;
}

QString smesh_form_t::RelayText(const smesh_logger_t &logger) const
{
    // A negative stored relay is treated like 0 and shows no text.
    if (logger.relay <= 0)
        return {};
    if (variant->relay_text != 0)
        return smesh_format(variant->relay_text, logger.relay);
    return CDialogConfigDeviceZT516LR::FormatRelayChain(*this, logger);
}

smesh_check_t smesh_form_t::CheckRelays() const
{
    // none_of is also true for an empty list, so a page without loggers is refused with this
    // message.
    if (std::none_of(loggers.begin(), loggers.end(), [](const smesh_logger_t &l) { return l.selected; }))
        return {variant->none_ticked, 0};
    for (const smesh_logger_t &s : loggers) {
        if (!s.selected || s.relay <= 0)
            continue;
        // The walk follows the relays from s towards the interface. With 7 sending through 9 and 9
        // through 7, the first step finds 9, reads 7 as its relay and refuses, naming 9. A relay
        // of 0, or one that has no record, ends the walk without a refusal.
        int c = s.relay;
        // A ring that does not pass through s ends after as many steps as there are loggers.
        for (size_t steps = 0;; steps++) {
            const smesh_logger_t *e = Find(c);
            if (e == nullptr)
                break;
            c = e->relay;
            // The loop test comes before the tick test, so a ring closed by an unticked logger is
            // reported as a loop. In a ring beside the start, 7 to 9, 9 to 11 and 11 to 9, the
            // step count reaches the three loggers and the check refuses, naming 11.
            if (c == s.serial || steps >= loggers.size())
                return {variant->relay_loop, e->serial};
            if (!e->selected)
                return {variant->relay_inactive, e->serial};
            if (c == 0)
                break;
        }
    }
    return {};
}

smesh_check_t smesh_form_t::CheckInterval(bool *short_period) const
{
    const auto value = vqxw::ddx_parse_int(interval.trimmed());
    // Text that is no number is caught first, so the value is read only when there is one. Both
    // limits are allowed: 60 and 1200 pass. On a refusal *short_period is left untouched;
    // otherwise 299 sets it and 300 does not.
    if (!value || *value < 60 || *value > 1200)
        return {variant->interval_range, 0};
    *short_period = *value < 300;
    return {};
}

bool smesh_form_t::ApplyInterval(CConfigTree &keys) const
{
    // The parsed value is used without a test, so CheckInterval must have accepted the same text
    // before this call.
    return keys.SetInt("", "smesh_interval", static_cast<int>(*vqxw::ddx_parse_int(interval.trimmed()))) == 0;
}

bool smesh_form_t::ApplyLoggers(CConfigTree &keys) const
{
    if (keys.SetInt("", "smesh_ext_power_deny", ext_power_deny ? 1 : 0) != 0)
        return false;
    cfg_node_t *tree = keys.Tree();
    // All old pairs go before new ones are written, whatever their suffix. If five were stored and
    // two are ticked now, address2 to address4 would otherwise remain and be read back as served
    // loggers.
    for (;;) {
        // A deletion spoils the walk: it starts again after each one.
        std::string found;
        cfg_iter_t it;
        cfg_root_values_begin(tree, &it);
        while (const char *key = cfg_iter_next_key(&it)) {
            if (smesh_prefixed(key, "address") || smesh_prefixed(key, "prev")) {
                found = key;
                break;
            }
        }
        if (found.empty())
            break;
        cfg_delete_value(tree, nullptr, found.c_str());
    }
    // The number advances for written loggers only, so the suffixes have no gaps. With 7 unticked,
    // 9 sending to the interface and 11 through 9, the result is address0=9, address1=11 and
    // prev1=9. The missing prev0 is read back as 0.
    int k = 0;
    for (const smesh_logger_t &l : loggers) {
        if (!l.selected)
            continue;
        if (keys.SetInt("", ("address" + std::to_string(k)).c_str(), l.serial) != 0)
            return false;
        if (l.relay > 0 && keys.SetInt("", ("prev" + std::to_string(k)).c_str(), l.relay) != 0)
            return false;
        k++;
    }
    return true;
}

// If 5 sends through 7, 7 through 9 and 9 to the interface, the text for 5 is "<7<9". If 7 sends
// back through 5, it is "<7<5": the starting logger is added once to show the ring. A relay
// without a record ends the text before its number.
QString CDialogConfigDeviceZT516LR::FormatRelayChain(const smesh_form_t &form, const smesh_logger_t &logger)
{
    QString text;
    int r = logger.relay;
    for (size_t steps = 0; steps <= form.loggers.size(); steps++) {
        const smesh_logger_t *e = form.Find(r);
        if (e == nullptr)
            break;
        text += QStringLiteral("<%1").arg(r);
        r = e->relay;
        if (r == logger.serial) {
            text += QStringLiteral("<%1").arg(r);
            break;
        }
        if (r == 0)
            break;
    }
    return text;
}

// ---- Hooks ----------------------------------------------------------------------------------

void DeviceSetRadioLoggerSource(smesh_logger_source_t source)
{
    smesh_source() = std::move(source);
}

void DeviceSetRelayDialog(smesh_relay_dialog_t dialog)
{
    smesh_relay_dialog() = std::move(dialog);
}

// ---- View -----------------------------------------------------------------------------------

CDialogConfigDeviceZT516::CDialogConfigDeviceZT516(CDialogConfigDevice &sheet, bool long_range)
    : CDialogConfigDeviceCommon(long_range ? CDialogConfigDeviceZT516LR::IDD : IDD, sheet),
      m_form(SmeshVariant(long_range)), form_(new Ui::CDialogConfigDeviceZT516)
{
    // Both pages use this one generated form; the long range page differs by its form id and
    // variant.
    form_->setupUi(this);
    connect(form_->id1321, &QPushButton::clicked, this, [this] { OnEditRelay(); });
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
CDialogConfigDeviceZT516::~CDialogConfigDeviceZT516() = default;

void CDialogConfigDeviceZT516::OnInitDialog()
{
    CDialogConfigDeviceCommon::OnInitDialog();
    // The list is built once; a further initialisation keeps it and only reloads the records and
    // rows.
    if (m_list == nullptr) {
        // The list takes the place of the static that marks it.
        QLabel *place = form_->id1324;
        m_list = vqxw::report_list_in_place(this, layout(), place, IDC_LIST, RCS_SINGLESELECT | RCS_SHOWSELALWAYS,
                                            true);
        m_list->SetItemHeight(m_list->GetRowHeight() + 2);
        m_list->SetProperty(3, reinterpret_cast<intptr_t>(""));
        m_list->InsertColor(0, qRgb(216, 216, 216));
        // The second column takes what the first leaves, and at least 10. A place 400 wide with a
        // frame of 1 gives 398, so the columns are 120 and 278.
        const int client = place->minimumWidth() - 2 * m_list->frameWidth();
        const int widths[] = {120, std::max(client - 120, 10)};
        const unsigned titles[] = {m_form.variant->column_address, m_form.variant->column_info};
        vqxw::define_report_columns(*m_list, titles, widths);
        // Only a hit on the check box of the first column counts as a tick; a double click on any
        // row opens the relay dialog.
        m_list->SetParent([this](CReportModel::notification &n) -> intptr_t {
            if (n.code == RCN_CLICK && n.item >= 0)
                OnLoggerClick(n.item, n.subItem == 0 && (n.hitFlags & RCHT_ONCHECK) != 0);
            else if (n.code == RCN_DBLCLICK && n.item >= 0)
                OnEditRelay();
            return 0;
        });
    }
    form_->id1321->setEnabled(static_cast<bool>(smesh_relay_dialog()));
    CSite *site = DeviceSheet().Site();
    // Without a site no records are loaded, so a later Apply is refused because no logger is
    // ticked.
    if (site == nullptr) {
        form_->id1322->clear();
        form_->id1323->setChecked(false);
        return;
    }
    CSiteConfig *config = DeviceSheet().Config();
    std::vector<int> candidates;
    // A source that is set decides alone: an empty answer from it leaves the list empty and does
    // not fall back to the configuration.
    if (smesh_source())
        candidates = smesh_source()(*site, m_form.variant->model);
    else if (config != nullptr)
        candidates = smesh_configured(*config, m_form.variant->model);
    m_form.Load(candidates, config, DeviceSheet().SectionPath(), DeviceSheet().DeviceKeys());
    FillLoggerList();
    UpdateData(false);
}

void CDialogConfigDeviceZT516::FillLoggerList()
{
    if (m_list == nullptr)
        return;
    m_form.SelectAllWhenNew();
    m_list->DeleteAllItems();
    for (const smesh_logger_t &l : m_form.loggers) {
        const int item = m_list->InsertItem(m_list->GetItemCount(),
                                            smesh_format(m_form.variant->logger_text, l.serial).toStdString().c_str(),
                                            -1, 0);
        // The row carries its serial, and the click, relay and tick code find the record by it,
        // not by the row's position.
        m_list->SetItemData(item, l.serial);
        if (l.in_use_elsewhere) {
            const QString text = l.other_receiver ? vqxw::format_string(m_form.variant->in_use_named, *l.other_receiver)
                                                  : vqxw::load_string(m_form.variant->in_use);
            m_list->SetItemText(item, 1, text.toStdString());
            m_list->SetItemColor(item, 0, -1, 0);
        } else if (l.selected) {
            m_list->SetItemCheck(item, 0, 1);
            const QString relay = m_form.RelayText(l);
            if (!relay.isEmpty())
                m_list->SetItemText(item, 1, relay.toStdString());
        }
    }
}

// A row that cannot be read counts as unticked.
bool CDialogConfigDeviceZT516::RowTicked(int item) const
{
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_CHECK;
    info.iItem = item;
    info.iSubItem = 0;
    return m_list->GetItem(info) != 0 && info.iCheck > 0;
}

void CDialogConfigDeviceZT516::OnLoggerClick(int item, bool on_check)
{
    if (!on_check || item < 0 || item >= m_list->GetItemCount())
        return;
    const int serial = static_cast<int>(m_list->GetItemData(item));
    for (size_t i = 0; i < m_form.loggers.size(); i++) {
        if (m_form.loggers[i].serial != serial)
            continue;
        if (!m_form.Tickable(i))
            return;
        // The page flips the tick itself, from the state the list shows, and sets the record to
        // the same value so that the two agree.
        const bool on = !RowTicked(item);
        m_list->SetItemCheck(item, 0, on ? 1 : 0);
        m_form.loggers[i].selected = on;
        return;
    }
}

void CDialogConfigDeviceZT516::OnEditRelay()
{
    // The button is disabled without a dialog, but a double click still arrives here, so the hook
    // is tested again.
    if (m_list == nullptr || !smesh_relay_dialog())
        return;
    const int item = m_list->GetFirstSelectedItem();
    if (item < 0)
        return;
    const int serial = static_cast<int>(m_list->GetItemData(item));
    for (smesh_logger_t &l : m_form.loggers) {
        if (l.serial != serial)
            continue;
        if (!l.selected)
            return;
        // The dialog works on a copy, so a cancelled choice leaves the record's relay as it was.
        int relay = l.relay;
        if (smesh_relay_dialog()(this, serial, &relay, m_form.loggers)) {
            l.relay = relay;
            // Every row is drawn again because the chains of other loggers may pass through this
            // one.
            FillLoggerList();
        }
        return;
    }
}

// The ticks shown in the list decide over the records. Loggers in use elsewhere are passed over,
// so they cannot become selected here.
void CDialogConfigDeviceZT516::TakeTicks()
{
    if (m_list == nullptr)
        return;
    for (int item = 0; item < m_list->GetItemCount(); item++) {
        const int serial = static_cast<int>(m_list->GetItemData(item));
        for (size_t i = 0; i < m_form.loggers.size(); i++) {
            if (m_form.loggers[i].serial == serial) {
                if (m_form.Tickable(i))
                    m_form.loggers[i].selected = RowTicked(item);
                break;
            }
        }
    }
}

// The same two bindings serve both directions. Apply runs no exchange itself, so the edited
// interval and flag must already be in m_form when it is called.
void CDialogConfigDeviceZT516::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id1322, m_form.interval);
    dx.check(form_->id1323, m_form.ext_power_deny);
}

bool CDialogConfigDeviceZT516::Apply()
{
    TakeTicks();
    const smesh_variant_t &v = *m_form.variant;
    // A serial of 0 means the message takes no number, so it is loaded without formatting. The
    // result is false so that a check can return it directly.
    auto refuse = [this](const smesh_check_t &check) {
        const QString text =
            check.serial != 0 ? vqxw::format_string(check.message, check.serial) : vqxw::load_string(check.message);
        vqxw::message_box(this, text, QString(), vqxw::MB_OK);
        return false;
    };
    smesh_check_t check = m_form.CheckRelays();
    if (!check.ok())
        return refuse(check);
    bool short_period = false;
    check = m_form.CheckInterval(&short_period);
    if (!check.ok())
        return refuse(check);
    // The question appears only for an interval from 60 to 299 seconds, and any answer but Yes
    // keeps the page open before a key is written.
    if (short_period &&
        vqxw::message_box(this, vqxw::load_string(v.interval_short), QString(), vqxw::MB_YESNO) != vqxw::IDYES)
        return false;
    CConfigTree &keys = DeviceSheet().DeviceKeys();
    if (!m_form.ApplyInterval(keys))
        return false;
    // Allowing loggers without external power to relay needs a Yes; the stored pairs are replaced
    // only after that.
    if (!m_form.ext_power_deny &&
        vqxw::message_box(this, vqxw::load_string(v.ext_power), QString(), vqxw::MB_YESNO) != vqxw::IDYES)
        return false;
    return m_form.ApplyLoggers(keys);
}

void DeviceRegisterSmeshPages()
{
    DeviceSheetSetPageMaker(CDialogConfigDeviceZT516::IDD,
                            [](CDialogConfigDevice &s) { return new CDialogConfigDeviceZT516(s); });
    DeviceSheetSetPageMaker(CDialogConfigDeviceZT516LR::IDD,
                            [](CDialogConfigDevice &s) { return new CDialogConfigDeviceZT516LR(s); });
}

#include "moc_device_smesh_page.cpp"
