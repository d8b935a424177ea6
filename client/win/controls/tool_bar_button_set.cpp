/*
 * Turns a constant table of rows into tool bar buttons, filtered by the choice stored in the
 * client configuration, and supplies the graph pane's table and hand-drawn icons. Create stores
 * its arguments and obtains the bar; UpdateButtons must then be called to fill it, and again after
 * the stored choice changes. A rebuild deletes the old actions, returns their command ids to the
 * pool and walks the table, recording in rows_ which row each new id stands for; Lookup reads that
 * map when a command arrives. The walks know no length and stop at the CUSTOMIZE_END row.
 */
#include "controls/tool_bar_button_set.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "controls/controls_string_ids.h"
#include "controls/view_frame.h"
#include "ui/command.h"
#include "ui/resources.h"
#include "ui/strings.h"

namespace {

// The texts of the time-range buttons are the presets' (the logged-data folder's table).
constexpr int32_t buttons_range_all = 2427;
constexpr int32_t buttons_range_hour = 2431;
constexpr int32_t buttons_range_6_hours = 2432;
constexpr int32_t buttons_range_12_hours = 2433;
constexpr int32_t buttons_range_day = 2434;
constexpr int32_t buttons_range_7_days = 2708;
constexpr int32_t buttons_range_last_week = 2435;
constexpr int32_t buttons_range_4_weeks = 2436;
constexpr int32_t buttons_range_last_month = 2709;
constexpr int32_t buttons_range_today = 2437;
constexpr int32_t buttons_range_yesterday = 2438;

// The icons' resource ids.
enum : int32_t {
    buttons_icon_legend = 165,
    buttons_icon_range = 269,
    buttons_icon_settings = 275,
    buttons_icon_global = 314,
    buttons_icon_info = 3517,
    buttons_icon_min_max = 3518,
    buttons_icon_description = 3519,
    buttons_icon_zoom_in = 3520,
    buttons_icon_zoom_out = 3521,
    buttons_icon_comment = 3522,
    buttons_icon_print = 3523,
    buttons_icon_choose = 3524,
};

// The tool bar's styles as the frame reads them.
constexpr unsigned buttons_tbstyle_tooltips = 0x0100;
constexpr unsigned buttons_cbrs_border_top = 0x0200;
constexpr unsigned buttons_cbrs_flyby = 0x0800;
constexpr unsigned buttons_cbrs_size_fixed = 0x4000;

// True for the rows whose visibility depends on the stored choice. The special ids are negative
// because 0 is already a real action number. CUSTOMIZE_END would pass as well, so callers test for
// the end of the table first.
bool buttons_offered(const customize_item_t &e) { return e.id != CUSTOMIZE_SELF && e.id != CUSTOMIZE_SEPARATOR; }

// Both zoom icons share this picture: the horizontal stroke in the lens is the minus, and the
// vertical stroke added for plus turns it into a cross. The handle comes after the lens so that
// its round cap lies over the rim.
void buttons_magnifier(QPainter &p, bool plus)
{
    p.setPen(QPen(QColor(40, 40, 40), 1.6));
    p.setBrush(QColor(210, 235, 255));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(QColor(120, 70, 20), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    p.setPen(QPen(QColor(0, 0, 0), 1.4));
    p.drawLine(QPointF(3.8, 6), QPointF(8.2, 6));
    if (plus) p.drawLine(QPointF(6, 3.8), QPointF(6, 8.2));
}

// Our own pictures of the graph pane's buttons, 16x16 on a transparent ground.
QPixmap buttons_draw(int32_t icon)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case buttons_icon_choose: // a list of ticked lines
        p.setPen(QPen(QColor(0, 128, 0), 1.5));
        for (int y : {3, 8, 13}) p.drawPolyline(QPolygonF({QPointF(1, y - 1), QPointF(2.5, y + 0.5), QPointF(5, y - 2)}));
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        for (int y : {3, 8, 13}) p.drawLine(7, y, 15, y);
        break;
    case buttons_icon_settings: { // a gear
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 90, 110));
        p.translate(8, 8);
        // Eight steps of 45 degrees make a full turn. Each tooth reaches from 7.5 to 3.5 pixels
        // off the centre and the disc of radius 5 drawn next covers the inner end, so 2.5 pixels
        // of it stay visible.
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-1.3, -7.5, 2.6, 4));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 5, 5);
        p.setBrush(QColor(230, 230, 230));
        p.drawEllipse(QPointF(0, 0), 2, 2);
        break;
    }
    case buttons_icon_global: // a globe
        p.setPen(QPen(QColor(0, 70, 140), 1.2));
        p.setBrush(QColor(120, 190, 240));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.drawLine(QPointF(3, 4.5), QPointF(13, 4.5));
        p.drawLine(QPointF(3, 11.5), QPointF(13, 11.5));
        break;
    case buttons_icon_info: { // "i" in a blue disc
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 200));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 4.5), 1.4, 1.4);
        p.drawRect(QRectF(6.8, 7, 2.4, 6));
        break;
    }
    case buttons_icon_legend: // a framed key of three coloured lines
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        for (const auto &[y, colour] : {std::pair{4, QColor(220, 0, 0)}, std::pair{8, QColor(0, 150, 0)}, std::pair{12, QColor(0, 0, 220)}}) {
            p.setPen(QPen(colour, 2));
            p.drawLine(3, y, 7, y);
            p.setPen(QPen(QColor(100, 100, 100), 1));
            p.drawLine(9, y, 13, y);
        }
        break;
    case buttons_icon_min_max: // the maximum, average and minimum over a curve
        p.setPen(QPen(QColor(200, 0, 0), 1.2));
        p.drawLine(1, 2, 15, 2);
        p.setPen(QPen(QColor(0, 0, 200), 1.2));
        p.drawLine(1, 14, 15, 14);
        p.setPen(QPen(QColor(0, 140, 0), 1.2, Qt::DashLine));
        p.drawLine(1, 8, 15, 8);
        p.setPen(QPen(QColor(40, 40, 40), 1.4));
        p.drawPolyline(QPolygonF({QPointF(1, 10), QPointF(4, 3), QPointF(8, 12), QPointF(11, 4), QPointF(15, 13)}));
        break;
    case buttons_icon_description: // text lines under a heading
        p.setPen(QPen(QColor(20, 20, 20), 2));
        p.drawLine(2, 3, 14, 3);
        p.setPen(QPen(QColor(90, 90, 90), 1.2));
        for (int y : {7, 10, 13}) p.drawLine(2, y, y == 13 ? 9 : 14, y);
        break;
    case buttons_icon_zoom_in:
    case buttons_icon_zoom_out:
        buttons_magnifier(p, icon == buttons_icon_zoom_in);
        break;
    case buttons_icon_range: // a clock
        p.setPen(QPen(QColor(40, 40, 40), 1.2));
        p.setBrush(QColor(255, 250, 210));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(QColor(0, 0, 0), 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(8, 3.5));
        p.drawLine(QPointF(8, 8), QPointF(11.5, 9.5));
        break;
    case buttons_icon_comment: { // a speech bubble
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(0.5, 1.5, 15, 10), 3, 3);
        // The tail is a second subpath that starts at y 11, just inside the body, whose lower edge
        // is at 11.5. The overlap lets simplified() merge the two before the pen strokes the
        // outline.
        bubble.moveTo(4, 11);
        bubble.lineTo(3, 15);
        bubble.lineTo(8, 11);
        p.setPen(QPen(QColor(120, 100, 0), 1));
        p.setBrush(QColor(255, 235, 120));
        p.drawPath(bubble.simplified());
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.drawLine(3, 5, 13, 5);
        p.drawLine(3, 8, 10, 8);
        break;
    }
    case buttons_icon_print: // a printer with its sheet
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        // Drawing order gives the depth here: the body covers the foot of the upper sheet, and the
        // lower sheet then covers the body's bottom edge.
        p.drawRect(QRectF(4.5, 0.5, 7, 6));
        p.setBrush(QColor(150, 150, 160));
        p.drawRect(QRectF(0.5, 6.5, 15, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 10.5, 9, 5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 180, 0));
        p.drawRect(QRectF(12, 8, 2, 1.5));
        break;
    // An id without a drawing gives a null pixmap, which ToolBarButtonIcon takes as the sign to
    // register nothing.
    default:
        p.end();
        return QPixmap();
    }
    // Ended by hand because the painter lives until the function returns, and pm should not still
    // be painted on when it is handed out.
    p.end();
    return pm;
}

} // namespace

