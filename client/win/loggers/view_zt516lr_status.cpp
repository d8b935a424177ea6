// The long-range radio network's logger status tree (view_zt516lr_status.h).
#include "loggers/view_zt516lr_status.h"

#include <cstring>
#include <vector>

#include "common/list.h"
#include "device/device_document.h"
#include "device/view_helpers.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/status_tree_rows.h"
#include "loggers/view_zt516_data.h"
#include "loggers/zt516lr_device.h"
#include "ui/doc_template.h"
#include "ui/strings.h"

namespace {

using namespace vqxw;

// The recorded values a block holds (temperatures, or temperature and humidity pairs).
constexpr int kZt516LRRecorded = 8;

// The loggers of the record in list order.
template <class F> void zt516lrst_each(const vqxc_zt529_data_t *data, F &&f)
{
    // A null record counts as an empty list, so callers need no check of their own and simply see
    // no loggers. The callback gets a pointer into the record itself, which is why Build,
    // GroupsMatch and Refresh hold the device lock for the whole walk; it returns false to end the
    // walk early.
    if (data == nullptr)
        return;
    for (list_node_t *n = list_first(&data->loggers); n != nullptr;
         n = list_node_next(&data->loggers, n))
        if (!f(static_cast<const vqxc_zt529_logger_t *>(list_node_data(&data->loggers, n))->bytes))
            return;
}

} // namespace

CViewZT516LRStatus::CViewZT516LRStatus(CDocDevice &document) : CViewDeviceDataReport(document)
{
    viewParam = ZT516LR_CMD_STATUS;
}

CViewZT516LRStatus::~CViewZT516LRStatus() = default;

// Null when the document's device is not of this class. UpdateView, Refresh and OnSelectionChanged
// test the result, while Build, GroupsMatch and FillLogger use it untested, so those three must be
// reached through Refresh.
CDeviceZT516LR *CViewZT516LRStatus::Lr() const { return dynamic_cast<CDeviceZT516LR *>(Device()); }

// Sets up an empty report, its colour, images and texts. No logger rows are made here: the first
// UpdateView does that, once there may be a record to read.
bool CViewZT516LRStatus::InitView()
{
    CreateReport(false, true, 0, 0);
    ClearTree();
    // The report answers with an index for the colour, not the colour itself; FillLogger passes
    // that index as the text state of a row in alarm.
    alert_ = Report()->AddColor(0x000000FFu);
    Report()->SetImageList(&Zt516RowImages(false), nullptr, &Zt516RowImages(true));
    on_ = load_string(IDS_ZT516LRST_ON);
    off_ = load_string(IDS_ZT516LRST_OFF);
    status_tree_on_selection(Report(), [this] { OnSelectionChanged(); });
    return false;
}

// Drops the tree when the list revision differs from the one last seen, then lets Refresh build or
// refill it. As revision_ starts at -1 and a missing record counts as revision 0, the first call
// clears the tree too.
bool CViewZT516LRStatus::UpdateView(bool)
{
    CDeviceZT516LR *device = Lr();
    if (Report() == nullptr || device == nullptr)
        return false;
    device->Lock();
    const vqxc_zt529_data_t *data = device->Record();
    // Only the number is taken out under the lock. Refresh locks the device itself, and the record
    // may have changed again by then, which its own check of the groups allows for.
    const int64_t revision = data != nullptr ? int64_t(data->revision) : 0;
    device->Unlock();
    if (revision != revision_) {
        revision_ = revision;
        ClearTree();
    }
    // Runs even when the revision is unchanged, because readings can change while the list of
    // loggers stays the same.
    Refresh();
    return false;
}

// The rows and the two maps that describe them go together: a map entry left behind would claim a
// group that is gone. With built_ false, the next Build makes the tree again.
void CViewZT516LRStatus::ClearTree()
{
    if (Report() != nullptr)
        Report()->DeleteAllItems();
    built_ = false;
    snapshot_.clear();
    built_humidity_.clear();
}

