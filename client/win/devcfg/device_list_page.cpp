/*
 * Shows the device sections of a site configuration as a sorted list and carries additions, edits
 * and deletions back into that configuration. Filling turns sections into rows and keeps their
 * section keys in a side vector, which each list item refers to by index, so a selection can be
 * traced back after sorting. An edit loads a section into the modal sheet, with name, type and
 * path apart from the remaining keys, and on OK the store step checks the texts, rewrites the
 * section and refills the list. The free functions do the work on the configuration without the
 * page's own state, so they can be called without the page.
 */
#include "devcfg/device_list_page.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstring>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "controls/report_ctrl.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_kind.h"
#include "devcfg/device_sheet.h"
#include "devcfg/report_list_place.h"
#include "site/site_texts.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_device_list_page.h"

namespace {

// The kinds edited on other pages of the server configuration.
bool devlist_hidden_kind(const char *type)
{
    // A section without a type is not hidden: it stays in the list with an empty kind, where the
    // user can still edit or delete it.
    return type != nullptr && (std::strcmp(type, "CUMULATIVE") == 0 || std::strcmp(type, "CAL_AERO") == 0);
}

// These three travel in fields of their own, so they are kept out of the sheet's key tree on
// loading and skipped in it on storing. The id is deliberately not one of them: it passes through
// the key tree, and that is how an edited device keeps its id.
bool devlist_is_place_key(const char *key)
{
    return std::strcmp(key, "name") == 0 || std::strcmp(key, "type") == 0 || std::strcmp(key, "path") == 0;
}

// The length rule of every value written here: the key's box 4725, the value's 4728.
bool devlist_fits(const char *key, const char *value)
{
    // The limit counts bytes, not characters, and a text exactly at the limit is already refused;
    // the longest accepted one has kConfigTextLimit - 1 bytes. The box is shown here, so callers
    // just return false without a message of their own.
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

} // namespace

// The section field of a row is the bare key below "device"; callers put "device/" in front of it
// to get a path.
std::vector<device_list_row_t> DeviceListRows(const CSiteConfig &config)
{
    std::vector<device_list_row_t> rows;
    const cfg_node_t *tree = config.Tree();
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "device", &it))
        return rows;
    while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *type = cfg_get_value(tree, node, "type");
        if (devlist_hidden_kind(type))
            continue;
        // A type without a table row is shown as its raw text, so devices of unknown kinds stay
        // visible.
        const device_kind_t *kind = FindDeviceKind(type);
        rows.push_back({cfg_iter_key(&it), cfg_get_string(tree, node, "name", ""),
                        kind != nullptr ? kind->display_name : (type != nullptr ? type : ""),
                        cfg_get_string(tree, node, "path", "")});
    }
    return rows;
}

// The section is a full path such as "device/" plus a key. For an edit it must exist already,
// otherwise the node lookup fails and the result is false; for an addition it may be empty, and a
// path is then made here.
bool DeviceStore(CSiteConfig &config, bool edit, const std::string &section, const CConfigTree &keys,
                 const std::string &path, const std::string &kind, const std::string &name,
                 const std::string &old_name, std::string *written)
{
    // Everything is checked before the section changes: a refusal leaves it as it was.
    if (!devlist_fits(nullptr, name.c_str()) || !devlist_fits(nullptr, kind.c_str()) ||
        !devlist_fits(nullptr, path.c_str()))
        return false;
    const cfg_node_t *key_tree = keys.Tree();
    cfg_iter_t it;
    cfg_root_values_begin(key_tree, &it);
    while (const char *value = cfg_iter_next(&it))
        if (!devlist_fits(cfg_iter_key(&it), value))
            return false;

    // A new section by the configuration's unique-name rule (two devices added within one
    // second get two sections).
    const std::string target = section.empty() ? config.MakeUniqueSectionPath("device") : section;
    cfg_node_t *tree = config.Tree();
    if (!edit && cfg_add_section(tree, target.c_str()) != 0)
        return false;
    cfg_node_t *node = cfg_find_node(tree, nullptr, target.c_str());
    if (node == nullptr)
        return false;
    // The values go; the sections below the device's stay.
    std::vector<std::string> old_keys;
    // The keys are copied first so that no value is deleted while the iterator still walks the
    // same section. Clearing the old values is what makes a key removed in the sheet disappear
    // from the configuration too.
    cfg_values_begin(tree, target.c_str(), &it);
    while (const char *key = cfg_iter_next_key(&it))
        old_keys.emplace_back(key);
    for (const std::string &key : old_keys)
        cfg_delete_value(tree, node, key.c_str());
    if (cfg_set_string(tree, node, "name", name.c_str()) != 0 || cfg_set_string(tree, node, "type", kind.c_str()) != 0 ||
        cfg_set_string(tree, node, "path", path.c_str()) != 0)
        return false;
    if (!edit && cfg_set_uint(tree, node, "id", config.NextDeviceId()) != 0)
        return false;
    // Second pass over the tree already checked above. In an edit it also restores the id, which
    // was deleted with the other old values.
    cfg_root_values_begin(key_tree, &it);
    while (const char *value = cfg_iter_next(&it)) {
        const char *key = cfg_iter_key(&it);
        if (devlist_is_place_key(key))
            continue; // the sheet's own fields, written above
        if (cfg_set_string(tree, node, key, value) != 0)
            return false;
    }
    // Catches a section that still has no id, or an id of 0, after the keys are written, for
    // instance an edited one that had none before.
    if (cfg_get_int(tree, node, "id", 0) == 0 && cfg_set_uint(tree, node, "id", config.NextDeviceId()) != 0)
        return false;
    // Other devices' tunnel paths refer to this device by name, so a rename has to be carried into
    // them. An empty old name or an unchanged one skips this.
    if (!old_name.empty() && old_name != name && !config.RenameTunnelPaths(old_name.c_str(), name.c_str()))
        return false;
    // Set on success only. When the caller passed an empty section, this is how it learns which
    // one was made.
    if (written != nullptr)
        *written = target;
    return true;
}

