// The column overviews of a site's climate controllers: one column of value cells per
// controller of one type, side by side in front of a fixed column of row labels (the view's
// form), with a "Menu" button under each column that opens the controller's command menu.
// The views belong to the site's pseudo device (CDeviceCommon) and show every controller of
// their type the logged user may see, in the site's device-list order.
//
// The mechanism is written once here: finding the controllers, building the columns in dialog
// units of the view's font, laying them out from the first visible column, the horizontal
// scroll bar that selects the first visible column (it never scrolls the cells), keys and
// wheel, the refresh under each controller's device lock, the "Menu" buttons. A model view
// gives the geometry, the cells of one column and the presenter that turns a controller's
// record into the cells' looks.
//
// A column keeps its controller's device number, never the device object: every use finds the
// object again in the site's device list, so a device list rebuilt while the view is open
// leaves no dangling pointer; a controller that is gone loses its column. Each "Menu" button
// carries its column's device number.
//
// Threads: user-interface thread only. A controller's record is read while its device lock is
// held, one column at a time.
#pragma once

#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "controls/value_cell.h"
#include "device/view_device_data.h"
#include "ui/dialog_units.h"

class CDeviceGeneric;
class QMenu;
class QScrollArea;
class QScrollBar;
namespace vqxw {
class doc_template_registry;
}

// Scroll codes of the horizontal column bar (the bar's actions, the keys and the wheel).
enum site_scroll_code : int {
    SITE_SB_LINELEFT = 0,
    SITE_SB_LINERIGHT = 1,
    SITE_SB_PAGELEFT = 2,
    SITE_SB_PAGERIGHT = 3,
    SITE_SB_THUMBPOSITION = 4,
    SITE_SB_THUMBTRACK = 5,
    SITE_SB_LEFT = 6,
    SITE_SB_RIGHT = 7,
    SITE_SB_ENDSCROLL = 8,
};

// What a column bar's scroll gives: the bar's new position and the first visible column.
struct site_scroll_t {
    bool moved = false; // false: nothing happens
    int position = 0;
    int first = 0;
};

// One scroll of the column bar: n columns of step units behind a label area of label units,
// s pixels per dialog unit, the client width in pixels, the bar's range (minimum, limit) and
// position, the code and the thumb position a thumb code carries.
site_scroll_t SiteOverviewScroll(int n, int step, int label, double s, int client_width,
                                 int minimum, int limit, int position, int code, int track);

// Where a cell lies in its column (dialog units) and how it looks before any refresh.
enum class site_cell_part : uint8_t { head, full, level, mode };
struct site_cell_place {
    int top;
    int height;
    int align; // 0 left, 1 centred, 2 right
    bool framed;
    site_cell_part part;
};

// What a refresh does with one cell; a member left at its default leaves that part unchanged.
struct site_cell_t {
    bool shown = true;
    bool enabled = false;
    bool set_text = false;
    std::string text;
    bool set_colors = false;
    uint32_t text_colour = 0;
    uint32_t background = 0;
    bool set_alarm = false;
    bool alarm = false;
    bool default_colors = false;

    static site_cell_t Text(std::string t, bool enabled = true)
    {
        site_cell_t c;
        c.enabled = enabled;
        c.set_text = true;
        c.text = std::move(t);
        return c;
    }
};

// The geometry of an overview (dialog units of the view's font).
struct site_overview_geometry {
    int label_width;  // the row labels' area
    int step;         // from one column to the next
    int column_width; // of one column
    int height;       // of the whole view
    int button_top;   // the "Menu" button, 15 units high
};

