/*
 * Shows one depot logger's current record as three read-only boxes with a line per shown sensor
 * below them. InitView creates the widgets once, LayoutRows decides which sensor lines are visible
 * and where they stand, and FillValues writes the texts. LayoutRows empties the cells, so
 * UpdateView and resizeEvent call FillValues after it. Each method takes its own copy of the
 * record through Depot(), and shown_, config_revision_ and remarks_shown_ remember what is on
 * screen between updates.
 */
#include "loggers/view_depot_logger_data.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>

#include <algorithm>

#include "controls/child_frame.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "loggers/depot_logger_device.h"
#include "loggers/loggers_string_ids.h"
#include "ui/doc_template.h"
#include "ui/strings.h"

namespace {

constexpr unsigned kDepotDataForm = 930;
// The margin (5 x 5 dialog units at the form's font) and the captions' column.
constexpr int kDepotMargin = 8;
constexpr int kDepotEditLeft = 136;
// The cells' ids of the sensors' lines.
constexpr int kDepotLabelIds[15] = {3525, 3528, 3531, 3534, 3537, 3540, 3543, 3546,
                                    3573, 3576, 3579, 3582, 3585, 3588, 3591};
// Index s pairs this table with kDepotLabelIds, so both must keep the same order: sensor 0 has its
// label in id3525 and its value in id3524.
constexpr int kDepotValueIds[15] = {3524, 3526, 3529, 3532, 3535, 3538, 3541, 3544,
                                    3571, 3574, 3577, 3580, 3583, 3586, 3589};

} // namespace

CViewDepotLoggerData::CViewDepotLoggerData(CDocDevice &document)
    : CViewDeviceData(document, kDepotDataForm)
{
    viewParam = DEPOT_CMD_DATA;
}

CViewDepotLoggerData::~CViewDepotLoggerData() = default;

// Gives null when the document's device is of another class, so callers test the result before
// using it.
CDeviceDepotLogger *CViewDepotLoggerData::Depot() const
{
    return dynamic_cast<CDeviceDepotLogger *>(Device());
}

bool CViewDepotLoggerData::InitView()
{
    const char *captions[3] = {"Nazwa:", "Połączenie:", "Uwagi:"};
    for (int i = 0; i < 3; ++i) {
        captions_[i] = new QLabel(QString::fromUtf8(captions[i]), this);
        captions_[i]->show();
    }
    // The widgets get this view as their parent, so Qt deletes them with it and the destructor has
    // nothing to free.
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("id1861"));
    contact_ = new QLineEdit(this);
    contact_->setObjectName(QStringLiteral("id3548"));
    for (QLineEdit *e : {name_, contact_}) {
        e->setReadOnly(true);
        e->show();
    }
    remarks_ = new QPlainTextEdit(this);
    remarks_->setObjectName(QStringLiteral("id3553"));
    remarks_->setReadOnly(true);
    remarks_->show();
    for (int s = 0; s < 15; ++s) {
        labels_[s] = new CStaticTextDisplay(this);
        labels_[s]->setObjectName(QStringLiteral("id%1").arg(kDepotLabelIds[s]));
        labels_[s]->SetDefaultColors();
        values_[s] = new CStaticTextDisplay(this);
        values_[s]->setObjectName(QStringLiteral("id%1").arg(kDepotValueIds[s]));
        values_[s]->SetBold(false);
        labels_[s]->hide();
        values_[s]->hide();
    }
    // Remembering the revision now spares the first UpdateView a second layout. If no record can
    // be copied the revision stays 0, and a later record with another revision starts the layout.
    vqxc_depot_data_t r;
    if (CDeviceDepotLogger *device = Depot(); device != nullptr && device->CopyRecord(&r))
        config_revision_ = DepotConfigRevision(r);
    // Must be set before the call below, which returns at once without it. It also keeps a resize
    // that arrives before the widgets exist from reaching null pointers.
    laid_out_ = true;
    LayoutRows();
    return false;
}

