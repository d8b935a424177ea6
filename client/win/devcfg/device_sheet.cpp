#include "devcfg/device_sheet.h"

#include <cstring>
#include <map>

#include "common/cfg.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_kind.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

std::map<unsigned, device_page_maker_t> &devsheet_page_makers()
{
    static std::map<unsigned, device_page_maker_t> makers;
    return makers;
}

const char *const devsheet_never_conflicting[] = {
    "CUMULATIVE", "CAL_AERO", "ZT416",  "ZT420",  "ZT424",  "ZT428",   "ZT432",    "ZT434",
    "ZT436",      "ZT516",    "ZT529",  "ZT667",  "ZT672",  "ZT691",   "ZT820",    "ZT821",
    "ZT824",      "ZT826",    "ZT827",  "ADAM4017", "MODBUS_UNIVERSAL", "MPP04", "SR50A", "WXT520",
};

// The flags of a kind's row, in the order the kind table gives them.
constexpr uint32_t devsheet_flag_parent_capable = 0x1;
constexpr uint32_t devsheet_flag_shared_point = 0x8;

bool devsheet_kind_flag(const char *kind, uint32_t flag)
{
    const device_kind_t *row = FindDeviceKind(kind);
    return row != nullptr && (row->flags & flag) != 0;
}

} // namespace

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

bool DeviceKindNeverConflicts(const char *kind)
{
    if (kind == nullptr)
        return false;
    for (const char *k : devsheet_never_conflicting)
        if (std::strcmp(k, kind) == 0)
            return true;
    return false;
}

bool DeviceKindSharesPoint(const char *kind)
{
    return devsheet_kind_flag(kind, devsheet_flag_shared_point);
}

bool DeviceKindParentCapable(const char *kind)
{
    return devsheet_kind_flag(kind, devsheet_flag_parent_capable);
}

CDialogConfigDevice::CDialogConfigDevice(QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_DEVICE_SHEET_CAPTION), parent)
{
    SetWizardMode(true);
    AddDevicePage(DEVICE_PAGE_GENERAL);
}

CDialogConfigDevice::~CDialogConfigDevice() = default;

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
    for (unsigned id : {m_connectionPage, m_extraPage, m_modelPage})
        if (id != 0 && FindPage(id) < 0)
            AddDevicePage(id);
}

bool CDialogConfigDevice::CheckPathConflict(const std::string &path, bool with_kind_sharing,
                                            bool with_message)
{
    if (m_config == nullptr)
        return true;
    const bool shares = with_kind_sharing && DeviceKindSharesPoint(m_kind.c_str());
    const cfg_node_t *tree = m_config->Tree();
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "device", &it))
        return true;
    while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
        const std::string section = std::string("device/") + cfg_iter_key(&it);
        if (section == m_sectionPath)
            continue;
        const char *type = cfg_get_value(tree, node, "type");
        if (DeviceKindNeverConflicts(type))
            continue;
        if (shares && DeviceKindSharesPoint(type))
            continue;
        const char *other = cfg_get_value(tree, node, "path");
        if (other == nullptr || path != other)
            continue;
        if (!with_message)
            return false;
        const char *name = cfg_get_value(tree, node, "name");
        vqxw::message_box(this, vqxw::format_string(vqxw::IDS_DEVICE_PATH_CONFLICT, name != nullptr ? name : "?"),
                          QString(), vqxw::MB_ICONERROR);
        return vqxw::message_box(this, vqxw::load_string(vqxw::IDS_DEVICE_PATH_CONFLICT_IGNORE), QString(),
                                 vqxw::MB_ICONERROR | vqxw::MB_YESNO) == vqxw::IDYES;
    }
    return true;
}

#include "moc_device_sheet.cpp"
