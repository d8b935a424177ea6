// The ZT622 controllers' live windows.
#include "climate/zt622_views.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QToolBar>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <system_error>

#include "climate/zt622_device.h"
#include "common/log.h"
#include "controls/child_frame.h"
#include "device/device_document.h"
#include "device/device_generic.h"
#include "records/zt622_layout.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/resources.h"
#include "ui_zt622_data_view.h"
#include "ui_zt622_io_view.h"
#include "ui_zt622_screen_view.h"
#include "ui_zt622s_data_view.h"

namespace {

constexpr const char *kZt622ViewLog = "climate";
constexpr unsigned kZt622ChamberBitmap = 672;

// Reads the number behind the prefix: "id3479" gives 3479, while "label3479" or "id34x" gives 0.
// BindForm takes 0 as "not a numbered control", so no control may use the number 0.
int control_number(const QString &name, const char *prefix)
{
    const QLatin1String p(prefix);
    if (!name.startsWith(p))
        return 0;
    bool ok = false;
    const int n = name.mid(p.size()).toInt(&ok);
    return ok ? n : 0;
}

} // namespace

// --- the common part -----------------------------------------------------------------------

CViewZT622Panel::CViewZT622Panel(CDocDevice &document, unsigned dialog_id)
    : CViewDeviceData(document, dialog_id)
{
}

// Runs once after setupUi, because findChildren sees just the widgets that exist by then. The
// tests are independent, so one widget can enter several maps. A missing property reads as 0 and
// is skipped. If two widgets carry the same number, the one visited later replaces the other.
void CViewZT622Panel::BindForm()
{
    // Controls are named "id<control>"; a caption or unit label names the value cell it goes
    // with in its property "captionOf" or "unitOf".
    for (QWidget *w : findChildren<QWidget *>()) {
        if (const int id = control_number(w->objectName(), "id"); id != 0) {
            controls_.insert(id, w);
            if (auto *cell = qobject_cast<CStaticTextDisplay *>(w))
                cells_.insert(id, cell);
        }
        if (const int of = w->property("captionOf").toInt(); of != 0)
            captions_.insert(of, w);
        if (const int of = w->property("unitOf").toInt(); of != 0)
            units_.insert(of, w);
        // The designed text is kept because Apply goes back to it when a panel gives a label an
        // empty text.
        if (auto *label = qobject_cast<QLabel *>(w))
            form_texts_.insert(w, label->text());
    }
}

// An unknown id gives null here and in the three lookups below, so a panel may name ids that this
// view's form does not have.
QWidget *CViewZT622Panel::Control(int id) const
{
    return controls_.value(id, nullptr);
}

CStaticTextDisplay *CViewZT622Panel::Cell(int id) const
{
    return cells_.value(id, nullptr);
}

QWidget *CViewZT622Panel::Caption(int id) const
{
    return captions_.value(id, nullptr);
}

QWidget *CViewZT622Panel::Unit(int id) const
{
    return units_.value(id, nullptr);
}

// These colours last only while the cell is fed through the panel's labels map, where Apply sets
// just the text. An enabled entry in the cells map would turn the cell yellow on black again.
void CViewZT622Panel::MakeLabelCells(std::initializer_list<int> ids)
{
    const value_cell_system_colors system = value_cell_colors_of_system();
    for (int id : ids)
        if (CStaticTextDisplay *cell = Cell(id)) {
            cell->SetColors(system.button_text, system.button_face);
            cell->SetBold(false);
        }
}

