// The report list control's state and rules without widgets: column definitions and the header's
// shown columns, items with their cells, the row order, focus and selection, natural-order
// sorting, the text filter, the tree, the virtual-mode cache, the text line of a row, the export
// lines and the print pagination with its title wrapping. CReportCtrl (report_ctrl.h) paints and
// takes input over it; tests drive it directly.
//
// Four index spaces: a column definition index ("sub-item", order of definition), a column
// position (left to right in the header), an item index (insertion order; -1 is the new-item
// row, -2 no item) and a row (display order; rows hidden by the filter stay in the row array with
// RCIS_FILTERED). In tree mode the row array holds the visible tree items depth first; in virtual
// mode rows and items are the same numbers and neither array is used.
//
// Cells are kept as structured records, so a text may hold any character; the sub-item separator
// (property 8) is only the character FormatItemLine replaces by a blank.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/draw_surface.h"

// Header item format bits (also the cell text alignment).
constexpr uint32_t HDF_LEFT = 0x0000;
constexpr uint32_t HDF_RIGHT = 0x0001;
constexpr uint32_t HDF_CENTER = 0x0002;
constexpr uint32_t HDF_JUSTIFYMASK = 0x0003;
constexpr uint32_t HDF_IMAGE = 0x0800;
constexpr uint32_t HDF_STRING = 0x4000;

// Column options (bits 16-19 are the flat header's item option style).
constexpr uint32_t RCCF_AUTOWIDTH = 0x10000;
constexpr uint32_t RCCF_AUTOWIDTHSORT = 0x20000;
constexpr uint32_t RCCF_FIXEDWIDTH = 0x40000;
constexpr uint32_t RCCF_SORTTIP = 0x80000;
constexpr uint32_t RCCF_IMAGESPACE = 0x1000000;
constexpr uint32_t RCCF_CHECKSPACE = 0x2000000;
constexpr uint32_t RCCF_NOFOCUS = 0x4000000;

// Item descriptor mask bits.
constexpr uint32_t RCIF_TEXT = 0x0001;
constexpr uint32_t RCIF_TEXTCOLOR = 0x0002;
constexpr uint32_t RCIF_IMAGE = 0x0004;
constexpr uint32_t RCIF_CHECK = 0x0008;
constexpr uint32_t RCIF_BKCOLOR = 0x0010;
constexpr uint32_t RCIF_PREVIEW = 0x0020;
constexpr uint32_t RCIF_STATE = 0x0040;
constexpr uint32_t RCIF_PARAM = 0x0080;
constexpr uint32_t RCIF_INDENT = 0x0100;
constexpr uint32_t RCIF_OVERLAY = 0x0200;
constexpr uint32_t RCIF_SORTKEY = 0x0800;

// Item state bits.
constexpr uint32_t RCIS_FOCUSED = 0x0001;
constexpr uint32_t RCIS_SELECTED = 0x0002;
constexpr uint32_t RCIS_BOLD = 0x0004;
constexpr uint32_t RCIS_READONLY = 0x0008;
constexpr uint32_t RCIS_OWNERDRAW = 0x0010;
constexpr uint32_t RCIS_COLLAPSED = 0x0020;
constexpr uint32_t RCIS_EXPANDED = 0x0040;
constexpr uint32_t RCIS_BLEND25 = 0x0080;
constexpr uint32_t RCIS_BLEND50 = 0x0100;
constexpr uint32_t RCIS_FILTERED = 0x0200;

// Control styles (low 16 bits of the window style).
constexpr uint32_t RCS_SINGLESELECT = 0x0001;
constexpr uint32_t RCS_SHOWSELALWAYS = 0x0002;
constexpr uint32_t RCS_KEEPITEMCOLOR = 0x0004;
constexpr uint32_t RCS_ALTERNATE = 0x0008;
constexpr uint32_t RCS_HGRID = 0x0010;
constexpr uint32_t RCS_VGRID = 0x0020;
constexpr uint32_t RCS_NOHEADER = 0x0040;
constexpr uint32_t RCS_NOSORT = 0x0080;
constexpr uint32_t RCS_NOSELDISPLAY = 0x0100;
constexpr uint32_t RCS_EDITROW = 0x0200;
constexpr uint32_t RCS_GRIDEXTEND = 0x0400;
constexpr uint32_t RCS_OWNERDATA = 0x0800;
constexpr uint32_t RCS_FOCUSSUBITEMS = 0x1000;
constexpr uint32_t RCS_TOOLTIPS = 0x2000;
constexpr uint32_t RCS_TREELIKE = 0x4000;
constexpr uint32_t RCS_TREE = 0x8000;

