// The navigation panel: its tree, its item rules and its image list.
#include "shell/panel_tree.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <system_error>
#include <unordered_set>

#include "alarmcond/site_rights.h"
#include "common/cfg.h"
#include "common/convert.h"
#include "device/device_common.h"
#include "device/device_generic.h"
// The drivers' records name members "slots", which Qt keeps as a keyword macro.
#pragma push_macro("slots")
#undef slots
#include "records/depot_logger_record.h"
#include "records/device_types.h"
#include "records/zt432_record.h"
#include "records/zt620a_record.h"
#include "records/zt620c_record.h"
#include "records/zt620d_record.h"
#include "records/zt620e_record.h"
#include "records/zt622_record.h"
#include "records/zt624_record.h"
#include "records/zt684_record.h"
#include "records/ztdm9_record.h"
#pragma pop_macro("slots")
#include "controls/app_warning.h"
#include "shell/shell_command_ids.h"
#include "shell/shell_string_ids.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "site/site_string_ids.h"
#include "ui/command.h"
#include "ui/resources.h"
#include "ui/strings.h"

namespace {

// The form's controls.
constexpr int kTreeId = 1001;
constexpr int kSecondTreeId = 1002;
constexpr int kTabId = 1423;
// The bitmap of the site list's icons, one 16-pixel cell each.
constexpr unsigned kIconsBitmap = 249;
constexpr int kIconSize = 16;
// The form's size in dialog units.
constexpr int kFormWidth = 152;
constexpr int kFormHeight = 257;
// The margin of the trees inside the panel (5 more at the bottom).
constexpr int kMargin = 5;
// A missing sheet "id" counts as this; sheets above it are listed.
constexpr unsigned kSheetIdNone = 0x10000;
constexpr int kDeviceNumberMax = 0xFFFF;

constexpr uint32_t kZT424 = vqx_device_type_of("ZT424");
constexpr uint32_t kZT438 = vqx_device_type_of("ZT438");
constexpr uint32_t kZT432 = vqx_device_type_of("ZT432");
constexpr uint32_t kZT434 = vqx_device_type_of("ZT434");
constexpr uint32_t kZT684 = vqx_device_type_of("ZT684");
constexpr uint32_t kZT620A = vqx_device_type_of("ZT620A");
constexpr uint32_t kZT620B = vqx_device_type_of("ZT620B");
constexpr uint32_t kZT620C = vqx_device_type_of("ZT620C");
constexpr uint32_t kZT620D = vqx_device_type_of("ZT620D");
constexpr uint32_t kZT620E = vqx_device_type_of("ZT620E");
constexpr uint32_t kZT622 = vqx_device_type_of("ZT622");
constexpr uint32_t kZT624 = vqx_device_type_of("ZT624");
constexpr uint32_t kDepotLogger = vqx_device_type_of("DEPOT-LOGGER");

// The ZT624's current data: its identity's last byte is the support state of its level.
constexpr uint32_t kZT624Support = ZT624_IDENTITY_SIZE - 1;
// The storage logger's link state that warns.
constexpr uint8_t kDepotLinkWarning = 3;

// The popups of the view-profile items (menus 474 and 475).
struct panel_menu_row {
    unsigned id;
    const char *text;
};
const panel_menu_row kProfileMenu[] = {
    {vqxw::ID_PROFILE_ADD, "Dodaj nowy schemat widoku"},
    {vqxw::ID_PROFILE_RENAME, "Zmień nazwę"},
    {vqxw::ID_PROFILE_REPLACE_SELECTED, "Zastąp istniejący widok"},
    {vqxw::ID_PROFILE_DELETE, "Usuń"},
    {vqxw::ID_PROFILE_SET_DEFAULT, "Ustaw jako widok domyślny"},
    {vqxw::ID_PROFILE_CLEAR_DEFAULT, "Usuń opcję 'widok domyślny'"},
    {vqxw::ID_PROFILE_ROTATION, "Cykliczne przełączanie widoków"},
};
const panel_menu_row kProfilesMenu[] = {
    {vqxw::ID_PROFILE_ADD_PANEL, "Dodaj nowy schemat widoku"},
    {vqxw::ID_PROFILE_REPLACE, "Zastąp istniejący widok"},
    {vqxw::ID_PROFILE_ROTATION_PANEL, "Cykliczne przełączanie widoków"},
};

template <class Record> const Record *panel_record(const void *record, uint32_t size)
{
    return record != nullptr && size >= sizeof(Record) ? static_cast<const Record *>(record)
                                                       : nullptr;
}

// Whether the record's warning field is set; false without the record or the field.
bool panel_record_warns(uint32_t type, const void *record, uint32_t size)
{
    switch (type) {
    case kZT424:
    case kZT438: {
        const auto *r = panel_record<vqxs_ztdm9_data_t>(record, size);
        return r != nullptr && ztdm9_rec_warning(r);
    }
    case kZT432: {
        const auto *r = panel_record<zt432_data_t>(record, size);
        return r != nullptr && r->head.fw_state != 0;
    }
    case kZT434: {
        const auto *r = panel_record<zt434_data_t>(record, size);
        return r != nullptr && r->head.fw_state != 0;
    }
    case kZT684: {
        const auto *r = panel_record<zt684_device_data_t>(record, size);
        return r != nullptr && r->station_ok == 0;
    }
    case kZT620A: {
        const auto *r = panel_record<zt620a_data_t>(record, size);
        return r != nullptr && r->ident.app_state != 0;
    }
    case kZT620C: {
        const auto *r = panel_record<zt620c_data_t>(record, size);
        return r != nullptr && r->ident.app_state != 0;
    }
    case kZT620D: {
        const auto *r = panel_record<zt620d_data_t>(record, size);
        return r != nullptr && r->ident.app_state != 0;
    }
    case kZT620E: {
        const auto *r = panel_record<zt620e_data_t>(record, size);
        return r != nullptr && r->ident.app_state != 0;
    }
    case kZT622: {
        const auto *r = panel_record<zt622_current_t>(record, size);
        return r != nullptr && r->identity.support != 0;
    }
    case kZT624:
        return record != nullptr && size >= VQXS_ZT624_RECORD_SIZE &&
               static_cast<const uint8_t *>(record)[kZT624Support] != 0;
    case kDepotLogger: {
        const auto *r = panel_record<vqxc_depot_data_t>(record, size);
        return r != nullptr && r->block[VQXC_DEPOT_LINK_STATE] == kDepotLinkWarning;
    }
    // The ZT620B's record is never filled: it has no field to warn with.
    case kZT620B:
    default:
        return false;
    }
}

// Drawn icons for a program without bitmap 249: a shape and colour per image.
QIcon panel_drawn_icon(int index)
{
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    if (index == PANEL_IMAGE_NONE)
        return QIcon(pixmap);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    auto disc = [&](QColor fill, QColor edge) {
        p.setPen(edge);
        p.setBrush(fill);
        p.drawEllipse(1, 1, 13, 13);
    };
    auto box = [&](QColor fill, QColor edge) {
        p.setPen(edge);
        p.setBrush(fill);
        p.drawRect(2, 2, 11, 11);
    };
    switch (index) {
    case PANEL_IMAGE_SITE_CONNECTED:
        disc(QColor(0, 170, 0), QColor(0, 90, 0));
        break;
    case PANEL_IMAGE_SITE_DISCONNECTED:
        disc(QColor(160, 160, 160), QColor(90, 90, 90));
        break;
    case 13: // local service, connected / not
        box(QColor(0, 170, 0), QColor(0, 90, 0));
        break;
    case 14:
        box(QColor(160, 160, 160), QColor(90, 90, 90));
        break;
    case 15: // in process, connected / not
        disc(QColor(0, 120, 220), QColor(0, 60, 120));
        break;
    case 16:
        disc(QColor(180, 200, 220), QColor(90, 100, 120));
        break;
    case PANEL_IMAGE_DEVICE_ERROR:
        box(QColor(220, 0, 0), QColor(120, 0, 0));
        break;
    case PANEL_IMAGE_DEVICE_OK:
        box(QColor(0, 150, 200), QColor(0, 80, 110));
        break;
    case PANEL_IMAGE_DEVICE_WARNING:
        box(QColor(240, 200, 0), QColor(130, 100, 0));
        break;
    case PANEL_IMAGE_REPORT_ERROR:
        disc(QColor(220, 0, 0), QColor(120, 0, 0));
        break;
    case PANEL_IMAGE_REPORT_WARNING:
        disc(QColor(240, 200, 0), QColor(130, 100, 0));
        break;
    case PANEL_IMAGE_REPORT_OTHER:
        disc(QColor(0, 150, 200), QColor(0, 80, 110));
        break;
    case PANEL_IMAGE_REPORT_FINE:
        disc(QColor(255, 255, 255), QColor(0, 150, 0));
        break;
    default: {
        // The groups and leaves: a page in a hue of its own.
        const QColor hue = QColor::fromHsv((index * 47) % 360, 120, 200);
        p.setPen(hue.darker(200));
        p.setBrush(hue);
        p.drawRect(3, 1, 9, 13);
        p.drawLine(5, 5, 10, 5);
        p.drawLine(5, 8, 10, 8);
        break;
    }
    }
    return QIcon(pixmap);
}

} // namespace

