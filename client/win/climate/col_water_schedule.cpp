#include "climate/col_water_schedule.h"

#include <algorithm>
#include <cstring>

#include "climate/climate_string_ids.h"
#include "common/byteorder.h"
#include "controls/format.h"
#include "controls/report_model.h"
#include "ui/strings.h"
#include "zt622/zt622.h"

namespace {

bool col_water_ended(unsigned state) { return state == 1 || state == 3; }

QString col_water_hundredths(uint32_t amount, QChar separator)
{
    return QString::number(amount / 100) + separator +
           QStringLiteral("%1").arg(amount % 100, 2, 10, QLatin1Char('0'));
}

QString col_water_name(const col_water_name_fn &name, uint32_t device_id)
{
    QString text;
    if (!name || !name(device_id, &text))
        return QStringLiteral("?");
    return text;
}

std::string col_water_std(const QString &text) { return text.toStdString(); }

bool col_water_same(const vqx_water_plan_entry_t &a, const vqx_water_plan_entry_t &b)
{
    return a.amount_type == b.amount_type && a.amount == b.amount && a.t == b.t;
}

} // namespace

col_water_run ColWaterRunOf(const uint8_t block[VQX_WATER_STATE_BYTES])
{
    static_assert(sizeof(zt622_group_data_t) == VQX_WATER_STATE_BYTES);
    zt622_group_data_t raw{};
    std::memcpy(&raw, block, sizeof raw);
    col_water_run r;
    r.phase = vqx::get_le32(reinterpret_cast<const uint8_t *>(&raw.phase));
    r.mode = vqx::get_le32(reinterpret_cast<const uint8_t *>(&raw.mode));
    r.progress = raw.progress;
    r.amount_type = vqx::get_le32(reinterpret_cast<const uint8_t *>(&raw.amount_type));
    r.total = vqx::get_le16(reinterpret_cast<const uint8_t *>(&raw.amount));
    r.elapsed = vqx::get_le16(reinterpret_cast<const uint8_t *>(&raw.done));
    r.fill = vqx::get_le16(reinterpret_cast<const uint8_t *>(&raw.fill_duration));
    return r;
}

QString ColWaterStateText(unsigned state)
{
    if (state > vqxw::IDS_COL_WATER_STATE_LAST - vqxw::IDS_COL_WATER_STATE_FIRST)
        return QString();
    return vqxw::load_string(vqxw::IDS_COL_WATER_STATE_FIRST + state);
}

CColWaterPlannedList::CColWaterPlannedList(CReportModel &list) : list_(list) {}

CColWaterPlannedList::~CColWaterPlannedList() = default;

void CColWaterPlannedList::Clear()
{
    list_.DeleteAllItems();
    rows_.clear();
    shown_valid_ = false;
}

const col_water_row *CColWaterPlannedList::RowOf(int item) const
{
    if (item < 0 || item >= list_.GetItemCount())
        return nullptr;
    return reinterpret_cast<const col_water_row *>(list_.GetItemData(item));
}

std::vector<const col_water_row *> CColWaterPlannedList::Selected() const
{
    std::vector<const col_water_row *> out;
    for (int row = 0; row < list_.GetRowCount(); ++row) {
        const int item = list_.GetItemFromRow(row);
        if ((list_.GetItemState(row) & RCIS_SELECTED) == 0)
            continue;
        if (const col_water_row *r = RowOf(item))
            out.push_back(r);
    }
    return out;
}

int CColWaterPlannedList::FindRow(uint32_t id, bool running) const
{
    for (int item = 0; item < list_.GetItemCount(); ++item) {
        const col_water_row *r = RowOf(item);
        if (r == nullptr)
            continue;
        // A run keeps its row (a hand-started one has plan id 0); it may also take over the
        // planned row of its entry.
        if (running && r->running && r->entry.id == id)
            return item;
        if (id == 0 || (r->running && !running))
            continue;
        for (uint32_t held : r->ids)
            if (held == id)
                return item;
    }
    return -1;
}

void CColWaterPlannedList::DeleteStale(bool running)
{
    for (int item = list_.GetItemCount() - 1; item >= 0; --item) {
        const col_water_row *r = RowOf(item);
        if (r == nullptr || !r->stale || r->running != running)
            continue;
        list_.DeleteItem(item);
        rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                                   [r](const std::unique_ptr<col_water_row> &p) { return p.get() == r; }),
                    rows_.end());
    }
}