// Finds the group by the address that Build stored as its data, not by its position or name, so
// loggers with equal names stay apart.
report_tree_node *CViewZT516LRStatus::FindGroup(int address) const
{
    return status_tree_find_group(Report(), [&](intptr_t d) { return d == address; });
}

// Makes one group per logger, in list order, and does nothing while a tree stands. It does not
// delete old rows, so a rebuild has to go through ClearTree first. It takes the device lock
// itself, so Refresh calls it without holding the lock.
void CViewZT516LRStatus::Build()
{
    if (built_)
        return;
    CDeviceZT516LR *device = Lr();
    device->Lock();
    snapshot_.clear();
    built_humidity_.clear();
    int added = 0;
    zt516lrst_each(device->Record(), [&](const uint8_t *l) {
        const uint16_t address = Zt516LRU16(l, ZT529_L_ADDRESS);
        // A second entry of the same address has no group of its own.
        if (built_humidity_.count(address) != 0)
            return true;
        report_tree_node *group = Report()->AddGroupText(device->GetLoggerName(l), nullptr, true);
        if (group == nullptr)
            return true;
        // This address is the link between row and logger: FindGroup searches for it and
        // OnSelectionChanged reads it back.
        Report()->SetItemData(group->item, address);
        SetItemImage(group, device->GetLoggerImage(l));
        FillLogger(group, l, true);
        // Zeroed: the first refresh after a build writes every logger.
        snapshot_[address] = block_t{};
        // Remembers which set of rows this group was given. GroupsMatch compares it with the
        // current flag, and a refill uses it to ask for the same rows.
        built_humidity_[address] = l[ZT529_L_HAS_HUMIDITY] != 0;
        ++added;
        return true;
    });
    device->Unlock();
    // With no logger added, built_ stays false, so every later Refresh tries again until the list
    // has entries. Column sizes are fitted and the build counted only for a tree that has rows.
    if (added > 0) {
        ++builds_;
        ResizeToReport();
        built_ = true;
    }
}

// Tests both directions while the caller holds the device lock: the walk checks that each logger
// has a fitting group, and the count finds groups left over. For example, if one of three loggers
// leaves the list, the remaining two still match, but three groups against two loggers gives
// false.
bool CViewZT516LRStatus::GroupsMatch()
{
    CDeviceZT516LR *device = Lr();
    size_t loggers = 0;
    bool match = true;
    zt516lrst_each(device->Record(), [&](const uint8_t *l) {
        ++loggers;
        const uint16_t address = Zt516LRU16(l, ZT529_L_ADDRESS);
        const auto built = built_humidity_.find(address);
        // The lookup must come first, since the humidity flag may be read only from an entry that
        // exists. A false result ends the walk and leaves the count short, which does no harm
        // because match alone already decides the answer.
        match = built != built_humidity_.end() && built->second == (l[ZT529_L_HAS_HUMIDITY] != 0) &&
                FindGroup(address) != nullptr;
        return match;
    });
    int groups = 0;
    for (report_tree_node *g = Report()->GetNextTreeItem(RCTI_ROOT, 4); g != nullptr;
         g = g->nextSibling)
        ++groups;
    return match && static_cast<size_t>(groups) == loggers;
}

