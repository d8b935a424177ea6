// The tool bar of a view's frame built from a constant table of buttons whose shown set the
// user chooses (the choice dialog of the shell, CDialogCustomizeOptions, lists the same table
// and stores the ticks in the client configuration).
//
// A table is an array of customize_item_t ended by CUSTOMIZE_END; beside ordinary buttons it
// holds the button that opens the choice (CUSTOMIZE_SELF, always shown) and separators.
// CToolBarButtonSet makes the frame's first tool bar, gives every row a command id from the
// dynamic range (the site list's pool, handed in), maps the ids back to the rows (Lookup) and
// rebuilds the buttons after the choice changed (UpdateButtons). The owner routes the dynamic
// range of its frame's commands and switches on the row's id.
//
// The one table is the graph pane's (kGraphToolBarButtons); its icons are pictures of our own,
// drawn at first use (ToolBarButtonIcon) unless a bitmap of the id was registered.
//
// User-interface thread only.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QToolBar>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class CClientConfig;
class CViewFrame;

// One row of a button table.
struct customize_item_t {
    int32_t id;      // the owner's action number, stored in the configuration
    int32_t group;   // CUSTOMIZE_GROUP_*
    int32_t caption; // string id of its text
    int32_t icon;    // the button's image
    int32_t def;     // shown by default (0 or 1)
};
constexpr int32_t CUSTOMIZE_END = -1;
// Rows that are never offered in the choice: the choice's own button and separators.
constexpr int32_t CUSTOMIZE_SELF = -2;
constexpr int32_t CUSTOMIZE_SEPARATOR = -3;
enum { CUSTOMIZE_GROUP_BASIC = 1, CUSTOMIZE_GROUP_TIME = 2, CUSTOMIZE_GROUP_OTHER = 3 };
// The chart of logged data: the one kind whose choice is stored (customize_options/graph).
constexpr int CUSTOMIZE_KIND_GRAPH = 0;

// The rows of table a tool bar of that kind shows, in table order: the rows never offered
// always, the others when the stored choice (else their default) shows them.
std::vector<customize_item_t> CustomizeShownItems(const customize_item_t *table, int kind,
                                                  const CClientConfig &config);

// The graph pane's buttons, ended by CUSTOMIZE_END; the action numbers are the pane's.
enum graph_tool_bar_action : int32_t {
    GRAPH_TB_SETTINGS = 0,
    GRAPH_TB_GLOBAL_OPTIONS = 1,
    GRAPH_TB_COMMENT = 2,
    GRAPH_TB_INFO = 3,
    GRAPH_TB_LEGEND = 4,
    GRAPH_TB_DESCRIPTION = 5,
    GRAPH_TB_ZOOM_IN = 6,
    GRAPH_TB_ZOOM_OUT = 7,
    GRAPH_TB_PRINT = 8,
    GRAPH_TB_MIN_MAX = 9,
    // 10-20: the time-range presets 0 and 4-13, in that order.
    GRAPH_TB_RANGE_FIRST = 10,
    GRAPH_TB_RANGE_LAST = 20,
};
extern const customize_item_t kGraphToolBarButtons[];

// The 16x16 image of a button's icon id: a registered bitmap of that id, else our own drawing
// of the graph pane's icons (null for an id we do not draw).
QPixmap ToolBarButtonIcon(int32_t icon);

class CToolBarButtonSet {
public:
    // The dynamic command ids: alloc gives the first free one (0 when none is free), release
    // gives one back.
    struct id_pool {
        std::function<unsigned()> alloc;
        std::function<void(unsigned)> release;
    };

    CToolBarButtonSet() = default;
    ~CToolBarButtonSet();
    CToolBarButtonSet(const CToolBarButtonSet &) = delete;
    CToolBarButtonSet &operator=(const CToolBarButtonSet &) = delete;

    // Keeps the table and makes the frame's first tool bar (flat, texts beside the images, at
    // the bottom); false when the frame gives none. The choice is config's (the application's
    // when null) of the kind.
    bool Create(const customize_item_t *table, CViewFrame *frame, id_pool pool,
                CClientConfig *config = nullptr, int kind = CUSTOMIZE_KIND_GRAPH);
    // Rebuilds the buttons: the old ids go back to the pool, every row takes a new one
    // (separators and hidden rows too), the shown rows become buttons with their icon and
    // text, and a separator only after a button. Nothing without a configuration.
    void UpdateButtons();
    // The row of a command id of the set.
    bool Lookup(unsigned id, customize_item_t *row) const;

    QToolBar *ToolBar() const { return bar_; }

private:
    void ReleaseIds();

    const customize_item_t *table_ = nullptr;
    CViewFrame *frame_ = nullptr;
    CClientConfig *config_ = nullptr;
    int kind_ = CUSTOMIZE_KIND_GRAPH;
    id_pool pool_;
    QPointer<QToolBar> bar_; // the frame's
    std::map<unsigned, customize_item_t> rows_;
    std::vector<unsigned> ids_;
};
