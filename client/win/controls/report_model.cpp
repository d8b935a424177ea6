/*
 * Keeps the state of a report list control and works on it without drawing: columns, items, rows,
 * focus, selection, sorting, filtering, tree nodes, print layout and export. Columns have a
 * definition index, a header index and a display position; an item has an index in m_items and a
 * row in m_rows. Items are stored here in flat and tree mode, while in virtual mode the parent
 * supplies them through Notify and a cache holds its answers. As an item or row number, -1 is the
 * edit row and -2 means none.
 */
#include "controls/report_model.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "common/convert.h"
#include "controls/cp1250.h"

// These four are marker values, not nodes. They can only be compared as pointers; following a link
// through one would read an invalid address, so code that takes a node from a caller must test for
// them first.
const HTREEITEM RCTI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
const HTREEITEM RCTI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0xFFFF));
const HTREEITEM RCTI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0xFFFE));
const HTREEITEM RCTI_SORT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0xFFFD));

namespace {

// Properties 8 and 15 are shared by every report control of the process.
char g_separator = '|';
std::string g_indentUnit = "  ";

// Texts are stored up to 1023 bytes, cut at a character boundary.
std::string report_cut_text(const std::string &text) {
    constexpr size_t limit = CReportModel::kTextMax - 1;
    if (text.size() <= limit) return text;
    // text[n] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut moves
    // back, so a character that does not fit goes as a whole: with a two-byte character on bytes
    // 1022 and 1023, n goes from 1023 to 1022 and 1022 bytes remain.
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// A negative number means "not set" in these fields. GetItemStruct treats an empty cell as one
// still to be fetched, so a virtual cell with a blank answer is asked for again at the next
// access.
bool report_cell_empty(const CReportModel::cell &c) {
    return !c.hasText && c.image < 0 && c.overlay < 0 && c.check < 0 && c.textColor < 0 &&
           c.bkColor < 0 && c.sortKey < 0;
}

// Compares rather than subtracts, so keys that lie far apart cannot overflow.
int report_sign(long long a, long long b) { return a > b ? 1 : (a == b ? 0 : -1); }

} // namespace

// ---- Header ----

void report_header_state::Reorder(int from, int drop) {
    const int count = static_cast<int>(order.size());
    // from is a display position, but drop is a gap between positions, so drop may equal count,
    // which means behind the last column.
    if (from < 0 || from >= count || drop < 0 || drop > count) return;
    const int moved = order[static_cast<size_t>(from)];
    // Removing the column shifts the gaps to its right down by one. With order {a,b,c,d}, from 0
    // and drop 3, the target is 2 and the result is {b,c,a,d}; with from 3 and drop 1 nothing
    // shifts and the result is {a,d,b,c}.
    const int to = from < drop ? drop - 1 : drop;
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, moved);
}

// The gaps directly before and after a column both leave it where it is, so they count as no drop
// and give -1, as does a gap out of range.
int report_header_state::DropOrderFor(int from, int drop) const {
    const int count = static_cast<int>(order.size());
    if (drop < 0 || drop > count || drop == from || drop == from + 1) return -1;
    return drop;
}

// A fixed-width column skips both limits. The maximum is applied last and so wins over a larger
// minimum: with minimum 100, maximum 80 and width 50, the result is 80. A maximum of 0 or less
// means no upper limit.
int flat_header_clamp_width(const _HDITEMEX &options, int width) {
    if ((options.nStyle & FH_FIXEDWIDTH) != 0) return width;
    if (width < options.iMinWidth) width = options.iMinWidth;
    if (options.iMaxWidth > 0 && width > options.iMaxWidth) width = options.iMaxWidth;
    return width;
}

// ---- Construction and properties ----

CReportModel::CReportModel()
    : m_cache(kCacheSize), m_cacheOwner(kCacheSize, -2) {
    m_sortTip = "Sort by: %s";
    m_emptyText = "There are no items to show in this view.";
    m_root.expanded = 1;
}

CReportModel::~CReportModel() = default;

void CReportModel::SetStyle(uint32_t style) {
    // A focused column has no meaning without sub-item focus, so it is dropped together with the
    // style bit.
    if ((style & RCS_FOCUSSUBITEMS) == 0) m_focusColumn = -1;
    // Style bits above the low 16 are discarded.
    m_style = style & 0xFFFFu;
}

// value is a plain number or, for properties 3, 5 and 15, a pointer to a zero-terminated string
// where null stands for empty text. A number out of range or an unknown property returns 0 before
// anything changes and without OnChanged.
int CReportModel::SetProperty(int number, intptr_t value) {
    switch (number) {
    case 1: m_margin = static_cast<int>(value); break;
    case 2:
        // The width is in the low 16 bits and the height in the next 16: 0x0010000D sets width 13
        // and height 16. GetProperty packs them the same way.
        m_checkWidth = static_cast<int>(value & 0xFFFF);
        m_checkHeight = static_cast<int>((value >> 16) & 0xFFFF);
        break;
    case 3: m_emptyText = value != 0 ? reinterpret_cast<const char *>(value) : ""; break;
    case 4:
        if (value < 0 || value > 2) return 0;
        m_gridStyle = static_cast<int>(value);
        break;
    case 5: m_sortTip = value != 0 ? reinterpret_cast<const char *>(value) : ""; break;
    case 6: m_notifyMask = static_cast<uint32_t>(value); break;
    case 7: m_useCache = value != 0 ? 1 : 0; break;
    case 8: g_separator = static_cast<char>(value & 0xFF); break;
    case 9: m_previews = value != 0 ? 1 : 0; break;
    case 10: m_keepHScroll = value != 0 ? 1 : 0; break;
    case 11:
        if (value < 0 || value > 2) return 0;
        m_checkStyle = static_cast<int>(value);
        break;
    case 12:
        if (value < 0 || value > 3) return 0;
        m_imageMode = static_cast<int>(value);
        break;
    case 13: m_blendColor = static_cast<uint32_t>(value); break;
    case 14: m_property14 = value; break;
    case 15: g_indentUnit = value != 0 ? reinterpret_cast<const char *>(value) : ""; break;
    default: return 0;
    }
    OnChanged();
    return 1;
}

// The text properties 3, 5 and 15 are not readable here and give 0, the same answer as an unknown
// number.
intptr_t CReportModel::GetProperty(int number) const {
    switch (number) {
    case 1: return m_margin;
    case 2: return (m_checkHeight << 16) | m_checkWidth;
    case 4: return m_gridStyle;
    case 6: return m_notifyMask;
    case 7: return m_useCache;
    case 8: return g_separator;
    case 9: return m_previews;
    case 10: return m_keepHScroll;
    case 11: return m_checkStyle;
    case 12: return m_imageMode;
    case 13: return m_blendColor;
    case 14: return m_property14;
    default: return 0;
    }
}

char CReportModel::Separator() { return g_separator; }
std::string CReportModel::IndentUnit() { return g_indentUnit; }

// Sends a notification to the parent if its bit in the mask is set. The handler gets the structure
// by reference and may fill it in. A result of 0 also stands for "not sent", so a masked
// RCN_ITEMCHANGING cannot veto a change and a masked RCN_GETDISPINFO leaves virtual cells blank.
intptr_t CReportModel::Notify(notification &n) const {
    // Codes count down from -2048, which is bit 0; code -2050 gives bit 2. Codes outside the 32
    // bits are dropped before the shift, which would be undefined for them.
    const int bit = -(n.code + 2048);
    if (bit < 0 || bit >= 32 || (m_notifyMask & (1u << bit)) == 0 || !m_parent) return 0;
    return m_parent(n);
}

// ---- Columns ----

int CReportModel::HeaderIndexOf(int definition) const {
    // A column is active exactly when a header item refers to its definition; -1 means it is
    // defined but not shown.
    for (size_t i = 0; i < m_header.items.size(); ++i)
        if (m_header.items[i].definition == definition) return static_cast<int>(i);
    return -1;
}

// Gives back the width already stored in the header item, so the automatic width in ActivateColumn
// starts and ends with the defined width here. headerIndex must be valid, as it is not checked.
int CReportModel::MeasureHeaderItem(int headerIndex, bool /*withArrow*/) const {
    return m_header.items[static_cast<size_t>(headerIndex)].width;
}

// Adds a column definition without showing it; ActivateColumn does that. An index out of range
// appends. Returns the index really used, which may differ from the one asked for.
int CReportModel::DefineColumn(int definition, const structSUBITEM &column) {
    const int count = GetColumnCount();
    if (definition < 0 || definition > count) definition = count;
    structSUBITEM def = column;
    if (def.width < 0) def.width = kDefaultWidth;
    // Without HDF_IMAGE the image number carries no meaning, so it is reset to "none".
    if ((def.flags & HDF_IMAGE) == 0) def.image = -1;
    m_columns.insert(m_columns.begin() + definition, def);
    // Header items refer to columns by definition index, so those at or behind the new one must
    // move up with their columns.
    for (report_header_item &h : m_header.items)
        if (h.definition >= definition) ++h.definition;
    // Stored rows keep one cell per definition, which SetItem relies on when it indexes cells
    // without a size check. The edit row and the stored items therefore grow at the same place as
    // m_columns.
    m_editRow.cells.insert(m_editRow.cells.begin() + definition, cell{});
    if (!IsVirtual())
        for (structITEM &it : m_items) it.cells.insert(it.cells.begin() + definition, cell{});
    // Cached virtual rows still have the old number of cells. Dropping them makes GetItemStruct
    // build new ones of the right size.
    InvalidateCachedItem(-2);
    return definition;
}