int PanelSiteImage(int connect_mode, bool connected)
{
    switch (connect_mode) {
    case 0:
        return connected ? PANEL_IMAGE_SITE_CONNECTED : PANEL_IMAGE_SITE_DISCONNECTED;
    case 1:
        return connected ? 13 : 14;
    case 2:
        return connected ? 15 : 16;
    default:
        return PANEL_IMAGE_NONE;
    }
}

int PanelReportImage(bool any_warning, int worst_level)
{
    if (!any_warning)
        return PANEL_IMAGE_REPORT_FINE;
    switch (worst_level) {
    case APP_WARNING_WARNING:
        return PANEL_IMAGE_REPORT_WARNING;
    case APP_WARNING_ERROR:
        return PANEL_IMAGE_REPORT_ERROR;
    default:
        return PANEL_IMAGE_REPORT_OTHER;
    }
}

QString PanelReportCaption(int problems)
{
    if (problems <= 0)
        return vqxw::load_string(vqxw::IDS_PANEL_REPORT);
    const unsigned id = problems == 1  ? vqxw::IDS_PANEL_REPORT_1
                        : problems < 5 ? vqxw::IDS_PANEL_REPORT_2_4
                                       : vqxw::IDS_PANEL_REPORT_MANY;
    return vqxw::format_string(id, problems);
}

