/*
 * Builds a form of value cells for one logger and fills it from a copy of the device's record. The
 * constructor creates the groups, cells and labels and files them in maps under numeric ids;
 * InitView and UpdateView then reach cells by id without a null check, so an id used there must
 * have been created in the constructor. InitView adds tips, colours and fonts once. UpdateView
 * either disables the fields or rewrites them from the record, and ends by composing the status
 * line. Between updates the view remembers the last status text and whether a reading was in
 * progress.
 */
#include "loggers/view_zt522_data.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cstring>
#include <string>

#include "common/units.h"
#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/value_cell.h"
#include "device/device_generic.h"
#include "device/view_helpers.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt522_device.h"
#include "records/zt522_record.h"
#include "ui/doc_template.h"
#include "ui/strings.h"

namespace {

constexpr uint32_t kZt522Green = 0x008000;
constexpr uint32_t kZt522Red = 0xFF0000;
constexpr uint32_t kZt522Black = 0x000000;
constexpr int kZt522QuantityTemperature = 0;

// A text field of the record (at most size - 1 bytes, UTF-8), without white space around it.
QString zt522_field(const char *field, size_t size)
{
    // Stopping at size - 1 keeps the scan inside a field that has no terminator: a 16-byte field
    // gives at most 15 bytes. Trimming turns a field of blanks into an empty text, which makes the
    // callers fall back to their standard names.
    size_t n = 0;
    while (n + 1 < size && field[n] != '\0')
        ++n;
    return QString::fromUtf8(field, static_cast<qsizetype>(n)).trimmed();
}

QString zt522_text(unsigned id) { return vqxw::load_string(id); }

} // namespace

CViewZT522Data::CViewZT522Data(CDocDevice &document) : CViewDeviceData(document, 832)
{
    auto *top = new QVBoxLayout(this);
    // The box belongs to the view through its Qt parent, and the cells and labels belong to their
    // box; the maps only hold plain pointers to them. The id also goes into the object name, so a
    // widget can be found by it.
    auto group = [&](int id, const char *caption) {
        auto *box = new QGroupBox(QString::fromUtf8(caption), this);
        box->setObjectName(QStringLiteral("id%1").arg(id));
        groups_[id] = box;
        top->addWidget(box);
        auto *grid = new QGridLayout(box);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(3);
        return grid;
    };
    auto cell = [&](QGridLayout *grid, int id, int row, int column, int row_span = 1,
                    int column_span = 1) {
        auto *c = new CStaticTextDisplay(grid->parentWidget());
        c->setObjectName(QStringLiteral("id%1").arg(id));
        // A cell spanning two rows gets twice the minimum height, 34 instead of 17, to hold two
        // lines of text.
        c->setMinimumSize(70, row_span == 2 ? 34 : 17);
        cells_[id] = c;
        grid->addWidget(c, row, column, row_span, column_span);
        return c;
    };
    auto label = [&](QGridLayout *grid, int id, const QString &text, int row, int column) {
        auto *l = new QLabel(text, grid->parentWidget());
        // Id 0 marks a caption that never changes: it gets no object name and no map entry, so
        // Label cannot return it. Labels that are renamed or disabled later need a real id.
        if (id != 0) {
            l->setObjectName(QStringLiteral("id%1").arg(id));
            labels_[id] = l;
        }
        grid->addWidget(l, row, column);
        return l;
    };

    QGridLayout *g = group(2113, "Rejestrator ZT-522");
    label(g, 0, QStringLiteral("Nazwa:"), 0, 0);
    // The name takes rows 0 and 1, which is why the version starts on row 2.
    cell(g, 2081, 0, 1, 2, 1)->setMinimumWidth(330);
    label(g, 0, QStringLiteral("Wersja:"), 2, 0);
    cell(g, 2080, 2, 1);
    label(g, 0, QStringLiteral("Nr seryjny:"), 3, 0);
    cell(g, 2079, 3, 1);
    g->setColumnStretch(1, 1);

    g = group(2114, "Status");
    label(g, 0, QStringLiteral("Akumulator:"), 0, 0);
    cell(g, 2107, 0, 1);
    label(g, 0, QStringLiteral("Aktualny stan:"), 1, 0);
    cell(g, 2108, 1, 1);
    label(g, 0, QStringLiteral("Data i czas:"), 2, 0);
    cell(g, 2109, 2, 1);
    g->setColumnStretch(1, 1);

    g = group(2116, "Aktualna rejestracja");
    label(g, 2117, QString::fromUtf8("Zapełnienie pamięci:"), 0, 0);
    cell(g, 2110, 0, 1);
    label(g, 2120, QStringLiteral("%"), 0, 2);
    label(g, 2118, QString::fromUtf8("Po zapełnieniu pamięci:"), 1, 0);
    cell(g, 2111, 1, 1);
    label(g, 2119, QString::fromUtf8("Interwał rejestracji pomiarów:"), 2, 0);
    cell(g, 2112, 2, 1);
    label(g, 2121, QStringLiteral("min"), 2, 2);
    g->setColumnStretch(1, 1);

    g = group(2115, "Pomiary");
    label(g, 0, QStringLiteral("wynik"), 0, 1);
    label(g, 0, QStringLiteral("alarm dolny"), 0, 2);
    label(g, 0, QString::fromUtf8("alarm górny"), 0, 3);
    // Each channel takes three consecutive ids for value, low and high limit: i = 2 gives 2089,
    // 2090 and 2091. The same arithmetic is repeated in InitView and UpdateView and has to change
    // with it. The rows run from 1 and the input headings stand on row 5, so the grid has room for
    // four temperature channels at most.
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        label(g, 2131 + i, QStringLiteral("Temperatura %1").arg(i + 1), 1 + i, 0);
        cell(g, 2083 + 3 * i, 1 + i, 1);
        cell(g, 2084 + 3 * i, 1 + i, 2);
        cell(g, 2085 + 3 * i, 1 + i, 3);
        label(g, 3302 + i, QStringLiteral("C"), 1 + i, 4);
    }
    label(g, 0, QStringLiteral("wynik"), 5, 1);
    label(g, 0, QStringLiteral("alarm"), 5, 2);
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        label(g, 2123 + i, QString::fromUtf8("Wejście %1").arg(i + 1), 6 + i, 0);
        cell(g, 2148 + i, 6 + i, 1);
        cell(g, 2140 + i, 6 + i, 2);
    }
    // Takes up the spare height, so the groups stay together at the top when the view is taller
    // than they need.
    top->addStretch(1);
}