// Shows a defined column at a display position; a position out of range means the end. Returns the
// new header index, or -1 if the column is already shown, and throws for an unknown definition.
int CReportModel::ActivateColumn(int definition, int position) {
    if (definition < 0 || definition >= GetColumnCount())
        throw std::out_of_range("column definition");
    if (IsColumnActive(definition)) return -1;
    const structSUBITEM &def = m_columns[static_cast<size_t>(definition)];
    const int count = GetActiveColumnCount();
    if (position < 0 || position > count) position = count;
    report_header_item item;
    item.definition = definition;
    item.width = def.width;
    item.format = def.flags & 0xFFFFu;
    item.image = (def.flags & HDF_IMAGE) != 0 ? def.image : -1;
    const int index = position;
    m_header.items.insert(m_header.items.begin() + index, item);
    // The order list maps positions to header indices, so indices at or above the inserted one
    // move up before the new one goes in. With order {2,0,1} and position 1, it becomes {3,0,2}
    // and then {3,1,0,2}. The marked sort column is a header index as well and moves the same way.
    for (int &o : m_header.order)
        if (o >= index) ++o;
    m_header.order.insert(m_header.order.begin() + position, index);
    if (m_header.sortColumn >= index) ++m_header.sortColumn;
    // The flat header's options: style from bits 16-23 of the flags.
    _HDITEMEX options;
    options.nStyle = (def.flags >> 16) & 0xFFu;
    options.iMinWidth = def.minWidth;
    options.iMaxWidth = def.maxWidth;
    if ((def.flags & RCCF_SORTTIP) != 0) {
        // The title replaces the first %s as plain text, so a percent sign in a title is not read
        // as a format. "Sort by: %s" with the title "Power" gives "Sort by: Power".
        std::string tip = m_sortTip;
        const size_t at = tip.find("%s");
        if (at != std::string::npos) tip.replace(at, 2, def.title);
        options.strTip = tip;
    }
    report_header_item &h = m_header.items[static_cast<size_t>(index)];
    int width = h.width;
    if ((options.nStyle & FH_AUTOWIDTH) != 0)
        width = MeasureHeaderItem(index, (options.nStyle & FH_AUTOWIDTHSORT) != 0);
    width = flat_header_clamp_width(options, width);
    h.width = width;
    h.options = options;
    // The limits may have changed the width, so the definition, the header item and the total must
    // all take the final value.
    m_columns[static_cast<size_t>(definition)].width = width;
    m_totalWidth += width;
    OnChanged();
    return index;
}

// Takes a column out of the header but keeps its definition and cells, so that it can be activated
// again. Returns 0 if it was not shown.
int CReportModel::DeactivateColumn(int definition) {
    const int index = HeaderIndexOf(definition);
    if (index < 0) return 0;
    m_totalWidth = std::max(0, m_totalWidth - m_header.items[static_cast<size_t>(index)].width);
    m_header.items.erase(m_header.items.begin() + index);
    // order holds each header index once, so the search finds it. Indices above the removed one
    // then close the gap.
    m_header.order.erase(std::find(m_header.order.begin(), m_header.order.end(), index));
    for (int &o : m_header.order)
        if (o > index) --o;
    // Without its header item the sort column can no longer be named, so the sort mark is cleared;
    // a mark further right moves down by one.
    if (m_header.sortColumn == index)
        m_header.sortColumn = -1;
    else if (m_header.sortColumn > index)
        --m_header.sortColumn;
    if (m_focusColumn >= GetActiveColumnCount()) m_focusColumn = -1;
    OnChanged();
    return 1;
}

int CReportModel::DeactivateAllColumns() {
    // Taking the last header item first leaves the indices of the remaining ones unchanged.
    while (!m_header.items.empty())
        if (DeactivateColumn(m_header.items.back().definition) == 0) return 0;
    return 1;
}

int CReportModel::DeleteColumn(int definition) {
    if (definition < 0 || definition >= GetColumnCount())
        throw std::out_of_range("column definition");
    // Must come first: it finds the header item by the definition index, which the lines below
    // renumber. It does nothing for a column that is not shown.
    DeactivateColumn(definition);
    m_columns.erase(m_columns.begin() + definition);
    for (report_header_item &h : m_header.items)
        if (h.definition > definition) --h.definition;
    m_editRow.cells.erase(m_editRow.cells.begin() + definition);
    for (structITEM &it : m_items)
        if (definition < static_cast<int>(it.cells.size()))
            it.cells.erase(it.cells.begin() + definition);
    // The cached rows still hold a cell for the deleted column, which would shift the cells behind
    // it.
    InvalidateCachedItem(-2);
    return 1;
}

void CReportModel::DeleteAllColumns() {
    while (!m_columns.empty()) DeleteColumn(0);
}

const CReportModel::structSUBITEM &CReportModel::GetColumn(int definition) const {
    if (definition < 0 || definition >= GetColumnCount())
        throw std::out_of_range("column definition");
    return m_columns[static_cast<size_t>(definition)];
}

std::string CReportModel::GetColumnTitle(int definition) const { return GetColumn(definition).title; }

int CReportModel::GetColumnWidth(int definition) const { return GetColumn(definition).width; }

// A negative width means the default. Limits are applied in the same order as in
// flat_header_clamp_width, so the maximum wins, but FH_FIXEDWIDTH is not looked at. An unknown
// definition makes at() throw.
int CReportModel::SetColumnWidth(int definition, int width) {
    structSUBITEM &def = m_columns.at(static_cast<size_t>(definition));
    if (width < 0) width = kDefaultWidth;
    if (width < def.minWidth) width = def.minWidth;
    if (def.maxWidth > 0 && def.maxWidth < width) width = def.maxWidth;
    def.width = width;
    const int index = HeaderIndexOf(definition);
    // Only a shown column counts in the total, so its old width is replaced there; a hidden one
    // just remembers the new width for its next activation.
    if (index >= 0) {
        report_header_item &h = m_header.items[static_cast<size_t>(index)];
        m_totalWidth = std::max(0, m_totalWidth - h.width + width);
        h.width = width;
    }
    OnChanged();
    return 1;
}

// Goes from definition to header index to display position, the reverse of GetColumnFromPosition,
// and gives -1 for a hidden column.
int CReportModel::GetColumnPosition(int definition) const {
    const int index = HeaderIndexOf(definition);
    if (index < 0) return -1;
    const auto at = std::find(m_header.order.begin(), m_header.order.end(), index);
    return at == m_header.order.end() ? -1 : static_cast<int>(at - m_header.order.begin());
}

// A negative position is answered with -1, but one past the last shown column throws, so callers
// must stay below GetActiveColumnCount.
int CReportModel::GetColumnFromPosition(int position) const {
    if (position < 0) return -1;
    if (position >= GetActiveColumnCount()) throw std::out_of_range("column position");
    return m_header.items[static_cast<size_t>(m_header.order[static_cast<size_t>(position)])]
        .definition;
}

// Both outputs are written even if no column is marked: the definition becomes -1 and the
// direction is the last one stored. The return value tells whether the settings can be used.
int CReportModel::GetSortSettings(int *definition, bool *ascending) const {
    const int index = m_header.sortColumn;
    const bool valid = index >= 0 && index < GetActiveColumnCount();
    if (definition != nullptr)
        *definition = valid ? m_header.items[static_cast<size_t>(index)].definition : -1;
    if (ascending != nullptr) *ascending = m_header.sortAscending;
    return valid ? 1 : 0;
}

// ---- Items ----

CReportModel::structITEM CReportModel::NewItem() const {
    // One blank cell per definition, shown or not, so that a definition index can be used directly
    // on the row.
    structITEM item;
    item.cells.resize(m_columns.size());
    return item;
}

// Returns the edit row for -1 and null for other numbers out of range. The pointer goes into
// m_items, so it must not be kept across an insertion or deletion.
CReportModel::structITEM *CReportModel::ItemPtr(int item) {
    if (item == -1) return &m_editRow;
    if (item < 0 || item >= static_cast<int>(m_items.size())) return nullptr;
    return &m_items[static_cast<size_t>(item)];
}

const CReportModel::structITEM *CReportModel::ItemPtr(int item) const {
    return const_cast<CReportModel *>(this)->ItemPtr(item);
}

// Finds a cell in stored and virtual mode alike; in virtual mode this may ask the parent for the
// text. Null means no such row or column, which callers treat as a blank cell.
const CReportModel::cell *CReportModel::CellOf(int item, int definition,
                                               structITEM const **row) const {
    const structITEM *it = GetItemStruct(item, definition, RCIF_TEXT);
    if (row != nullptr) *row = it;
    if (it == nullptr || definition < 0 || definition >= static_cast<int>(it->cells.size()))
        return nullptr;
    return &it->cells[static_cast<size_t>(definition)];
}

int CReportModel::GetItemCount() const {
    return IsVirtual() ? m_virtualCount : static_cast<int>(m_items.size());
}

// In a tree this can be less than GetItemCount, because items under collapsed or filtered nodes
// have no row.
int CReportModel::GetRowCount() const {
    return IsVirtual() ? m_virtualCount : static_cast<int>(m_rows.size());
}

int CReportModel::InsertItem(int item, const char *text, int image, int check, int textColor,
                             int bkColor) {
    structITEMINFO info;
    info.iItem = item;
    info.iSubItem = 0;
    // An image without text leaves the cell marked as having no text. That matters later:
    // CompareItems then sorts it by image, and FormatItemLine writes the image number. With
    // neither text nor image the cell gets an empty text instead.
    const bool hasText = text != nullptr && *text != 0;
    if (hasText || image == -1) {
        info.nMask |= RCIF_TEXT;
        info.text = text != nullptr ? text : "";
    }
    // -1 in these arguments means "not given", and the field keeps its default in the new row.
    if (image != -1) info.nMask |= RCIF_IMAGE, info.iImage = image;
    if (check != -1) info.nMask |= RCIF_CHECK, info.iCheck = check;
    if (textColor != -1) info.nMask |= RCIF_TEXTCOLOR, info.iTextColor = textColor;
    if (bkColor != -1) info.nMask |= RCIF_BKCOLOR, info.iBkColor = bkColor;
    return InsertItemStruct(info);
}