int PanelDeviceImage(int type, const CDeviceState &state, const void *record, uint32_t size)
{
    if (state.code != DEVICE_STATE_OK)
        return PANEL_IMAGE_DEVICE_ERROR;
    if ((state.flags & (DEVICE_FLAG_CONFIG_ERROR | DEVICE_FLAG_MALFUNCTION)) != 0)
        return PANEL_IMAGE_DEVICE_WARNING;
    if (type == DEVICE_COMMON_TYPE)
        return PANEL_IMAGE_NONE;
    return panel_record_warns(static_cast<uint32_t>(type), record, size) ? PANEL_IMAGE_DEVICE_WARNING
                                                                        : PANEL_IMAGE_DEVICE_OK;
}

const std::vector<QIcon> &PanelImages()
{
    static const std::vector<QIcon> icons = [] {
        std::vector<QIcon> out;
        const QPixmap well = vqxw::load_bitmap(kIconsBitmap);
        if (!well.isNull())
            for (const QPixmap &cell : vqxw::split_image_well(well, kIconSize))
                out.emplace_back(cell);
        for (int i = static_cast<int>(out.size()); i < PANEL_IMAGE_COUNT; ++i)
            out.push_back(panel_drawn_icon(i));
        return out;
    }();
    return icons;
}

// --- CPanelTree --------------------------------------------------------------------------------