CDialogConfigSiteDevices::CDialogConfigSiteDevices(CSiteConfig *config, CSite *site, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteDevices), m_config(config), m_site(site)
{
    form_->setupUi(this);
    vqxw::route_device_buttons(
        this, form_->id1080, form_->id1081, form_->id1082, [this](bool existing) { EditDevice(existing); },
        [this] { OnDelete(); });
}

CDialogConfigSiteDevices::~CDialogConfigSiteDevices() = default;

void CDialogConfigSiteDevices::OnInitDialog()
{
    vqxw::property_page::OnInitDialog();
    // Guards against a second list if the dialog is initialised again; the refill below runs each
    // time.
    if (m_list == nullptr) {
        // The list takes the place of the static that marks it.
        QLabel *place = form_->id1083;
        m_list = vqxw::report_list_in_place(this, layout(), place, IDC_LIST, RCS_SINGLESELECT | RCS_SHOWSELALWAYS,
                                            true);
        m_list->SetItemHeight(m_list->GetRowHeight() + 2);
        m_list->SetProperty(3, reinterpret_cast<intptr_t>(""));
        // The path column gets what the two 170-wide columns leave, less room for a vertical
        // scroll bar. With a place 700 wide, a frame of 1 and a scroll bar of 17, the client width
        // is 698 and the column 698 - 17 - 340 = 341.
        const int client = place->minimumWidth() - 2 * m_list->frameWidth();
        const int widths[] = {170, 170, client - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 340};
        const unsigned titles[] = {vqxw::IDS_DEVICE_LIST_NAME, vqxw::IDS_DEVICE_LIST_TYPE, vqxw::IDS_DEVICE_LIST_PATH};
        vqxw::define_report_columns(*m_list, titles, widths);
        vqxw::route_device_list(
            *m_list, [this] { UpdateButtons(); }, [this](bool existing) { EditDevice(existing); },
            [this] { OnDelete(); });
    }
    m_initialised = true;
    FillList();
}

// Deleting needs only a selection, while adding and editing also depend on the sheet being
// available.
void CDialogConfigSiteDevices::UpdateButtons()
{
    const bool selected = !GetSelectedSection().empty();
    form_->id1080->setEnabled(DeviceSheetAvailable());
    form_->id1081->setEnabled(selected && DeviceSheetAvailable());
    form_->id1082->setEnabled(selected);
}

void CDialogConfigSiteDevices::FillList()
{
    if (m_list == nullptr)
        return;
    form_->id1081->setEnabled(false);
    form_->id1082->setEnabled(false);
    m_list->SetRedraw(false);
    m_list->DeleteAllItems();
    // Must be emptied together with the items, since their data are indexes into this vector.
    m_sections.clear();
    if (m_config != nullptr) {
        for (const device_list_row_t &row : DeviceListRows(*m_config)) {
            const int item = m_list->InsertItem(m_list->GetItemCount(), row.name.c_str());
            m_list->SetItemText(item, 1, row.kind);
            m_list->SetItemText(item, 2, GetAddressText(row.path.c_str()).toStdString());
            // The index is taken before the push, so it names the entry added next. It stays with
            // the item through the sort: if "Pump" gets 0 and "Fan" gets 1 and Fan is then sorted
            // to the top, its data is still 1 and finds Fan's section.
            m_list->SetItemData(item, static_cast<intptr_t>(m_sections.size()));
            m_sections.push_back(row.section);
        }
    }
    m_list->SortItems(0, true);
    m_list->SetRedraw(true);
    UpdateButtons();
}

std::string CDialogConfigSiteDevices::GetSelectedSection() const
{
    return vqxw::selected_list_section(m_list, m_sections);
}