int CReportModel::AddItem(const char *text, int image, int check, int textColor, int bkColor) {
    return InsertItem(GetItemCount(), text, image, check, textColor, bkColor);
}

// Inserts into a flat list and returns the index used, or -2 in virtual or tree mode; tree items
// go through InsertTreeItem. An index out of range appends.
int CReportModel::InsertItemStruct(const structITEMINFO &info) {
    if (IsVirtual() || IsTree()) return -2;
    int item = info.iItem;
    const int count = static_cast<int>(m_items.size());
    if (item < 0 || item > count) item = count;
    const bool append = item == count;
    // A valid row map stays valid when the item is appended as the last row, so that filling
    // a list costs no rebuild per row.
    const bool keepMap = append && !m_rowMapDirty && m_itemToRow.size() == m_items.size();
    m_items.insert(m_items.begin() + item, NewItem());
    if (!append) {
        // m_rows and m_selected hold item indices, so those at or behind the new item move up.
        // Inserting item 2 with rows {3,1,2,0} first gives {4,1,3,0} and then, with the new row,
        // {4,1,2,3,0}.
        for (int &r : m_rows)
            if (r >= item) ++r;
        for (int &s : m_selected)
            if (s >= item) ++s;
    }
    const int row = std::min(item, static_cast<int>(m_rows.size()));
    m_rows.insert(m_rows.begin() + row, item);
    if (keepMap && row == static_cast<int>(m_rows.size()) - 1)
        m_itemToRow.push_back(row);
    else
        m_rowMapDirty = true;
    structITEMINFO set = info;
    set.iItem = item;
    // Runs after the item has its row, because SetItem looks the row up to report the change.
    SetItem(set);
    ++m_visibleCount;
    // Rows at or below the new one have moved down, so this keeps the focus on the same item.
    if (m_focusRow >= row) ++m_focusRow;
    OnChanged();
    return item;
}

int CReportModel::DeleteItem(int item) {
    if (IsVirtual() || IsTree()) return -2;
    if (item < 0 || item >= static_cast<int>(m_items.size())) return 0;
    // The parent is told while the item still exists and gets its data value, which is its chance
    // to release what the value refers to.
    notification n;
    n.code = RCN_ITEMDELETED;
    n.item = item;
    n.data = m_items[static_cast<size_t>(item)].data;
    Notify(n);
    // The row must be looked up before the erase; afterwards the index would belong to the next
    // item.
    const int row = GetRowFromItem(item);
    m_items.erase(m_items.begin() + item);
    if (row >= 0) m_rows.erase(m_rows.begin() + row);
    for (int &r : m_rows)
        if (r > item) --r;
    m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), item), m_selected.end());
    for (int &s : m_selected)
        if (s > item) --s;
    m_rowMapDirty = true;
    --m_visibleCount;
    // Deleting the focused row or one above it moves the focus up by one: focus 5 becomes 4 when
    // row 3 goes. From row 0 it reaches -1, which is kept as the edit row if the style has one,
    // and otherwise becomes row 0 while rows remain.
    if (row >= 0 && m_focusRow >= row) {
        --m_focusRow;
        if (m_focusRow == -1 && (m_style & RCS_EDITROW) == 0 && !m_rows.empty()) m_focusRow = 0;
    }
    const int last = static_cast<int>(m_rows.size()) - 1;
    if (m_focusRow > last) m_focusRow = last < 0 ? -2 : last;
    // The new focus may be on an item that did not have the mark before, since the deleted item
    // took its own with it.
    if (m_focusRow >= 0)
        m_items[static_cast<size_t>(m_rows[static_cast<size_t>(m_focusRow)])].state |= RCIS_FOCUSED;
    if (m_redraw)
        OnEnsureVisible(m_focusRow);
    else
        m_ensureFocusPending = true;
    OnChanged();
    return 1;
}

int CReportModel::DeleteAllItems() {
    if (IsVirtual()) return 0;
    // A deletion notice per item is sent in flat mode; a tree is cleared without them.
    if (!IsTree()) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            notification n;
            n.code = RCN_ITEMDELETED;
            n.item = static_cast<int>(i);
            n.data = m_items[i].data;
            Notify(n);
        }
    }
    // m_nodes owns the nodes, so node pointers held by callers end here. The root is a member and
    // stays, and its first-child link has to be cleared or it would point to freed memory.
    m_nodes.clear();
    m_root.firstChild = nullptr;
    m_items.clear();
    m_rows.clear();
    m_selected.clear();
    m_rowMapDirty = true;
    m_visibleCount = 0;
    m_focusRow = -2;
    m_anchor = -2;
    OnChanged();
    return 1;
}

// Fills info from one cell and its row. On return nMask no longer holds the request but the fields
// that carry a value. The text is written only if it was asked for. Returns 0 and leaves info
// alone if an index is out of range.
int CReportModel::GetItem(structITEMINFO &info) const {
    if (info.iItem < -1 || info.iItem >= GetItemCount()) return 0;
    if (info.iSubItem < -1 || info.iSubItem >= GetColumnCount()) return 0;
    const bool wantText = (info.nMask & RCIF_TEXT) != 0;
    // Sub-item -1 addresses the row as a whole; the cell fields are then taken from the first
    // column.
    const int definition = info.iSubItem < 0 ? 0 : info.iSubItem;
    const structITEM *row = GetItemStruct(info.iItem, info.iSubItem, info.nMask);
    if (row == nullptr) return 0;
    const cell empty;
    const cell &c = definition < static_cast<int>(row->cells.size())
                        ? row->cells[static_cast<size_t>(definition)]
                        : empty;
    // State and data are reported as present without a test, while the others count only when they
    // differ from their "not set" value.
    uint32_t mask = RCIF_STATE | RCIF_PARAM;
    if (c.hasText) mask |= RCIF_TEXT;
    if (wantText) info.text = c.hasText ? c.text : std::string();
    info.iTextColor = c.textColor;
    info.iImage = c.image;
    info.iCheck = c.check;
    info.iBkColor = c.bkColor;
    info.iOverlay = c.overlay;
    info.iSortKey = c.sortKey;
    if (c.textColor != -1) mask |= RCIF_TEXTCOLOR;
    if (c.image != -1) mask |= RCIF_IMAGE;
    if (c.check != -1) mask |= RCIF_CHECK;
    if (c.bkColor != -1) mask |= RCIF_BKCOLOR;
    if (c.overlay != -1) mask |= RCIF_OVERLAY;
    if (c.sortKey != -1) mask |= RCIF_SORTKEY;
    info.iPreviewHeight = row->previewHeight;
    info.iIndent = row->indent;
    info.nState = row->state;
    info.lParam = row->data;
    if (row->previewHeight != 0) mask |= RCIF_PREVIEW;
    if (row->indent != -1) mask |= RCIF_INDENT;
    info.nMask = mask;
    return 1;
}

// Writes the fields named in nMask and leaves the rest. Sub-item -1 changes row fields only, and
// item -1 is the edit row. Virtual items have nothing stored, so the call returns 0 for them.
int CReportModel::SetItem(const structITEMINFO &info) {
    if (IsVirtual()) return 0;
    OnHideTip();
    if (info.iSubItem < -1 || info.iSubItem >= GetColumnCount()) return 0;
    structITEM *row = ItemPtr(info.iItem);
    if (row == nullptr) return 0;
    const uint32_t mask = info.nMask;
    if (info.iSubItem >= 0) {
        cell &c = row->cells[static_cast<size_t>(info.iSubItem)];
        // An absent text clears the cell's text mark, while an empty string is stored as a text of
        // length 0. The difference shows in CompareItems and FormatItemLine, which fall back to
        // check or image only for a cell without text.
        if ((mask & RCIF_TEXT) != 0) {
            c.hasText = info.text.has_value();
            c.text = c.hasText ? report_cut_text(*info.text) : std::string();
        }
        if ((mask & RCIF_TEXTCOLOR) != 0) c.textColor = info.iTextColor;
        if ((mask & RCIF_IMAGE) != 0) c.image = info.iImage;
        if ((mask & RCIF_CHECK) != 0) c.check = info.iCheck;
        if ((mask & RCIF_BKCOLOR) != 0) c.bkColor = info.iBkColor;
        if ((mask & RCIF_OVERLAY) != 0) c.overlay = info.iOverlay;
        if ((mask & RCIF_SORTKEY) != 0) c.sortKey = info.iSortKey;
    }
    if ((mask & RCIF_PREVIEW) != 0) row->previewHeight = info.iPreviewHeight;
    if ((mask & RCIF_INDENT) != 0) row->indent = info.iIndent;
    if ((mask & RCIF_PARAM) != 0) row->data = info.lParam;
    if ((mask & RCIF_STATE) != 0) {
        // Focus, selection and the tree marks belong to the control.
        constexpr uint32_t kept = RCIS_FOCUSED | RCIS_SELECTED | RCIS_COLLAPSED | RCIS_EXPANDED;
        row->state = (row->state & kept) | (info.nState & ~kept);
    }
    if (m_redraw && info.iItem >= 0) OnRowChanged(GetRowFromItem(info.iItem));
    return 1;
}

std::string CReportModel::GetItemText(int item, int definition) const {
    const cell *c = CellOf(item, definition);
    return c != nullptr && c->hasText ? c->text : std::string();
}