CPanelTree::CPanelTree(CPanelHost &host, QWidget *parent) : CPanel(parent), host_(host)
{
    setObjectName(QStringLiteral("id258"));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("id%1").arg(kTreeId));
    second_ = new QTreeWidget(this);
    second_->setObjectName(QStringLiteral("id%1").arg(kSecondTreeId));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("id%1").arg(kTabId));
    for (QTreeWidget *t : {tree_, second_}) {
        t->setHeaderHidden(true);
        t->setColumnCount(1);
        t->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    // A double click is posted, so that the item's window opens after the click is over.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *, int) {
        QTimer::singleShot(0, this, [this] { RunSelected(); });
    });
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QTreeWidgetItem *item = tree_->itemAt(pos);
        const QPoint global = tree_->viewport()->mapToGlobal(pos);
        QTimer::singleShot(0, this, [this, item, global] {
            // The item may have gone with a rebuild meanwhile.
            if (items_.count(item) != 0)
                ShowContextMenu(item, global);
        });
    });
    OnInitDialog();
}

CPanelTree::~CPanelTree() = default;

bool CPanelTree::OnInitDialog()
{
    tabs_->hide();
    for (QTreeWidget *t : {tree_, second_}) {
        t->setRootIsDecorated(true);
        t->setItemsExpandable(true);
        t->setDragDropMode(QAbstractItemView::NoDragDrop);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setIconSize(QSize(kIconSize, kIconSize));
    }
    // One line is two pixels higher than the text.
    tree_->setStyleSheet(
        QStringLiteral("QTreeView::item { height: %1px; }")
            .arg(std::max(kIconSize, tree_->fontMetrics().height()) + 2));
    initialised_ = true;
    tree_->setEnabled(true);
    tree_->show();
    tree_->setFocus();
    second_->setEnabled(false);
    second_->hide();
    return true;
}

QSize CPanelTree::sizeHint() const
{
    // A dialog unit is a quarter of the average character width and an eighth of its height.
    const QFontMetrics fm = fontMetrics();
    return {kFormWidth * fm.averageCharWidth() / 4, kFormHeight * fm.height() / 8};
}

void CPanelTree::resizeEvent(QResizeEvent *event)
{
    CPanel::resizeEvent(event);
    if (!initialised_)
        return;
    const QRect inner = rect().adjusted(kMargin, kMargin, -kMargin, -2 * kMargin);
    tree_->setGeometry(inner);
    second_->setGeometry(inner);
}

const panel_item_t *CPanelTree::Record(const QTreeWidgetItem *item) const
{
    auto it = items_.find(item);
    return it == items_.end() ? nullptr : &it->second;
}

QTreeWidgetItem *CPanelTree::ScreenItem(CSite *site, const QString &name) const
{
    auto it = screens_.find({site, name});
    return it == screens_.end() ? nullptr : it->second;
}

void CPanelTree::SetImage(QTreeWidgetItem *item, int image)
{
    panel_item_t &rec = items_[item];
    if (rec.image == image)
        return;
    rec.image = image;
    const std::vector<QIcon> &icons = PanelImages();
    item->setIcon(0, image >= 0 && image < static_cast<int>(icons.size())
                         ? icons[static_cast<size_t>(image)]
                         : QIcon());
}

QTreeWidgetItem *CPanelTree::AddItem(QTreeWidgetItem *parent, int kind, const QString &caption,
                                     int image, CSite *site, bool sorted)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, caption);
    const int count = parent != nullptr ? parent->childCount() : tree_->topLevelItemCount();
    int at = count;
    const QByteArray key = caption.toUtf8();
    if (sorted) {
        // Before the first sibling of the same kind whose caption is not smaller. Siblings
        // that were all inserted so stand sorted: the place is found from the end, where most
        // come (the devices arrive in their order). A screen group's first items stand in their
        // list's order: there the first such sibling is looked for from the start.
        const panel_item_t *parent_rec = parent != nullptr ? Record(parent) : nullptr;
        const bool from_start = parent_rec != nullptr && parent_rec->kind == PANEL_SCREENS;
        auto not_smaller = [&](int i, bool *same_kind) {
            QTreeWidgetItem *sibling = parent != nullptr ? parent->child(i) : tree_->topLevelItem(i);
            const panel_item_t *rec = Record(sibling);
            *same_kind = rec != nullptr && rec->kind == kind;
            return *same_kind &&
                   string_compare_natural(rec->sort_key.constData(), key.constData(), nullptr) >= 0;
        };
        bool same = false;
        if (from_start) {
            for (int i = 0; i < count; ++i)
                if (not_smaller(i, &same)) {
                    at = i;
                    break;
                }
        } else {
            for (int i = count - 1; i >= 0; --i) {
                if (not_smaller(i, &same))
                    at = i;
                else if (same)
                    break;
            }
        }
    }
    if (parent != nullptr)
        parent->insertChild(at, item);
    else
        tree_->insertTopLevelItem(at, item);
    panel_item_t &rec = items_[item];
    rec.kind = kind;
    rec.caption = caption;
    rec.sort_key = key;
    rec.site = site;
    SetImage(item, image);
    return item;
}