int CColWaterPlannedList::Place(const std::vector<vqx_water_plan_entry_t> &list, size_t *index,
                                bool running, bool group, const QString &filter,
                                const col_water_name_fn &name, int position, QChar separator)
{
    const vqx_water_plan_entry_t e = list[*index];
    ++*index;
    if (col_water_ended(e.status) || e.section_nr >= kColWaterSections)
        return -1;
    uint32_t ids[kColWaterSections] = {};
    ids[e.section_nr] = e.id;
    std::vector<unsigned> sections{unsigned(e.section_nr) + 1};
    if (group) {
        while (*index < list.size()) {
            const vqx_water_plan_entry_t &n = list[*index];
            if (col_water_ended(n.status) || n.section_nr >= kColWaterSections || n.t != e.t ||
                n.device_id != e.device_id || n.amount_type != e.amount_type ||
                n.amount != e.amount || n.status != e.status)
                break;
            ids[n.section_nr] = n.id;
            sections.push_back(unsigned(n.section_nr) + 1);
            ++*index;
        }
    }
    const QString controller = col_water_name(name, e.device_id);
    QString text;
    if (sections.size() > 1) {
        text = vqxw::load_string(vqxw::IDS_COL_WATER_ROW_SECTIONS)
                   .replace(QLatin1String("%s"), controller)
                   .replace(QLatin1String("%u"), QString::number(sections[0]));
        for (size_t i = 1; i < sections.size(); ++i)
            text += QLatin1Char(',') + QString::number(sections[i]);
    } else {
        text = vqxw::load_string(vqxw::IDS_COL_WATER_ROW_SECTION)
                   .replace(QLatin1String("%s"), controller)
                   .replace(QLatin1String("%u"), QString::number(sections[0]));
    }
    if (!filter.isEmpty() && !text.toUpper().contains(filter))
        return -1;
    int item = FindRow(e.id, running);
    col_water_row *record = nullptr;
    if (item < 0) {
        item = list_.InsertItem(std::min(position, list_.GetItemCount()), "");
        if (item < 0)
            return -1;
        rows_.push_back(std::make_unique<col_water_row>());
        record = rows_.back().get();
        list_.SetItemData(item, reinterpret_cast<intptr_t>(record));
    } else {
        record = const_cast<col_water_row *>(RowOf(item));
    }
    record->entry = e;
    std::copy(std::begin(ids), std::end(ids), record->ids);
    record->running = running;
    record->stale = false;
    std::string start;
    FormatDateTime(start, static_cast<uint32_t>(e.t));
    list_.SetItemText(item, 0, start);
    list_.SetItemText(item, 1, col_water_std(text));
    list_.SetItemText(item, 2,
                      e.amount_type == 1
                          ? col_water_std(col_water_hundredths(e.amount, separator) +
                                          QStringLiteral(" l/m2"))
                          : std::string());
    list_.SetItemText(item, 3, e.amount_type == 0 ? std::to_string(e.amount) + " s" : std::string());
    int color = -1;
    QString status;
    switch (e.status) {
    case 0: status = ColWaterStateText(0); break;
    case 2: status = ColWaterStateText(2), color = kColWaterOrange; break;
    case 5: status = ColWaterStateText(5), color = kColWaterRed; break;
    default: break;
    }
    list_.SetItemText(item, 4, col_water_std(status));
    list_.SetItemColor(item, 4, -1, color);
    return item;
}

col_water_progress ColWaterProgress(const col_water_run &run, QChar separator)
{
    col_water_progress p;
    if (run.phase == 0) {
        p.mode = QStringLiteral("OFF");
        return p;
    }
    p.active = true;
    p.mode = vqxw::load_string(run.mode != 0 ? vqxw::IDS_COL_WATER_MODE_PLAN
                                             : vqxw::IDS_COL_WATER_MODE_HAND);
    // A paused run (phase 3) shows where it stopped.
    const unsigned what = run.phase == 1   ? vqxw::IDS_COL_WATER_FILLING
                          : run.phase == 2 ? vqxw::IDS_COL_WATER_WATERING
                                           : vqxw::IDS_COL_WATER_HOLD;
    p.status = vqxw::load_string(what) + QStringLiteral(": %1 %").arg(run.progress);
    if (run.phase == 1) {
        p.duration = QStringLiteral("%1/%2 s").arg(run.elapsed).arg(run.fill);
    } else if (run.amount_type == 1) {
        p.amount = col_water_hundredths(run.elapsed, separator) + QLatin1Char('/') +
                   col_water_hundredths(run.total, separator) + QStringLiteral(" l/m2");
    } else {
        p.duration = QStringLiteral("%1/%2 s").arg(run.elapsed).arg(run.total);
    }
    return p;
}

