/*
 * Builds a fixed grid of service readings, one row per table entry, and refills it from the
 * device's record at each update. The constructor makes the cells and keeps them by control id;
 * InitView then fixes the frame's least size from the finished layout. UpdateView takes one local
 * copy of the record, enables the cells the record can serve and writes their values through
 * FormatTenths. Nothing is kept between updates except the cells themselves. The registration
 * function at the end ties the view's class name to its factory.
 */
#include "loggers/view_zt522_service.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdlib>

#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/value_cell.h"
#include "device/device_generic.h"
#include "loggers/zt522_device.h"
#include "records/zt522_record.h"
#include "ui/doc_template.h"

namespace {

// The id is the cell's key in cells_ and also makes its object name; the texts are UTF-8 bytes, so
// they go through fromUtf8.
struct zt522s_row {
    int id;
    const char *label;
    const char *unit;
};
// The ids 2095 to 2103 must each keep a row: UpdateView uses the result of Cell without a null
// check. Grid order is table order.
const zt522s_row kZt522ServiceRows[] = {
    {2095, "Wartość napięcia głównego", "V"},
    {2096, "Wartość napięcia akumulatora", "V"},
    {2097, "Wartość napięcia zasilającego procesor", "V"},
    {2098, "Temperatura akumulatora", "°C"},
    {2099, "Temperatura wnętrza rejestratora", "°C"},
    {2100, "Temperatura głowic drukarki (ostatni wydruk)", "°C"},
    {2101, "Napięcie akumulatora (ostatni test)", "V"},
    {2102, "Wilgotność wewnątrz przyrządu", "%"},
    {2103, "Poziom sygnału radiowego", "dBm"},
};

} // namespace

CViewZT522Service::CViewZT522Service(CDocDevice &document) : CViewDeviceData(document, 838)
{
    viewParam = DEVICE_CMD_DATA;
    auto *top = new QVBoxLayout(this);
    // The frame never squeezes the readings' lines into one another.
    top->setSizeConstraint(QLayout::SetMinimumSize);
    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    top->addLayout(grid);
    int row = 0;
    for (const zt522s_row &r : kZt522ServiceRows) {
        grid->addWidget(new QLabel(QString::fromUtf8(r.label), this), row, 0);
        auto *cell = new CStaticTextDisplay(this);
        cell->setObjectName(QStringLiteral("id%1").arg(r.id));
        cell->setMinimumSize(80, 17);
        cells_[r.id] = cell;
        grid->addWidget(cell, row, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(r.unit), this), row, 2);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    top->addStretch(1);
}

CViewZT522Service::~CViewZT522Service() = default;

CStaticTextDisplay *CViewZT522Service::Cell(int id) const
{
    auto it = cells_.find(id);
    return it != cells_.end() ? it->second : nullptr;
}

QString CViewZT522Service::FormatTenths(int value, char separator)
{
    // The sign is written apart from the digits because -5 / 10 is 0 and would lose it: -5 gives
    // "-0.5 " and -57 gives "-5.7 " with a point as separator.
    const unsigned magnitude = static_cast<unsigned>(std::abs(value));
    return QString::asprintf("%s%s%u%c%u %s", "", value < 0 ? "-" : "", magnitude / 10, separator,
                             magnitude % 10, "");
}

bool CViewZT522Service::InitView()
{
    // The frame never smaller than its readings with the bars around them: a frame fitted to
    // the view alone would lay its tool bar over the last lines. The title stays the base's.
    if (CChildFrame *frame = Frame(); frame != nullptr && frame->widget() != nullptr) {
        QWidget *inner = frame->widget();
        // Activating the layout first brings the minimum size hint read below up to date with the
        // cells and labels.
        if (inner->layout() != nullptr)
            inner->layout()->activate();
        const QStyle *style = frame->style();
        const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
        const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
        const QSize need = inner->minimumSizeHint();
        // The border counts on both sides and the title bar once: a hint of 300 x 250 with border
        // 4 and title 30 gives 308 x 288.
        frame->SetMinTrackSize(need.width() + 2 * border, need.height() + title + 2 * border);
    }
    return false;
}

bool CViewZT522Service::UpdateView(bool ok)
{
    auto *device = dynamic_cast<CDeviceZT522 *>(Device());
    zt522_data_t r{};
    // A device of another class, or a record that can't be copied, counts as no data. From here on
    // the code reads only the local copy.
    if (ok && (device == nullptr || !device->CopyRecord(&r)))
        ok = false;
    // Both flags include ok, so without data the two optional cells are disabled like the others.
    const bool humidity = ok && r.sensor_flags[0] != 0;
    const bool radio = ok && r.sensor_flags[2] != 0;
    for (int id = 2095; id <= 2101; ++id)
        Cell(id)->SetEnabled(ok, false);
    Cell(2102)->SetEnabled(humidity, false);
    Cell(2103)->SetEnabled(radio, false);
    if (!ok)
        return false;
    const char separator = FormatDecimalSeparator();
    auto put = [&](int id, int value) {
        Cell(id)->SetText(FormatTenths(value, separator));
        // The alarm state is set at each write, so it goes off again once the fault flag clears;
        // for ids other than 2098 it is always off.
        Cell(id)->SetAlarm(id == 2098 && r.fault_flags[0] != 0);
    };
    put(2095, r.main_voltage);
    put(2096, r.battery_voltage);
    put(2097, r.cpu_voltage);
    put(2098, r.battery_temperature);
    put(2099, r.internal_temperature);
    put(2100, r.printer_temperature);
    put(2101, r.battery_test_voltage);
    if (humidity)
        put(2102, r.internal_humidity);
    if (radio)
        put(2103, static_cast<uint16_t>(r.radio_level));
    return false;
}

void LoggersRegisterZT522ServiceView(vqxw::doc_template_registry &templates,
                                     std::function<QMdiArea *()> area)
{
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewZT522Service")))
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT522Service(doc); },
            std::move(area));
}

#include "moc_view_zt522_service.cpp"