void CPanelTree::Rebuild()
{
    tree_->setIconSize(QSize(kIconSize, kIconSize));
    items_.clear();
    screens_.clear();
    tree_->clear();
    second_->clear();

    AddItem(nullptr, PANEL_REPORT, vqxw::load_string(vqxw::IDS_PANEL_REPORT), PANEL_IMAGE_REPORT_FINE,
            nullptr, false);
    for (CSite *site : host_.Sites())
        AddSite(site);

    QTreeWidgetItem *profiles = AddItem(nullptr, PANEL_PROFILES,
                                        vqxw::load_string(vqxw::IDS_PANEL_PROFILES),
                                        PANEL_IMAGE_PROFILES, nullptr, false);
    for (const panel_profile_t &profile : host_.Profiles()) {
        QString caption = profile.name;
        if (profile.is_default)
            caption += QLatin1Char(' ') + vqxw::load_string(vqxw::IDS_PANEL_DEFAULT_PROFILE);
        QTreeWidgetItem *item =
            AddItem(profiles, PANEL_PROFILE, caption, PANEL_IMAGE_PROFILES, nullptr, false);
        // The caption shows the mark; the name is what the profile commands take.
        item->setData(0, Qt::UserRole, profile.name);
    }
    profiles->setExpanded(true);

    warnings_shown_ = false;
    RefreshImages();
}

void CPanelTree::AddSite(CSite *site)
{
    const bool connected = site->IsConnected();
    QTreeWidgetItem *item =
        AddItem(nullptr, PANEL_SITE, site->GetCaption(false),
                PanelSiteImage(site->GetConnectMode(), connected), site, true);
    if (connected) {
        AddItem(item, PANEL_LOG_DATA, vqxw::load_string(vqxw::IDS_SITEMENU_DATABASE),
                PANEL_IMAGE_LOG_DATA, site, false);
        AddItem(item, PANEL_ACTIVE_ALARMS, vqxw::load_string(vqxw::IDS_SITEMENU_ACTIVE_ALARMS),
                PANEL_IMAGE_ACTIVE_ALARMS, site, false);
        QTreeWidgetItem *vars = AddItem(item, PANEL_VARIABLES, vqxw::load_string(vqxw::IDS_PANEL_VARIABLES),
                                        PANEL_IMAGE_VARIABLES, site, false);
        AddItem(vars, PANEL_ALL_VARIABLES, vqxw::load_string(vqxw::IDS_PANEL_ALL_VARIABLES),
                PANEL_IMAGE_SCREEN, site, false);
        QTreeWidgetItem *pdf = AddItem(item, PANEL_PDF_REPORTS,
                                       vqxw::load_string(vqxw::IDS_PANEL_PDF_REPORTS),
                                       PANEL_IMAGE_PDF, site, false);
        AddItem(pdf, PANEL_REPORT_CONFIG, vqxw::load_string(vqxw::IDS_PANEL_REPORT_CONFIG),
                PANEL_IMAGE_REPORT_CONFIG, site, false);
        AddReports(site, pdf);
    }
    AddDevices(site, item);
    if (connected) {
        AddItem(item, PANEL_SCREENS, vqxw::load_string(vqxw::IDS_PANEL_SCREENS), PANEL_IMAGE_SCREENS,
                site, false);
        item->setExpanded(true);
    }
}