int CReportModel::SetItemText(int item, int definition, const std::string &text) {
    const cell *c = CellOf(item, definition);
    // Compared after cutting, because the stored text was cut as well; a long text would otherwise
    // look changed at every call and cause a redraw.
    const std::string cut = report_cut_text(text);
    if (c != nullptr && c->hasText && c->text == cut) return 1;
    structITEMINFO info;
    info.nMask = RCIF_TEXT;
    info.iItem = item;
    info.iSubItem = definition;
    info.text = cut;
    return SetItem(info);
}

// As long as the text is the same, a new sort key is not stored unless force is set, because only
// the texts are compared.
int CReportModel::SetItemTextEx(int item, int definition, const std::string &text, int sortKey,
                                bool force) {
    const cell *c = CellOf(item, definition);
    if (!force && c != nullptr && c->hasText && c->text == report_cut_text(text)) return 1;
    structITEMINFO info;
    info.nMask = RCIF_TEXT | RCIF_SORTKEY;
    info.iItem = item;
    info.iSubItem = definition;
    info.text = text;
    info.iSortKey = sortKey;
    return SetItem(info);
}

int CReportModel::GetItemImage(int item, int definition) const {
    const cell *c = CellOf(item, definition);
    return c != nullptr ? c->image : -1;
}

int CReportModel::SetItemImage(int item, int definition, int image) {
    const cell *c = CellOf(item, definition);
    if (c != nullptr && c->image == image) return 1;
    structITEMINFO info;
    info.nMask = RCIF_IMAGE;
    info.iItem = item;
    info.iSubItem = definition;
    info.iImage = image;
    return SetItem(info);
}

int CReportModel::SetItemCheck(int item, int definition, int check) {
    structITEMINFO info;
    info.nMask = RCIF_CHECK;
    info.iItem = item;
    info.iSubItem = definition;
    info.iCheck = check;
    return SetItem(info);
}

int CReportModel::SetItemColor(int item, int definition, int textColor, int bkColor) {
    const cell *c = CellOf(item, definition);
    if (c != nullptr && c->textColor == textColor && c->bkColor == bkColor) return 1;
    structITEMINFO info;
    info.nMask = RCIF_TEXTCOLOR | RCIF_BKCOLOR;
    info.iItem = item;
    info.iSubItem = definition;
    info.iTextColor = textColor;
    info.iBkColor = bkColor;
    return SetItem(info);
}

intptr_t CReportModel::GetItemData(int item) const {
    const structITEM *it = GetItemStruct(item);
    return it != nullptr ? it->data : 0;
}

int CReportModel::SetItemData(int item, intptr_t data) {
    structITEMINFO info;
    info.nMask = RCIF_PARAM;
    info.iItem = item;
    info.lParam = data;
    return SetItem(info);
}

uint32_t CReportModel::GetItemState(int row) const {
    const structITEM *it = GetItemStruct(GetItemFromRow(row));
    return it != nullptr ? it->state : 0;
}

// Changes the state bits in mask and leaves the others. The cached copy is dropped first, so in
// virtual mode the call returns 0 but the next access asks the parent for the state again.
int CReportModel::SetItemStateInternal(int item, uint32_t value, uint32_t mask) {
    InvalidateCachedItem(item);
    if (IsVirtual() || item < 0) return 0;
    structITEM *it = ItemPtr(item);
    if (it == nullptr) return 0;
    it->state = (it->state & ~mask) | (value & mask);
    return 1;
}

int CReportModel::SetItemState(int item, uint32_t value, uint32_t mask) {
    return SetItemStateInternal(item, value, mask);
}

// Returns the row for an item; in virtual mode it comes from the cache or from the parent. Such a
// pointer is good only until another item with the same cache slot is fetched, so it must not be
// kept.
const CReportModel::structITEM *CReportModel::GetItemStruct(int item, int definition,
                                                            uint32_t mask) const {
    if (!IsVirtual()) return ItemPtr(item);
    if (item < -1 || item >= m_virtualCount) return nullptr;
    structITEM *entry = m_useCache != 0 ? GetCachedItem(item) : nullptr;
    if (entry != nullptr) {
        // A cached row is enough when no certain cell is wanted. Otherwise that cell must have
        // been filled already, since the parent is asked for one cell at a time and the others may
        // still be blank.
        if (definition < 0) return entry;
        if (definition < static_cast<int>(entry->cells.size()) &&
            !report_cell_empty(entry->cells[static_cast<size_t>(definition)]))
            return entry;
    } else {
        // The slot may hold another item's cells, so it is reset before the answer goes in. With
        // the cache turned off every virtual access takes this path, and the slot serves as a
        // plain buffer.
        entry = AllocCachedItem(item);
        *entry = NewItem();
    }
    const_cast<CReportModel *>(this)->NotifyGetDispInfo(*entry, item, definition, mask);
    return entry;
}

void CReportModel::NotifyGetDispInfo(structITEM &entry, int item, int definition,
                                     uint32_t mask) const {
    structITEMINFO info;
    info.iItem = item;
    info.iSubItem = definition;
    info.nMask = mask;
    if (definition >= 0) {
        info.nMask |= RCIF_TEXT;
        // Starts with an empty text, so a handler that leaves it alone gives a blank cell and not
        // an absent value.
        info.text = std::string();
    }
    notification n;
    n.code = RCN_GETDISPINFO;
    n.item = item;
    n.subItem = definition;
    n.info = &info;
    if (!m_parent) return;
    Notify(n);
    // The handler sets bits in nMask for the fields it supplied; a field without its bit is stored
    // as "not set". Unlike in SetItem, an empty text counts as no text here.
    if (definition >= 0 && definition < static_cast<int>(entry.cells.size())) {
        cell &c = entry.cells[static_cast<size_t>(definition)];
        const uint32_t m = info.nMask;
        c.image = (m & RCIF_IMAGE) != 0 ? info.iImage : -1;
        c.overlay = (m & RCIF_OVERLAY) != 0 ? info.iOverlay : -1;
        c.check = (m & RCIF_CHECK) != 0 ? info.iCheck : -1;
        c.textColor = (m & RCIF_TEXTCOLOR) != 0 ? info.iTextColor : -1;
        c.bkColor = (m & RCIF_BKCOLOR) != 0 ? info.iBkColor : -1;
        c.sortKey = (m & RCIF_SORTKEY) != 0 ? info.iSortKey : -1;
        c.hasText = (m & RCIF_TEXT) != 0 && info.text.has_value() && !info.text->empty();
        c.text = c.hasText ? report_cut_text(*info.text) : std::string();
    }
    // The row fields are overwritten by each answer, whichever cell was asked for, so a handler
    // has to supply them every time if they are to last.
    entry.previewHeight = (info.nMask & RCIF_PREVIEW) != 0 ? info.iPreviewHeight : 0;
    entry.state = (info.nMask & RCIF_STATE) != 0 ? info.nState : 0;
    entry.indent = (info.nMask & RCIF_INDENT) != 0 ? info.iIndent : -1;
}

// ---- Rows ----

void CReportModel::RebuildRowMap() const {
    // Builds the reverse of m_rows. Items without a row, such as those under a collapsed node,
    // keep -2, the value GetRowFromItem returns for "not shown".
    m_itemToRow.assign(m_items.size(), -2);
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const int item = m_rows[r];
        if (item >= 0 && item < static_cast<int>(m_itemToRow.size()))
            m_itemToRow[static_cast<size_t>(item)] = static_cast<int>(r);
    }
    m_rowMapDirty = false;
}

// Passes -1 and -2 through, so the edit row and "none" need no special case in callers; other rows
// out of range throw. GetRowFromItem answers bad items with -2 instead.
int CReportModel::GetItemFromRow(int row) const {
    if (row == -1 || row == -2) return row;
    if (row < 0 || row >= GetRowCount()) throw std::out_of_range("row");
    if (IsVirtual()) return row;
    return m_rows[static_cast<size_t>(row)];
}

int CReportModel::GetRowFromItem(int item) const {
    if (item == -1) return -1;
    if (item < 0 || item >= GetItemCount()) return -2;
    if (IsVirtual()) return item;
    // Code that changes m_rows only marks the map dirty, and it is rebuilt here on first use. Many
    // changes in a row therefore cost one rebuild.
    if (m_rowMapDirty || m_itemToRow.size() != m_items.size()) RebuildRowMap();
    return m_itemToRow[static_cast<size_t>(item)];
}

int CReportModel::MoveRowUp(int row) {
    if (IsVirtual() || row <= 0 || row >= GetRowCount()) return 0;
    std::swap(m_rows[static_cast<size_t>(row)], m_rows[static_cast<size_t>(row - 1)]);
    // The focus goes with its item, whether that is the moved one or the one it changed places
    // with. The focus mark belongs to the item and needs no change.
    if (m_focusRow == row)
        m_focusRow = row - 1;
    else if (m_focusRow == row - 1)
        m_focusRow = row;
    m_rowMapDirty = true;
    OnChanged();
    return 1;
}

int CReportModel::MoveRowDown(int row) {
    if (IsVirtual() || row < 0 || row + 1 >= GetRowCount()) return 0;
    // Moving a row down is the same swap as moving the next one up.
    return MoveRowUp(row + 1);
}

// ---- Focus and selection ----

void CReportModel::SetFocusedRow(int row) {
    // Moves the focus mark from the old row's item to the new one. The old row is resolved through
    // m_rows, so code that rebuilds the rows must take the focus away before, as SortItems does
    // for a tree.
    if (row == m_focusRow) return;
    if (m_focusRow >= 0 && m_focusRow < GetRowCount()) {
        SetItemStateInternal(GetItemFromRow(m_focusRow), 0, RCIS_FOCUSED);
        OnRowChanged(m_focusRow);
    }
    m_focusRow = row;
    if (row >= 0 && row < GetRowCount()) {
        SetItemStateInternal(GetItemFromRow(row), RCIS_FOCUSED, RCIS_FOCUSED);
        OnRowChanged(row);
    }
}

