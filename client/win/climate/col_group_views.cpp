/*
 * Builds and refreshes the two grids of value cells; the subclasses supply only the columns, the
 * headers and the row filling. The constructor counts the controllers so that sizeHint has a
 * height before any row exists, and InitView runs Setup, which makes the rows, places the headers
 * and does the first Refresh. At each later update, Refresh looks up the row's device, copies its
 * record and state under the device lock, and hands the copy to FillRow. FillRow turns it into
 * cell instructions through the pure row functions, and col_group_apply carries them out. Setup
 * must come first, because Refresh returns at once until set_up_ is true.
 */
#include "climate/col_group_views.h"

#include <QLabel>

#include <functional>
#include <mutex>

#include "client/device.h"
#include "climate/climate_string_ids.h"
#include "climate/col_group_rows.h"
#include "climate/site_overview.h"
#include "controls/child_frame.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/strings.h"
#include "ui_col_floor_hum_view.h"
#include "ui_col_watering_view.h"

namespace {

// Rows start under the headers' line, 10 dialog units each; cells are 40 wide, the name 60.
constexpr int kRowTop = 40, kRowHeight = 10, kCellWidth = 40, kNameLeft = 5, kNameWidth = 60,
              kViewWidth = 335;
constexpr uint32_t kColGroupGreen = 0x00FF00;

// Carries out one cell's instruction. With keep the cell is not touched at all, so one that was
// disabled earlier stays disabled until a later show enables it.
void col_group_apply(CStaticTextDisplay &cell, const col_group_cell &what)
{
    switch (what.what) {
    case col_group_cell::act::keep: return;
    case col_group_cell::act::disable: cell.SetEnabled(false, false); return;
    case col_group_cell::act::show:
        cell.SetEnabled(true, false);
        // Any color other than 1 or 2 falls back to the normal yellow.
        cell.SetColors(what.color == 1   ? kColGroupGreen
                       : what.color == 2 ? kValueCellRed
                                         : kValueCellYellow,
                       kValueCellBlack);
        cell.SetText(what.text);
        return;
    }
}

// All headers share a box from 2 to 32 dialog units and are bottom aligned, so their texts end
// just above the line both views draw at 34.
void col_group_header(QLabel *label, const vqxw::dialog_units &du, int x, int width)
{
    label->setGeometry(du.rect(x, 2, width, 30));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    label->setWordWrap(false);
}

} // namespace

// Rows cannot be made here: MakeCell and PlaceHeaders are pure virtual at this point and the
// subclass's form does not exist yet. Only the count is taken; Setup does the rest.
CColGroupView::CColGroupView(CDocDevice &document, unsigned dialog_id, int command,
                             unsigned title_id, std::vector<int> cell_x, QWidget *parent)
    : CViewDeviceData(document, dialog_id, parent), command_(command), title_id_(title_id),
      cell_x_(std::move(cell_x))
{
    wantsToolBar = false;
    // The frame takes the view's size when it first shows, before the rows are made: the size
    // counts them already.
    ForEachController([this](CDeviceGeneric &) { ++expected_rows_; });
}

CColGroupView::~CColGroupView() = default;