// Brings the tree up to date in three steps: build it if there is none, rebuild it if its groups
// no longer fit the list, then rewrite the loggers whose bytes differ from the snapshot.
void CViewZT516LRStatus::Refresh()
{
    CDeviceZT516LR *device = Lr();
    if (device == nullptr || Report() == nullptr)
        return;
    const int selected = device->GetSelectedAddress();
    Build();
    device->Lock();
    // A logger without its group, a group without its logger or a logger whose rows differ
    // from those it was built with: the tree is made anew from the list.
    if (built_ && !GroupsMatch()) {
        // Build locks the device itself, so the lock is given up around the rebuild and taken
        // again for the refill.
        device->Unlock();
        ClearTree();
        Build();
        device->Lock();
    }
    bool changed = false;
    // Collects this pass's blocks apart from the snapshot, so that the comparisons below run
    // against the previous state until every logger has been looked at.
    std::map<uint16_t, block_t> current;
    zt516lrst_each(device->Record(), [&](const uint8_t *l) {
        const uint16_t address = Zt516LRU16(l, ZT529_L_ADDRESS);
        block_t block;
        std::memcpy(block.data(), l, block.size());
        current.emplace(address, block);
        report_tree_node *group = FindGroup(address);
        const auto shot = snapshot_.find(address);
        // The record may change while the lock is released between Build and this walk. A logger
        // that appeared in that gap has no group yet and is passed over; the next Refresh finds
        // the mismatch and rebuilds.
        if (group == nullptr || shot == snapshot_.end())
            return true;
        // The whole block is compared, so any changed byte rewrites the logger. A moved selection
        // rewrites all of them, because the old and the new selected logger both need a new title
        // and neither record shows it.
        if (shot->second == block && selected == last_selected_)
            return true;
        FillLogger(group, l, false);
        changed = true;
        return true;
    });
    // Without a rewrite each shown block already equals its snapshot, so there is nothing to copy.
    if (changed)
        for (auto &[address, block] : snapshot_)
            if (const auto c = current.find(address); c != current.end())
                block = c->second;
    device->Unlock();
    // Stored after the walk, since the walk compares against the former value. It starts at -1,
    // which no 16-bit address equals.
    last_selected_ = selected;
}

