// The ZT622 status report and the ZT624 and ZT626 data and status views.
#include "climate/zt62x_status_views.h"

#include <QLabel>

#include <system_error>

#include "common/log.h"
#include "controls/error_box.h"

#include "climate/zt624_device.h"
#include "controls/child_frame.h"
#include "device/device_document.h"
#include "device/device_generic.h"
#include "records/zt622_layout.h"
#include "records/zt624_layout.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui_zt624_data_view.h"
#include "ui_zt624_status_view.h"
#include "ui_zt626_data_view.h"
#include "ui_zt626_status_view.h"

namespace {

const uint8_t *device_record(CDeviceGeneric *device, size_t *size)
{
    // Each link may be absent: no device, no library device behind it, or no record yet. All three
    // end as a null pointer with size 0, which the presenters take as "no record". The pointer
    // returned is the library's own and nothing is copied here, so it must be used up before the
    // device lock is given back.
    vqxc::device *d = device != nullptr ? device->LibraryDevice() : nullptr;
    if (d == nullptr || d->record() == nullptr) {
        *size = 0;
        return nullptr;
    }
    *size = d->record_size();
    return static_cast<const uint8_t *>(d->record());
}

// A refresh that could not take the device lock: one log line and the error box.
void zt62x_view_lock_failed(const std::system_error &e, QWidget *view)
{
    sys_log_print(nullptr, SYS_LOG_ERROR, "devview", "device view not refreshed: %s", e.what());
    // The number in the error box is the code carried by the exception, and the box belongs to the
    // view that failed to refresh.
    ShowErrorMessageText(static_cast<uint32_t>(e.code().value()), QString(), view);
}

} // namespace

// --- the ZT622 status report -------------------------------------------------------------

CViewZT622Status::CViewZT622Status(CDocDevice &document) : CViewDeviceDataReport(document)
{
    viewParam = kCommand;
}

CViewZT622Status::~CViewZT622Status() = default;

report_tree_node *CViewZT622Status::Row(int row) const
{
    // Numbers outside the table also give null, so ZT622ST_ROWS itself is answered with null even
    // while the rows exist.
    return row >= 0 && size_t(row) < rows_.size() ? rows_[size_t(row)] : nullptr;
}

bool CViewZT622Status::InitView()
{
    HoldRequestFlag(kZt62xRequestStatus);
    CreateReport(false, true, 0, 0);
    // Colours are 0x00BBGGRR, so 0xFF is pure red. AddColor needs the report control, hence the
    // call after CreateReport; the index it returns is what UpdateView passes to SetItemState.
    red_ = Report()->AddColor(0x000000FFu);
    rows_.clear();
    return false;
}

intptr_t CViewZT622Status::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg != vqxw::WM_DATA_CHANGED)
        return CViewDeviceDataReport::on_message(msg, wparam, lparam);
    // Only std::system_error, the failed lock, is handled here; any other exception passes on to
    // the caller.
    try {
        OnUpdate();
    } catch (const std::system_error &e) {
        zt62x_view_lock_failed(e, this);
        // As a lost device state: the rows go and are made again on the next good refresh.
        state_.Update(false, nullptr, 0);
        // The result of the Update call above is dropped, so the removal that UpdateView would do
        // for a pass with clear set has to be done here by hand.
        if (Report() != nullptr)
            Report()->DeleteAllItems();
        // The nodes went with DeleteAllItems. Pointers left in the table would be handed out by
        // Row and written to by the next refresh.
        rows_.clear();
    }
    return 0;
}