CViewZT522Data::~CViewZT522Data() = default;

// Null for an id that the constructor did not create; the same holds for Label and Group.
CStaticTextDisplay *CViewZT522Data::Cell(int id) const
{
    auto it = cells_.find(id);
    return it != cells_.end() ? it->second : nullptr;
}

QLabel *CViewZT522Data::Label(int id) const
{
    auto it = labels_.find(id);
    return it != labels_.end() ? it->second : nullptr;
}

QGroupBox *CViewZT522Data::Group(int id) const
{
    auto it = groups_.find(id);
    return it != groups_.end() ? it->second : nullptr;
}

bool CViewZT522Data::InitView()
{
    using namespace vqxw;
    // An alarm id of 0 means the cell gets no separate alarm tip.
    auto tips = [this](int id, unsigned tip, unsigned alarm) {
        Cell(id)->SetTipText(load_string(tip));
        if (alarm != 0)
            Cell(id)->SetAlarmTipText(load_string(alarm));
    };
    tips(2081, IDS_ZT522_TIP_NAME, 0);
    tips(2079, IDS_ZT522_TIP_SERIAL, 0);
    tips(2080, IDS_ZT522_TIP_VERSION, 0);
    tips(2107, IDS_ZT522_TIP_POWER, 0);
    tips(2108, IDS_ZT522_TIP_STATE, 0);
    tips(2109, IDS_ZT522_TIP_CLOCK, IDS_ZT522_TIP_CLOCK_ALARM);
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        tips(2083 + 3 * i, IDS_ZT522_TIP_VALUE, IDS_ZT522_TIP_VALUE_ALARM);
        tips(2148 + i, IDS_ZT522_TIP_VALUE, IDS_ZT522_TIP_VALUE_ALARM);
        tips(2084 + 3 * i, IDS_ZT522_TIP_LOW, IDS_ZT522_TIP_LOW_ALARM);
        tips(2085 + 3 * i, IDS_ZT522_TIP_HIGH, IDS_ZT522_TIP_HIGH_ALARM);
        tips(2140 + i, IDS_ZT522_TIP_INPUT_ALARM, IDS_ZT522_TIP_INPUT_ALARM_ON);
    }
    tips(2111, IDS_ZT522_TIP_FULL, 0);
    tips(2112, IDS_ZT522_TIP_INTERVAL, 0);
    tips(2110, IDS_ZT522_TIP_FILL, 0);
    for (int id : {2081, 2080, 2079})
        Cell(id)->SetDefaultColors();
    const uint32_t face = value_cell_colors_of_system().button_face;
    // The power and state cells keep the button face as background in both conditions, so only the
    // text colour tells an alarm from the normal state.
    Cell(2107)->SetColors(kZt522Green, face);
    Cell(2107)->SetAlarmColors(kZt522Red, face);
    Cell(2108)->SetColors(kZt522Black, face);
    Cell(2108)->SetAlarmColors(kZt522Red, face);
    // The captions bold, the labels inside as they were.
    for (auto &[id, box] : groups_) {
        QFont font = box->font();
        font.setBold(true);
        box->setFont(font);
        // Qt passes a parent's font on to its children, so the bold caption would make the labels
        // bold too. Setting the weight on each label itself stops that.
        for (QLabel *label : box->findChildren<QLabel *>()) {
            QFont plain = label->font();
            plain.setBold(false);
            label->setFont(plain);
        }
    }
    return false;
}