// Notification codes (bit n of the notification mask enables code -(2048 + n)).
constexpr int RCN_DRAWPREVIEW = -2048;
constexpr int RCN_CLICK = -2049;
constexpr int RCN_DBLCLICK = -2050;
constexpr int RCN_ITEMCHANGING = -2051;
constexpr int RCN_ITEMCHANGED = -2052;
constexpr int RCN_COLUMNCLICK = -2053;
constexpr int RCN_COLUMNCHANGED = -2054;
constexpr int RCN_ITEMDELETED = -2055;
constexpr int RCN_GETDISPINFO = -2056;
constexpr int RCN_BEGINEDIT = -2057;
constexpr int RCN_ENDEDIT = -2058;
constexpr int RCN_KEYDOWN = -2059;
constexpr int RCN_DIVIDERDBLCLICK = -2060;
constexpr int RCN_RCLICK = -2061;
constexpr int RCN_EDITBUTTON = -2062;
constexpr int RCN_CUSTOMDRAW = -2063;
constexpr int RCN_ITEMEXPANDING = -2064;
constexpr int RCN_ITEMEXPANDED = -2065;
constexpr int RCN_COLUMNRCLICK = -2066;

class CReportEditCtrl;

// Flat header item option style bits.
constexpr uint32_t FH_AUTOWIDTH = 0x1;
constexpr uint32_t FH_AUTOWIDTHSORT = 0x2;
constexpr uint32_t FH_FIXEDWIDTH = 0x4;
constexpr uint32_t FH_TIP = 0x8;

// Options of one header item.
struct _HDITEMEX {
    uint32_t nStyle = 0;
    int iMinWidth = 0;
    int iMaxWidth = 0; // 0 or less: none
    std::string strTip;
};

// One item of the header: which definition it shows, with its width and format.
struct report_header_item {
    int definition = -1;
    int width = 0;
    uint32_t format = 0;
    int image = -1; // index in the header's image list, shown with HDF_IMAGE
    _HDITEMEX options;
};

// The header's state as the report control keeps it: items in header index order, the display
// order (position -> header index) and the sort marker (header index, -1 none).
struct report_header_state {
    std::vector<report_header_item> items;
    std::vector<int> order;
    int sortColumn = -1;
    bool sortAscending = false;

    // Moves the item at display position from so that it lands at the drop order (a divider
    // position 0..count): left of the drop order it goes to drop - 1, else to drop.
    void Reorder(int from, int drop);
    // The drop order a drag of the item at display position from may use: -1 for its own two
    // dividers or a divider outside 0..count.
    int DropOrderFor(int from, int drop) const;
};

// The limit a resize may reach: the width raised to the minimum, then lowered to a positive
// maximum; a fixed width keeps the width.
int flat_header_clamp_width(const _HDITEMEX &options, int width);

// Tree node of one item in tree mode.
struct report_tree_node {
    report_tree_node *parent = nullptr;
    report_tree_node *firstChild = nullptr;
    report_tree_node *nextSibling = nullptr;
    int item = -2;
    int spanColumn = -1;
    int expanded = 0;
    int depth = 0;
};
using HTREEITEM = report_tree_node *;
// Handles that stand for the invisible root and for the insertion places.
extern const HTREEITEM RCTI_ROOT;
extern const HTREEITEM RCTI_FIRST;
extern const HTREEITEM RCTI_LAST;
extern const HTREEITEM RCTI_SORT;