void CColWaterPlannedList::Refresh(const col_water_snapshot &s, bool group, const QString &filter,
                                   const col_water_name_fn &name, QChar separator)
{
    for (auto &r : rows_)
        if (r->running)
            r->stale = true;
    int position = 0;
    if (s.running) {
        const std::vector<vqx_water_plan_entry_t> running{s.entry};
        size_t index = 0;
        const int item = Place(running, &index, true, false, filter, name, position, separator);
        if (item >= 0) {
            ++position;
            const col_water_progress p = ColWaterProgress(ColWaterRunOf(s.block), separator);
            list_.SetItemText(item, 5, col_water_std(p.mode));
            if (p.active) {
                list_.SetItemText(item, 4, col_water_std(p.status));
                list_.SetItemText(item, 3, col_water_std(p.duration));
                list_.SetItemText(item, 2, col_water_std(p.amount));
            }
        }
    }
    DeleteStale(true);
    if (shown_valid_ && s.revision == shown_revision_)
        return;
    shown_valid_ = true;
    shown_revision_ = s.revision;
    for (auto &r : rows_)
        if (!r->running)
            r->stale = true;
    for (size_t index = 0; index < s.planned.size();)
        if (Place(s.planned, &index, false, group, filter, name, position, separator) >= 0)
            ++position;
    DeleteStale(false);
}

std::vector<col_water_grid_cell>
ColWaterGrid(const std::vector<vqx_water_plan_entry_t> &planned,
             const std::vector<uint32_t> &device_ids, int64_t built, int built_hour,
             const std::function<int(int64_t)> &local_hour)
{
    std::vector<col_water_grid_cell> out;
    const auto shown = [](const vqx_water_plan_entry_t &e) {
        return !col_water_ended(e.status) && e.section_nr < kColWaterSections;
    };
    for (size_t i = 0; i < planned.size();) {
        const vqx_water_plan_entry_t &e = planned[i];
        size_t j = i + 1;
        if (!shown(e)) {
            i = j;
            continue;
        }
        QString text = QString::number(e.section_nr + 1);
        bool red = e.status == 5, orange = e.status == 2;
        for (; j < planned.size() && planned[j].t == e.t && planned[j].device_id == e.device_id; ++j) {
            if (!shown(planned[j]))
                continue;
            text += QString::number(planned[j].section_nr + 1);
            red = red || planned[j].status == 5;
            orange = orange || planned[j].status == 2;
        }
        i = j;
        const auto row = std::find(device_ids.begin(), device_ids.end(), e.device_id);
        if (row == device_ids.end() || int64_t(e.t) - built >= 86400)
            continue;
        int column = 1;
        if (int64_t(e.t) >= built) {
            const int h = local_hour(e.t);
            column = 1 + (h - built_hour) + (h < built_hour ? 24 : 0);
        }
        if (column < 1 || column > 24)
            continue;
        col_water_grid_cell cell;
        cell.row = int(row - device_ids.begin());
        cell.column = column;
        cell.text = text;
        cell.color = red ? kColWaterRed : orange ? kColWaterOrange : -1;
        // A later entry in the same cell replaces an earlier one.
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](const col_water_grid_cell &c) {
                                     return c.row == cell.row && c.column == cell.column;
                                 }),
                  out.end());
        out.push_back(cell);
    }
    return out;
}