void CViewDepotLoggerData::LayoutRows()
{
    if (!laid_out_)
        return;
    vqxc_depot_data_t r{};
    CDeviceDepotLogger *device = Depot();
    const bool have = device != nullptr && device->CopyRecord(&r);
    const int line = name_->sizeHint().height();
    const int w = std::max(width(), 560);
    captions_[0]->setGeometry(kDepotMargin, kDepotMargin, kDepotEditLeft - kDepotMargin, line);
    name_->setGeometry(kDepotEditLeft, kDepotMargin, w - kDepotEditLeft - kDepotMargin, line);
    // Each box starts one margin below the one above. With a line height of 20 the three tops are
    // 8, 36 and 64, and the remarks box is four lines, or 80 pixels, high.
    captions_[1]->setGeometry(kDepotMargin, 2 * kDepotMargin + line,
                              kDepotEditLeft - kDepotMargin, line);
    contact_->setGeometry(kDepotEditLeft, 2 * kDepotMargin + line,
                          w - kDepotEditLeft - kDepotMargin, line);
    captions_[2]->setGeometry(kDepotMargin, 3 * kDepotMargin + 2 * line,
                              kDepotEditLeft - kDepotMargin, line);
    remarks_->setGeometry(kDepotEditLeft, 3 * kDepotMargin + 2 * line,
                          w - kDepotEditLeft - kDepotMargin, 4 * line);
    const int top = remarks_->geometry().bottom() + 1;
    // The labels get a quarter of the inner width. At w = 560 this is 8 + 544 / 4 = 144, so the
    // values start at 152 and are 400 wide, ending one margin before the right edge.
    const int label_right = kDepotMargin + (w - 2 * kDepotMargin) / 4;
    int k = 0;
    for (int s = 0; s < 15; ++s) {
        const bool shown = have && DepotSensorShown(r, s);
        labels_[s]->ClearText();
        values_[s]->ClearText();
        shown_[s] = shown;
        if (!shown) {
            labels_[s]->hide();
            values_[s]->hide();
            continue;
        }
        ++k;
        // k counts only the shown sensors, so a hidden one takes no room. With top = 144 and line
        // = 20, the first shown line is at 152 and the second at 180, whatever their sensor
        // numbers.
        const int y = top + k * kDepotMargin + (k - 1) * line;
        labels_[s]->setGeometry(kDepotMargin, y, label_right - kDepotMargin, line);
        values_[s]->setGeometry(label_right + kDepotMargin, y,
                                w - kDepotMargin - label_right - kDepotMargin, line);
        labels_[s]->show();
        values_[s]->show();
    }
    // Ends one margin below the last line: two shown lines with top = 144 and line = 20 give 144 +
    // 24 + 40 = 208. The frame is enlarged by its own border plus the missing size, and once the
    // view is large enough the condition below is false, so a layout caused by that resize does
    // not resize again.
    const int fitted = top + (k + 1) * kDepotMargin + k * line;
    setMinimumHeight(fitted);
    // The frame fitted to the last visible line (and to the boxes' width).
    if (Frame() != nullptr && !Frame()->isMaximized() &&
        (height() < fitted || width() < w))
        Frame()->resize(Frame()->width() - Frame()->contentsRect().width() + std::max(width(), w),
                        Frame()->height() - Frame()->contentsRect().height() +
                            std::max(height(), fitted));
}

bool CViewDepotLoggerData::UpdateView(bool)
{
    CDeviceDepotLogger *device = Depot();
    if (device == nullptr || name_ == nullptr)
        return false;
    vqxc_depot_data_t r;
    if (device->CopyRecord(&r) && DepotConfigRevision(r) != config_revision_) {
        config_revision_ = DepotConfigRevision(r);
        LayoutRows();
    }
    FillValues();
    return false;
}

// Leaves the texts on screen untouched when there is no device, no record, or a serial number of
// 0.
void CViewDepotLoggerData::FillValues()
{
    CDeviceDepotLogger *device = Depot();
    vqxc_depot_data_t r;
    if (device == nullptr || !device->CopyRecord(&r) || DepotSerial(r) == 0)
        return;
    for (int s = 0; s < 15; ++s) {
        if (!DepotSensorShown(r, s)) {
            labels_[s]->ClearText();
            labels_[s]->SetTipText(QString());
            values_[s]->ClearText();
            labels_[s]->hide();
            values_[s]->hide();
            continue;
        }
        if (!shown_[s]) {
            // A sensor switched on without a new configuration revision: lay the lines out.
            LayoutRows();
        }
        const QString name = DepotSensorName(r, s);
        labels_[s]->SetText(name);
        labels_[s]->SetTipText(name);
        values_[s]->SetText(DepotRowValuesText(r, s));
        // Called with false as well, so that the cell leaves the alarm colours when the alarm
        // ends.
        values_[s]->SetAlarm(DepotSensorInAlarm(r, s));
        labels_[s]->show();
        values_[s]->show();
    }
    name_->setText(device->GetDepotName(&r));
    contact_->setText(DepotContactText(&r));
    QString remarks;
    if (device->GetDepotRemarks(&r, &remarks, false) == 0)
        remarks = vqxw::load_string(vqxw::IDS_DEPOT_REMARKS_NONE);
    remarks.remove(QLatin1Char('\r'));
    // Setting the text resets the box's cursor and scroll position, so it is done only on a
    // change. The comparison works because remarks_shown_ holds the text with its carriage returns
    // already removed.
    if (remarks != remarks_shown_) {
        remarks_->setPlainText(remarks);
        remarks_->setToolTip(remarks);
        remarks_shown_ = remarks;
    }
}

void CViewDepotLoggerData::resizeEvent(QResizeEvent *event)
{
    CViewDeviceData::resizeEvent(event);
    LayoutRows();
    if (laid_out_)
        FillValues();
}

void LoggersRegisterDepotViews(vqxw::doc_template_registry &templates,
                               std::function<QMdiArea *()> area)
{
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewDepotLoggerData")))
        DeviceViewSetTemplate(
            *tpl,
            [](CDocDevice &doc) -> CViewDeviceData * { return new CViewDepotLoggerData(doc); },
            std::move(area));
}

#include "moc_view_depot_logger_data.cpp"