class CReportModel {
public:
    // One column definition.
    struct structSUBITEM {
        uint32_t flags = HDF_LEFT | HDF_STRING;
        int width = -1;
        int minWidth = 0;
        int maxWidth = 0;
        int image = -1;
        std::string title;
    };
    // One cell.
    struct cell {
        int image = -1;
        int overlay = -1;
        int check = -1;
        int textColor = -1;
        int bkColor = -1;
        int sortKey = -1;
        bool hasText = false;
        std::string text;
    };
    // One item (also one entry of the virtual-mode cache).
    struct structITEM {
        std::vector<cell> cells;
        int previewHeight = 0;
        int indent = -1;
        uint32_t state = 0;
        intptr_t data = 0;
        report_tree_node *tree = nullptr;
    };
    // Item descriptor of GetItem, SetItem and InsertItemStruct.
    struct structITEMINFO {
        structITEMINFO() = default;
        uint32_t nMask = 0;
        int iItem = -2;
        int iSubItem = -1;
        // With RCIF_TEXT: the text to set (none removes the text) or the text read ("" when the
        // cell has none).
        std::optional<std::string> text;
        int iTextColor = -1;
        int iImage = -1;
        int iCheck = -1;
        int iBkColor = -1;
        int iPreviewHeight = 0;
        int iIndent = -1;
        uint32_t nState = 0;
        intptr_t lParam = 0;
        int iOverlay = 0;
        int iSortKey = -1;
    };
    // The record of a notification to the parent.
    struct notification {
        int code = 0;
        uint32_t keys = 0;
        int x = 0, y = 0;
        uint32_t hitFlags = 0;
        report_tree_node *tree = nullptr;
        int item = -2;
        int subItem = -1;
        uint32_t state = 0;
        intptr_t data = 0;
        // RCN_GETDISPINFO: the values to fill in; RCN_CUSTOMDRAW: the cell's values, which the
        // parent may change before the control draws them.
        structITEMINFO *info = nullptr;
        // RCN_CUSTOMDRAW and RCN_DRAWPREVIEW: the surface to draw on and the cell or preview
        // rectangle in its units.
        vqxw::draw_surface *surface = nullptr;
        vqxw::draw_rect rect;
        // Edit records (RCN_BEGINEDIT, RCN_ENDEDIT, RCN_EDITBUTTON): the "..." button flag (the
        // parent sets it in RCN_BEGINEDIT to get the button) and the text (none when the cell
        // has none; RCN_EDITBUTTON: the parent's replacement when it answers 1).
        int button = 0;
        std::optional<std::string> text;
        // RCN_BEGINEDIT: the parent's own editor when it answers non-zero (the control opens
        // it and owns it from then on; none refuses the edit); RCN_ENDEDIT: the editor.
        CReportEditCtrl *editor = nullptr;
    };
    using parent_fn = std::function<intptr_t(notification &)>;

    static constexpr int kDefaultWidth = 200;
    static constexpr int kCacheSize = 128;
    static constexpr int kTextMax = 1024;

    CReportModel();
    virtual ~CReportModel();
    CReportModel(const CReportModel &) = delete;
    CReportModel &operator=(const CReportModel &) = delete;

    // ---- Set-up ----
    void SetParent(parent_fn fn) { m_parent = std::move(fn); }
    uint32_t GetStyle() const { return m_style; }
    virtual void SetStyle(uint32_t style);
    // 1 when handled, 0 for an unknown number or a refused value.
    int SetProperty(int number, intptr_t value);
    intptr_t GetProperty(int number) const;
    static char Separator();
    static std::string IndentUnit();

    // ---- Columns ----
    int DefineColumn(int definition, const structSUBITEM &column);
    int ActivateColumn(int definition, int position);
    int DeactivateColumn(int definition);
    int DeactivateAllColumns();
    int DeleteColumn(int definition);
    void DeleteAllColumns();
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    const structSUBITEM &GetColumn(int definition) const;
    std::string GetColumnTitle(int definition) const;
    int GetColumnWidth(int definition) const;
    int SetColumnWidth(int definition, int width);
    int GetActiveColumnCount() const { return static_cast<int>(m_header.items.size()); }
    int GetColumnPosition(int definition) const;
    int GetColumnFromPosition(int position) const;
    bool IsColumnActive(int definition) const { return HeaderIndexOf(definition) >= 0; }
    int GetSortSettings(int *definition, bool *ascending) const;
    int GetTotalWidth() const { return m_totalWidth; }
    report_header_state &Header() { return m_header; }
    const report_header_state &Header() const { return m_header; }
    // The width the flat header computes for an automatic-width item; the widget measures the
    // contents, the model keeps the width it has.
    virtual int MeasureHeaderItem(int headerIndex, bool withArrow) const;

    // ---- Items and cells ----
    int InsertItem(int item, const char *text, int image = -1, int check = -1, int textColor = -1,
                   int bkColor = -1);
    int AddItem(const char *text, int image = -1, int check = -1, int textColor = -1,
                int bkColor = -1);
    int InsertItemStruct(const structITEMINFO &info);
    int DeleteItem(int item);
    int DeleteAllItems();
    int GetItem(structITEMINFO &info) const;
    int SetItem(const structITEMINFO &info);
    std::string GetItemText(int item, int definition) const;
    int SetItemText(int item, int definition, const std::string &text);
    int SetItemTextEx(int item, int definition, const std::string &text, int sortKey, bool force);
    int GetItemImage(int item, int definition) const;
    int SetItemImage(int item, int definition, int image);
    int SetItemCheck(int item, int definition, int check);
    int SetItemColor(int item, int definition, int textColor, int bkColor);
    intptr_t GetItemData(int item) const;
    int SetItemData(int item, intptr_t data);
    uint32_t GetItemState(int row) const;
    int SetItemState(int item, uint32_t value, uint32_t mask);
    virtual const structITEM *GetItemStruct(int item, int definition = -1, uint32_t mask = 0) const;
    int GetItemCount() const;
    int GetItemFromRow(int row) const;
    int GetRowFromItem(int item) const;
    int FindItemRow(int item) const { return GetRowFromItem(item); }
    int GetRowCount() const;
    const std::vector<int> &GetRowOrder() const { return m_rows; }
    int MoveRowUp(int row);
    int MoveRowDown(int row);