// Returns true only when there is a status text to show. All fields are filled from the local copy
// r, so one update shows one consistent record.
bool CViewZT522Data::UpdateView(bool ok)
{
    using namespace vqxw;
    // Cleared before anything can return, so an update without a record does not leave the
    // previous notice in place. The reading_seen_ flag is left alone here and outlasts such an
    // update.
    status_.clear();
    status_error_ = false;
    auto *device = dynamic_cast<CDeviceZT522 *>(Device());
    zt522_data_t r{};
    // A device of another class or a failed copy is treated just like a device that is not ready:
    // r then must not be shown, and the branch below disables the fields.
    if (ok && (device == nullptr || !device->CopyRecord(&r)))
        ok = false;

    Cell(2109)->SetEnabled(ok, false);
    const QString unit = QString::fromUtf8(GetTempUnitName(unit_celsius));
    for (int i = 0; i < ZT522_CHANNELS; ++i)
        Label(3302 + i)->setText(unit);
    for (int id : {2080, 2079, 2081, 2107, 2108})
        Cell(id)->SetEnabled(ok, false);
    // Used on two paths: without a record, and with a record whose logging state is empty. The box
    // and its cells are switched separately, as the cells have their own enabled state.
    auto enable_logging_group = [this](bool enabled) {
        Group(2116)->setEnabled(enabled);
        for (int id : {2110, 2111, 2112})
            Cell(id)->SetEnabled(enabled, false);
    };
    if (!ok) {
        enable_logging_group(false);
        for (int i = 0; i < ZT522_CHANNELS; ++i) {
            Cell(2148 + i)->SetEnabled(false, false);
            Label(2123 + i)->setEnabled(false);
            Cell(2140 + i)->SetEnabled(false, false);
            Cell(2083 + 3 * i)->SetEnabled(false, false);
            Label(2131 + i)->setEnabled(false);
            Cell(2084 + 3 * i)->SetEnabled(false, false);
            Cell(2085 + 3 * i)->SetEnabled(false, false);
        }
        return false;
    }

    // Identity.
    char name_bytes[ZT522_NAME_SIZE - 1] = {};
    // The text starts at byte 2 of the name field. The copy is one byte shorter than the zeroed
    // buffer, so the last byte stays zero and ends the string even when the name fills its field.
    std::memcpy(name_bytes, r.name.bytes + 2, sizeof name_bytes - 1);
    const QString name = QString::fromUtf8(name_bytes);
    // Estimates the characters per line at 5.5 pixels each: the minimum width of 330 gives 60. The
    // present width is used, so a wider cell wraps later.
    const int per_line = static_cast<int>(Cell(2081)->width() / 5.5);
    Cell(2081)->SetText(WrapText(name, per_line));
    QString tip_name = name;
    // Works on the unwrapped name, so the tip is one line with the name's own line breaks shown as
    // gaps. It replaces the general tip that InitView gave this cell.
    tip_name.replace(QStringLiteral("\r\n"), QStringLiteral("   "));
    Cell(2081)->SetTipText(format_string(IDS_ZT522_NAME_TIP, tip_name));
    Cell(2079)->FormatText("%u", static_cast<unsigned>(r.serial));
    // The bytes are stored with the leading number last: 3, 1, 2 in the record reads as "2.1.3".
    Cell(2080)->FormatText("%d.%d.%d", r.version[2], r.version[1], r.version[0]);

    // Power.
    CStaticTextDisplay *power = Cell(2107);
    // The order of the tests is the priority, since several flags may be set together. Flag 3 wins
    // over flag 2, and both win over flags 0 and 1: with 0 and 2 set, the cell tells of charging,
    // not of external power.
    if (r.power_flags[3] != 0 || r.power_flags[2] != 0) {
        power->SetText(zt522_text(r.power_flags[3] != 0 ? IDS_ZT522_NO_BATTERY : IDS_ZT522_CHARGING));
        power->SetAlarm(true);
    } else if (r.power_flags[0] != 0) {
        power->SetText(zt522_text(IDS_ZT522_EXTERNAL_POWER));
        power->SetAlarm(false);
    } else if (r.power_flags[1] != 0) {
        power->SetText(zt522_text(IDS_ZT522_BATTERY_POWER));
        power->SetAlarm(true);
    } else {
        power->SetText(zt522_text(IDS_ZT522_POWER_OK));
        power->SetAlarm(false);
    }

    // Clock.
    std::string time;
    FormatDateTime(time, r.device_time);
    Cell(2109)->SetText(QString::fromStdString(time) + QLatin1Char(' '));
    // The same flag adds the clock notice to the status line further down.
    Cell(2109)->SetAlarm(r.fault_flags[1] != 0);

    // The logging.
    const int state = Zt522LoggingState(r);
    CStaticTextDisplay *logging = Cell(2108);
    if (state == ZT522_LOG_RUNNING) {
        Group(2116)->setTitle(zt522_text(IDS_ZT522_CURRENT_LOGGING));
        logging->SetText(zt522_text(IDS_ZT522_LOGGING_ON));
        logging->SetAlarm(false);
        // The normal text colour of this cell is changed here, so the other branch has to put
        // black back; otherwise green would outlast the end of the logging.
        logging->SetTextColor(kZt522Green);
    } else {
        Group(2116)->setTitle(zt522_text(IDS_ZT522_LAST_LOGGING));
        logging->SetText(zt522_text(IDS_ZT522_LOGGING_OFF));
        logging->SetTextColor(kZt522Black);
        logging->SetAlarm(true);
    }
    // The heading for the last logging is also set when the state is empty; the group is then
    // disabled, and its cells are not written.
    enable_logging_group(state != ZT522_LOG_EMPTY);
    if (state != ZT522_LOG_EMPTY) {
        Cell(2111)->SetText(zt522_text(r.overwrite != 0 ? IDS_ZT522_OVERWRITE
                                                        : IDS_ZT522_STOP_WHEN_FULL) +
                            QLatin1Char(' '));
        Cell(2112)->FormatText("%d", r.log_interval);
        // The fill is held in tenths of a percent: 457 is shown as 45.7 and 1000 as 100.0. The
        // percent sign is a label of its own beside the cell.
        Cell(2110)->FormatText("%.01f", r.memory_fill / 10.0);
    }

    // The rows.
    const zt522_desc_t &d = r.descriptions;
    // One pass handles input i and temperature channel i, which are independent of each other and
    // share only the index.
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        QString input_name = zt522_field(d.input[i], sizeof d.input[i]);
        Label(2123 + i)->setText(input_name.isEmpty() ? format_string(IDS_ZT522_INPUT_N, i + 1)
                                                      : input_name);
        QString active = zt522_field(d.active[i], sizeof d.active[i]);
        QString inactive = zt522_field(d.inactive[i], sizeof d.inactive[i]);
        if (active.isEmpty())
            active = zt522_text(IDS_ZT522_OPEN);
        if (inactive.isEmpty())
            inactive = zt522_text(IDS_ZT522_CLOSED);
        CStaticTextDisplay *in_state = Cell(2148 + i), *in_alarm = Cell(2140 + i);
        if (r.input_enabled[i] == 0) {
            in_state->SetEnabled(false, false);
            Label(2123 + i)->setEnabled(false);
            in_alarm->SetEnabled(false, false);
        } else {
            in_state->SetEnabled(true, false);
            Label(2123 + i)->setEnabled(true);
            // Comparing both bytes with zero first makes any nonzero value count as set. The input
            // is active when both are zero or both are nonzero: state 1 with flag 1 is active,
            // state 1 with flag 0 is not.
            const bool is_active = (r.input_state[i] == 0) == (r.input_active_open[i] == 0);
            in_state->SetText(is_active ? active : inactive);
            if (r.input_alarm_enabled[i] != 0) {
                in_alarm->SetEnabled(true, false);
                in_alarm->SetText(r.input_active_open[i] != 0 ? active : inactive);
                in_alarm->SetAlarm(r.input_alarm[i] != 0);
            } else {
                in_alarm->SetAlarm(false);
                in_alarm->SetEnabled(false, false);
            }
        }

        const QString channel = zt522_field(d.temperature[i], sizeof d.temperature[i]);
        Label(2131 + i)->setText(channel.isEmpty() ? format_string(IDS_ZT522_TEMPERATURE_N, i + 1)
                                                   : channel);
        CStaticTextDisplay *value = Cell(2083 + 3 * i), *low = Cell(2084 + 3 * i),
                           *high = Cell(2085 + 3 * i);
        if (r.temperature_enabled[i] == 0) {
            value->SetEnabled(false, false);
            Label(2131 + i)->setEnabled(false);
            low->SetEnabled(false, false);
            high->SetEnabled(false, false);
            // Ends the pass for a channel that is switched off. The input part has to stay above
            // this point, or a disabled temperature would also skip the input with the same index.
            continue;
        }
        value->SetEnabled(true, false);
        Label(2131 + i)->setEnabled(true);
        // On a measuring error the text replaces the number, so that an unusable reading is not
        // shown as a temperature. The limits are still shown below, but raise no alarm.
        const bool error = r.measurement_error[i] != 0;
        if (error) {
            value->SetText(zt522_text(IDS_ZT522_MEASURE_ERROR));
            value->SetAlarm(true);
        } else {
            value->SetValue(r.temperature[i], 1, kZt522QuantityTemperature, unit_celsius, false);
            value->SetAlarm(false);
        }
        const bool thresholds = r.temperature_alarm_enabled[i] != 0;
        low->SetEnabled(thresholds, false);
        high->SetEnabled(thresholds, false);
        if (thresholds) {
            low->SetValue(r.low[i], 1, kZt522QuantityTemperature, unit_celsius, false);
            high->SetValue(r.high[i], 1, kZt522QuantityTemperature, unit_celsius, false);
            // The view compares the values itself, and strictly: a reading equal to a limit is no
            // alarm. With a high limit of 250, a reading of 250 passes and 251 alarms. Without
            // thresholds the two cells stay disabled and are not written.
            low->SetAlarm(!error && r.temperature[i] < r.low[i]);
            high->SetAlarm(!error && r.temperature[i] > r.high[i]);
        }
    }

    // The status line: the notices, then the server's reading.
    QString text;
    bool notice = false;
    // Joins the notices in the order of the calls, each followed by a space, and records that at
    // least one was set.
    auto add = [&](bool set, unsigned id) {
        if (set) {
            text += zt522_text(id) + QLatin1Char(' ');
            notice = true;
        }
    };
    add(r.fault_flags[0] != 0, IDS_ZT522_N_BATTERY_T);
    add(r.fault_flags[1] != 0, IDS_ZT522_N_CLOCK);
    add(r.fault_flags[2] != 0, IDS_ZT522_N_FLASH0);
    add(r.fault_flags[3] != 0, IDS_ZT522_N_FLASH1);
    // The buzzer notice needs three things at once: its fault flag, state flag 2 clear and a
    // nonzero buzzer setting.
    add(r.fault_flags[4] != 0 && r.state_flags[2] == 0 && r.buzzer != 0, IDS_ZT522_N_BUZZER);
    add(r.fault_flags[5] != 0, IDS_ZT522_N_EEPROM);
    int progress = -1;
    // 255 stands for no reading in progress. The first update after a reading still shows 100, so
    // the user sees it finish: progress bytes 40, 255, 255 in turn show 40, 100 and nothing.
    // Clearing reading_seen_ is what limits the 100 to one update.
    if (r.read_progress != 255) {
        progress = r.read_progress;
        reading_seen_ = true;
    } else {
        if (reading_seen_)
            progress = 100;
        reading_seen_ = false;
    }
    if (progress >= 0)
        text += format_string(IDS_ZT522_AUTO_READ, static_cast<unsigned>(progress));
    // With nothing to tell, the frame's status line is left untouched and false is returned.
    if (text.isEmpty())
        return false;
    status_ = text;
    // Only a notice marks the text as an error; the progress of a reading alone is plain
    // information. The text is stored even when there is no frame to show it.
    status_error_ = notice;
    if (Frame() != nullptr)
        Frame()->SetStatusLine(text, notice);
    return true;
}

// The area function is moved into the template along with the factory, so it is used up here. If
// the registry has no template of this name, nothing is registered.
void LoggersRegisterZT522Views(vqxw::doc_template_registry &templates,
                               std::function<QMdiArea *()> area)
{
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewZT522Data")))
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT522Data(doc); },
            std::move(area));
}

#include "moc_view_zt522_data.cpp"
