// The column overviews of a site's climate controllers (site_overview.h).
#include "climate/site_overview.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <system_error>

#include "client/device.h"
#include "common/log.h"
#include "common/units.h"
#include "controls/child_frame.h"
#include "controls/folder_dialog.h"
#include "controls/profile_view.h"
#include "climate/climate_string_ids.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/view_helpers.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "ui/message.h"
#include "ui/strings.h"

namespace {

// Shows one column of cells per permitted controller of a type, and keeps the columns current and
// scrollable. InitView places the row labels, builds the columns, lays them out and sizes the bar.
// Later data changes and UpdateView run RefreshColumns, which drops columns whose controller is
// gone and rereads the others, taking the menu lock before a device lock. Bar actions, keys and
// wheel turns meet in OnHScroll, where SiteOverviewScroll turns a scroll code into a bar position
// and a first column for LayoutColumns. These paths share columns_, and cell i of a column must
// stay matched to places_[i].
const char kOverviewLog[] = "siteview";

} // namespace

// Pure arithmetic on its arguments, with no widget involved. Lengths named step and label are
// dialog units, while client_width and the bar values are pixels; s converts between them.
site_scroll_t SiteOverviewScroll(int n, int step, int label, double s, int client_width,
                                 int minimum, int limit, int position, int code, int track)
{
    site_scroll_t out;
    const int w = step * n;
    // Both w and s are divisors below, so an overview without columns or a scale of zero ends here
    // with moved still false.
    if (w <= 0 || s == 0.0 || !std::isfinite(s))
        return out;
    // How many columns fit beside the labels. With n = 10, step = 50, label = 100, s = 2 and a
    // client of 695 pixels, fit is (695 - 200) / 100 = 4.95, so v is 4. A window too narrow for
    // even one column still counts as showing one.
    const double fit = double(n) * (double(client_width) - label * s) / (w * s);
    int v = fit >= 1.0 ? static_cast<int>(std::min(fit, double(n))) : 1;
    // Also keeps the divisors n - v and limit positive for the lines below.
    if (v >= n || limit <= 0)
        return out;
    // Bar pixels per column, rounded up so that n - v line steps are enough to reach the limit. In
    // the example limit is 1200 - 695 = 505 and d is 510 / 6 = 85: five steps give 425, and the
    // sixth snaps to 505.
    const int d = (limit + n - v - 1) / (n - v);
    const int page = d * v;
    int p = position;
    switch (code) {
    // The comparisons are made before stepping, so a step that would pass either end of the range
    // lands exactly on that end.
    case SITE_SB_LINELEFT: p = p < d + minimum ? minimum : p - d; break;
    case SITE_SB_LINERIGHT: p = p >= limit - d ? limit : p + d; break;
    case SITE_SB_PAGELEFT: p = p < page + minimum ? minimum : p - page; break;
    case SITE_SB_PAGERIGHT: p = p >= limit - page ? limit : p + page; break;
    case SITE_SB_THUMBPOSITION:
    case SITE_SB_THUMBTRACK: p = track; break;
    case SITE_SB_LEFT: p = minimum; break;
    case SITE_SB_RIGHT: p = limit; break;
    // SITE_SB_ENDSCROLL comes here: the position stays, and the first column is worked out from it
    // again.
    default: break;
    }
    int first = 0;
    if (w > label) {
        // Maps the bar position onto the n - v possible first columns, rounded to the nearest. In
        // the example position 85 gives 6 * 85 / 505 + 0.5 = 1.51, so column 1 leads; position 505
        // gives 6, which leaves columns 6 to 9 in view.
        first = static_cast<int>(double(n - v) * p / limit + 0.5);
        first = std::clamp(first, 0, n - 1);
    }
    out.moved = true;
    out.position = p;
    out.first = first;
    return out;
}