// Moves the focus to first and, if select is set, selects the rows from first to last in either
// direction. toggle inverts each row, keepOthers leaves the selection outside the range, and
// notify tells the parent, which can refuse single items. With select off just the focus moves.
void CReportModel::SelectItems(int first, int last, bool select, bool keepOthers, bool toggle,
                               bool notify) {
    if ((m_style & RCS_SINGLESELECT) != 0) last = first;
    SetFocusedRow(first);
    const int lo = std::min(first, last);
    const int hi = std::max(first, last);
    auto isSelected = [this](int item) {
        // Virtual items have no stored state to rely on, so m_selected decides there; otherwise
        // the item's own mark does.
        if (IsVirtual())
            return std::find(m_selected.begin(), m_selected.end(), item) != m_selected.end();
        const structITEM *it = ItemPtr(item);
        return it != nullptr && (it->state & RCIS_SELECTED) != 0;
    };
    // Keeps m_selected and the item's mark in step. A non-zero answer to RCN_ITEMCHANGING leaves
    // both untouched, and RCN_ITEMCHANGED follows only after the change is made.
    auto change = [&](int item, bool on) {
        const structITEM *it = GetItemStruct(item);
        const uint32_t state =
            ((it != nullptr ? it->state : 0) & ~RCIS_SELECTED) | (on ? RCIS_SELECTED : 0);
        if (notify) {
            notification n;
            n.code = RCN_ITEMCHANGING;
            n.item = item;
            n.state = state;
            if (Notify(n) != 0) return;
        }
        if (on)
            m_selected.push_back(item);
        else
            m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), item),
                             m_selected.end());
        SetItemStateInternal(item, state, RCIS_SELECTED);
        if (notify) {
            notification n;
            n.code = RCN_ITEMCHANGED;
            n.item = item;
            n.state = state;
            Notify(n);
        }
    };
    if (select) {
        for (int row = std::max(lo, 0); row <= hi && row < GetRowCount(); ++row) {
            const int item = GetItemFromRow(row);
            // Filtered items are passed over, so a range across them does not select what the
            // filter has hidden.
            if (!IsVirtual() && (ItemPtr(item)->state & RCIS_FILTERED) != 0) continue;
            const bool was = isSelected(item);
            const bool now = toggle ? !was : true;
            if (now != was) change(item, now);
        }
        for (int row = lo; row <= hi; ++row) OnRowChanged(row);
        if ((m_style & RCS_SINGLESELECT) != 0 || !keepOthers) {
            // Works on a copy, because change() removes entries from m_selected during the loop.
            // Items in the range were dealt with above and are skipped.
            const std::vector<int> before = m_selected;
            for (int item : before) {
                const int row = GetRowFromItem(item);
                if (row >= lo && row <= hi) continue;
                change(item, false);
                OnRowChanged(row);
            }
        }
    }
    OnChanged();
}

void CReportModel::SelectItem(int item, bool keepOthers) {
    const int row = GetRowFromItem(item);
    // An item without a row, for example under a collapsed node, cannot be selected this way.
    if (row == -2) return;
    SelectItems(row, row, true, keepOthers, false, false);
}

void CReportModel::ClearSelection() {
    for (int item : m_selected) {
        SetItemStateInternal(item, 0, RCIS_SELECTED);
        OnRowChanged(GetRowFromItem(item));
    }
    m_selected.clear();
}

void CReportModel::SelectAll() {
    // SelectItems moves the focus to row 0, so it is saved and put back. After ClearSelection
    // nothing is selected, and toggling the full range therefore selects it; with RCS_SINGLESELECT
    // the range shrinks to the first row.
    const int focus = m_focusRow;
    ClearSelection();
    if (GetRowCount() > 0) SelectItems(0, GetRowCount() - 1, true, true, true, false);
    SetFocusedRow(focus);
}

int CReportModel::GetFirstSelectedItem() const { return GetNextSelectedItem(-1); }

// Returns the next selected item by item index, not by row, and -2 at the end. Starting from -1
// gives the first.
int CReportModel::GetNextSelectedItem(int item) const {
    if (IsVirtual()) {
        int best = -2;
        // m_selected is in the order of selecting, so the smallest index above the given one has
        // to be searched for.
        for (int s : m_selected)
            if (s > item && (best == -2 || s < best)) best = s;
        return best;
    }
    for (int i = std::max(item + 1, 0); i < static_cast<int>(m_items.size()); ++i) {
        const uint32_t state = m_items[static_cast<size_t>(i)].state;
        if ((state & RCIS_SELECTED) != 0 && (state & RCIS_FILTERED) == 0) return i;
    }
    return -2;
}

// Writes at most capacity indices but returns the full number, so a call with null items gives the
// size needed.
int CReportModel::GetSelectedItems(int *items, int capacity) const {
    int total = 0;
    for (int i = GetFirstSelectedItem(); i != -2; i = GetNextSelectedItem(i)) {
        if (total < capacity && items != nullptr) items[total] = i;
        ++total;
    }
    return total;
}

// ---- Sorting ----

int CReportModel::CompareItems(int item1, int definition1, int item2, int definition2) const {
    // Returns 1, 0 or -1. Missing cells compare as blank ones. As soon as one side has text, both
    // are compared by sort key if both have one, and otherwise by text in natural order. Without
    // text the check decides if one side has it, else the image.
    const cell empty;
    const cell *a = CellOf(item1, definition1);
    const cell *b = CellOf(item2, definition2);
    if (a == nullptr) a = &empty;
    if (b == nullptr) b = &empty;
    if (a->hasText || b->hasText) {
        if (a->sortKey != -1 && b->sortKey != -1) return report_sign(a->sortKey, b->sortKey);
        static const char *const prefixes[] = {"alarm/", nullptr};
        const int r = string_compare_natural(a->text.c_str(), b->text.c_str(), prefixes);
        return r > 0 ? 1 : (r < 0 ? -1 : 0);
    }
    if (a->check != -1 || b->check != -1) return report_sign(a->check, b->check);
    return report_sign(a->image, b->image);
}