// Row order is the order on the bar. The ids are the keys of the stored choice, so renumbering a
// row would attach a user's saved setting to another button. The time-range rows run from
// GRAPH_TB_RANGE_FIRST to GRAPH_TB_RANGE_LAST, share one icon and are hidden by default. A new row
// must stand before CUSTOMIZE_END, or the walks do not reach it.
const customize_item_t kGraphToolBarButtons[] = {
    {CUSTOMIZE_SELF, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_TB_CHOOSE_BUTTONS, buttons_icon_choose, 1},
    {CUSTOMIZE_SEPARATOR, CUSTOMIZE_GROUP_OTHER, 0, 0, 0},
    {GRAPH_TB_SETTINGS, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_GRAPH_TB_SETTINGS, buttons_icon_settings, 1},
    {GRAPH_TB_GLOBAL_OPTIONS, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_GRAPH_TB_GLOBAL_OPTIONS, buttons_icon_global, 1},
    {CUSTOMIZE_SEPARATOR, CUSTOMIZE_GROUP_OTHER, 0, 0, 0},
    {GRAPH_TB_INFO, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_GRAPH_TB_INFO, buttons_icon_info, 1},
    {GRAPH_TB_LEGEND, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_GRAPH_TB_LEGEND, buttons_icon_legend, 1},
    {GRAPH_TB_MIN_MAX, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_GRAPH_TB_MIN_MAX, buttons_icon_min_max, 1},
    {GRAPH_TB_DESCRIPTION, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_GRAPH_TB_DESCRIPTION, buttons_icon_description, 1},
    {CUSTOMIZE_SEPARATOR, CUSTOMIZE_GROUP_OTHER, 0, 0, 0},
    {GRAPH_TB_ZOOM_IN, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_GRAPH_TB_ZOOM_IN, buttons_icon_zoom_in, 1},
    {GRAPH_TB_ZOOM_OUT, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_GRAPH_TB_ZOOM_OUT, buttons_icon_zoom_out, 1},
    {CUSTOMIZE_SEPARATOR, CUSTOMIZE_GROUP_OTHER, 0, 0, 0},
    {10, CUSTOMIZE_GROUP_TIME, buttons_range_all, buttons_icon_range, 0},
    {11, CUSTOMIZE_GROUP_TIME, buttons_range_hour, buttons_icon_range, 0},
    {12, CUSTOMIZE_GROUP_TIME, buttons_range_6_hours, buttons_icon_range, 0},
    {13, CUSTOMIZE_GROUP_TIME, buttons_range_12_hours, buttons_icon_range, 0},
    {14, CUSTOMIZE_GROUP_TIME, buttons_range_day, buttons_icon_range, 0},
    {15, CUSTOMIZE_GROUP_TIME, buttons_range_7_days, buttons_icon_range, 0},
    {16, CUSTOMIZE_GROUP_TIME, buttons_range_last_week, buttons_icon_range, 0},
    {17, CUSTOMIZE_GROUP_TIME, buttons_range_4_weeks, buttons_icon_range, 0},
    {18, CUSTOMIZE_GROUP_TIME, buttons_range_last_month, buttons_icon_range, 0},
    {19, CUSTOMIZE_GROUP_TIME, buttons_range_today, buttons_icon_range, 0},
    {20, CUSTOMIZE_GROUP_TIME, buttons_range_yesterday, buttons_icon_range, 0},
    {CUSTOMIZE_SEPARATOR, CUSTOMIZE_GROUP_OTHER, 0, 0, 0},
    {GRAPH_TB_COMMENT, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_GRAPH_TB_COMMENT, buttons_icon_comment, 1},
    {GRAPH_TB_PRINT, CUSTOMIZE_GROUP_BASIC, vqxw::IDS_MAINFRM_TB_PRINT, buttons_icon_print, 1},
    {CUSTOMIZE_END, CUSTOMIZE_GROUP_OTHER, 0, 0, 0},
};