bool CViewZT622Panel::UpdateView(bool device_ok)
{
    // Document device, library device and record may each be missing. The size is then 0 together
    // with a null record, and the reader returns fields marked as not carried.
    vqxc::device *d = Device() != nullptr ? Device()->LibraryDevice() : nullptr;
    const auto *record =
        d != nullptr ? static_cast<const uint8_t *>(d->record()) : nullptr;
    const size_t size = record != nullptr ? d->record_size() : 0;
    const zt622_view_fields fields = zt622_view_fields_of_record(record, size);
    // A record too short for a ZT622 holds nothing valid: the cells are disabled, the base
    // writes the device state.
    last_ = Present(fields, device_ok);
    Apply(last_);
    // A refresh that gets this far ends a run of lock failures, so the next failure is logged
    // again. Two failures, a success and one more failure make three counted failures but two log
    // lines.
    lock_failure_logged_ = false;
    // True tells the base that the status line is already written, even when there is no frame to
    // write it to. With base_status set the answer is false, and the base writes its ordinary
    // text.
    if (last_.own_status && !last_.base_status) {
        if (Frame() != nullptr)
            Frame()->SetStatusLine(QString::fromStdString(last_.status), last_.status_error);
        return true;
    }
    return false;
}

// Pushes only what the panel names; a control that is absent from its maps keeps its present
// state. A presenter that changes something in one state must therefore name it again to change it
// back.
void CViewZT622Panel::Apply(const zt622_panel &panel)
{
    for (const auto &[id, c] : panel.cells) {
        CStaticTextDisplay *cell = Cell(id);
        if (cell == nullptr)
            continue;
        // Equal values mean that the state is wrong: hidden and wanted visible, or shown and
        // wanted hidden. isHidden is asked instead of isVisible because isVisible is also false
        // while the parent window is not shown.
        if (cell->isHidden() == c.visible)
            cell->setHidden(!c.visible);
        cell->SetEnabled(c.enabled, false);
        if (c.set_text)
            cell->SetText(c.text);
        // A disabled cell keeps its earlier colours and alarm; they are set again by the next
        // panel that enables it.
        if (c.enabled) {
            // Yellow on black unless the presenter chose the colours.
            cell->SetColors(c.own_colours ? c.text_colour : kValueCellYellow,
                            c.own_colours ? c.background : kValueCellBlack);
            cell->SetAlarm(c.alarm);
        }
    }
    for (const auto &[id, text] : panel.labels) {
        QWidget *w = Control(id);
        if (auto *cell = qobject_cast<CStaticTextDisplay *>(w))
            cell->SetText(text);
        else if (auto *label = qobject_cast<QLabel *>(w)) {
            // An empty text means the form's own text for a QLabel, but really empties a value
            // cell. Comparing first spares the label a needless change on each refresh.
            const QString t = text.empty() ? form_texts_.value(w) : QString::fromStdString(text);
            if (label->text() != t)
                label->setText(t);
        }
    }
    const auto set_hidden = [](QWidget *w, bool hidden) {
        if (w != nullptr && w->isHidden() != hidden)
            w->setHidden(hidden);
    };
    // The sign of the key picks the target: 1436 is the control itself, -1436 the caption and the
    // unit label that belong to cell 1436.
    for (const auto &[id, shown] : panel.label_visible) {
        if (id > 0) {
            set_hidden(Control(id), !shown);
        } else {
            set_hidden(Caption(-id), !shown);
            set_hidden(Unit(-id), !shown);
        }
    }
    // The same sign rule holds here, except that a negative key reaches just the caption and
    // leaves the unit label alone.
    for (const auto &[id, enabled] : panel.label_enabled) {
        QWidget *w = id > 0 ? Control(id) : Caption(-id);
        if (auto *cell = qobject_cast<CStaticTextDisplay *>(w))
            cell->SetEnabled(enabled, false);
        else if (w != nullptr)
            w->setEnabled(enabled);
    }
}

// OnUpdate takes the device lock and leads to UpdateView. Only std::system_error is held back
// here, any other exception passes on. LastPanel still returns the last panel presented, since a
// failed lock never reaches UpdateView.
intptr_t CViewZT622Panel::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg != vqxw::WM_DATA_CHANGED)
        return CViewDeviceData::on_message(msg, wparam, lparam);
    try {
        OnUpdate();
    } catch (const std::system_error &e) {
        // The refresh of this view only: its cells go blank until the lock works again.
        ++lock_failures_;
        for (CStaticTextDisplay *cell : cells_)
            cell->SetEnabled(false, false);
        if (!lock_failure_logged_) {
            sys_log_print(nullptr, SYS_LOG_ERROR, kZt622ViewLog,
                          "ZT622 view not refreshed: %s", e.what());
            ++lock_log_lines_;
        }
        lock_failure_logged_ = true;
    }
    return 0;
}