// A run-time value cell of an overview: a value cell with its control id, created at a
// dialog-unit rectangle of its parent, optionally with the sunken static edge.
template <class Base> class CSiteResultDisplay : public Base {
public:
    explicit CSiteResultDisplay(QWidget *parent = nullptr) : Base(parent) {}
    ~CSiteResultDisplay() override = default;

    bool Create(QWidget *parent, int align, bool framed, const QRect &du_rect, int id,
                const vqxw::dialog_units &units)
    {
        id_ = id;
        framed_ = framed;
        this->setParent(parent);
        this->setObjectName(QStringLiteral("id%1").arg(id));
        this->SetAlignment(align);
        this->setGeometry(units.rect(du_rect.x(), du_rect.y(), du_rect.width(), du_rect.height()));
        this->setFont(parent != nullptr ? parent->font() : this->font());
        this->ClearText();
        this->show();
        return true;
    }
    int Id() const { return id_; }
    bool Framed() const { return framed_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int id_ = 0;
    bool framed_ = false;
};

// Paints the sunken static edge round a widget's rectangle.
void SitePaintStaticEdge(QWidget *cell);

template <class Base> void CSiteResultDisplay<Base>::paintEvent(QPaintEvent *event)
{
    Base::paintEvent(event);
    if (framed_)
        SitePaintStaticEdge(this);
}

// The controller walk: the devices of the site's list of the type that the logged user may
// see (rights of kind 2 on input 0), in list order, by device number.
std::vector<int> SiteControllersOfType(CSite &site, const std::vector<int> &types);

// The window's title in its document, on itself and on its frame (when in one).
void SiteViewSetTitle(CViewDeviceData &view, const QString &title);
// Once the view is in its frame (fitted still false): after the frame's own layout has run,
// the frame grown to the view's size hint unless maximised; fitted is set then.
void SiteViewFitFrameOnce(CViewDeviceData &view, bool &fitted);
// WM_SAVE_VIEW_STATE of a window opened by a command of the site's pseudo device: the view's
// record (lparam, none when 0) kept as a site overview of that command.
void SiteViewSaveState(const CViewDeviceData &view, intptr_t lparam, int command);
// The first size bytes of the device's current record into out; false (out untouched) when
// it has no record or a shorter one. Called under the device's lock.
bool SiteDeviceRecord(CDeviceGeneric &device, void *out, size_t size);

class CViewSiteColumns : public CViewDeviceData {
    Q_OBJECT
public:
    // The first "Menu" button's id and how many buttons open a menu.
    static constexpr int kMenuFirstId = 10000;
    static constexpr int kMenuIds = 100;
    static constexpr int kCellFirstId = 100;

    struct column_t {
        int device = 0; // the controller's device number
        std::vector<CStaticTextDisplay *> cells;
        QPushButton *menu = nullptr;
    };

    CViewSiteColumns(CDocDevice &document, unsigned dialog_id, int device_type, int command,
                     unsigned title_id, const site_overview_geometry &geometry,
                     std::vector<site_cell_place> cells);
    ~CViewSiteColumns() override;

    // One scroll of the column bar (a site_scroll_code; track: the thumb's position).
    void OnHScroll(int code, int track = 0);
    // The columns laid out from the first visible one (clamped).
    void LayoutColumns(int first);

    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    const column_t &Column(int k) const { return columns_[static_cast<size_t>(k)]; }
    int FirstColumn() const { return first_; }
    QScrollBar *ColumnBar() const { return bar_; }
    QWidget *Canvas() const { return canvas_; }
    const vqxw::dialog_units &Units() const { return units_; }
    const site_overview_geometry &Geometry() const { return geometry_; }

    // The "Menu" button of an id: the controller's menu at the cursor (nothing when the id is
    // outside the buttons' range or its controller is gone).
    void OnMenuButton(int id);
    // How the controller's menu is shown (tests give their own; default: at the cursor, the
    // chosen command routed through the site).
    std::function<void(QMenu &menu, CDeviceGeneric &device)> show_menu;

    QSize sizeHint() const override;
    // A data change refreshes the columns alone: the view reads no record of the site's
    // pseudo device (whose object a device list rebuild replaces).
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    // The model's cells of one column, a presenter's result: one look per cell place, under
    // the controller's device lock (state_ok: the device state's code is 0).
    virtual std::vector<site_cell_t> PresentColumn(CDeviceGeneric &device, bool state_ok) = 0;
    // A new cell of the model's class, created in the canvas at a dialog-unit rectangle.
    virtual CStaticTextDisplay *MakeCell(const site_cell_place &place, const QRect &du_rect,
                                         int id) = 0;
    // The unit labels' texts before the columns are refreshed.
    virtual void UpdateLabels() {}
    // The labels of these ids in the canvas show the temperature unit.
    void SetTempUnitLabels(std::initializer_list<int> ids);
    // MakeCell's cell of class Cell, created in the canvas at a dialog-unit rectangle.
    template <class Cell>
    CStaticTextDisplay *NewCell(const site_cell_place &place, const QRect &du_rect, int id)
    {
        auto *cell = new Cell;
        cell->Create(Canvas(), place.align, place.framed, du_rect, id, Units());
        return cell;
    }
    // The form of the row labels in the canvas (the model's .ui); called once.
    virtual void SetupForm(QWidget *canvas) = 0;

    bool InitView() override;
    bool UpdateView(bool device_ok) override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void RefreshColumns();
    void BuildColumns();
    void DropColumn(size_t k);
    void RefreshColumn(column_t &column);
    void ApplyCell(CStaticTextDisplay *cell, const site_cell_t &look);
    void UpdateBar();
    // Places the form's labels by their dialog-unit rectangles ("duRect" properties).
    void PlaceForm();
    bool HandleKey(int key);

    int device_type_;
    int command_;
    unsigned title_id_;
    site_overview_geometry geometry_;
    std::vector<site_cell_place> places_;
    vqxw::dialog_units units_;
    std::vector<column_t> columns_;
    int first_ = 0;
    int last_layout_ = -1;
    QScrollArea *area_ = nullptr;
    QWidget *canvas_ = nullptr;
    QScrollBar *bar_ = nullptr;
    bool lock_failed_ = false; // a failure logged, no refresh without one since
    bool pass_failed_ = false;
    bool built_ = false;
};