// Applies the same visibility test as UpdateButtons but keeps each separator, even where hidden
// rows leave two side by side. A null table gives an empty result.
std::vector<customize_item_t> CustomizeShownItems(const customize_item_t *table, int kind,
                                                  const CClientConfig &config)
{
    std::vector<customize_item_t> shown;
    for (const customize_item_t *e = table; e != nullptr && e->id != CUSTOMIZE_END; e++)
        if (!buttons_offered(*e) || config.GetCustomizeEnable(kind, e->id, e->def != 0)) shown.push_back(*e);
    return shown;
}

// Looks in the bitmap registry first, so a registered picture takes precedence over the drawn one.
// A drawing is registered under its id after it is made, and later calls find it there instead of
// painting it again. Ids of 0 or less, such as the 0 in separator rows, give a null pixmap.
QPixmap ToolBarButtonIcon(int32_t icon)
{
    if (icon <= 0) return QPixmap();
    QPixmap registered = vqxw::load_bitmap(static_cast<unsigned>(icon));
    if (!registered.isNull()) return registered;
    QPixmap drawn = buttons_draw(icon);
    if (!drawn.isNull()) vqxw::register_bitmap(static_cast<unsigned>(icon), drawn);
    return drawn;
}

// Calls the pool's release function for the ids still held, so whatever that function refers to
// has to outlive this object.
CToolBarButtonSet::~CToolBarButtonSet() { ReleaseIds(); }