// Opens a painter on the widget, so it may only be called from that widget's paint event, as
// CSiteResultDisplay does after its base has painted.
void SitePaintStaticEdge(QWidget *cell)
{
    QPainter p(cell);
    // One pixel less each way, because a line drawn at x = width or y = height would fall outside
    // the widget.
    const QRect r = cell->rect().adjusted(0, 0, -1, -1);
    const QPalette &pal = cell->palette();
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn after the dark lines, so the two corners where the colours meet, bottom left and top
    // right, end up light.
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

std::vector<int> SiteControllersOfType(CSite &site, const std::vector<int> &types)
{
    std::vector<int> out;
    CSiteMenu *menu = site.Menu();
    if (menu == nullptr)
        return out;
    std::vector<int> candidates;
    {
        // The lock covers only the walk through the device list. Plain device numbers are carried
        // out of the block, and the rights are checked after the lock has been released.
        std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
        for (const auto &item : menu->Devices()) {
            auto *device = dynamic_cast<CDeviceGeneric *>(item->device.get());
            if (device == nullptr || !device->HasLibraryDevice())
                continue;
            if (std::find(types.begin(), types.end(), device->GetType()) != types.end())
                candidates.push_back(device->GetId());
        }
    }
    for (int id : candidates)
        if (site.Config().CheckDeviceRights(static_cast<uint32_t>(id), 0, 2))
            out.push_back(id);
    return out;
}

void SiteViewSetTitle(CViewDeviceData &view, const QString &title)
{
    view.Document().set_title(title);
    view.setWindowTitle(title);
    if (view.Frame() != nullptr)
        view.Frame()->setWindowTitle(title);
}

void SiteViewFitFrameOnce(CViewDeviceData &view, bool &fitted)
{
    if (fitted || view.Frame() == nullptr)
        return;
    // Set before the timer fires, so a second call in the meantime queues no second resize. It
    // also stays set when the frame turns out to be maximised, and no later attempt follows.
    fitted = true;
    // After the frame's own layout has run (its bars take their heights then).
    QTimer::singleShot(0, &view, [&view] {
        CChildFrame *frame = view.Frame();
        if (frame == nullptr || frame->isMaximized())
            return;
        // The frame only grows, each direction by itself. A view of 600 x 500 with a hint of 800 x
        // 400 adds 200 to the width and nothing to the height.
        const QSize grow = (view.sizeHint() - view.size()).expandedTo(QSize(0, 0));
        frame->resize((frame->size() + grow).expandedTo(frame->minimumSizeHint()));
    });
}

bool SiteDeviceRecord(CDeviceGeneric &device, void *out, size_t size)
{
    vqxc::device *d = device.LibraryDevice();
    if (d == nullptr || d->record() == nullptr || d->record_size() < size)
        return false;
    // A raw byte copy: out must have room for size bytes and be of a type that may be filled that
    // way.
    std::memcpy(out, d->record(), size);
    return true;
}

void SiteViewSaveState(const CViewDeviceData &view, intptr_t lparam, int command)
{
    if (lparam == 0)
        return;
    // The message carries the address of a ProfileWnd in lparam, and it is written in place.
    auto &record = *reinterpret_cast<CProfileView::ProfileWnd *>(lparam);
    view.CaptureViewState(record);
    // Written after CaptureViewState, so these two values stand whatever the capture has put
    // there.
    record.kind = CProfileView::kSiteOverview;
    record.command = command;
}

CViewSiteColumns::CViewSiteColumns(CDocDevice &document, unsigned dialog_id, int device_type,
                                   int command, unsigned title_id,
                                   const site_overview_geometry &geometry,
                                   std::vector<site_cell_place> cells)
    : CViewDeviceData(document, dialog_id), device_type_(device_type), command_(command),
      title_id_(title_id), geometry_(geometry), places_(std::move(cells)), units_(font())
{
    wantsToolBar = false;
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The canvas follows the viewport but never goes below its minimum size. Its minimum height
    // therefore brings the vertical scroll bar in a low window.
    area_->setWidgetResizable(true);
    canvas_ = new QWidget;
    canvas_->setObjectName(QStringLiteral("canvas"));
    canvas_->setMinimumHeight(units_.y(geometry_.height));
    area_->setWidget(canvas_);
    layout->addWidget(area_, 1);
    bar_ = new QScrollBar(Qt::Horizontal, this);
    bar_->setRange(0, 0);
    layout->addWidget(bar_);
    // Both the viewport and the area are filtered, so that wheel and key events reach the column
    // scrolling before the scroll area acts on them itself.
    area_->viewport()->installEventFilter(this);
    area_->installEventFilter(this);
    // Qt emits actionTriggered when the slider position has changed but the value has not. So
    // value() is still the old position here, and sliderPosition() is where the thumb wants to go.
    connect(bar_, &QScrollBar::actionTriggered, this, [this](int action) {
        int code = SITE_SB_ENDSCROLL;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = SITE_SB_LINELEFT; break;
        case QAbstractSlider::SliderSingleStepAdd: code = SITE_SB_LINERIGHT; break;
        case QAbstractSlider::SliderPageStepSub: code = SITE_SB_PAGELEFT; break;
        case QAbstractSlider::SliderPageStepAdd: code = SITE_SB_PAGERIGHT; break;
        case QAbstractSlider::SliderMove: code = SITE_SB_THUMBTRACK; break;
        case QAbstractSlider::SliderToMinimum: code = SITE_SB_LEFT; break;
        case QAbstractSlider::SliderToMaximum: code = SITE_SB_RIGHT; break;
        default: break;
        }
        const int before = bar_->value();
        const int track = bar_->sliderPosition();
        // The slider has moved its own way; the overview's step decides.
        bar_->blockSignals(true);
        // Puts the slider position back as well, so OnHScroll starts from the old position for
        // steps and gets the wanted one only through track.
        bar_->setValue(before);
        bar_->blockSignals(false);
        OnHScroll(code, track);
        // Qt sets the value from the slider position once this handler returns, so the two must
        // agree or the overview's choice would be overwritten.
        bar_->setSliderPosition(bar_->value());
    });
}