bool CViewZT622Status::UpdateView(bool device_ok)
{
    if (Report() == nullptr)
        return false;
    size_t size = 0;
    const uint8_t *rec = device_record(Device(), &size);
    // The presenter decides everything from the device state, the record and its memory of the
    // last refresh; the code below only carries the result out. Update changes that memory, so it
    // must run once per refresh and its pass must be applied in full.
    const zt622_status_pass_t pass = state_.Update(device_ok, rec, size);
    if (pass.clear) {
        Report()->DeleteAllItems();
        rows_.clear();
    }
    if (pass.build) {
        // Clearing first keeps a build from adding a second set of rows below an existing one.
        Report()->DeleteAllItems();
        const std::vector<zt622_status_shape_t> shape = Zt622StatusShape();
        rows_.assign(shape.size(), nullptr);
        for (size_t i = 0; i < shape.size(); ++i) {
            // A parent is looked up in the table being filled, so the shape must list each group
            // before its children. A parent that came later would still be null here and its child
            // would land at the top level.
            report_tree_node *parent = shape[i].parent >= 0 ? rows_[size_t(shape[i].parent)] : nullptr;
            rows_[i] = shape[i].group ? Report()->AddGroupText(shape[i].caption, parent, true)
                                      : Report()->AddItemText(shape[i].caption, parent, true);
        }
        ResizeToReport();
    }
    // The three lists share one index, the zt622_status_row number. A pass that only clears has no
    // values, and the double bound then skips the loop.
    for (size_t i = 0; i < pass.values.size() && i < rows_.size(); ++i) {
        const zt622_status_value_t &v = pass.values[i];
        if (!v.write || rows_[i] == nullptr)
            continue;
        // At most 255 characters of a value reach the report; longer text is cut.
        Report()->SetValue(rows_[i], v.text.left(255));
        if (v.red)
            Report()->SetItemState(rows_[i], red_, CDataReportCtrl::kValueBack);
    }
    if (pass.own_status && Frame() != nullptr)
        Frame()->SetStatusLine(pass.status, pass.status_error);
    // True tells the caller that the status line text was the view's own, even when there was no
    // frame to show it in.
    return pass.own_status;
}

// --- the forms' common part ---------------------------------------------------------------

CViewZT62xForm::CViewZT62xForm(CDocDevice &document, unsigned dialog_id, int command)
    : CViewDeviceData(document, dialog_id)
{
    viewParam = command;
}

QWidget *CViewZT62xForm::Control(unsigned id) const
{
    // Widgets are found by object name, so control 2930 must be called "id2930" in the form.
    // findChild also searches nested containers.
    return findChild<QWidget *>(QStringLiteral("id%1").arg(id));
}

CStaticTextDisplay *CViewZT62xForm::Cell(unsigned id) const
{
    // Null both for a missing control and for one of another kind, such as a plain label.
    return qobject_cast<CStaticTextDisplay *>(Control(id));
}

bool CViewZT62xForm::Apply(const zt62x_form_pass_t &pass)
{
    for (const zt62x_cell_t &c : pass.cells) {
        QWidget *w = Control(c.id);
        // A pass may name a control the form does not have; that entry is skipped and the rest are
        // still applied.
        if (w == nullptr)
            continue;
        if (auto *cell = qobject_cast<CStaticTextDisplay *>(w)) {
            if (c.set_text)
                cell->SetText(c.text);
            if (c.coloured)
                cell->SetColors(c.text_colour, c.back_colour);
            if (c.set_alarm)
                cell->SetAlarm(c.alarm);
            // The enabled field counts only for an entry that sets nothing else. An entry with
            // text, colours or an alarm never reaches this call, and a cell that is merely
            // disabled keeps its last text.
            if (!c.set_text && !c.coloured && !c.set_alarm)
                cell->SetEnabled(c.enabled, false);
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            // A label takes either text or an enabled state from one entry; colours and alarm are
            // not used for it.
            if (c.set_text)
                label->setText(c.text);
            else
                label->setEnabled(c.enabled);
        }
    }
    if (pass.own_status && Frame() != nullptr)
        Frame()->SetStatusLine(pass.status, pass.status_error);
    return pass.own_status;
}

void CViewZT62xForm::ButtonFaceCells(const std::vector<unsigned> &ids)
{
    // Ids that belong to labels or to no control are passed over, so a status form can hand in its
    // whole cell list.
    for (unsigned id : ids)
        if (CStaticTextDisplay *cell = Cell(id))
            cell->SetDefaultColors();
}

const uint8_t *CViewZT62xForm::Record(size_t *size) const { return device_record(Device(), size); }