// The members are stored before the checks, so after a false return the object has its table but
// no new bar. No button is made here.
bool CToolBarButtonSet::Create(const customize_item_t *table, CViewFrame *frame, id_pool pool,
                               CClientConfig *config, int kind)
{
    table_ = table;
    frame_ = frame;
    pool_ = std::move(pool);
    config_ = config != nullptr ? config : GetClientConfig();
    kind_ = kind;
    if (frame_ == nullptr) return false;
    bar_ = frame_->CreateToolBar(0, CChildFrame::kTbStyleFlat | CChildFrame::kTbStyleList | buttons_tbstyle_tooltips,
                                 CChildFrame::kCbrsAlignBottom | buttons_cbrs_border_top | buttons_cbrs_flyby |
                                     CChildFrame::kCbrsTooltips | buttons_cbrs_size_fixed,
                                 0, 0);
    if (bar_ == nullptr) return false;
    bar_->setIconSize(QSize(16, 16));
    return true;
}

// An id of 0 marks a row for which the pool had none free, so it is skipped rather than given
// back. Both containers are emptied together, since an id left in rows_ could be handed to another
// owner and still be found by Lookup.
void CToolBarButtonSet::ReleaseIds()
{
    for (const unsigned id : ids_)
        if (id > 0 && pool_.release) pool_.release(id);
    ids_.clear();
    rows_.clear();
}

// Command ids do not survive this call: a row may get a different one each time, so callers should
// keep the row's id and not the command id. bar_ is a QPointer and turns null when the bar is
// destroyed, in which case the call does nothing.
void CToolBarButtonSet::UpdateButtons()
{
    if (config_ == nullptr || bar_ == nullptr || frame_ == nullptr) return;
    // The old buttons from the last to the first, their ids back to the pool.
    const QList<QAction *> old = bar_->actions();
    // The list is a copy, so removing actions from the bar does not disturb the iteration.
    // removeAction only detaches an action; the delete frees it, separators included.
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        bar_->removeAction(*it);
        delete *it;
    }
    // Comes after the old actions are gone, so no button still carries an id that the pool may
    // hand out again below.
    ReleaseIds();
    bool last_was_separator = false;
    for (const customize_item_t *row = table_; row != nullptr && row->id != CUSTOMIZE_END; ++row) {
        // Taken before the visibility check, so the number of ids requested depends on the table
        // alone: the graph table asks for 27 at each rebuild, however few buttons are shown. When
        // the pool is empty the row still gets its button, with id 0, but Lookup will not find it.
        const unsigned id = pool_.alloc ? pool_.alloc() : 0;
        ids_.push_back(id);
        if (id > 0) rows_[id] = *row;
        if (row->id == CUSTOMIZE_SEPARATOR) {
            // Collapses separators that meet because the rows between them are hidden. With the
            // default choice the eleven time-range rows are missing, so the separator after them
            // follows the one after the zoom buttons directly and is dropped: four of the table's
            // five are drawn.
            if (!last_was_separator) {
                bar_->addSeparator();
                last_was_separator = true;
            }
            continue;
        }
        // Leaves last_was_separator as it is, since a hidden row does not part two separators.
        if (buttons_offered(*row) && !config_->GetCustomizeEnable(kind_, row->id, row->def != 0)) continue;
        QAction *action = frame_->Commands().add_action(bar_, id, vqxw::load_string(static_cast<unsigned>(row->caption)));
        action->setIcon(QIcon(ToolBarButtonIcon(row->icon)));
        action->setToolTip(action->text());
        last_was_separator = false;
    }
    frame_->Commands().update_tool_bars();
}

// Also succeeds for separators and hidden rows, as they hold ids too. A null row just tests
// whether the id belongs to the set, and on failure *row is left untouched.
bool CToolBarButtonSet::Lookup(unsigned id, customize_item_t *row) const
{
    const auto it = rows_.find(id);
    if (id == 0 || it == rows_.end()) return false;
    if (row != nullptr) *row = it->second;
    return true;
}