void CReportModel::SortRange(int definition, int first, int last, bool ascending) {
    // Hoare's partition with the middle row's item as pivot.
    int i = first;
    int j = last;
    // The pivot is kept as an item, not a row, because the swaps below may move it to another row.
    const int pivot = m_rows[static_cast<size_t>((first + last) / 2)];
    const int sign = ascending ? 1 : -1;
    // For keys {5,1,3} the pivot is 1: the first pass swaps to {1,5,3} and ends with i at 1 and j
    // at 0, so only rows 1 to 2 remain, which then become {3,5}. The inner scans need no bounds
    // test, as the pivot and later the swapped rows stop them. Rows that compare equal may change
    // their order.
    while (i <= j) {
        while (sign * CompareItems(m_rows[static_cast<size_t>(i)], definition, pivot, definition) < 0)
            ++i;
        while (sign * CompareItems(m_rows[static_cast<size_t>(j)], definition, pivot, definition) > 0)
            --j;
        if (i <= j) {
            std::swap(m_rows[static_cast<size_t>(i)], m_rows[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
    }
    if (first < j) SortRange(definition, first, j, ascending);
    if (i < last) SortRange(definition, i, last, ascending);
}

// A node with a span column is compared by that cell, whichever column is being sorted; the two
// sides may thus use different columns.
int CReportModel::CompareNodes(report_tree_node *a, report_tree_node *b, int definition) const {
    return CompareItems(a->item, a->spanColumn >= 0 ? a->spanColumn : definition, b->item,
                        b->spanColumn >= 0 ? b->spanColumn : definition);
}

// Puts a node into its parent's child list: first, sorted, behind a given sibling, or last for
// RCTI_LAST and null. ascending and definition matter for RCTI_SORT only. A given sibling must
// already be a child of parent.
void CReportModel::LinkTreeNode(report_tree_node *node, report_tree_node *parent,
                                report_tree_node *after, bool ascending, int definition) {
    node->parent = parent;
    node->nextSibling = nullptr;
    // link points to the pointer that will lead to the new node, either firstChild or some
    // nextSibling, so an empty list and the front need no case of their own.
    report_tree_node **link = &parent->firstChild;
    if (after == RCTI_FIRST) {
        node->nextSibling = parent->firstChild;
        parent->firstChild = node;
        return;
    }
    if (after == RCTI_SORT) {
        // Before the first node it does not compare greater (descending: smaller) than.
        while (*link != nullptr) {
            const int c = CompareNodes(node, *link, definition);
            // A node equal to the new one also stops the search, so the new node goes before its
            // equals. In SortTree equal siblings therefore end up in the reverse of their former
            // order.
            if (ascending ? c <= 0 : c >= 0) break;
            link = &(*link)->nextSibling;
        }
    } else if (after != RCTI_LAST && after != nullptr) {
        node->nextSibling = after->nextSibling;
        after->nextSibling = node;
        return;
    } else {
        while (*link != nullptr) link = &(*link)->nextSibling;
    }
    node->nextSibling = *link;
    *link = node;
}

void CReportModel::SortTree(int definition, report_tree_node *node, bool ascending,
                            bool recursive) {
    if (node == RCTI_ROOT) node = &m_root;
    report_tree_node *child = node->firstChild;
    // The child list is taken off and each child linked in again at its sorted place. The next
    // pointer is read beforehand, because LinkTreeNode overwrites it.
    node->firstChild = nullptr;
    while (child != nullptr) {
        report_tree_node *next = child->nextSibling;
        if (recursive) SortTree(definition, child, ascending, true);
        LinkTreeNode(child, node, RCTI_SORT, ascending, definition);
        child = next;
    }
}

// Sorts by a shown column and marks it in the header; returns 0 for virtual lists, hidden columns
// and empty lists. An empty list still gets the mark, so ReSort can use it once there are rows.
int CReportModel::SortItems(int definition, bool ascending) {
    if (IsVirtual()) return 0;
    const int index = HeaderIndexOf(definition);
    if (index < 0) return 0;
    m_header.sortColumn = index;
    m_header.sortAscending = ascending;
    if (GetRowCount() == 0) {
        OnChanged();
        return 0;
    }
    if (IsTree()) {
        // In a tree the focus follows its item. It is removed while the old rows are still valid
        // and set again through the item's new row.
        const int focusItem = m_focusRow >= 0 ? GetItemFromRow(m_focusRow) : -2;
        SetFocusedRow(-2);
        SortTree(definition, &m_root, ascending, true);
        RebuildTreeRows();
        if (focusItem >= 0) {
            SetFocusedRow(GetRowFromItem(focusItem));
            OnEnsureVisible(m_focusRow);
        }
        OnChanged();
        return 1;
    }
    const int focusItem = m_focusRow >= 0 ? GetItemFromRow(m_focusRow) : -2;
    SortRange(definition, 0, GetRowCount() - 1, ascending);
    m_rowMapDirty = true;
    // The focus stays at the same place in the list, on whatever item is there now.
    if (focusItem >= 0) {
        SetItemStateInternal(focusItem, 0, RCIS_FOCUSED);
        const int item = GetItemFromRow(m_focusRow);
        SetItemStateInternal(item, RCIS_FOCUSED, RCIS_FOCUSED);
        if (item != focusItem) OnEnsureVisible(m_focusRow);
    }
    OnChanged();
    return 1;
}

int CReportModel::ReSort() {
    int definition = -1;
    bool ascending = true;
    if (GetSortSettings(&definition, &ascending) == 0) return 0;
    return SortItems(definition, ascending);
}

int CReportModel::SortByHeaderClick(int definition) {
    int marked = -1;
    bool ascending = false;
    GetSortSettings(&marked, &ascending);
    // The first click on a column sorts ascending, and a click on one already sorted ascending
    // turns it round.
    const bool up = marked != definition || !ascending;
    return SortItems(definition, up);
}

// ---- Filter ----

namespace {

// The cell text is converted to upper case but the filter is taken as it comes, so it must arrive
// in upper case for its letters to match.
bool report_text_contains(const std::string &text, const QString &filter) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .toUpper()
        .contains(filter);
}

} // namespace

// Marks items that do not match as filtered and deselects them; an empty filter shows everything.
// first and last are limited to the shown columns, and a negative last means up to the end.
// Returns 1 if some item remains.
int CReportModel::FilterItems(const std::string &filter, report_tree_node *node,
                              bool parentMatched, int first, int last) {
    const int shown = GetActiveColumnCount();
    if (last < 0 || last >= shown) last = shown - 1;
    if (first < 0) first = 0;
    bool any = false;
    if (IsTree()) {
        any = FilterTree(filter, node == RCTI_ROOT ? &m_root : node, parentMatched, first, last);
        // For a branch below the root only the marks are updated; focus and rows are left to the
        // call for the top level.
        if (node != RCTI_ROOT) return any ? 1 : 0;
    } else if (!IsVirtual()) {
        const QString upper = QString::fromUtf8(filter.c_str());
        int from = first;
        // If the first item has a sort key in column 0, that column is left out of the search for
        // all items, provided the range has further columns.
        if (first == 0 && last > 0 && !m_items.empty() && !m_items[0].cells.empty() &&
            m_items[0].cells[0].sortKey != -1)
            from = 1;
        for (size_t i = 0; i < m_items.size(); ++i) {
            structITEM &it = m_items[i];
            bool hit = filter.empty();
            for (int d = from; !hit && d <= last && d < static_cast<int>(it.cells.size()); ++d) {
                const cell &c = it.cells[static_cast<size_t>(d)];
                hit = c.hasText && report_text_contains(c.text, upper);
            }
            if (hit) {
                it.state &= ~RCIS_FILTERED;
                any = true;
            } else {
                it.state = (it.state & ~RCIS_SELECTED) | RCIS_FILTERED;
                m_selected.erase(std::remove(m_selected.begin(), m_selected.end(),
                                             static_cast<int>(i)),
                                 m_selected.end());
            }
        }
    }
    // The top level: the focus goes to the first row and the rows are rebuilt.
    m_focusRow = 0;
    m_rowMapDirty = true;
    if (IsTree()) RebuildTreeRows();
    OnChanged();
    return any ? 1 : 0;
}

// A match shows its whole subtree, through parentMatched, and also its ancestors, through the
// return value. RebuildTreeRows needs the latter, because it skips everything below a filtered
// node.
bool CReportModel::FilterTree(const std::string &filter, report_tree_node *node,
                              bool parentMatched, int first, int last) {
    const QString upper = QString::fromUtf8(filter.c_str());
    bool any = false;
    for (report_tree_node *child = node->firstChild; child != nullptr; child = child->nextSibling) {
        structITEM &it = m_items[static_cast<size_t>(child->item)];
        bool hit = parentMatched || filter.empty();
        if (!hit && !it.cells.empty()) {
            const cell &c = it.cells[0];
            hit = c.hasText && report_text_contains(c.text, upper);
        }
        bool shown = hit;
        // This must run even if the child already matches, since it also clears the filter marks
        // further down.
        if (FilterTree(filter, child, hit, first, last)) shown = true;
        if (shown) {
            it.state &= ~RCIS_FILTERED;
            any = true;
        } else {
            it.state = (it.state & ~RCIS_SELECTED) | RCIS_FILTERED;
            m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), child->item),
                             m_selected.end());
        }
    }
    return any;
}

// ---- Tree ----

report_tree_node *CReportModel::InsertTreeItem(const structITEMINFO &info,
                                               report_tree_node *parent, report_tree_node *after,
                                               int spanColumn) {
    // Adds a node and its item and returns the node, which m_nodes owns; null means the control
    // has no tree style. Nodes are allocated one by one, so their addresses hold while m_items and
    // m_nodes grow.
    if ((m_style & RCS_TREE) == 0) return nullptr;
    if (parent == RCTI_ROOT || parent == nullptr) parent = &m_root;
    const int focusItem = m_focusRow >= 0 ? GetItemFromRow(m_focusRow) : -2;
    // The focus is remembered as a node and taken away for now, because the rows are about to be
    // rebuilt and its row number may change.
    report_tree_node *focusNode = GetTreeItem(focusItem);
    SetFocusedRow(-2);
    auto node = std::make_unique<report_tree_node>();
    node->spanColumn = spanColumn;
    const int item = static_cast<int>(m_items.size());
    m_items.push_back(NewItem());
    structITEMINFO set = info;
    set.iItem = item;
    if (set.iSubItem < 0) set.iSubItem = 0;
    // The cells are filled before the node is linked, because RCTI_SORT compares their content.
    if (GetColumnCount() > 0) SetItem(set);
    node->item = item;
    LinkTreeNode(node.get(), parent, after, true,
                 spanColumn >= 0 ? spanColumn : 0);
    node->depth = parent->depth + 1;
    m_items[static_cast<size_t>(item)].tree = node.get();
    report_tree_node *result = node.get();
    m_nodes.push_back(std::move(node));
    // With redraw off the rows are left as they are, and SetRedraw builds them once for the whole
    // batch.
    if (m_redraw) {
        RebuildTreeRows();
        SetFocusedRow(focusNode != nullptr ? GetRowFromItem(focusNode->item) : -1);
    }
    return result;
}

// Builds m_rows from the tree in display order: a node, then its children if it is expanded. A
// filtered node takes its subtree with it. Indent and the expanded or collapsed mark are derived
// here too, and a node without children gets neither mark.
void CReportModel::RebuildTreeRows() {
    m_rows.clear();
    m_visibleCount = 0;
    std::function<void(report_tree_node *)> walk = [&](report_tree_node *node) {
        for (report_tree_node *c = node->firstChild; c != nullptr; c = c->nextSibling) {
            structITEM &it = m_items[static_cast<size_t>(c->item)];
            if ((it.state & RCIS_FILTERED) != 0) continue;
            m_rows.push_back(c->item);
            ++m_visibleCount;
            it.indent = c->depth;
            it.state &= ~(RCIS_COLLAPSED | RCIS_EXPANDED);
            if (c->firstChild != nullptr)
                it.state |= c->expanded != 0 ? RCIS_EXPANDED : RCIS_COLLAPSED;
            if (c->expanded != 0) walk(c);
        }
    };
    walk(&m_root);
    m_rowMapDirty = true;
}

// Code 0 collapses, 1 expands and 2 toggles the node. The rows are rebuilt, and a focus that would
// now be hidden moves up.
int CReportModel::Expand(report_tree_node *node, int code) {
    if (!IsTree() || code < 0 || code > 2 || node == nullptr) return 0;
    if (node == RCTI_ROOT) node = &m_root;
    node->expanded = code == 2 ? (node->expanded != 0 ? 0 : 1) : code;
    // The item is read before the rebuild, while m_focusRow still fits m_rows.
    const int focusItem =
        m_focusRow >= 0 && m_focusRow < GetRowCount() ? GetItemFromRow(m_focusRow) : -2;
    if (focusItem >= 0) SetItemStateInternal(focusItem, 0, RCIS_FOCUSED);
    RebuildTreeRows();
    if (focusItem < 0) return 1;
    // The focus moves to the outermost collapsed ancestor when its item is now hidden.
    report_tree_node *focus = GetTreeItem(focusItem);
    // The climb goes on to the top and the last hit wins. If the focus is on C under B under A and
    // both A and B are collapsed, it first becomes B and then A, the only one of the three with a
    // row.
    for (report_tree_node *p = focus->parent; p != nullptr && p != &m_root; p = p->parent)
        if (p->expanded == 0) focus = p;
    std::function<void(report_tree_node *)> drop = [&](report_tree_node *n) {
        for (report_tree_node *c = n->firstChild; c != nullptr; c = c->nextSibling) {
            m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), c->item),
                             m_selected.end());
            m_items[static_cast<size_t>(c->item)].state &= ~RCIS_SELECTED;
            drop(c);
        }
    };
    // Items below the new focus node lose their selection, in m_selected and in their marks alike.
    drop(focus);
    m_focusRow = GetRowFromItem(focus->item);
    SetItemStateInternal(focus->item, RCIS_FOCUSED, RCIS_FOCUSED);
    OnEnsureVisible(m_focusRow);
    OnChanged();
    return 1;
}