// Calls take for each matching controller while the menu lock is held, so the device reference is
// good only inside the callback; Setup keeps the id instead. Without a site or menu nothing is
// called, which gives a view with no rows.
void CColGroupView::ForEachController(const std::function<void(CDeviceGeneric &)> &take)
{
    CSite *site = Site();
    CSiteMenu *menu = site != nullptr ? site->Menu() : nullptr;
    if (menu == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
    for (const auto &item : menu->Devices()) {
        auto *device = dynamic_cast<CDeviceGeneric *>(item->device.get());
        if (device != nullptr && device->HasLibraryDevice() &&
            (device->GetType() == kColGroupZT622 || device->GetType() == kColGroupZT622S) &&
            menu->CanSeeDevice(device->GetId()))
            take(*device);
    }
}

// Until Setup has finished, the height rests on the constructor's count; afterwards on the rows
// made. Four rows give 10 * 4 + 5 + 40 = 85 dialog units.
QSize CColGroupView::sizeHint() const
{
    const vqxw::dialog_units du(font());
    const int rows = set_up_ ? int(rows_.size()) : expected_rows_;
    return QSize(du.x(kViewWidth), du.y(kRowHeight * rows + 5 + kRowTop));
}

// Runs once: a second call would add the same rows again, hence the check of set_up_.
void CColGroupView::Setup()
{
    if (set_up_)
        return;
    const vqxw::dialog_units du(font());
    CSite *site = Site();
    ForEachController([&](CDeviceGeneric &device) {
        row_t row;
        row.device_id = device.GetId();
        const int top = kRowTop + kRowHeight * int(rows_.size());
        // Object names run on from row to row, one for the name and one per column. With six
        // columns row 0 takes id100 to id106 and row 1 starts at id107, so a change in the number
        // of columns renames the cells of the later rows.
        int id = 100 + int(rows_.size() * (cell_x_.size() + 1));
        row.name = new CStaticTextDisplay(this);
        row.name->setObjectName(QStringLiteral("id%1").arg(id++));
        row.name->setGeometry(du.rect(kNameLeft, top, kNameWidth, kRowHeight));
        row.name->SetDefaultColors();
        row.name->SetText(device.GetName());
        row.name->setFont(font());
        row.name->show();
        for (int x : cell_x_) {
            CStaticTextDisplay *cell = MakeCell(this);
            cell->setObjectName(QStringLiteral("id%1").arg(id++));
            cell->setGeometry(du.rect(x, top, kCellWidth, kRowHeight));
            cell->SetAlignment(1);
            cell->setFont(font());
            cell->show();
            row.cells.push_back(cell);
        }
        // Added last, since rows_.size() served as this row's index for its position and ids
        // above.
        rows_.push_back(row);
    });
    PlaceHeaders(du);
    // The frame fits the view: every row is shown, nothing scrolls.
    setMinimumSize(sizeHint());
    resize(sizeHint());
    const QString title = vqxw::load_string(title_id_).replace(
        QLatin1String("%s"), site != nullptr ? site->GetDisplayName() : QString());
    SiteViewSetTitle(*this, title);
    if (Frame() != nullptr)
        Frame()->SetRestoreOnActivate(true);
    // Has to be set before the call below, or the first refresh would return without filling
    // anything.
    set_up_ = true;
    Refresh();
}

bool CColGroupView::InitView()
{
    Setup();
    return true;
}

// The parameter is ignored because Refresh takes the state of each controller separately.
bool CColGroupView::UpdateView(bool)
{
    // The frame is fitted to the view's rows.
    SiteViewFitFrameOnce(*this, fitted_);
    Refresh();
    return false;
}

void CColGroupView::Refresh()
{
    if (!set_up_ || Site() == nullptr)
        return;
    for (row_t &row : rows_) {
        // The device is looked up at every refresh: the site's list may have been rebuilt.
        CDeviceGeneric *device = FindDevice(*Site(), row.device_id, false);
        vqxc::device *library = device != nullptr ? device->LibraryDevice() : nullptr;
        // The controller is gone or has no library device: its value cells are disabled, while the
        // name cell stays as it was.
        if (library == nullptr) {
            for (CStaticTextDisplay *cell : row.cells)
                cell->SetEnabled(false, false);
            continue;
        }
        std::vector<uint8_t> record;
        // State and record are copied under one lock so that they belong together. The cells are
        // filled after the unlock, which keeps the device from being held during widget work. With
        // no record the vector stays empty.
        device->Lock();
        const CDeviceState state = device->GetState();
        if (library->record() != nullptr) {
            const auto *bytes = static_cast<const uint8_t *>(library->record());
            record.assign(bytes, bytes + library->record_size());
        }
        device->Unlock();
        FillRow(row, device->GetType(), state.code == DEVICE_STATE_OK, record);
    }
}

intptr_t CColGroupView::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg == vqxw::WM_SAVE_VIEW_STATE) {
        SiteViewSaveState(*this, lparam, command_);
        return 0;
    }
    return CViewDeviceData::on_message(msg, wparam, lparam);
}