// --- the data views ------------------------------------------------------------------------

CViewZT622Data::CViewZT622Data(CDocDevice &document)
    : CViewZT622Panel(document, 574), form_(std::make_unique<Ui::CViewZT622DataForm>())
{
    form_->setupUi(this);
    BindForm();
    connect(form_->id3479, &QAbstractButton::clicked, this, &CViewZT622Data::OnShowConditions);
}

// Defined here and not in the header, where the Ui class is only declared: unique_ptr needs the
// complete type to delete the form. The other three views do the same.
CViewZT622Data::~CViewZT622Data() = default;

bool CViewZT622Data::InitView()
{
    HoldRequestFlag(kZt62xRequestData);
    MakeLabelCells({2660, 2821, 2822, 2739, 1436, 1441, 2831, 2832, 2585});
    if (CStaticTextDisplay *aux = Cell(1441))
        aux->SetText(QStringLiteral("T AUX:"));
    return false; // the device view titles itself with the device name
}

void CViewZT622Data::OnShowConditions()
{
    // With no device, or one of another class, the cast gives null and the button does nothing.
    if (auto *device = dynamic_cast<CDeviceZT622 *>(Device()))
        device->ShowControllerState();
}

CViewZT622SData::CViewZT622SData(CDocDevice &document)
    : CViewZT622Panel(document, 3204), form_(std::make_unique<Ui::CViewZT622SDataForm>())
{
    form_->setupUi(this);
    BindForm();
    connect(form_->id3479, &QAbstractButton::clicked, this, &CViewZT622SData::OnShowConditions);
}

CViewZT622SData::~CViewZT622SData() = default;

bool CViewZT622SData::InitView()
{
    HoldRequestFlag(kZt62xRequestData);
    MakeLabelCells({1441});
    if (CStaticTextDisplay *aux = Cell(1441))
        aux->SetText(QStringLiteral("T AUX:"));
    return false; // the device view titles itself with the device name
}

void CViewZT622SData::OnShowConditions()
{
    if (auto *device = dynamic_cast<CDeviceZT622 *>(Device()))
        device->ShowControllerState();
}

// --- the outputs and picture views ---------------------------------------------------------

CViewZT622IO::CViewZT622IO(CDocDevice &document)
    : CViewZT622Panel(document, 576), form_(std::make_unique<Ui::CViewZT622IOForm>())
{
    form_->setupUi(this);
    BindForm();
    // This view has no InitView of its own, so the request for outputs is made while it is
    // constructed.
    HoldRequestFlag(kZt62xRequestOutputs);
}

CViewZT622IO::~CViewZT622IO() = default;

CViewZT622Screen::CViewZT622Screen(CDocDevice &document)
    : CViewZT622Panel(document, 5453), form_(std::make_unique<Ui::CViewZT622ScreenForm>())
{
    form_->setupUi(this);
    BindForm();
}

CViewZT622Screen::~CViewZT622Screen() = default;

bool CViewZT622Screen::InitView()
{
    // Bitmap 672 must exist by now; ClimateRegisterZT622Views sees to that before any view is made
    // from its templates.
    SetBackground(kZt622ChamberBitmap, 0);
    // The device's tool bar lies over the bottom of the view: the bottom cell stays above it.
    if (layout() != nullptr && DeviceToolBar() != nullptr) {
        QMargins m = layout()->contentsMargins();
        // The height is added to the margin already there: 9 with a tool bar of 30 becomes 39. A
        // second call would add it once more, so this must run once per view.
        m.setBottom(m.bottom() + DeviceToolBar()->sizeHint().height());
        layout()->setContentsMargins(m);
    }
    return false; // the device view titles itself with the device name
}