std::vector<col_water_done_row> ColWaterDoneRows(const std::vector<std::vector<uint8_t>> &records,
                                                 const QString &filter, QChar separator)
{
    std::vector<col_water_done_row> out;
    for (const std::vector<uint8_t> &r : records) {
        if (r.size() < kColWaterDoneRecord)
            continue;
        const uint8_t section = r[kColWaterDoneSection];
        if (section >= kColWaterSections)
            continue;
        // The name is read up to its field's end when it has no terminator.
        const char *name = reinterpret_cast<const char *>(r.data() + kColWaterDoneName);
        const size_t length = strnlen(name, kColWaterDoneNameBytes);
        col_water_done_row row;
        row.text = vqxw::load_string(vqxw::IDS_COL_WATER_ROW_SECTION)
                       .replace(QLatin1String("%s"), QString::fromUtf8(name, qsizetype(length)))
                       .replace(QLatin1String("%u"), QString::number(section + 1));
        if (!filter.isEmpty() && !row.text.toUpper().contains(filter))
            continue;
        row.start = vqx::get_le32(r.data() + kColWaterDoneStart);
        row.end = vqx::get_le32(r.data() + kColWaterDoneEnd);
        const uint32_t kind = vqx::get_le32(r.data() + kColWaterDoneKind);
        const uint16_t amount = vqx::get_le16(r.data() + kColWaterDoneAmount);
        if (kind == 1)
            row.amount = col_water_hundredths(amount, separator) + QStringLiteral(" l/m2");
        if (kind == 0)
            row.duration = QStringLiteral("%1 s").arg(amount);
        row.status = ColWaterStateText(vqx::get_le32(r.data() + kColWaterDoneStatus));
        out.push_back(row);
    }
    return out;
}

col_water_state_look ColWaterStateLook(uint8_t state)
{
    col_water_state_look look;
    switch (state) {
    case 0: look.text = vqxw::load_string(vqxw::IDS_COL_WATER_READY); break;
    case 1: look.text = vqxw::load_string(vqxw::IDS_COL_WATER_WORKING); break;
    case 2:
        look.text = vqxw::load_string(vqxw::IDS_COL_WATER_PAUSED);
        look.red = true;
        break;
    default: look.text = QStringLiteral(" ?"); break;
    }
    look.pause = state == 0 || state == 1;
    look.resume = state == 2;
    return look;
}

col_water_buttons ColWaterButtons(const std::vector<const col_water_row *> &selected)
{
    col_water_buttons b;
    if (selected.empty())
        return b;
    b.remove = true;
    const col_water_row *previous = nullptr;
    for (const col_water_row *r : selected) {
        if (r == nullptr)
            continue;
        const unsigned state = r->entry.status;
        if (state == 1 || state == 2 || state == 3 ||
            (previous != nullptr && !col_water_same(r->entry, previous->entry)))
            return b;
        previous = r;
    }
    b.edit = true;
    return b;
}

std::vector<vqx_water_plan_entry_t>
ColWaterDeleteEntries(const std::vector<const col_water_row *> &selected)
{
    std::vector<vqx_water_plan_entry_t> out;
    for (const col_water_row *r : selected)
        for (int s = 0; s < kColWaterSections; ++s)
            if (r->ids[s] != 0) {
                vqx_water_plan_entry_t e = r->entry;
                e.section_nr = uint8_t(s);
                out.push_back(e);
            }
    return out;
}

col_water_edit ColWaterEditItems(const std::vector<const col_water_row *> &selected,
                                 const col_water_name_fn &name)
{
    col_water_edit edit;
    const col_water_row *base = nullptr;
    for (const col_water_row *r : selected) {
        const unsigned state = r->entry.status;
        if (state == 2)
            continue;
        if (state == 1 || state == 3 || (base != nullptr && !col_water_same(r->entry, base->entry)))
            break;
        QString controller;
        if (!name || !name(r->entry.device_id, &controller))
            continue;
        const bool all = std::all_of(std::begin(r->ids), std::end(r->ids),
                                     [](uint32_t id) { return id != 0; });
        for (int s = 0; s < kColWaterSections; ++s) {
            if (!all && r->ids[s] == 0)
                continue;
            water_section_item item;
            item.name = controller;
            item.device_id = int(r->entry.device_id);
            item.all = all;
            item.section = all ? 0 : s;
            item.sequence = r->entry.start_order;
            edit.items.push_back(item);
            if (all)
                break;
        }
        base = r;
        edit.base = r->entry;
    }
    return edit;
}