// Deletes the cells and buttons while their parent canvas still exists; each one leaves its
// parent's child list, so the canvas does not delete it again.
CViewSiteColumns::~CViewSiteColumns()
{
    for (size_t k = columns_.size(); k > 0; --k)
        DropColumn(k - 1);
}

// Only direct children with a "duRect" property are moved; widgets inside them and run-time cells,
// which carry no such property, keep their geometry.
void CViewSiteColumns::PlaceForm()
{
    for (QWidget *w : canvas_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant du = w->property("duRect");
        if (!du.isValid())
            continue;
        const QRect r = du.toRect();
        w->setGeometry(units_.rect(r.x(), r.y(), r.width(), r.height()));
        // Made after the frame showed the canvas: shown by hand.
        w->show();
    }
}

bool CViewSiteColumns::InitView()
{
    SetupForm(canvas_);
    PlaceForm();
    // Must come before the layout and the bar, since both work from the number of columns.
    BuildColumns();
    LayoutColumns(0);
    UpdateBar();
    const QString title = (Device() != nullptr ? Device()->GetDisplayName() : QString()) +
                          QStringLiteral(" - ") + vqxw::load_string(title_id_);
    SiteViewSetTitle(*this, title);
    return true;
}

// Asks for the width of the whole set of columns, then gives way to the main window; columns that
// do not fit are reached through the bar.
QSize CViewSiteColumns::sizeHint() const
{
    const int n = static_cast<int>(columns_.size());
    // Room for the vertical scroll bar a main window lower than the view gives.
    int width = units_.x(geometry_.label_width + geometry_.step * n) +
                style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int height = units_.y(geometry_.height) + bar_->sizeHint().height();
    // No wider than the main window's area leaves, less 10 pixels.
    for (QWidget *w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto *mdi = qobject_cast<QMdiArea *>(w)) {
            const int room = mdi->viewport()->width() - 10;
            // A main window area not laid out yet can give a room of zero or less, which must not
            // become the width.
            if (room > 0 && width > room)
                width = room;
            break;
        }
    return {width, height};
}

