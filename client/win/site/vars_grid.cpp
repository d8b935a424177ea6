// The variables grid: rows kept by the variables' sequence numbers, refreshed from the site's
// table, and the tree of group rows made again whenever rows come or go.
#include "site/vars_grid.h"

#include <QHeaderView>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/sys/sync.h"
#include "controls/format.h"
#include "db/infostr.h"
#include "site/site.h"
#include "site/site_string_ids.h"
#include "site/var_link.h"
#include "ui/strings.h"

namespace {

// The kinds of the site's variables (as the server sends them).
constexpr uint8_t kKindDevice = 0;
constexpr uint8_t kKindUser = 1;
constexpr uint8_t kKindComputed = 2;
constexpr uint8_t kKindAlarm = 3;

// Device variables first, then the users', then computed ones, then the rest ascending.
int kind_rank(uint8_t kind)
{
    switch (kind) {
    case kKindDevice:
        return 0;
    case kKindUser:
        return 1;
    case kKindComputed:
        return 2;
    default:
        // The offset of 3 keeps these behind the three named kinds: an alarm (3) ranks 6, and kind
        // 255 ranks 258, which an int holds.
        return 3 + kind;
    }
}

std::string upper(const std::string &s)
{
    // The detour through QString upper-cases letters outside ASCII as well, by the same toUpper
    // that SetFilter applies to the filter. The substring test in UpdateFrom depends on both sides
    // agreeing.
    return QString::fromStdString(s).toUpper().toStdString();
}

// The value and unit cells of a variable.
void value_cells(const vqxc::var_entry &v, QString *value, QString *unit)
{
    vqxdb_info_t info{};
    vqxdb_info_parse(&info, v.info.c_str());
    // The unit is written before the value is checked, so a variable without a valid value still
    // shows its unit beside an empty value cell.
    const bool convert = NeedsUnitConversion(&info) != 0;
    *unit = QString::fromStdString(convert ? GetDisplayUnitName(&info) : std::string(info.unit));
    *value = QString();
    if (!v.valid || !vqxdb_value_is_valid(v.value, &info))
        return;
    char text[128];
    if (!convert) {
        if (vqxdb_value_format(v.value, &info, text, sizeof text, FormatDecimalSeparator(), 0,
                               0) <= 0)
            return;
        *value = QStringLiteral(" ") + QString::fromUtf8(text);
        return;
    }
    double converted = 0;
    int decimals = 0;
    if (GetVarValueConverted(&v, &info, &converted, &decimals) == 0)
        return;
    // A negative precision would make printf fall back to six decimals, hence the floor of 0. With
    // converted 21.456 and decimals 1 the cell reads " 21.5".
    std::snprintf(text, sizeof text, " %.*f", std::max(decimals, 0), converted);
    *value = QString::fromLatin1(text);
}

} // namespace