    // ---- Focus and selection ----
    int GetFocusedRow() const { return m_focusRow; }
    void SetFocusedRow(int row);
    int GetFocusedColumn() const { return m_focusColumn; }
    void SetFocusedColumn(int position) { m_focusColumn = position; }
    int GetAnchor() const { return m_anchor; }
    void SetAnchor(int row) { m_anchor = row; }
    virtual void SelectItems(int first, int last, bool select, bool keepOthers, bool toggle,
                             bool notify);
    void SelectItem(int item, bool keepOthers);
    void ClearSelection();
    // Ctrl+A: every row selected without notifications, the focus kept.
    void SelectAll();
    int GetFirstSelectedItem() const;
    int GetNextSelectedItem(int item) const;
    int GetSelectedItems(int *items, int capacity) const;
    const std::vector<int> &SelectedList() const { return m_selected; }

    // ---- Sorting and filtering ----
    int SortItems(int definition, bool ascending);
    int ReSort();
    virtual void SortRange(int definition, int first, int last, bool ascending);
    virtual void SortTree(int definition, report_tree_node *node, bool ascending, bool recursive);
    virtual int CompareItems(int item1, int definition1, int item2, int definition2) const;
    // The header click: ascending unless this column is marked ascending.
    int SortByHeaderClick(int definition);
    // filter is upper case (UTF-8); last -1 means the last shown column.
    int FilterItems(const std::string &filter, report_tree_node *node = RCTI_ROOT,
                    bool parentMatched = false, int first = 0, int last = -1);

    // ---- Tree ----
    report_tree_node *InsertTreeItem(const structITEMINFO &info, report_tree_node *parent,
                                     report_tree_node *after, int spanColumn = -1);
    int Expand(report_tree_node *node, int code);
    int ExpandTree(report_tree_node *node, int code, int limit);
    report_tree_node *GetNextTreeItem(report_tree_node *node, int code) const;
    report_tree_node *GetParentTreeItem(report_tree_node *node) const;
    report_tree_node *GetTreeItem(int item) const;
    int GetTreeItemIndex(report_tree_node *node) const;
    bool HasChildren(report_tree_node *node) const;
    bool IsTree() const { return (m_style & (RCS_TREE | RCS_TREELIKE)) != 0; }
    void RebuildTreeRows();

    // ---- Virtual mode ----
    bool IsVirtual() const { return (m_style & RCS_OWNERDATA) != 0; }
    void SetItemCount(int count);
    structITEM *GetCachedItem(int item) const;
    structITEM *AllocCachedItem(int item) const;
    void InvalidateCachedItem(int item) const;
    // The item the cache entry n modulo 128 holds (-2 free), for tests.
    int CachedItemOf(int entry) const { return m_cacheOwner[static_cast<size_t>(entry)]; }

    // ---- Redraw ----
    void SetRedraw(bool on);
    bool GetRedraw() const { return m_redraw; }

    // ---- Editing ----
    // Whether the cell at row and column position may be edited in place (the first shown
    // column never is).
    bool CanEditSubItem(int row, int position) const;

    // ---- Text, export and printing ----
    int GetItemLineCount(int item) const;
    virtual void FormatItemLine(std::string &out, int item, char separator) const;
    static void EscapeExportField(std::string &text, bool csv);
    // The header line and the selected, shown rows, each ended by CR LF (UTF-8).
    std::vector<std::string> ExportSelectedLines(bool csv, char separator) const;
    // The header line and every row in item order (the table view's export).
    std::vector<std::string> ExportAllLines(bool csv, char separator) const;

    // Paging of the rows: lines per page and the line count of each item give the first item of
    // every page down.
    std::vector<int> PageStarts(int linesPerPage, const std::function<int(int)> &lineCount) const;

    // Notifies the parent when the mask enables the code; 0 without a parent.
    intptr_t Notify(notification &n) const;