// Six column positions, one for each of the kColWateringCells. They lie 45 units apart and a cell
// is 40 wide, which leaves a gap of 5.
CViewColWatering::CViewColWatering(CDocDevice &document, QWidget *parent)
    : CColGroupView(document, IDD, kCommand, vqxw::IDS_COL_WATER_TITLE,
                    {70, 115, 160, 205, 250, 295}, parent),
      form_(std::make_unique<Ui::CViewColWateringForm>())
{
    form_->setupUi(this);
}

CViewColWatering::~CViewColWatering() = default;

CStaticTextDisplay *CViewColWatering::MakeCell(QWidget *parent)
{
    return new CColWateringResultDisplay(parent);
}

// An empty copy is passed as null, the sign for nothing read. The loop is bounded by both counts,
// so a differing number of columns cannot run past either array.
void CViewColWatering::FillRow(row_t &row, int type, bool ok, const std::vector<uint8_t> &record)
{
    const col_watering_row look =
        ColWateringRow(type, ok, record.empty() ? nullptr : record.data(), record.size());
    for (size_t i = 0; i < row.cells.size() && i < size_t(kColWateringCells); ++i)
        col_group_apply(*row.cells[i], look.cells[i]);
}

// Each header box is centred on its column although the widths differ: id1890 has its middle at 66
// + 48 / 2 = 90, as has the cell at 70 + 40 / 2. Moving a column in the constructor means moving
// its header here too.
void CViewColWatering::PlaceHeaders(const vqxw::dialog_units &du)
{
    col_group_header(form_->idname, du, 6, 58);
    col_group_header(form_->id1890, du, 66, 48);
    col_group_header(form_->id1894, du, 114, 42);
    col_group_header(form_->id1891, du, 156, 48);
    col_group_header(form_->id1892, du, 200, 50);
    col_group_header(form_->id1888, du, 246, 48);
    col_group_header(form_->id1893, du, 294, 42);
    form_->line->setGeometry(du.rect(5, 34, 330, 2));
}

// The first five column positions of the watering view, matching kColFloorHumCells.
CViewColFloorHum::CViewColFloorHum(CDocDevice &document, QWidget *parent)
    : CColGroupView(document, IDD, kCommand, vqxw::IDS_COL_FLOOR_HUM_TITLE,
                    {70, 115, 160, 205, 250}, parent),
      form_(std::make_unique<Ui::CViewColFloorHumForm>())
{
    form_->setupUi(this);
}

CViewColFloorHum::~CViewColFloorHum() = default;

CStaticTextDisplay *CViewColFloorHum::MakeCell(QWidget *parent)
{
    return new CColFloorHumResultDisplay(parent);
}

void CViewColFloorHum::FillRow(row_t &row, int type, bool ok, const std::vector<uint8_t> &record)
{
    const col_floor_hum_row look =
        ColFloorHumRow(type, ok, record.empty() ? nullptr : record.data(), record.size());
    for (size_t i = 0; i < row.cells.size() && i < size_t(kColFloorHumCells); ++i)
        col_group_apply(*row.cells[i], look.cells[i]);
}

// Same centring as in the watering view, with the last header one unit to the left of its column's
// middle (269 against 270).
void CViewColFloorHum::PlaceHeaders(const vqxw::dialog_units &du)
{
    col_group_header(form_->idname, du, 5, 60);
    col_group_header(form_->id1891, du, 66, 48);
    col_group_header(form_->id1892, du, 113, 44);
    col_group_header(form_->id1888, du, 156, 48);
    col_group_header(form_->id1890, du, 204, 42);
    col_group_header(form_->id1893, du, 249, 40);
    form_->line->setGeometry(du.rect(5, 34, 326, 2));
}

#include "moc_col_group_views.cpp"