void CPanelTree::AddReports(CSite *site, QTreeWidgetItem *group)
{
    // The sheets of the server's configuration (brought up to its revision), read under the
    // configuration lock and checked against the user's rights after it.
    std::vector<std::pair<uint32_t, QString>> sheets;
    if (site->Config().GetServerConfig(nullptr))
        site->Config().WithServerConfig([&](const cfg_node_t *config) {
            cfg_iter_t it;
            cfg_children_begin(config, "sheet", &it);
            while (void *entry = cfg_iter_next_item(&it)) {
                const auto *node = static_cast<const cfg_node_t *>(entry);
                const unsigned id = cfg_get_uint(config, node, "id", kSheetIdNone);
                if (id <= kSheetIdNone)
                    continue;
                const char *name = cfg_get_value(config, node, "name");
                sheets.emplace_back(id, QString::fromUtf8(name != nullptr ? name : ""));
            }
        });
    for (const auto &[id, name] : sheets) {
        if (!site->Config().CheckSheetRights(id)) continue;
        QTreeWidgetItem *item = AddItem(group, PANEL_SHEET, name, PANEL_IMAGE_PDF, site, true);
        items_[item].number = static_cast<int>(id);
    }
    CSiteMenu *menu = site->Menu();
    if (menu == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
    for (const auto &entry : menu->Devices()) {
        auto *device = dynamic_cast<CDeviceGeneric *>(entry->device.get());
        if (device == nullptr || !device->HasLibraryDevice() || device->GetNumber() > kDeviceNumberMax ||
            !device->HasRecentData())
            continue;
        const QString caption = QStringLiteral("%1: %2").arg(vqxw::load_string(vqxw::IDS_PANEL_DEVICE),
                                                             device->GetName());
        QTreeWidgetItem *item = AddItem(group, PANEL_SHEET, caption, PANEL_IMAGE_PDF, site, true);
        items_[item].number = device->GetNumber();
    }
}

void CPanelTree::AddDevices(CSite *site, QTreeWidgetItem *site_item)
{
    CSiteMenu *menu = site->Menu();
    if (menu == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
    for (const auto &entry : menu->Devices()) {
        CSiteMenuDevice *device = entry->device.get();
        if (device == nullptr)
            continue;
        const bool pseudo = !device->HasLibraryDevice();
        if (!pseudo && !site->Config().CheckDeviceRights(static_cast<uint32_t>(device->GetNumber()),
                                                         0, RIGHTS_KIND_VISIBLE))
            continue;
        // The image from the device's state and data at once (none set before it).
        QTreeWidgetItem *item = AddItem(site_item, PANEL_DEVICE, device->GetName(), -1, site, !pseudo);
        items_[item].device = device;
        RefreshDevice(item);
        QTreeWidgetItem *group = item;
        for (int id : entry->ids) {
            const CSiteMapItem *command = menu->FindMenuItem(id);
            if (command == nullptr || command->in_panel == 0 || command->command == 0)
                continue;
            const bool plain = command->variant == 0 || command->variant == -1;
            QTreeWidgetItem *under = plain ? item : group;
            QTreeWidgetItem *node = AddItem(under, PANEL_COMMAND, command->caption, command->image,
                                            site, false);
            items_[node].number = id;
            items_[node].variant = command->variant;
            if (plain)
                group = node;
        }
    }
}

void CPanelTree::RefreshImages()
{
    // Items of a site the list no longer holds wait for the next rebuild.
    const std::vector<CSite *> sites = host_.Sites();
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree_->topLevelItem(i);
        const panel_item_t *rec = Record(top);
        if (rec == nullptr)
            continue;
        if (rec->kind == PANEL_REPORT) {
            RefreshReport(top);
        } else if (rec->kind == PANEL_SITE && rec->site != nullptr &&
                   std::find(sites.begin(), sites.end(), rec->site) != sites.end()) {
            CSite *site = rec->site;
            SetImage(top, PanelSiteImage(site->GetConnectMode(), site->IsConnected()));
            CSiteMenu *menu = site->Menu();
            // The devices the site's menus hold now: one that went (a disconnect before the
            // next rebuild) keeps its image.
            std::unique_lock<std::recursive_mutex> hold;
            std::unordered_set<const CSiteMenuDevice *> listed;
            if (menu != nullptr) {
                hold = std::unique_lock<std::recursive_mutex>(menu->MenuLock());
                for (const auto &entry : menu->Devices())
                    listed.insert(entry->device.get());
            }
            for (int c = 0; c < top->childCount(); ++c) {
                QTreeWidgetItem *child = top->child(c);
                const panel_item_t *crec = Record(child);
                if (crec == nullptr)
                    continue;
                if (crec->kind == PANEL_DEVICE && listed.count(crec->device) != 0)
                    RefreshDevice(child);
                else if (crec->kind == PANEL_SCREENS)
                    RefreshScreens(child);
            }
        }
    }
}

void CPanelTree::RefreshReport(QTreeWidgetItem *item)
{
    CAppWarning *warnings = host_.Warnings();
    const uint32_t revision = warnings != nullptr ? warnings->GetRevision() : 0;
    if (warnings_shown_ && revision == warnings_revision_)
        return;
    warnings_shown_ = true;
    warnings_revision_ = revision;
    int problems = 0;
    int worst = 0;
    bool any = false;
    if (warnings != nullptr)
        for (const CAppWarning::Entry &e : warnings->Snapshot()) {
            any = true;
            worst = worst == 0 ? e.level : CAppWarning::WorseLevel(worst, e.level);
            if (e.level == APP_WARNING_WARNING || e.level == APP_WARNING_ERROR)
                ++problems;
        }
    const QString caption = PanelReportCaption(problems);
    panel_item_t &rec = items_[item];
    if (rec.caption != caption) {
        rec.caption = caption;
        item->setText(0, caption);
    }
    SetImage(item, PanelReportImage(any, worst));
}

bool CPanelTree::Listed(CSiteMenu &menu, const CSiteMenuDevice *device)
{
    for (const auto &entry : menu.Devices())
        if (entry->device.get() == device)
            return true;
    return false;
}

void CPanelTree::RefreshDevice(QTreeWidgetItem *item)
{
    const panel_item_t *rec = Record(item);
    auto *device = dynamic_cast<CDeviceGeneric *>(rec->device);
    if (device == nullptr) {
        // A device without a class of its own reports nothing.
        SetImage(item, PANEL_IMAGE_DEVICE_OK);
        return;
    }
    int image = rec->image;
    try {
        device->Lock();
        const CDeviceState state = device->GetState();
        vqxc::device *lib = device->LibraryDevice();
        image = PanelDeviceImage(device->GetType(), state, lib != nullptr ? lib->record() : nullptr,
                                 lib != nullptr ? lib->record_size() : 0);
        device->Unlock();
    } catch (const std::system_error &) {
        // The device lock failed: the image stays as it was.
        return;
    }
    SetImage(item, image);
}

void CPanelTree::RefreshScreens(QTreeWidgetItem *group)
{
    panel_item_t &rec = items_[group];
    CSite *site = rec.site;
    if (site == nullptr)
        return;
    const uint32_t revision = host_.ScreenRevision(*site);
    if (rec.screens_filled && rec.screen_revision == revision)
        return;
    const bool was_empty = group->childCount() == 0;
    std::map<QTreeWidgetItem *, bool> seen;
    for (int i = 0; i < group->childCount(); ++i)
        seen[group->child(i)] = false;
    for (const QString &name : host_.ScreenNames(*site)) {
        if (QTreeWidgetItem *existing = ScreenItem(site, name)) {
            seen[existing] = true;
            continue;
        }
        QTreeWidgetItem *item = AddItem(group, PANEL_SCREEN, name, PANEL_IMAGE_SCREEN, site, !was_empty);
        screens_[{site, name}] = item;
        seen[item] = true;
    }
    for (const auto &[item, kept] : seen) {
        if (kept)
            continue;
        screens_.erase({site, items_[item].caption});
        Forget(item);
        delete item;
    }
    panel_item_t &after = items_[group];
    after.screen_revision = revision;
    after.screens_filled = true;
    if (was_empty && group->childCount() > 0)
        group->setExpanded(true);
}

void CPanelTree::Forget(QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i)
        Forget(item->child(i));
    items_.erase(item);
}

