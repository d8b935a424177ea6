/*
 * Maps form ids to page makers in one table shared by all sheets, and builds the wizard pages of a
 * device sheet from it. Makers must be registered before a sheet is constructed, because the
 * constructor looks up the general page at once and a form id without a maker adds no page. The
 * pages behind it come from RebuildPages, which reads the page ids held in the sheet's members.
 * The path check compares a connection path with the rest of the configuration tree and can leave
 * the decision to the user.
 */
#include "devcfg/device_sheet.h"

#include <cstring>
#include <map>

#include "common/cfg.h"
#include "devcfg/connection_path.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_kind.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// The map is created on the first call, so registration works even during static initialization.
std::map<unsigned, device_page_maker_t> &devsheet_page_makers()
{
    static std::map<unsigned, device_page_maker_t> makers;
    return makers;
}

// The flag is chosen by member pointer; a kind without a table row counts as not having it.
bool devsheet_kind_flag(const char *kind, int device_kind_t::*flag)
{
    const device_kind_t *row = FindDeviceKind(kind);
    return row != nullptr && row->*flag != 0;
}

} // namespace

// A second maker for the same id replaces the first, and an empty one removes the entry.
void DeviceSheetSetPageMaker(unsigned form_id, device_page_maker_t maker)
{
    if (maker)
        devsheet_page_makers()[form_id] = std::move(maker);
    else
        devsheet_page_makers().erase(form_id);
}

device_page_maker_t DeviceSheetPageMaker(unsigned form_id)
{
    const auto it = devsheet_page_makers().find(form_id);
    return it != devsheet_page_makers().end() ? it->second : device_page_maker_t();
}

bool DeviceSheetAvailable()
{
    return static_cast<bool>(DeviceSheetPageMaker(DEVICE_PAGE_GENERAL));
}

bool DeviceKindSharesPoint(const char *kind)
{
    return devsheet_kind_flag(kind, &device_kind_t::shared_point);
}

bool DeviceKindParentCapable(const char *kind)
{
    return devsheet_kind_flag(kind, &device_kind_t::parent_capable);
}

CDialogConfigDevice::CDialogConfigDevice(QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_DEVICE_SHEET_CAPTION), parent)
{
    SetWizardMode(true);
    AddDevicePage(DEVICE_PAGE_GENERAL);
}

CDialogConfigDevice::~CDialogConfigDevice() = default;

// Returns -1 if the id has no maker. The lambda holds its own copy of the maker, so later changes
// to the table don't affect a page already added.
int CDialogConfigDevice::AddDevicePage(unsigned id)
{
    device_page_maker_t make = DeviceSheetPageMaker(id);
    if (!make)
        return -1;
    return AddPage(id, QString(), [this, make] { return make(*this); });
}

void CDialogConfigDevice::RebuildPages(vqxw::property_page *page)
{
    int index = -1;
    for (int i = 0; i < GetPageCount(); i++)
        if (GetPage(i) == page)
            index = i;
    if (index < 0)
        return;
    // The pages after it go; those of the three that stay in front of it (the tunnel page
    // rebuilding behind itself) are not added again.
    RemovePagesAfter(index);
    // With pages general, connection, model and a call from the connection page (index 1), the
    // model page is removed and added anew, while the connection page is still found and skipped.
    // An id of 0 means no such page.
    for (unsigned id : {m_connectionPage, m_extraPage, m_modelPage})
        if (id != 0 && FindPage(id) < 0)
            AddDevicePage(id);
}

// True means the path may be used: there is no configuration to check, no conflict, or the user
// chose to ignore it. Without messages a conflict is always false.
bool CDialogConfigDevice::CheckPathConflict(const std::string &path, bool with_kind_sharing,
                                            bool with_message)
{
    if (m_config == nullptr)
        return true;
    const cfg_node_t *tree = m_config->Tree();
    const cfg_node_t *node = FindPathConflict(tree, m_sectionPath, m_kind.c_str(), path, with_kind_sharing);
    if (node == nullptr)
        return true;
    if (!with_message)
        return false;
    const char *name = cfg_get_value(tree, node, "name");
    vqxw::message_box(this, vqxw::format_string(vqxw::IDS_DEVICE_PATH_CONFLICT, name != nullptr ? name : "?"),
                      QString(), vqxw::MB_ICONERROR);
    return vqxw::message_box(this, vqxw::load_string(vqxw::IDS_DEVICE_PATH_CONFLICT_IGNORE), QString(),
                             vqxw::MB_ICONERROR | vqxw::MB_YESNO) == vqxw::IDYES;
}

#include "moc_device_sheet.cpp"