// Applies the code to a node and its descendants down to limit levels: 0 is the node itself, 1
// adds its children, and a negative limit goes all the way. The root is passed through but not
// changed. Each Expand rebuilds the rows, so large trees cost one rebuild per node.
int CReportModel::ExpandTree(report_tree_node *node, int code, int limit) {
    if (!IsTree()) return 0;
    std::function<void(report_tree_node *, int)> walk = [&](report_tree_node *n, int level) {
        if (n != &m_root) Expand(n, code);
        if (limit >= 0 && level >= limit) return;
        for (report_tree_node *c = n->firstChild; c != nullptr; c = c->nextSibling)
            walk(c, level + 1);
    };
    walk(node == RCTI_ROOT || node == nullptr ? &m_root : node, 0);
    return 1;
}

// Codes: 0 top-level ancestor, 1 next sibling, 2 previous sibling, 3 parent, 4 first child, 5
// focused node. Code 5 ignores the node and is the only one that accepts null.
report_tree_node *CReportModel::GetNextTreeItem(report_tree_node *node, int code) const {
    if (node == RCTI_ROOT) node = const_cast<report_tree_node *>(&m_root);
    if (node == nullptr && code != 5) return nullptr;
    switch (code) {
    case 0:
        while (node->parent != nullptr && node->parent != &m_root) node = node->parent;
        return node;
    case 1: return node->nextSibling;
    case 2: {
        if (node->parent == nullptr) return nullptr;
        // Siblings are linked forwards only, so the previous one is found by walking from the
        // parent's first child.
        report_tree_node *prev = nullptr;
        for (report_tree_node *c = node->parent->firstChild; c != nullptr && c != node;
             c = c->nextSibling)
            prev = c;
        return prev;
    }
    case 3: return node->parent == &m_root ? nullptr : node->parent;
    case 4: return node->firstChild;
    case 5:
        return m_focusRow >= 0 && m_focusRow < GetRowCount() ? GetTreeItem(GetItemFromRow(m_focusRow))
                                                             : nullptr;
    default: return nullptr;
    }
}

// For a top-level node this returns the marker RCTI_ROOT, where GetNextTreeItem with code 3
// returns null. The result must be tested before it is followed.
report_tree_node *CReportModel::GetParentTreeItem(report_tree_node *node) const {
    if (node == nullptr || node == RCTI_ROOT) return nullptr;
    return node->parent == &m_root ? RCTI_ROOT : node->parent;
}

report_tree_node *CReportModel::GetTreeItem(int item) const {
    if (item < 0 || item >= static_cast<int>(m_items.size())) return nullptr;
    return m_items[static_cast<size_t>(item)].tree;
}

int CReportModel::GetTreeItemIndex(report_tree_node *node) const {
    return node == nullptr || node == RCTI_ROOT ? -2 : node->item;
}

bool CReportModel::HasChildren(report_tree_node *node) const {
    if (node == RCTI_ROOT) return m_root.firstChild != nullptr;
    return node != nullptr && node->firstChild != nullptr;
}

// ---- Virtual mode ----

void CReportModel::SetItemCount(int count) {
    // Sets the number of virtual items and removes what lies beyond it: the focus goes to the last
    // row or to none, and selected and cached items past the end are dropped. Cached answers below
    // the count stay as they are.
    if (count < 0) count = 0;
    m_virtualCount = count;
    if (m_focusRow >= count) m_focusRow = count - 1 < 0 ? -2 : count - 1;
    m_selected.erase(std::remove_if(m_selected.begin(), m_selected.end(),
                                    [count](int s) { return s >= count; }),
                     m_selected.end());
    for (size_t e = 0; e < m_cacheOwner.size(); ++e)
        if (m_cacheOwner[e] >= count) m_cacheOwner[e] = -2;
    OnChanged();
}

CReportModel::structITEM *CReportModel::GetCachedItem(int item) const {
    if (item == -1) return m_cacheEditRowFilled ? &m_cacheEditRow : nullptr;
    if (item < 0) return nullptr;
    // Each item has one possible slot, its index modulo the cache size. Items that differ by a
    // multiple of that size share a slot, and the owner list tells which of them is in it.
    const size_t entry = static_cast<size_t>(item % kCacheSize);
    return m_cacheOwner[entry] == item ? &m_cache[entry] : nullptr;
}

CReportModel::structITEM *CReportModel::AllocCachedItem(int item) const {
    if (item == -1) {
        m_cacheEditRowFilled = true;
        return &m_cacheEditRow;
    }
    const size_t entry = static_cast<size_t>(item % kCacheSize);
    m_cacheOwner[entry] = item;
    return &m_cache[entry];
}

// -2 empties every slot but not the edit row, which has its own entry and is dropped with -1.
void CReportModel::InvalidateCachedItem(int item) const {
    if (item == -2) {
        std::fill(m_cacheOwner.begin(), m_cacheOwner.end(), -2);
        return;
    }
    if (item == -1) {
        m_cacheEditRowFilled = false;
        return;
    }
    if (item < 0) return;
    const size_t entry = static_cast<size_t>(item % kCacheSize);
    // The slot may have passed to another item by now, whose answer is then left alone.
    if (m_cacheOwner[entry] == item) m_cacheOwner[entry] = -2;
}

// ---- Redraw and editing ----

void CReportModel::SetRedraw(bool on) {
    // Turning redraw on catches up on what was put off: the tree rows first, then scrolling to the
    // focus, which depends on those rows.
    m_redraw = on;
    if (!on) return;
    if (IsTree()) RebuildTreeRows();
    if (m_ensureFocusPending) OnEnsureVisible(m_focusRow);
    m_ensureFocusPending = false;
    OnChanged();
}

bool CReportModel::CanEditSubItem(int row, int position) const {
    // The first displayed column cannot be edited. Row -1 is accepted only with the RCS_EDITROW
    // style, and a read-only item refuses in all its columns.
    if (row == -2 || position <= 0) return false;
    if (row == -1 && (m_style & RCS_EDITROW) == 0) return false;
    if (row < -1 || row >= GetRowCount() || position >= GetActiveColumnCount()) return false;
    const structITEM *it = GetItemStruct(GetItemFromRow(row));
    return it != nullptr && (it->state & RCIS_READONLY) == 0;
}

// ---- Text and export ----

std::vector<std::string> report_cell_lines(const std::string &text) {
    // Splits at line feeds, trims blanks, tabs and carriage returns, and leaves out lines that are
    // then empty: " a \r\n\n b" gives "a" and "b". An empty text gives an empty list.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        const size_t a = piece.find_first_not_of(" \t\r");
        if (a != std::string::npos) {
            const size_t b = piece.find_last_not_of(" \t\r");
            lines.push_back(piece.substr(a, b - a + 1));
        }
        // After the last piece start is size + 1, which ends the loop; start equal to size still
        // yields the empty piece behind a final line feed.
        start = end + 1;
    }
    return lines;
}

int CReportModel::GetItemLineCount(int item) const {
    // A row takes at least one line, even if its cells are empty.
    int most = 1;
    const int shown = GetActiveColumnCount();
    for (int d = 0; d < shown; ++d) {
        std::string text = GetItemText(item, d);
        // Trailing line ends, with or without a carriage return, add no height: "a\r\n\r\n" counts
        // as one line.
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
            if (!text.empty() && text.back() == '\r') text.pop_back();
        }
        int lines = 0;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            // Lines without a character are not counted, so "a\n\nb" gives 2.
            if (end > start) ++lines;
            start = end + 1;
        }
        most = std::max(most, lines);
    }
    return most;
}

// Writes the shown columns in display order, ended by CR LF; without shown columns the line stays
// empty. A cell without text is written as its image number or else its check value, and a missing
// one as an empty field.
void CReportModel::FormatItemLine(std::string &out, int item, char separator) const {
    out.clear();
    const int shown = GetActiveColumnCount();
    if (shown == 0) return;
    for (int pos = 0; pos < shown; ++pos) {
        const int definition = GetColumnFromPosition(pos);
        if (pos > 0) out += separator;
        if (pos == 0 && IsTree()) {
            const structITEM *it = GetItemStruct(item);
            if (it != nullptr && it->indent > 0) {
                // The first field shows the tree level: indent 3 writes the indent unit twice,
                // then '-' for a node with children or a blank for a leaf.
                for (int k = 0; k < it->indent - 1; ++k) out += g_indentUnit;
                out += it->tree != nullptr && it->tree->firstChild != nullptr ? '-' : ' ';
            }
        }
        const cell *c = CellOf(item, definition);
        if (c == nullptr) continue;
        if (c->hasText) {
            std::string text = c->text;
            // A separator inside a text would look like a field border, so it becomes a blank.
            std::replace(text.begin(), text.end(), separator, ' ');
            out += text;
        } else if (c->image != -1) {
            out += std::to_string(c->image);
        } else if (c->check != -1) {
            out += std::to_string(c->check);
        }
    }
    out += "\r\n";
}