void CViewSiteColumns::BuildColumns()
{
    // Without a site built_ stays false, so a later call can still build the columns.
    if (built_ || Site() == nullptr)
        return;
    built_ = true;
    // Ids run on from column to column. With five places the first column has cells 100 to 104 and
    // button 10000, the second 105 to 109 and 10001.
    int cell_id = kCellFirstId;
    int button_id = kMenuFirstId;
    int k = 0;
    for (int device_id : SiteControllersOfType(*Site(), {device_type_})) {
        CDeviceGeneric *device = FindDevice(*Site(), device_id, false);
        if (device == nullptr)
            continue;
        column_t column;
        column.device = device_id;
        // k counts built columns only, so a controller skipped above leaves no gap.
        const int x = geometry_.label_width + geometry_.step * k;
        for (const site_cell_place &place : places_) {
            CStaticTextDisplay *cell = MakeCell(place, QRect(x, place.top, geometry_.column_width, place.height), cell_id);
            ++cell_id;
            // The name is written here once; RefreshColumn passes over head cells.
            if (place.part == site_cell_part::head) {
                cell->SetDefaultColors();
                cell->SetText(device->GetName());
            }
            column.cells.push_back(cell);
        }
        column.menu = new QPushButton(vqxw::load_string(vqxw::IDS_SITE_OVERVIEW_MENU), canvas_);
        column.menu->setObjectName(QStringLiteral("id%1").arg(button_id));
        column.menu->setProperty("deviceNumber", device_id);
        column.menu->setGeometry(units_.rect(x, geometry_.button_top, geometry_.column_width, 15));
        column.menu->show();
        const int id = button_id++;
        // Binds the id and not the column index, because dropping a column shifts the indexes of
        // those after it.
        connect(column.menu, &QPushButton::clicked, this, [this, id] { OnMenuButton(id); });
        columns_.push_back(std::move(column));
        ++k;
    }
    const int n = static_cast<int>(columns_.size());
    (void)n;
    // Only the label area is demanded. Were the columns counted too, the canvas would outgrow the
    // viewport, and the cells would no longer be placed from the first visible column alone.
    canvas_->setMinimumWidth(units_.x(geometry_.label_width));
}

// Columns after k move down by one, so callers that drop several go from the last to the first.
// Closing the gap on screen is left to a following LayoutColumns.
void CViewSiteColumns::DropColumn(size_t k)
{
    column_t &column = columns_[k];
    for (CStaticTextDisplay *cell : column.cells)
        delete cell;
    delete column.menu;
    columns_.erase(columns_.begin() + static_cast<std::ptrdiff_t>(k));
}

void CViewSiteColumns::LayoutColumns(int first)
{
    const int n = static_cast<int>(columns_.size());
    // std::clamp needs a lower bound no greater than the upper one, so an empty overview is
    // handled apart.
    first = n == 0 ? 0 : std::clamp(first, 0, n - 1);
    for (int c = 0; c < n; ++c) {
        column_t &column = columns_[static_cast<size_t>(c)];
        const bool hidden = c < first;
        // Counted from the first visible column: with first = 2, column 2 takes the place next to
        // the labels and column 3 stands one step further. Columns before it are squeezed to zero
        // width instead of being hidden, which leaves the visible flag to ApplyCell.
        const int x_du = geometry_.label_width + geometry_.step * (c - first);
        const int left = units_.x(x_du);
        // The difference of two converted edges, so rounding to pixels cannot shift the right edge
        // away from where its dialog unit lies.
        const int width = hidden ? 0 : units_.x(x_du + geometry_.column_width) - left;
        const int x = hidden ? 0 : left;
        for (size_t i = 0; i < column.cells.size(); ++i) {
            const site_cell_place &place = places_[i];
            CStaticTextDisplay *cell = column.cells[i];
            const int top = units_.y(place.top);
            const int height = units_.y(place.top + place.height) - top;
            // Level and mode cells share a row two to one. The mode cell takes the remainder, so a
            // width of 50 splits into 33 and 17 with no pixel lost.
            const int level = width * 2 / 3;
            switch (place.part) {
            case site_cell_part::level: cell->setGeometry(x, top, level, height); break;
            case site_cell_part::mode: cell->setGeometry(x + level, top, width - level, height); break;
            default: cell->setGeometry(x, top, width, height); break;
            }
        }
        const int top = units_.y(geometry_.button_top);
        column.menu->setGeometry(x, top, width, units_.y(geometry_.button_top + 15) - top);
    }
    first_ = first;
    if (first != last_layout_) {
        last_layout_ = first;
        canvas_->update();
    }
}

// The range is the number of pixels by which labels and columns exceed the viewport: 1200 pixels
// of content in 700 give 0 to 500. The bar is hidden when everything fits. Page and single step
// set here do not decide how far a scroll goes; SiteOverviewScroll does.
void CViewSiteColumns::UpdateBar()
{
    const int n = static_cast<int>(columns_.size());
    const int content = units_.x(geometry_.label_width + geometry_.step * n);
    const int client = area_->viewport()->width();
    const int limit = std::max(0, content - client);
    bar_->blockSignals(true);
    bar_->setRange(0, limit);
    bar_->setPageStep(std::max(1, client));
    bar_->setSingleStep(std::max(1, units_.x(geometry_.step)));
    bar_->blockSignals(false);
    bar_->setVisible(limit > 0);
}