bool CViewZT62xForm::UpdateView(bool device_ok)
{
    size_t size = 0;
    const uint8_t *rec = Record(&size);
    // The steps are the same for all four forms; the virtual Pass picks the presenter of the model
    // and view.
    return Apply(Pass(device_ok, rec, size));
}

intptr_t CViewZT62xForm::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg != vqxw::WM_DATA_CHANGED)
        return CViewDeviceData::on_message(msg, wparam, lparam);
    try {
        OnUpdate();
    } catch (const std::system_error &e) {
        zt62x_view_lock_failed(e, this);
        // No record is read without the lock: the cells are disabled and keep their texts.
        zt62x_form_pass_t pass = Pass(false, nullptr, 0);
        // The pass for a lost device may bring a status text of its own. It is dropped because the
        // lock failed, which says nothing about the device, so Apply leaves the status line alone.
        pass.own_status = false;
        Apply(pass);
    }
    return 0;
}

// --- ZT624 --------------------------------------------------------------------------------

CViewZT624Data::CViewZT624Data(CDocDevice &document)
    : CViewZT62xForm(document, IDD, ZT624_CMD_DATA), form_(std::make_unique<Ui::CViewZT624DataForm>())
{
    // setupUi creates the child widgets that Control searches for, so it has to run before
    // InitView or the first Apply.
    form_->setupUi(this);
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
CViewZT624Data::~CViewZT624Data() = default;

bool CViewZT624Data::InitView()
{
    HoldRequestFlag(kZt62xRequestData);
    // Only these cells get the button colours; the other data cells of the form keep their own.
    ButtonFaceCells({2930, 2931, 2932, 2933, 2934, 2935, 2936, 2937, 2938, 2951, 2952, 2953, 2954,
                     2955, 2956});
    return false; // the device view titles itself with the device name
}

CViewZT624Status::CViewZT624Status(CDocDevice &document)
    : CViewZT62xForm(document, IDD, ZT624_CMD_STATUS),
      form_(std::make_unique<Ui::CViewZT624StatusForm>())
{
    form_->setupUi(this);
}

CViewZT624Status::~CViewZT624Status() = default;

bool CViewZT624Status::InitView()
{
    HoldRequestFlag(kZt62xRequestStatus);
    ButtonFaceCells(Zt624StatusCellIds());
    return false;
}

// --- ZT626 --------------------------------------------------------------------------------

CViewZT626Data::CViewZT626Data(CDocDevice &document)
    : CViewZT62xForm(document, IDD, ZT626_CMD_DATA), form_(std::make_unique<Ui::CViewZT626DataForm>())
{
    form_->setupUi(this);
}

CViewZT626Data::~CViewZT626Data() = default;

bool CViewZT626Data::InitView()
{
    HoldRequestFlag(kZt62xRequestData);
    return false;
}

CViewZT626Status::CViewZT626Status(CDocDevice &document)
    : CViewZT62xForm(document, IDD, ZT626_CMD_STATUS),
      form_(std::make_unique<Ui::CViewZT626StatusForm>())
{
    form_->setupUi(this);
}

CViewZT626Status::~CViewZT626Status() = default;

bool CViewZT626Status::InitView()
{
    HoldRequestFlag(kZt62xRequestStatus);
    ButtonFaceCells(Zt626StatusCellIds());
    return false;
}

// --- registration -----------------------------------------------------------------------------

void Zt62xRegisterStatusViews(vqxw::doc_template_registry &templates)
{
    const auto set = [&](const char *name, device_view_maker_t make) {
        // A name without a registered template is skipped silently, so a misspelt name shows up
        // only as a view without its factory.
        if (vqxw::doc_template *tpl = templates.find_template(QString::fromLatin1(name)))
            DeviceViewSetTemplate(*tpl, std::move(make));
    };
    set("CViewZT622Status", [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT622Status(d); });
    set("CViewZT624Data", [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT624Data(d); });
    set("CViewZT624Status", [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT624Status(d); });
    set("CViewZT626Data", [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT626Data(d); });
    set("CViewZT626Status", [](CDocDevice &d) -> CViewDeviceData * { return new CViewZT626Status(d); });
}

#include "moc_zt62x_status_views.cpp"