QString CPanelTree::GetSelectedProfile() const
{
    QTreeWidgetItem *item = tree_->currentItem();
    const panel_item_t *rec = Record(item);
    if (rec == nullptr || rec->kind != PANEL_PROFILE)
        return {};
    return item->data(0, Qt::UserRole).toString();
}

bool CPanelTree::GetSelectedProfileName(char *buffer, int length) const
{
    const QByteArray name = GetSelectedProfile().toUtf8();
    if (name.isEmpty() || buffer == nullptr || length <= 0)
        return false;
    const size_t n = std::min(static_cast<size_t>(length - 1), static_cast<size_t>(name.size()));
    std::memcpy(buffer, name.constData(), n);
    buffer[n] = '\0';
    return true;
}

void CPanelTree::RunSelected()
{
    QTreeWidgetItem *item = tree_->currentItem();
    const panel_item_t *found = Record(item);
    if (found == nullptr)
        return;
    // A copy: what runs may rebuild the tree.
    const panel_item_t rec = *found;
    CSite *site = rec.site;
    if (site != nullptr) {
        const std::vector<CSite *> sites = host_.Sites();
        if (std::find(sites.begin(), sites.end(), site) == sites.end())
            return;
    }
    switch (rec.kind) {
    case PANEL_REPORT:
        host_.OnSystemReport();
        return;
    case PANEL_LOG_DATA:
        host_.OpenLogData(*site);
        return;
    case PANEL_ACTIVE_ALARMS:
        host_.OpenActiveAlarms(*site);
        return;
    case PANEL_ALL_VARIABLES:
        host_.OpenVariableList(*site, rec.caption);
        return;
    case PANEL_REPORT_CONFIG:
        host_.EditReportTemplates(*site);
        return;
    case PANEL_SHEET:
        host_.MakeSheetReport(*site, rec.number);
        return;
    case PANEL_SCREEN:
        host_.OpenScreen(*site, rec.caption);
        return;
    case PANEL_PROFILE:
        host_.ApplyProfile(item->data(0, Qt::UserRole).toString());
        return;
    case PANEL_COMMAND:
        if (rec.variant != -1)
            host_.RunCommand(rec.number);
        return;
    case PANEL_DEVICE: {
        // The device's default command.
        CSiteMenu *menu = site != nullptr ? site->Menu() : nullptr;
        if (menu == nullptr)
            return;
        int command = 0;
        {
            std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
            for (const auto &entry : menu->Devices()) {
                if (entry->device.get() != rec.device)
                    continue;
                for (int id : entry->ids) {
                    const CSiteMapItem *c = menu->FindMenuItem(id);
                    if (c != nullptr && c->is_default != 0 && c->command != 0) {
                        command = id;
                        break;
                    }
                }
            }
        }
        if (command != 0)
            host_.RunCommand(command);
        return;
    }
    default:
        return;
    }
}