void CViewSiteColumns::OnHScroll(int code, int track)
{
    const int n = static_cast<int>(columns_.size());
    // Pixels per dialog unit, taken over 10000 units so that rounding to whole pixels hardly
    // matters: 17500 pixels would give 1.75.
    const double s = units_.x(10000) / 10000.0;
    const site_scroll_t r =
        SiteOverviewScroll(n, geometry_.step, geometry_.label_width, s, area_->viewport()->width(),
                           bar_->minimum(), bar_->maximum(), bar_->value(), code, track);
    if (!r.moved)
        return;
    bar_->blockSignals(true);
    bar_->setValue(r.position);
    bar_->blockSignals(false);
    LayoutColumns(r.first);
}

// True means the key belongs to the overview, even when there was nothing to scroll, and it then
// goes no further.
bool CViewSiteColumns::HandleKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_Up: OnHScroll(SITE_SB_PAGELEFT); return true;
    case Qt::Key_PageDown:
    case Qt::Key_Down: OnHScroll(SITE_SB_PAGERIGHT); return true;
    case Qt::Key_End: OnHScroll(SITE_SB_RIGHT); return true;
    case Qt::Key_Home: OnHScroll(SITE_SB_LEFT); return true;
    case Qt::Key_Left: OnHScroll(SITE_SB_LINELEFT); return true;
    case Qt::Key_Right: OnHScroll(SITE_SB_LINERIGHT); return true;
    default: return false;
    }
}

bool CViewSiteColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    }
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return CViewDeviceData::eventFilter(watched, event);
}

void CViewSiteColumns::keyPressEvent(QKeyEvent *event)
{
    if (HandleKey(event->key()))
        event->accept();
    else
        CViewDeviceData::keyPressEvent(event);
}

void CViewSiteColumns::wheelEvent(QWheelEvent *event)
{
    // Only the direction counts: one event is one line step, however large its delta.
    OnHScroll(event->angleDelta().y() > 0 ? SITE_SB_LINELEFT : SITE_SB_LINERIGHT);
    event->accept();
}

void CViewSiteColumns::resizeEvent(QResizeEvent *event)
{
    CViewDeviceData::resizeEvent(event);
    // A resize changes how many columns fit, and with it the meaning of a bar position. Both the
    // layout and the bar therefore go back to the first column together.
    LayoutColumns(0);
    UpdateBar();
    bar_->blockSignals(true);
    bar_->setValue(0);
    bar_->blockSignals(false);
}

void CViewSiteColumns::ApplyCell(CStaticTextDisplay *cell, const site_cell_t &look)
{
    // isVisibleTo asks whether the cell itself is hidden below the canvas; isVisible would also be
    // false whenever the window is not on screen.
    if (cell->isVisibleTo(canvas_) != look.shown)
        cell->setVisible(look.shown);
    // Visibility and the enabled state are taken from each look without a set flag, so a look left
    // at its defaults disables the cell.
    cell->SetEnabled(look.enabled, false);
    if (look.default_colors)
        cell->SetDefaultColors();
    // After the default colours, so explicit colours win when a look asks for both.
    if (look.set_colors)
        cell->SetColors(look.text_colour, look.background);
    if (look.set_text)
        cell->SetText(QString::fromStdString(look.text));
    if (look.set_alarm)
        cell->SetAlarm(look.alarm);
}

// Relies on RefreshColumns having dropped columns whose controller is not found. The looks are
// worked out under the device lock, but the cells are changed only after it is released, which
// keeps painting work out of the lock.
void CViewSiteColumns::RefreshColumn(column_t &column)
{
    CDeviceGeneric *device = FindDevice(*Site(), column.device, false);
    bool locked = false;
    try {
        device->Lock();
        locked = true;
        const bool state_ok = device->GetState().code == DEVICE_STATE_OK;
        const std::vector<site_cell_t> looks = PresentColumn(*device, state_ok);
        // Cleared before Unlock, so that an Unlock that throws is not tried a second time in the
        // handler.
        locked = false;
        device->Unlock();
        // Stops at the shorter list: cells without a look stay as they are.
        for (size_t i = 0; i < column.cells.size() && i < looks.size(); ++i)
            if (places_[i].part != site_cell_part::head)
                ApplyCell(column.cells[i], looks[i]);
    } catch (const std::system_error &e) {
        if (locked) {
            try {
                device->Unlock();
            } catch (const std::system_error &) {
            }
        }
        // The last values stay readable but are shown disabled.
        for (size_t i = 0; i < column.cells.size(); ++i)
            if (places_[i].part != site_cell_part::head)
                column.cells[i]->SetEnabled(false, false);
        // Logs only the first failure of a run: lock_failed_ tells of the previous pass,
        // pass_failed_ of this one. If passes fail, fail, succeed and fail, the first and the
        // fourth write a line.
        if (!lock_failed_ && !pass_failed_)
            sys_log_print(nullptr, SYS_LOG_ERROR, kOverviewLog,
                          "site overview column of device %d not refreshed: %s", column.device,
                          e.what());
        pass_failed_ = true;
        return;
    }
}