// Positions are fractions of the width and height, so the drawing scales with the size; pen widths
// and corner radii stay in pixels. Later shapes cover earlier ones, which fixes the order from
// hall to posts.
QPixmap Zt622ChamberPicture(const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(QColor(210, 222, 230));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    // The chamber: walls, a floor and an arched roof.
    QPainterPath hall;
    hall.moveTo(0.08 * w, 0.92 * h);
    hall.lineTo(0.08 * w, 0.35 * h);
    // The middle point only pulls the curve and is not on it. The roof's top lies at 0.25 * 0.35 +
    // 0.5 * 0.08 + 0.25 * 0.35 = 0.215 of the height, above the duct at 0.3.
    hall.quadTo(0.5 * w, 0.08 * h, 0.92 * w, 0.35 * h);
    hall.lineTo(0.92 * w, 0.92 * h);
    hall.closeSubpath();
    QLinearGradient wall(0, 0.1 * h, 0, h);
    wall.setColorAt(0, QColor(236, 240, 243));
    wall.setColorAt(1, QColor(170, 180, 188));
    p.setPen(QPen(QColor(70, 80, 90), 2));
    p.setBrush(wall);
    p.drawPath(hall);
    // The air duct under the roof with its outlets.
    p.setBrush(QColor(150, 160, 170));
    p.drawRoundedRect(QRectF(0.2 * w, 0.3 * h, 0.6 * w, 0.05 * h), 3, 3);
    // The centres run from 0.27 to 0.73 of the width, even about the middle, and the ellipses hang
    // just below the duct's lower edge at 0.35.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(0.27 * w + i * 0.115 * w, 0.36 * h), 0.015 * w, 0.01 * h);
    // Shelves of growing beds.
    for (int i = 0; i < 4; ++i) {
        // The shelves start at 0.48, 0.58, 0.68 and 0.78 of the height; the last ends at 0.815,
        // clear of the floor at 0.92.
        const double y = 0.48 * h + i * 0.1 * h;
        p.setBrush(QColor(120, 85, 55));
        p.drawRect(QRectF(0.15 * w, y, 0.7 * w, 0.035 * h));
        p.setBrush(QColor(245, 240, 225));
        for (int k = 0; k < 6; ++k)
            p.drawEllipse(QPointF(0.2 * w + k * 0.12 * w, y - 0.008 * h), 0.03 * w, 0.012 * h);
    }
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.drawLine(QPointF(0.15 * w, 0.45 * h), QPointF(0.15 * w, 0.9 * h));
    p.drawLine(QPointF(0.85 * w, 0.45 * h), QPointF(0.85 * w, 0.9 * h));
    return pixmap;
}

// Call it once the application object exists, since a QPixmap needs it, and after the templates
// are registered.
void ClimateRegisterZT622Views(vqxw::doc_template_registry &templates,
                               std::function<QMdiArea *()> area)
{
    // A bitmap that can already be loaded under this number is kept; the drawing only fills the
    // gap.
    if (vqxw::load_bitmap(kZt622ChamberBitmap).isNull())
        vqxw::register_bitmap(kZt622ChamberBitmap, Zt622ChamberPicture(QSize(212, 384)));
    // A view class without a template is passed over silently, so the names below must match the
    // templates' view classes exactly.
    const auto add = [&](const char *view, device_view_maker_t make) {
        if (vqxw::doc_template *tpl = templates.find_template(QString::fromLatin1(view)))
            DeviceViewSetTemplate(*tpl, std::move(make), area);
    };
    add("CViewZT622Data", [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT622Data(doc); });
    add("CViewZT622SData",
        [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT622SData(doc); });
    add("CViewZT622IO", [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT622IO(doc); });
    add("CViewZT622Screen",
        [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT622Screen(doc); });
}

#include "moc_zt622_views.cpp"