void CPanelTree::ShowContextMenu(QTreeWidgetItem *item, const QPoint &global)
{
    const panel_item_t *found = Record(item);
    if (found == nullptr)
        return;
    tree_->setCurrentItem(item);
    const panel_item_t rec = *found;
    QMenu menu(this);
    CSiteMenu *site_menu = rec.site != nullptr ? rec.site->Menu() : nullptr;
    auto add_rows = [&](const auto &rows) {
        for (const panel_menu_row &row : rows)
            vqxw::bind_action(menu.addAction(QString::fromUtf8(row.text)), row.id);
    };
    switch (rec.kind) {
    case PANEL_SITE:
        if (site_menu != nullptr)
            site_menu->AppendSiteMenu(&menu);
        break;
    case PANEL_DEVICE:
        if (site_menu != nullptr) {
            std::lock_guard<std::recursive_mutex> hold(site_menu->MenuLock());
            if (Listed(*site_menu, rec.device))
                rec.device->BuildMenu(*rec.site, &menu, false);
        }
        break;
    case PANEL_SCREEN:
        if (site_menu != nullptr)
            site_menu->AppendScreenMenu(rec.caption, &menu);
        break;
    case PANEL_SCREENS:
        if (site_menu != nullptr)
            site_menu->AppendScreenMenu(QString(), &menu);
        break;
    case PANEL_PROFILE:
        add_rows(kProfileMenu);
        break;
    case PANEL_PROFILES:
        add_rows(kProfilesMenu);
        break;
    default:
        return;
    }
    if (menu.actions().isEmpty())
        return;
    host_.TrackPopup(menu, global);
}