intptr_t CViewSiteColumns::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg == vqxw::WM_DATA_CHANGED) {
        // A change reported before the view is set up is taken as handled without a refresh.
        if (Initialised())
            RefreshColumns();
        return 0;
    }
    if (msg == vqxw::WM_SAVE_VIEW_STATE) {
        SiteViewSaveState(*this, lparam, command_);
        return 0;
    }
    return CViewDeviceData::on_message(msg, wparam, lparam);
}

void CViewSiteColumns::SetTempUnitLabels(std::initializer_list<int> ids)
{
    const QString unit = QString::fromUtf8(GetTempUnitName(unit_celsius));
    for (int id : ids)
        if (auto *label = canvas_->findChild<QLabel *>(QStringLiteral("id%1").arg(id)))
            if (label->text() != unit)
                label->setText(unit);
}

// The argument is not used, since each column takes its state from its own controller.
bool CViewSiteColumns::UpdateView(bool)
{
    RefreshColumns();
    return false;
}

void CViewSiteColumns::RefreshColumns()
{
    if (Site() == nullptr)
        return;
    UpdateLabels();
    // A controller gone from the site's list (or become another type) loses its column.
    bool dropped = false;
    // Runs backwards because DropColumn erases from the vector: the columns still to be checked
    // keep their indexes.
    for (size_t k = columns_.size(); k > 0; --k) {
        CDeviceGeneric *device = FindDevice(*Site(), columns_[k - 1].device, false);
        if (device == nullptr || device->GetType() != device_type_ || !device->HasLibraryDevice()) {
            DropColumn(k - 1);
            dropped = true;
        }
    }
    if (dropped) {
        // No layout has this number, so the canvas is repainted even if the first column stays the
        // same. LayoutColumns then clamps first_: if it was 3 of four columns and one is dropped,
        // it becomes 2.
        last_layout_ = -1;
        LayoutColumns(first_);
        UpdateBar();
    }
    pass_failed_ = false;
    CSiteMenu *menu = Site()->Menu();
    // The lock is taken anew for each column, so another thread that needs the device list can get
    // in between two columns.
    for (column_t &column : columns_) {
        // The device list stays as it is while the column reads its controller.
        std::unique_lock<std::recursive_mutex> hold;
        if (menu != nullptr)
            hold = std::unique_lock<std::recursive_mutex>(menu->MenuLock());
        RefreshColumn(column);
    }
    // Kept for the next pass, after the last column has had its chance to fail.
    lock_failed_ = pass_failed_;
}

void CViewSiteColumns::OnMenuButton(int id)
{
    // Only ids 10000 to 10099 open a menu.
    if (id < kMenuFirstId || id >= kMenuFirstId + kMenuIds || Site() == nullptr)
        return;
    // Zero stands for no matching button.
    int number = 0;
    for (const column_t &column : columns_)
        if (column.menu != nullptr &&
            column.menu->objectName() == QStringLiteral("id%1").arg(id))
            number = column.menu->property("deviceNumber").toInt();
    CDeviceGeneric *device = number != 0 ? FindDevice(*Site(), number, false) : nullptr;
    if (device == nullptr || device->GetType() != device_type_)
        return;
    if (show_menu) {
        // The menu lives on the stack until show_menu returns, so the callback must finish with it
        // and not keep the reference.
        CMenuXL menu(this);
        device->BuildMenu(*Site(), &menu, false);
        show_menu(menu, *device);
        return;
    }
    device->ShowCommandMenu(QCursor::pos(), false);
}

#include "moc_site_overview.cpp"