CGridVarsCtrl::CGridVarsCtrl(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(3);
    header()->setVisible(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    alarms_text_ = vqxw::load_string(vqxw::IDS_VARS_GRID_ALARMS);
    user_text_ = vqxw::load_string(vqxw::IDS_VARS_GRID_USER);
    other_text_ = vqxw::load_string(vqxw::IDS_VARS_GRID_OTHER);
}

void CGridVarsCtrl::UpdateValues()
{
    vqxc_vars_t *vars = site_ != nullptr ? site_->GetVariables() : nullptr;
    if (vars == nullptr) {
        // A null table blanks the value cells but leaves the rows, their names and units and
        // order_ as they are, so no new layout follows.
        UpdateFrom(nullptr, {}, {});
        return;
    }
    CSite *site = site_;
    const auto visible = [site](const vqxc::var_entry &v) {
        return site->Config().CheckVariableRights(v.name.c_str(), v.kind(), v.owner());
    };
    const auto device_name = [site](uint32_t id) {
        // The id is compared with the one inside the entry, not with the map's key, so the devices
        // are searched one by one.
        for (const auto &[number, entry] : site->devices())
            if (static_cast<uint32_t>(entry.id) == id)
                return entry.name;
        return std::string();
    };
    // The rights checks read the configuration and the devices, never this table: the table's
    // entries are copied under its lock and decided after it.
    vqxc_vars_t copy;
    {
        // The groups are copied first, because each copied entry is then pointed at the copy of
        // its group. Keeping the original pointer would leave it aimed into the live table after
        // the lock is released.
        sys::mutex_guard hold(&vars->mutex);
        for (const auto &[key, g] : vars->groups)
            copy.groups[key] = std::make_unique<vqxc::var_group>(*g);
        for (const auto &[name, v] : vars->vars) {
            auto entry = std::make_unique<vqxc::var_entry>(*v);
            entry->group = v->group != nullptr ? copy.groups[v->group->key].get() : nullptr;
            copy.vars[name] = std::move(entry);
        }
    }
    UpdateFrom(&copy, visible, device_name);
}

void CGridVarsCtrl::UpdateFrom(const vqxc_vars_t *vars,
                               const std::function<bool(const vqxc::var_entry &)> &visible,
                               const std::function<std::string(uint32_t id)> &device_name)
{
    // Blanking up front means that a variable missing from the table below is not left with an old
    // value. A row without a place in the tree has a null item.
    for (auto &[number, row] : rows_) {
        row.cells[1].clear();
        if (row.item != nullptr)
            row.item->setText(1, QString());
    }
    bool layout = false;
    std::vector<int> order;
    if (vars != nullptr) {
        const std::string filter = filter_.toStdString();
        for (const auto &[name, entry] : vars->vars) {
            const vqxc::var_entry &v = *entry;
            auto found = rows_.find(v.number);
            std::string display;
            GetVarRecordDisplayName(&v, display, false);
            // The filter is tested against the display name, not the form a grouped row shows, so
            // grouping does not change what matches. Filter "TEMP" finds "Outside temp". An empty
            // filter, or an empty visible function, lets the variable pass.
            const bool shown = (!visible || visible(v)) &&
                               (filter.empty() || upper(display).find(filter) != std::string::npos);
            if (!shown) {
                if (found != rows_.end()) {
                    // The tree still holds this row's item. Setting layout makes Relayout clear it
                    // before the refresh ends.
                    rows_.erase(found);
                    layout = true;
                }
                continue;
            }
            if (found == rows_.end()) {
                // Kind and origin are settled here, when the row is made. Later refreshes renew
                // the group, name, value and unit of an existing row.
                row_t fresh;
                fresh.number = v.number;
                fresh.kind = static_cast<uint8_t>(v.kind());
                switch (fresh.kind) {
                case kKindDevice: {
                    const std::string device = device_name ? device_name(v.owner()) : std::string();
                    // A device without a name gives a row without an origin: CompareGroups sorts
                    // it ahead of the named devices, and GroupName gives it an empty heading.
                    fresh.has_origin = !device.empty();
                    fresh.origin = device;
                    break;
                }
                case kKindAlarm:
                    fresh.has_origin = true;
                    fresh.origin = alarms_text_.toStdString();
                    break;
                case kKindUser:
                    fresh.has_origin = true;
                    fresh.origin = user_text_.toStdString();
                    break;
                // Computed variables and kinds above 3 share this text, but their ranks differ, so
                // CompareGroups still puts them under separate group rows.
                default:
                    fresh.has_origin = true;
                    fresh.origin = other_text_.toStdString();
                    break;
                }
                found = rows_.emplace(v.number, std::move(fresh)).first;
                layout = true;
            }
            row_t &row = found->second;
            row.group_id = v.group != nullptr ? v.group->key : 0;
            const char *group = GetVarGroupName(&v);
            row.group = group != nullptr ? group : other_text_.toStdString();
            std::string name_text = display;
            // The name's form follows the grouping: short under both levels, local under origin
            // alone, and the display name with no grouping or with groups alone.
            if (group_by_origin_ && group_by_group_)
                GetVarRecordShortName(&v, name_text, site_);
            else if (group_by_origin_)
                GetVarRecordLocalName(&v, name_text, site_);
            row.cells[0] = QString::fromStdString(name_text);
            value_cells(v, &row.cells[1], &row.cells[2]);
            // An existing item is updated in place, so a plain value change keeps the tree's
            // selection and expanded branches. A new row has no item yet and gets its texts in
            // Relayout.
            if (row.item != nullptr)
                for (int c = 0; c < 3; ++c)
                    row.item->setText(c, row.cells[c]);
            order.push_back(v.number);
        }
    }
    // Catches what the loop does not flag: a variable that has left the table, such as order_ {1,
    // 2, 3} against {1, 3}, or the same variables in another order.
    if (vars != nullptr && order != order_)
        layout = true;
    if (vars != nullptr)
        order_ = std::move(order);
    if (layout)
        Relayout();
    viewport()->update();
}

void CGridVarsCtrl::SetFilter(const QString &text)
{
    const QString up = text.toUpper();
    if (up == filter_)
        return;
    filter_ = up;
    RemoveAllRows();
    UpdateValues();
}

void CGridVarsCtrl::SetGrouping(bool *level, bool on)
{
    if (on == *level)
        return;
    *level = on;
    // With the same variables in the same order, UpdateFrom would see no reason for a new layout.
    // Dropping the rows makes each one count as new, which forces Relayout with the changed level.
    RemoveAllRows();
    UpdateValues();
}

void CGridVarsCtrl::SetZoom(double factor)
{
    // Clamping comes before the comparison, so 5 followed by 10 gives 4 both times and the second
    // call does nothing.
    factor = std::clamp(factor, 0.1, 4.0);
    if (factor == zoom_)
        return;
    QFont f = font();
    // The base is taken once, before the first setFont, so factors do not compound: from 9 points,
    // 1.5 gives 13.5 and then 2 gives 18, not 27. A font sized in pixels reports no point size, so
    // 9 stands in.
    if (base_point_size_ <= 0)
        base_point_size_ = f.pointSizeF() > 0 ? f.pointSizeF() : 9.0;
    zoom_ = factor;
    f.setPointSizeF(std::max(1.0, base_point_size_ * factor));
    setFont(f);
}

void CGridVarsCtrl::SetGroupByOrigin(bool on) { SetGrouping(&group_by_origin_, on); }

void CGridVarsCtrl::SetGroupByGroup(bool on) { SetGrouping(&group_by_group_, on); }

void CGridVarsCtrl::RemoveAllRows()
{
    // The rows point at items that the tree owns and clear() deletes, so both must go together.
    rows_.clear();
    order_.clear();
    clear();
}

int CGridVarsCtrl::CompareGroups(int column, const row_t *a, const row_t *b)
{
    if (column != 0 && column != 1)
        return 0;
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    // The ids are unsigned, so they are compared rather than subtracted: 1 - 2 would wrap to a
    // large positive number.
    if (column == 1)
        return a->group_id < b->group_id ? -1 : (a->group_id > b->group_id ? 1 : 0);
    const int ra = kind_rank(a->kind), rb = kind_rank(b->kind);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (a->has_origin != b->has_origin)
        return a->has_origin ? 1 : -1;
    const int c = std::strcmp(a->origin.c_str(), b->origin.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString CGridVarsCtrl::GroupName(int column, const row_t &row)
{
    if (column == 0)
        return row.has_origin ? QString::fromStdString(row.origin) : QString();
    if (column == 1)
        return QString::fromStdString(row.group);
    return QStringLiteral("?");
}

void CGridVarsCtrl::Relayout()
{
    // clear() deletes the items, so the pointers in rows_ dangle until the loop below nulls them.
    clear();
    for (auto &[number, row] : rows_)
        row.item = nullptr;
    // The rows in the table's order, each under its group rows.
    std::vector<row_t *> rows;
    // rows_ can also hold a row whose variable has since left the table. It is not in order_ and
    // gets no item.
    for (int number : order_) {
        auto it = rows_.find(number);
        if (it != rows_.end())
            rows.push_back(&it->second);
    }
    const auto group_before = [](int column) {
        return [column](const row_t *a, const row_t *b) {
            return CompareGroups(column, a, b) < 0;
        };
    };
    // The minor key is sorted first, and stability then keeps it within the major one.
    // Origin/group pairs B2, A2, B1 become B1, B2, A2 and then A2, B1, B2, with the table's order
    // kept among equals.
    if (group_by_group_)
        std::stable_sort(rows.begin(), rows.end(), group_before(1));
    if (group_by_origin_)
        std::stable_sort(rows.begin(), rows.end(), group_before(0));
    QTreeWidgetItem *origin = nullptr, *group = nullptr;
    const row_t *origin_of = nullptr, *group_of = nullptr;
    for (row_t *row : rows) {
        QTreeWidgetItem *parent = nullptr;
        if (group_by_origin_) {
            // After the sort equal rows are adjacent, so comparing with the row that opened the
            // current heading is enough to see where a new one starts.
            if (origin == nullptr || CompareGroups(0, origin_of, row) != 0) {
                origin = new QTreeWidgetItem(this, QStringList{GroupName(0, *row)});
                origin->setExpanded(true);
                origin_of = row;
                // Without this reset, a first row with the same group id as the last one would
                // land under the previous origin's group row.
                group = nullptr;
            }
            parent = origin;
        }
        if (group_by_group_) {
            if (group == nullptr || CompareGroups(1, group_of, row) != 0) {
                group = parent != nullptr
                            ? new QTreeWidgetItem(parent, QStringList{GroupName(1, *row)})
                            : new QTreeWidgetItem(this, QStringList{GroupName(1, *row)});
                group->setExpanded(true);
                group_of = row;
            }
            parent = group;
        }
        row->item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        // The sequence number ties the item back to its entry in rows_. Group rows carry no such
        // data.
        row->item->setData(0, Qt::UserRole, row->number);
        for (int c = 0; c < 3; ++c)
            row->item->setText(c, row->cells[c]);
    }
}

#include "moc_vars_grid.cpp"