// One routine serves both building and refilling, so the two cannot drift apart in their rows.
// Rows are asked for outside the tests on validity: a build thus makes the full set even for a
// logger without a valid record, and a later refill has rows to write into. The caller holds the
// device lock, as l points into the record.
void CViewZT516LRStatus::FillLogger(report_tree_node *group, const uint8_t *l, bool build)
{
    CDeviceZT516LR *device = Lr();
    CDataReportCtrl *rc = Report();
    // The literal is split because a hex escape takes in all hex digits that follow: joined, the C
    // would become part of the escape after \xC2.
    const char *degrees = "\xC2\xB0"
                          "C";
    const QString dash = QStringLiteral("---");
    const auto text = [&](report_tree_node *row, const QString &value) {
        SetValueF(row, QStringLiteral("%s"), value);
    };
    const auto alert = [&](report_tree_node *row, bool on) {
        // Writes the normal colour as well as the alert one, so a row loses its alert colour once
        // the condition has passed.
        rc->SetItemState(row, on ? alert_ : int(CDataReportCtrl::kValueText),
                         CDataReportCtrl::kValueBack);
    };
    const auto on_off = [&](uint8_t flag) { return flag != 0 ? on_ : off_; };
    // The rows exist only as the build made them: the humidity flag of the build decides.
    const auto humidity_built = built_humidity_.find(Zt516LRU16(l, ZT529_L_ADDRESS));
    const bool h = build || humidity_built == built_humidity_.end()
                       ? l[ZT529_L_HAS_HUMIDITY] != 0
                       : humidity_built->second;
    const bool unsupported = device->IsFirmwareUnsupported(l);
    const bool valid = l[ZT529_L_VALID] != 0;
    // Values other than the route and the remarks: only of a valid record of a supported logger.
    const bool values = valid && !unsupported;

    SetItemImage(group, device->GetLoggerImage(l));
    if (!unsupported && valid) {
        QString title = device->GetLoggerName(l);
        // The suffix follows the device's selection. When it moves from logger 3 to logger 7,
        // Refresh rewrites both, so 3 gets its plain name back and 7 gains the suffix.
        if (Zt516LRU16(l, ZT529_L_ADDRESS) == device->GetSelectedAddress())
            title += QLatin1Char(' ') + load_string(IDS_ZT516LRST_SELECTED);
        rc->SetName(group, title);
    }

    status_tree_rows top{rc, group, build};
    // The route is written whatever the validity or firmware.
    text(top.item(IDS_ZT516LRST_ADDRESS), device->FormatRoute(l));
    report_tree_node *row = top.item(IDS_ZT516LRST_TEMPERATURE);
    if (values) {
        SetValueFormatted(row, Zt516LRI16(l, ZT529_L_TEMPERATURE), 1, degrees);
        alert(row, l[ZT516LR_L_T_ERROR] != 0);
    }
    if (h) {
        row = top.item(IDS_ZT516LRST_HUMIDITY);
        if (values) {
            SetValueFormatted(row, Zt516LRU16(l, ZT529_L_HUMIDITY), 1, "%");
            alert(row, l[ZT516LR_L_RH_ERROR] != 0);
        }
    }
    row = top.item(IDS_ZT516LRST_TIME);
    if (values)
        SetValueTime(row, static_cast<uint32_t>(Zt516LRI32(l, ZT529_L_CLOCK)));
    row = top.item(IDS_ZT516LRST_REMARKS);
    // An unsupported logger gets its remarks although its other values are held back. Any text at
    // all puts the row in the alert colour, and an empty one returns it to normal.
    if (values || unsupported) {
        QString remarks;
        device->FormatLoggerRemarks(l, &remarks);
        remarks = status_tree_one_line(remarks);
        text(row, remarks);
        alert(row, !remarks.isEmpty());
    }

    status_tree_rows settings{rc, top.group(IDS_ZT516LRST_SETTINGS), build};
    // These helpers take a row that already exists, since the item call in their argument runs
    // first; only the writing depends on values.
    const auto minutes = [&](report_tree_node *r, int value) {
        if (values)
            SetValueNumber(r, value, "min");
    };
    const auto number = [&](report_tree_node *r, int value) {
        if (values)
            SetValueNumber(r, value, nullptr);
    };
    const auto switch_row = [&](report_tree_node *r, uint8_t flag) {
        if (values)
            text(r, on_off(flag));
    };
    switch_row(settings.item(IDS_ZT516LRST_LOGGING), l[ZT516LR_L_LOG_ON]);
    minutes(settings.item(IDS_ZT516LRST_LOG_PERIOD), l[ZT529_L_INTERVAL]);
    minutes(settings.item(IDS_ZT516LRST_MEAS_PERIOD), l[ZT516LR_L_MEAS_PERIOD]);
    if (h) {
        switch_row(settings.item(IDS_ZT516LRST_STORE_DEW), l[ZT516LR_L_STORE_DEW]);
        switch_row(settings.item(IDS_ZT516LRST_STORE_MOISTURE), l[ZT516LR_L_STORE_MOISTURE]);
        switch_row(settings.item(IDS_ZT516LRST_STORE_ENTHALPY), l[ZT516LR_L_STORE_ENTHALPY]);
    }

    status_tree_rows advanced{rc, top.group(IDS_ZT516LRST_ADVANCED), build};
    {
        status_tree_rows rows{rc, advanced.group(IDS_ZT516LRST_G_MEMORY), build};
        row = rows.item(IDS_ZT516LRST_MEMORY_USE);
        if (values)
            SetValueFormatted(row, Zt516LRI16(l, ZT529_L_MEMORY), 1, "%");
        number(rows.item(IDS_ZT516LRST_MEMORY_EMPTY), l[ZT516LR_L_EMPTY]);
        number(rows.item(IDS_ZT516LRST_LOGGING_RUNS), l[ZT516LR_L_LOG_RUNNING]);
        number(rows.item(IDS_ZT516LRST_OVERWRITE), l[ZT516LR_L_OVERWRITE]);
        number(rows.item(IDS_ZT516LRST_PAGE), Zt516LRU16(l, ZT516LR_L_PAGE));
        number(rows.item(IDS_ZT516LRST_PAGE_RECORD), l[ZT516LR_L_PAGE_RECORD]);
        row = rows.item(IDS_ZT516LRST_LAST_RECORD);
        if (values) {
            const int32_t last = Zt516LRI32(l, ZT529_L_LAST_RECORD);
            // Zero or a negative time means there is no record to date, so dashes are shown
            // instead of a time.
            if (last > 0)
                SetValueTime(row, static_cast<uint32_t>(last));
            else
                text(row, dash);
        }
        const int count = l[ZT516LR_L_REC_COUNT];
        number(rows.item(IDS_ZT516LRST_REC_COUNT), count);
        const QString rec_t = load_string(IDS_ZT516LRST_REC_T);
        const QString rec_rh = load_string(IDS_ZT516LRST_REC_RH);
        // The first row has the bare label and later ones a number: i = 0 gives no suffix, i = 3
        // gives "-3".
        const auto suffix = [](int i) { return i > 0 ? format_text(QStringLiteral("-%d"), i) : QString(); };
        const auto recorded = [&](int index) { return Zt516LRI16(l, ZT516LR_L_REC_VALUES + 2 * index); };
        if (h) {
            // With humidity, half as many steps make two rows each, so both kinds of logger end up
            // with eight rows. With a count of 3, steps 0 to 2 show values and step 3 shows
            // dashes.
            for (int i = 0; i < kZt516LRRecorded / 2; ++i) {
                report_tree_node *t_row = rows.item_text(rec_t + suffix(i));
                report_tree_node *rh_row = rows.item_text(rec_rh + suffix(i));
                if (!values)
                    continue;
                if (i < count) {
                    SetValueFormatted(t_row, recorded(i), 1, degrees);
                    SetValueFormatted(rh_row, recorded(8 + i), 1, "%");
                } else {
                    text(t_row, dash);
                    text(rh_row, dash);
                }
            }
        } else {
            for (int k = 0; k < kZt516LRRecorded; ++k) {
                report_tree_node *t_row = rows.item_text(rec_t + suffix(k));
                if (!values)
                    continue;
                // Rows past the count are overwritten with dashes, or a value from an earlier,
                // longer block would stay visible. A count of 5 leaves rows 0 to 4 with values and
                // 5 to 7 with dashes.
                if (k < count)
                    SetValueFormatted(t_row, recorded(k), 1, degrees);
                else
                    text(t_row, dash);
            }
        }
    }
    {
        status_tree_rows rows{rc, advanced.group(IDS_ZT516LRST_G_INFO), build};
        row = rows.item(IDS_ZT516LRST_TYPE);
        if (values) {
            // Only type 1 has a name here; another type shows its number, so an unfamiliar logger
            // can still be told apart.
            if (l[ZT529_L_TYPE] == 1)
                text(row, QStringLiteral("VU-529"));
            else
                SetValueNumber(row, l[ZT529_L_TYPE], nullptr);
        }
        row = rows.item(IDS_ZT516LRST_VERSION);
        if (values)
            SetValueF(row, QStringLiteral("%d.%d"), int(l[ZT516LR_L_VERSION_MAJOR]),
                      int(l[ZT516LR_L_VERSION_MINOR]));
        number(rows.item(IDS_ZT516LRST_SERIAL), Zt516LRU16(l, ZT529_L_SERIAL));
        // Both signal levels are read as signed 16-bit values, unlike the serial number above
        // them, so negative levels keep their sign.
        number(rows.item(IDS_ZT516LRST_SIGNAL), Zt516LRI16(l, ZT529_L_SIGNAL));
        number(rows.item(IDS_ZT516LRST_BASE_SIGNAL), Zt516LRI16(l, ZT529_L_BASE_SIGNAL));
        number(rows.item(IDS_ZT516LRST_PYROMETER), l[ZT529_L_PROBE]);
        number(rows.item(IDS_ZT516LRST_THERMOHYGROMETER), l[ZT529_L_HAS_HUMIDITY]);
        row = rows.item(IDS_ZT516LRST_BATTERY);
        if (values)
            SetValueFormatted(row, l[ZT516LR_L_BATTERY], 1, "V");
        row = rows.item(IDS_ZT516LRST_BATTERY_COMM);
        if (values)
            SetValueFormatted(row, l[ZT516LR_L_BATTERY_COMM], 1, "V");
        number(rows.item(IDS_ZT516LRST_RELAY), l[ZT516LR_L_RELAY]);
        number(rows.item(IDS_ZT516LRST_SIMULATOR), l[ZT516LR_L_SIMULATOR]);
        number(rows.item(IDS_ZT516LRST_EXT_POWER), l[ZT516LR_L_EXT_POWER]);
        number(rows.item(IDS_ZT516LRST_WOR), l[ZT516LR_L_WOR]);
    }
    {
        status_tree_rows rows{rc, advanced.group(IDS_ZT516LRST_G_ERRORS), build};
        // Pairs each row text with the offset of a single byte in the logger block. The order of
        // the entries is the order of the rows, and a further one-byte flag needs just one more
        // entry.
        const struct {
            unsigned id;
            int offset;
        } flags[] = {
            {IDS_ZT516LRST_E_LOG, ZT516LR_L_LOG_ERROR},
            {IDS_ZT516LRST_E_CLOCK, ZT516LR_L_CLOCK_ERROR},
            {IDS_ZT516LRST_E_T, ZT516LR_L_T_ERROR},
            {IDS_ZT516LRST_E_RH, ZT516LR_L_RH_ERROR},
            {IDS_ZT516LRST_E_FLASH0, ZT516LR_L_FLASH0_ERROR},
            {IDS_ZT516LRST_E_FLASH1, ZT516LR_L_FLASH1_ERROR},
            {IDS_ZT516LRST_E_EEPROM, ZT516LR_L_EEPROM_ERROR},
            {IDS_ZT516LRST_E_PYROMETER, ZT516LR_L_PYROMETER_ERROR},
            {IDS_ZT516LRST_E_BATTERY_WEAK, ZT516LR_L_BATTERY_WEAK},
            {IDS_ZT516LRST_E_BATTERY_TX, ZT516LR_L_BATTERY_TX},
            {IDS_ZT516LRST_E_BATTERY_BAD, ZT516LR_L_BATTERY_BAD},
        };
        for (const auto &f : flags)
            number(rows.item(f.id), l[f.offset]);
    }
}