// For CSV the field is put in quotes and inner quotes are doubled, so a"b becomes "a""b".
// Otherwise the text is left as it is.
void CReportModel::EscapeExportField(std::string &text, bool csv) {
    if (!csv) return;
    std::string quoted = "\"";
    for (char ch : text) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    quoted += '"';
    text = std::move(quoted);
}

namespace {

// The fields are taken by value because escaping changes them in place.
std::string report_join_fields(std::vector<std::string> fields, bool csv, char separator) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        CReportModel::EscapeExportField(fields[i], csv);
        if (i > 0) line += separator;
        line += fields[i];
    }
    line += "\r\n";
    return line;
}

} // namespace

std::vector<std::string> CReportModel::ExportSelectedLines(bool csv, char separator) const {
    std::vector<std::string> lines;
    const int shown = GetActiveColumnCount();
    std::vector<std::string> fields;
    for (int d = 0; d < shown; ++d) fields.push_back(GetColumnTitle(d));
    lines.push_back(report_join_fields(fields, csv, separator));
    // Lines follow the item index, not the sorted rows, as GetNextSelectedItem does. The first
    // line holds the column titles.
    for (int item = GetFirstSelectedItem(); item != -2; item = GetNextSelectedItem(item)) {
        fields.clear();
        for (int d = 0; d < shown; ++d) fields.push_back(GetItemText(item, d));
        lines.push_back(report_join_fields(fields, csv, separator));
    }
    return lines;
}

std::vector<std::string> CReportModel::ExportAllLines(bool csv, char separator) const {
    std::vector<std::string> lines;
    const int shown = GetActiveColumnCount();
    std::vector<std::string> fields;
    for (int d = 0; d < shown; ++d) fields.push_back(GetColumnTitle(d));
    lines.push_back(report_join_fields(fields, csv, separator));
    // Goes through the items by index, so sorting has no influence and filtered items are
    // included.
    for (int item = 0; item < GetItemCount(); ++item) {
        fields.clear();
        for (int d = 0; d < shown; ++d) fields.push_back(GetItemText(item, d));
        lines.push_back(report_join_fields(fields, csv, separator));
    }
    return lines;
}

// Returns the first item of each page. With 10 lines per page and items of 4, 5, 3 and 12 lines
// the result is {0,2,3}. An empty list still gives one page.
std::vector<int> CReportModel::PageStarts(int linesPerPage,
                                          const std::function<int(int)> &lineCount) const {
    std::vector<int> starts{0};
    int sum = 0;
    for (int item = 0; item < GetItemCount(); ++item) {
        const int lines = lineCount(item);
        // The test for sum > 0 gives an item taller than a page a page of its own instead of
        // starting an empty page before it.
        if (sum > 0 && sum + lines > linesPerPage) {
            starts.push_back(item);
            sum = 0;
        }
        sum += lines;
    }
    return starts;
}

// ---- Printing layout ----

void report_print_layout::PagePlace(int page, int *across, int *down) const {
    // Pages are counted from 1 and run down first, then across. across starts at 1 but down at 0,
    // so that it can index pageStarts: with 3 pages down, page 5 is across 2 and down 1.
    const int pd = std::max(pagesDown, 1);
    if (across != nullptr) *across = (page - 1) / pd + 1;
    if (down != nullptr) *down = (page - 1) % pd;
}

// Breaks a title after blanks and slashes to suit the column's content. With one unit per
// character, minWidth 5 and contentWidth 8, "Total power per hour" becomes "Total ", "power per "
// and "hour". contentWidth grows to 10 for the second line and breaks is 2.
std::string report_wrap_title(const std::string &title, int &contentWidth, int minWidth,
                              const report_measure_fn &measure, int *breaks) {
    std::string out = title;
    size_t lineStart = 0;
    long pending = -1;
    int count = 0;
    for (size_t p = 0; p < out.size(); ++p) {
        if (out[p] != ' ' && out[p] != '/') continue;
        const int w = measure(out.substr(lineStart, p + 1 - lineStart));
        // A piece no wider than minWidth is too short for a line of its own.
        if (w <= minWidth) continue;
        // The piece still fits, so the place is only remembered; a later one may fill the line
        // better.
        if (w < contentWidth) {
            pending = static_cast<long>(p);
            continue;
        }
        // The piece up to p is too wide. The break goes to the last place that fitted or, without
        // one, here, and then the column has to grow to the piece.
        const size_t at = pending >= 0 ? static_cast<size_t>(pending) : p;
        pending = -1;
        out.insert(at + 1, 1, '\n');
        contentWidth = std::max(contentWidth, measure(out.substr(lineStart, at + 1 - lineStart)));
        lineStart = at + 2;
        ++count;
        if (p > at) ++p; // the candidate moved one place right with the insertion
    }
    // The loop tests only up to the last blank or slash, so the rest of the title is measured
    // here. The part before the pending break was narrower than contentWidth; the caller measures
    // the last line itself.
    if (pending >= 0 && measure(out.substr(lineStart)) > contentWidth) {
        out.insert(static_cast<size_t>(pending) + 1, 1, '\n');
        ++count;
    }
    if (breaks != nullptr) *breaks = count;
    return out;
}

// Lays out the columns across pages and the items down them. The columns come first, because the
// height of their titles reduces the lines left for items.
report_print_layout report_print_measure(const CReportModel &model, int pageWidth,
                                         int pageHeight, int lineHeight,
                                         const report_measure_fn &measure, int extraLines) {
    constexpr int margin = 1000;
    report_print_layout layout;
    layout.lineHeight = std::max(lineHeight, 1);
    layout.startX = margin;
    layout.rightLimit = pageWidth - margin;
    // The sample text sets the smallest column width, which also applies to a list without items.
    const int minWidth = measure("888.8");
    int x = layout.startX;
    const int shown = model.GetActiveColumnCount();
    for (int c = 0; c < shown; ++c) {
        report_print_column col;
        col.definition = c;
        int content = minWidth;
        for (int item = 0; item < model.GetItemCount(); ++item) {
            const std::string text = model.GetItemText(item, c);
            size_t start = 0;
            while (start <= text.size()) {
                size_t end = text.find('\n', start);
                if (end == std::string::npos) end = text.size();
                content = std::max(content, measure(text.substr(start, end - start)));
                start = end + 1;
            }
        }
        col.title = report_wrap_title(model.GetColumnTitle(c), content, minWidth, measure,
                                      &col.breaks);
        const size_t lastLine = col.title.rfind('\n');
        // report_wrap_title has already widened content for the lines it cut in its loop, but not
        // for the last line, so that one is measured here.
        col.width = std::max(content, measure(lastLine == std::string::npos
                                                  ? col.title
                                                  : col.title.substr(lastLine + 1)));
        // A quarter of the width is left as a gap: width 800 takes 1000.
        const int step = col.width * 5 / 4;
        // A column that would pass the right limit starts a new page across, behind room for the
        // first column. With pageWidth 5000 the limit is 4000; with steps of 1000, the third
        // column just fits and the fourth starts the next page at x 2000. The test c > 0 also
        // ensures that columns[0] exists.
        if (c > 0 && x + step > layout.rightLimit) {
            ++layout.pagesAcross;
            x = margin + layout.columns[0].width * 5 / 4;
        }
        col.x = x;
        col.page = layout.pagesAcross;
        x += step;
        layout.extraTitleLines = std::max(layout.extraTitleLines, col.breaks);
        layout.columns.push_back(col);
    }
    // For pageHeight 10000, lineHeight 200, one extra title line and no extraLines this gives 35 -
    // 1 - 0 - 1 = 33. The minimum of 1 below covers a page too low for its titles.
    layout.linesPerPage = (pageHeight - 5 * layout.lineHeight - 2 * margin) / layout.lineHeight -
                          layout.extraTitleLines - extraLines - 1;
    if (layout.linesPerPage < 1) layout.linesPerPage = 1;
    layout.pageStarts = model.PageStarts(layout.linesPerPage,
                                         [&model](int item) { return model.GetItemLineCount(item); });
    layout.pagesDown = static_cast<int>(layout.pageStarts.size());
    return layout;
}

// ---- Export file ----

bool report_export_is_csv(const std::string &path) {
    // At least one character must precede the extension, so ".csv" alone does not count while
    // "a.CSV" and "a.csv" do.
    if (path.size() < 5) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char &ch : tail) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    return tail == ".CSV";
}

// Writes the lines in code page 1250 and returns 0, or a message number: 1190 if the temporary
// file cannot be made, 1191 for a failed write or sync, 1192 for a failed close or rename.
int report_export_file(const std::string &path, const std::vector<std::string> &lines) {
    // The lines go to a temporary file beside the target, which replaces the target only once
    // every byte is written and the file closed.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return 1190;
    auto fail = [&](int message) {
        unlink(temp.c_str());
        return message;
    };
    for (const std::string &line : lines) {
        const std::string bytes = cp1250_from_utf8(line);
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            // An interrupted write is repeated. A short write only advances done, and the loop
            // sends the rest; a result of 0 counts as failure, since it would otherwise repeat
            // without end.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(fd);
                return fail(1191);
            }
            done += static_cast<size_t>(n);
        }
    }
    // The data is forced to disk before the rename, so that the target name does not come to refer
    // to content that is not written yet.
    if (fsync(fd) != 0) {
        close(fd);
        return fail(1191);
    }
    if (close(fd) != 0) return fail(1192);
    // mkstemp makes the file 0600; an export is an ordinary file of the user.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temp.c_str(), 0666 & ~mask);
    // The mode is changed before this point, so the file appears under its final name with its
    // final mode. An existing target is replaced in one step.
    if (rename(temp.c_str(), path.c_str()) != 0) return fail(1192);
    return 0;
}