// True also covers the cases with nothing to store: no configuration, no selection, a vanished
// section or a cancelled sheet. False means a text was too long or the store failed.
bool CDialogConfigSiteDevices::EditDevice(bool edit)
{
    if (m_config == nullptr || !DeviceSheetAvailable())
        return true;
    CDialogConfigDevice sheet(this);
    std::string section;
    if (edit) {
        const std::string selected = GetSelectedSection();
        if (selected.empty())
            return true;
        section = "device/" + selected;
        cfg_node_t *tree = m_config->Tree();
        const cfg_node_t *node = cfg_find_node(tree, nullptr, section.c_str());
        if (node == nullptr)
            return true;
        sheet.SetDeviceName(cfg_get_string(tree, node, "name", ""));
        sheet.SetKindKey(cfg_get_string(tree, node, "type", ""));
        sheet.SetConnectionPath(cfg_get_string(tree, node, "path", ""));
        cfg_iter_t it;
        cfg_values_begin(tree, section.c_str(), &it);
        cfg_node_t *keys = sheet.DeviceKeys().Tree();
        while (const char *value = cfg_iter_next(&it)) {
            const char *key = cfg_iter_key(&it);
            if (!devlist_fits(key, value))
                return false;
            if (!devlist_is_place_key(key))
                cfg_set_string(keys, nullptr, key, value);
        }
    } else {
        // Only the path is chosen here; the section itself is added when the sheet's result is
        // stored, so cancelling leaves no empty section behind.
        section = m_config->MakeUniqueSectionPath("device");
    }
    sheet.SetSite(m_site);
    sheet.SetConfig(m_config);
    sheet.SetSectionPath(section);
    sheet.SetEdit(edit);
    // Read before the sheet runs, because afterwards DeviceName gives the edited name and a rename
    // could no longer be noticed.
    const std::string old_name = sheet.DeviceName();
    if (sheet.DoModal() != vqxw::IDOK)
        return true;
    return StoreDevice(edit, section, sheet.DeviceKeys(), sheet.ConnectionPath(), sheet.KindKey(),
                       sheet.DeviceName(), old_name);
}

bool CDialogConfigSiteDevices::StoreDevice(bool edit, const std::string &section, const CConfigTree &keys,
                                           const std::string &path, const std::string &kind,
                                           const std::string &name, const std::string &old_name)
{
    if (m_config == nullptr || !DeviceStore(*m_config, edit, section, keys, path, kind, name, old_name))
        return false;
    if (m_initialised)
        FillList();
    return true;
}

// Yields the same set of keys that EditDevice loads into the sheet, the id included. The target is
// not cleared first, so pass an empty tree; after a false result it may be partly filled.
bool DeviceSectionKeys(const CSiteConfig &config, const std::string &section, CConfigTree &keys)
{
    cfg_iter_t it;
    cfg_values_begin(config.Tree(), section.c_str(), &it);
    while (const char *value = cfg_iter_next(&it)) {
        if (keys.SetString("", cfg_iter_key(&it), value, true) != 0)
            return false;
    }
    for (const char *key : {"name", "type", "path"})
        cfg_delete_value(keys.Tree(), nullptr, key);
    return true;
}

// At most two questions are asked. A device that others tunnel through and an alarm output uses
// gets both warnings, one with a single such use gets that warning alone, and the plain question
// comes only when neither applies. False means nothing was deleted.
bool DeviceDeleteAsked(QWidget *parent, CSiteConfig &config, const std::string &selected)
{
    const std::string section = "device/" + selected;
    const cfg_node_t *tree = config.Tree();
    const cfg_node_t *node = cfg_find_node(tree, nullptr, section.c_str());
    if (node == nullptr)
        return false;
    // The name is a copy of its own, so it stays valid while DeleteDevice changes the tree it was
    // read from.
    const std::string name = cfg_get_string(tree, node, "name", "");
    const int id = cfg_get_int(tree, node, "id", 0);
    auto ask = [parent, &name](unsigned text) {
        return vqxw::message_box(parent, vqxw::format_string(text, name), QString(),
                                 vqxw::MB_ICONQUESTION | vqxw::MB_YESNO) == vqxw::IDYES;
    };
    bool confirmed = false;
    if (config.HasTunnelledDevices(name.c_str())) {
        if (!ask(vqxw::IDS_DEVICE_DELETE_PARENT))
            return false;
        confirmed = true;
    }
    if (config.IsDeviceUsedByAlarmOutput(static_cast<unsigned>(id))) {
        if (!ask(vqxw::IDS_DEVICE_DELETE_ALARM_OUTPUT))
            return false;
    } else if (!confirmed && !ask(vqxw::IDS_DEVICE_DELETE)) {
        return false;
    }
    config.DeleteDevice(name.c_str());
    return true;
}

void CDialogConfigSiteDevices::OnDelete()
{
    const std::string selected = GetSelectedSection();
    if (m_config == nullptr || selected.empty())
        return;
    // A declined question skips the refill, so the list and its selection stay as they were.
    if (DeviceDeleteAsked(this, *m_config, selected))
        FillList();
}

#include "moc_device_list_page.cpp"