// Turns a selected row at any depth into the logger it belongs to. With nothing selected it
// returns early, so the device keeps its selected logger when the report's selection is cleared.
void CViewZT516LRStatus::OnSelectionChanged()
{
    CDeviceZT516LR *device = Lr();
    if (device == nullptr || Report() == nullptr)
        return;
    const int item = Report()->GetFirstSelectedItem();
    if (item < 0)
        return;
    report_tree_node *node = Report()->GetTreeItem(item);
    // Only the top-level groups carry an address, so the climb goes from a value row through its
    // subgroups to the logger's group. It stops below the root, which has no row and no data.
    while (node != nullptr && node->parent != nullptr && node->parent != RCTI_ROOT &&
           node->parent->item >= 0)
        node = node->parent;
    const int address = node != nullptr ? static_cast<int>(Report()->GetItemData(node->item)) : 0;
    device->SelectLogger(static_cast<uint16_t>(address));
}

// The template is looked up by the class name as text, so the two must stay equal; if none is
// found, nothing is registered.
void LoggersRegisterZT516LRStatusView(doc_template_registry &templates)
{
    if (doc_template *tpl = templates.find_template(QStringLiteral("CViewZT516LRStatus")))
        DeviceViewSetTemplate(*tpl, [](CDocDevice &doc) -> CViewDeviceData * {
            return new CViewZT516LRStatus(doc);
        });
}

#include "moc_view_zt516lr_status.cpp"