    // Hooks for the widget: a row's look changed, the whole control changed, the focused row
    // should be shown, the tip should hide.
    virtual void OnRowChanged(int /*row*/) {}
    virtual void OnChanged() {}
    virtual void OnEnsureVisible(int /*row*/) {}
    // An item is about to change through SetItem: a tip over its old text must go.
    virtual void OnHideTip() {}

protected:
    int HeaderIndexOf(int definition) const;
    structITEM *ItemPtr(int item);
    const structITEM *ItemPtr(int item) const;
    const cell *CellOf(int item, int definition, structITEM const **row = nullptr) const;
    int SetItemStateInternal(int item, uint32_t value, uint32_t mask);
    void RebuildRowMap() const;
    void LinkTreeNode(report_tree_node *node, report_tree_node *parent, report_tree_node *after,
                      bool ascending, int definition);
    int CompareNodes(report_tree_node *a, report_tree_node *b, int definition) const;
    bool FilterTree(const std::string &filter, report_tree_node *node, bool parentMatched,
                    int first, int last);
    void NotifyGetDispInfo(structITEM &entry, int item, int definition, uint32_t mask) const;
    structITEM NewItem() const;

    parent_fn m_parent;
    uint32_t m_style = 0;
    std::vector<structSUBITEM> m_columns;
    report_header_state m_header;
    int m_totalWidth = 0;

    std::vector<structITEM> m_items;
    structITEM m_editRow;
    std::vector<int> m_rows;
    mutable std::vector<int> m_itemToRow;
    mutable bool m_rowMapDirty = true;
    std::vector<int> m_selected;
    int m_focusRow = -2;
    int m_focusColumn = -1;
    int m_anchor = -2;
    int m_visibleCount = 0;
    bool m_redraw = true;
    bool m_ensureFocusPending = false;

    std::vector<std::unique_ptr<report_tree_node>> m_nodes;
    report_tree_node m_root;

    int m_virtualCount = 0;
    mutable std::vector<structITEM> m_cache;
    mutable std::vector<int> m_cacheOwner;
    mutable structITEM m_cacheEditRow;
    mutable bool m_cacheEditRowFilled = false;

    int m_margin = 3;
    int m_checkWidth = 8, m_checkHeight = 8;
    std::string m_emptyText;
    int m_gridStyle = 2;
    std::string m_sortTip;
    uint32_t m_notifyMask = 0xFFFFFFFFu;
    int m_useCache = 1;
    int m_previews = 1;
    int m_keepHScroll = 1;
    int m_checkStyle = 0;
    int m_imageMode = 0;
    uint32_t m_blendColor = 0xFFFFFF;
    intptr_t m_property14 = '\t';
};

// ---- Printing layout (0.01 mm units) ----

// The measure of a text in the print font.
using report_measure_fn = std::function<int(const std::string &)>;

struct report_print_column {
    std::string title; // with line feeds inserted
    int definition = 0;
    int x = 0;
    int width = 0;
    int page = 1; // page across, 1-based
    int breaks = 0;
};

struct report_print_layout {
    int lineHeight = 0;
    int startX = 0;
    int rightLimit = 0;
    int linesPerPage = 1;
    int pagesAcross = 1;
    int pagesDown = 1;
    int extraTitleLines = 0;
    std::vector<report_print_column> columns;
    std::vector<int> pageStarts; // first item of each page down
    int MaxPage() const { return pagesAcross * pagesDown; }
    // Page p (1-based) as page across (1-based) and page down (0-based).
    void PagePlace(int page, int *across, int *down) const;
};

// Breaks a title after blanks and slashes so that its lines are no wider than the content
// width; pieces no wider than minWidth are never broken off. contentWidth grows to a line that
// had to be wider; breaks receives the number of line feeds inserted.
std::string report_wrap_title(const std::string &title, int &contentWidth, int minWidth,
                              const report_measure_fn &measure, int *breaks);

// Lays out the columns and pages of a print of the model: page width and height in 0.01 mm,
// margins of 1000 each; extraLines are further lines under the header block (a message line).
report_print_layout report_print_measure(const CReportModel &model, int pageWidth,
                                         int pageHeight, int lineHeight,
                                         const report_measure_fn &measure, int extraLines = 0);

// The cell's non-empty lines, trimmed, split at line feeds.
std::vector<std::string> report_cell_lines(const std::string &text);

// Writes lines (UTF-8) to path as Windows-1250 through a temporary file in the same folder.
// 0 on success, else the message id to show: 1190 open failed, 1191 a write failed, 1192 the
// close failed (no partial file is left behind).
int report_export_file(const std::string &path, const std::vector<std::string> &lines);
// Whether a path names a CSV file (at least 5 characters, ending in ".CSV" in any case).
bool report_export_is_csv(const std::string &path);
