// The calibration station's tab pages.
#include "modules/cal_aero_pages.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QSaveFile>
#include <QTreeWidget>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "common/pbuf.h"
#include "common/units.h"
#include "controls/client_config.h"
#include "controls/controls_string_ids.h"
#include "controls/cp1250.h"
#include "controls/value_cell.h"
#include "device/cal_aero_device.h"
#include "device/device_generic.h"
#include "modules/modules_string_ids.h"
#include "records/flow_records.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_cal_aero_cal_page.h"
#include "ui_cal_aero_matrix_page.h"
#include "ui_cal_aero_table_page.h"
#include "ui_cal_aero_wizard_page.h"

namespace {

constexpr int kQuantityNone = 6;
// The number of leading answer bytes that are read as error flags; the table of sentences in
// CalAeroWriteErrorText has one entry for each.
constexpr size_t kWriteFlags = 6;

// The record's coefficient cells of both calibration tabs: a_Flow, b_Flow, TempCalFlow.
void ShowCoefficients(CStaticTextDisplay *a, CStaticTextDisplay *b, CStaticTextDisplay *t,
                      const char *format, bool ok, const cal_aero_data_t &r)
{
    // The numbers are written in any case and only the enabled state tells whether they count, so
    // an invalid record shows its values in disabled cells. The format differs by tab: one decimal
    // on the two-point tab, three on the matrix tab.
    const bool valid = ok && r.tx.factor_valid != 0;
    a->FormatText(format, static_cast<double>(r.tx.cal_factor.factor1));
    b->FormatText(format, static_cast<double>(r.tx.cal_factor.factor2));
    t->FormatText(" %.01f", static_cast<double>(r.tx.cal_factor.factor3));
    for (CStaticTextDisplay *cell : {a, b, t})
        cell->SetEnabled(valid, false);
}

void ShowVoltage(CStaticTextDisplay *cell, bool ok, const cal_aero_data_t &r)
{
    cell->SetValue(r.tx.voltage, 3, kQuantityNone, unit_volt, true);
    // As with the coefficients, the text is set regardless and validity is shown through the
    // enabled state alone.
    cell->SetEnabled(ok && r.tx.voltage_valid != 0, false);
}

void SetupList(QTreeWidget *list)
{
    // SelectedRow and the remove buttons built on it deal with exactly one row, so the mode has to
    // stay single.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setSectionsMovable(true);
    list->header()->setDefaultAlignment(Qt::AlignCenter);
    list->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
}

// Columns of widths in proportion to the list's client width.
void SetColumnWidths(QTreeWidget *list, std::initializer_list<int> widths)
{
    int column = 0;
    // No column gets narrower than 10 pixels, whatever width the caller worked out.
    for (int w : widths)
        list->setColumnWidth(column++, std::max(w, 10));
}

QTreeWidgetItem *AddRow(QTreeWidget *list, const QStringList &cells)
{
    // Constructing the item with the list as parent appends it and gives the list ownership, so a
    // later clear() deletes it.
    auto *item = new QTreeWidgetItem(list, cells);
    for (int i = 0; i < cells.size(); ++i)
        item->setTextAlignment(i, Qt::AlignCenter);
    return item;
}

// The first argument shifts the cells to the right: the table tab passes 1 to leave the row number
// in column 0 alone.
void SetRow(QTreeWidgetItem *item, const QStringList &cells, int first = 0)
{
    for (int i = 0; i < cells.size(); ++i) {
        item->setText(first + i, cells[i]);
        item->setTextAlignment(first + i, Qt::AlignCenter);
    }
}

// Gives -1 when no row is selected. The index equals the point's index in the record, as the lists
// are filled in record order.
int SelectedRow(QTreeWidget *list)
{
    const QList<QTreeWidgetItem *> items = list->selectedItems();
    return items.size() == 1 ? list->indexOfTopLevelItem(items.front()) : -1;
}

// A point added at the reference speed: in flow mode 4 the manual speed is asked first and
// the point added once the station reports it (the station's watch after the manual flow);
// a cancel adds nothing. Nothing once the page is gone.
void AddAtTarget(CDeviceCalAero &station, QWidget *page, const std::function<void()> &add)
{
    // In the other modes there is no speed to ask for, and the point is added before this function
    // returns.
    if (station.Station().mode != 4) {
        add();
        return;
    }
    bool cancelled = false;
    // The callback can run after this function has returned. The QPointer becomes null when the
    // page is destroyed, which is what the callback tests.
    QPointer<QWidget> guard(page);
    station.ChangeManualFlow(&cancelled, [guard, add] {
        if (guard != nullptr)
            add();
    });
}

void ShowWriteErrors(QWidget *parent, const QByteArray &answer, bool table)
{
    // An answer without flags gives an empty text and no box, so callers can pass each answer on
    // without looking at it.
    const QString text = CalAeroWriteErrorText(answer, table);
    if (!text.isEmpty())
        vqxw::message_box(parent, text, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

// A copy of the station's record under the device lock; false without one.
bool StationRecord(CDeviceCalAero *station, cal_aero_data_t *out)
{
    if (station == nullptr || station->LibraryDevice() == nullptr)
        return false;
    vqxc::device *d = station->LibraryDevice();
    bool read = false;
    // The record pointer, its size and the bytes are all read under one lock; otherwise the record
    // could be exchanged between the test and the copy. The caller then works on its copy without
    // holding the lock.
    station->Lock();
    // A record shorter than the structure is refused, since the copy would read past its end.
    if (d->record() != nullptr && d->record_size() >= sizeof(cal_aero_data_t)) {
        std::memcpy(static_cast<void *>(out), d->record(), sizeof *out);
        read = true;
    }
    station->Unlock();
    return read;
}

bool ScaledValue(double value, bool three_decimals, int32_t *out)
{
    const double product = value * (three_decimals ? 1000.0 : 100.0);
    // Half a unit is added away from zero before the cast cuts the fraction: 0.125 with two
    // decimals is 12.5, then 13.0, and gives 13; -0.125 gives -13.
    const double rounded = product > 0 ? product + 0.5 : product - 0.5;
    // The limits fit a cast that cuts toward zero: anything strictly between -2147483649 and
    // 2147483648 lands in int32_t. Infinity and NaN are refused too, and out is left unchanged.
    if (!std::isfinite(rounded) || rounded >= 2147483648.0 || rounded <= -2147483649.0)
        return false;
    *out = static_cast<int32_t>(rounded);
    return true;
}

// One number at the start of text as "%lf" reads it (leading blanks skipped); the rest after it.
bool ReadNumber(const char *&text, const char *end, double *value)
{
    // from_chars skips no blanks and accepts no leading plus sign, so both are handled by hand. It
    // always expects a decimal point, whatever the locale; CalAeroParseTable has turned commas
    // into points before.
    while (text < end && *text == ' ')
        ++text;
    const char *start = text;
    if (start < end && *start == '+')
        ++start;
    auto [next, ec] = std::from_chars(start, end, *value);
    // On failure the position may already have moved past blanks, so the caller has to give up the
    // line instead of trying again from there.
    if (ec != std::errc())
        return false;
    text = next;
    return true;
}

} // namespace

uint32_t CalAeroReferenceSpeed(const cal_aero_data_t &record)
{
    // Modes count from 1 and the array from 0, so mode 2 reads reference[1]. A mode outside the
    // range gives 0, which the enable rules treat as no reference speed.
    if (record.flow_mode < 1 || record.flow_mode > CAL_AERO_MODES)
        return 0;
    return record.reference[record.flow_mode - 1];
}

// Prints an integer of hundredths or thousandths without going through floating point: 1234 with
// two decimals gives "12.34", and -5 with three decimals and a sign gives "-0.005". Any count of
// decimals other than 3 is handled as 2. Without with_sign only the magnitude is printed.
QString CalAeroFixedText(int64_t value, int decimals, bool with_sign)
{
    // Adding 1 before negating keeps the smallest int64_t from overflowing. The sign is printed
    // apart because -5 / 1000 is 0 and would lose it.
    const uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-(value + 1)) + 1
                                         : static_cast<uint64_t>(value);
    const uint64_t scale = decimals == 3 ? 1000 : 100;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, decimals == 3 ? "%s%llu.%03llu" : "%s%llu.%02llu",
                  with_sign && value < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / scale),
                  static_cast<unsigned long long>(magnitude % scale));
    return QString::fromLatin1(buffer);
}

QString CalAeroWriteErrorText(const QByteArray &answer, bool table)
{
    // The position of a sentence is the position of its flag byte in the answer. Only the second
    // sentence depends on whether a table was written.
    const unsigned sentences[kWriteFlags] = {
        vqxw::IDS_MODULES_CAL_AERO_TYPE_MISMATCH,
        table ? vqxw::IDS_MODULES_CAL_AERO_VERSION_MISMATCH_TABLE
              : vqxw::IDS_MODULES_CAL_AERO_VERSION_MISMATCH,
        vqxw::IDS_MODULES_CAL_AERO_SERIAL_MISMATCH, vqxw::IDS_MODULES_CAL_AERO_MEMORY_ERROR,
        vqxw::IDS_MODULES_CAL_AERO_POWER_ERROR, vqxw::IDS_MODULES_CAL_AERO_UNKNOWN_ERROR};
    QString text;
    for (size_t i = 0; i < kWriteFlags; ++i)
        if (static_cast<qsizetype>(i) < answer.size() && answer[static_cast<qsizetype>(i)] != 0)
            text += vqxw::load_string(sentences[i]);
    return text;
}

bool CalAeroProbeSpeedUsable(const cal_aero_data_t &record)
{
    // Only one combination makes the speed unusable: status[5] set while status[4] is clear. With
    // both set, or with status[5] clear, it counts.
    return !(record.tx.status[5] != 0 && record.tx.status[4] == 0);
}

QStringList CalAeroPointTexts(const cal_aero_entry_t &point, bool with_temperature)
{
    // An invalid point still returns three cells, all empty, so that filling a row also wipes what
    // stood there. The matrix tab reads the empty voltage cell of its first row as a sign that the
    // first point is not valid.
    if (point.valid == 0)
        return {QString(), QString(), QString()};
    char voltage[32];
    const int32_t raw = static_cast<int32_t>(point.raw);
    std::snprintf(voltage, sizeof voltage, "%d.%03d", raw / 1000, raw % 1000);
    QString temperature;
    if (with_temperature) {
        char t[32];
        std::snprintf(t, sizeof t, "%d.%d", point.temperature / 10, point.temperature % 10);
        temperature = QString::fromLatin1(t);
    }
    return {CalAeroFixedText(point.reference, 2, false), QString::fromLatin1(voltage),
            temperature};
}

// Pure rules without widgets: adding depends on the live state, while clearing and writing depend
// only on the points already stored in the record.
cal_aero_cal_enables_t CalAeroCalEnables(bool ok, const cal_aero_data_t *record, bool pending)
{
    cal_aero_cal_enables_t e;
    if (record == nullptr)
        return e;
    // A pending operation blocks both add buttons, so no second point can be requested while one
    // is under way.
    const bool ready = ok && record->tx.voltage_valid != 0 && !pending;
    e.add_first = ready;
    // The second point also needs valid coefficients in the transmitter and a reference speed
    // other than 0.
    e.add_second = ready && record->tx.factor_valid != 0 && CalAeroReferenceSpeed(*record) != 0;
    // One stored point is enough to clear, but writing needs both. With only zero_ref valid, clear
    // is on and write is off.
    e.clear = record->zero_ref.valid != 0 || record->flow_ref.valid != 0;
    e.write = record->zero_ref.valid != 0 && record->flow_ref.valid != 0;
    return e;
}

cal_aero_matrix_enables_t CalAeroMatrixEnables(bool ok, const cal_aero_data_t *record,
                                               bool pending, int rows, bool first_valid,
                                               bool selected)
{
    cal_aero_matrix_enables_t e;
    if (record == nullptr)
        return e;
    e.add_first = ok && record->tx.voltage_valid != 0 && !pending;
    // Builds on add_first, so every condition of the first point holds here as well. The row limit
    // stops adding once the matrix is full.
    e.add_next = e.add_first && record->tx.factor_valid != 0 &&
                 CalAeroReferenceSpeed(*record) != 0 && rows < CAL_AERO_MATRIX_ROWS_MAX;
    // With two rows the matrix can be cleared but not written; a third row allows writing,
    // provided that the first row holds a valid point.
    e.write = rows >= 3 && first_valid;
    e.clear = rows > 0;
    e.remove = selected;
    return e;
}

QStringList CalAeroWizardRow(int index, const cal_aero_point_t &point)
{
    // The row number shown counts from 1. Both speeds are printed without a sign, whereas the
    // difference and the uncertainty keep theirs: a difference of -15 gives "-0.15". SaveCsv
    // relies on these five columns.
    return {QString::number(index + 1), CalAeroFixedText(point.reference, 2, false),
            CalAeroFixedText(point.transmitter, 2, false),
            CalAeroFixedText(point.difference, 2, true),
            CalAeroFixedText(point.uncertainty, 2, true)};
}

QString CalAeroWizardFileName(const cal_aero_data_t &r)
{
    // The letters come from the probe: only a safe character is kept in a file name.
    auto letter = [](uint8_t c) -> std::string {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        return safe ? std::string(1, static_cast<char>(c)) : std::string();
    };
    const uint8_t variant = r.tx.version[0], version = r.tx.version[1],
                  variant2 = r.tx.version[2];
    const bool has_variant2 = r.tx.version[3] != 0;
    const int number = static_cast<int16_t>(r.tx.id_number);
    char tail[128];
    char buffer[260];
    // The kind picks the pattern. Kind 'F' with variant 'B', no second variant, number 7, version
    // 12, year 23 and month 11 gives "ZT-702B_nr7_v1_2_kal2023_11". The version's last digit is
    // split off and the year is counted from 2000. The extension is left to the file chooser.
    switch (r.kind) {
    case 'W':
        std::snprintf(tail, sizeof tail, "_nr_sondy%d_v%d_%d_kal%d_%02d", number, version / 10,
                      version % 10, r.tx.cal_year + 2000, r.tx.cal_month);
        // The string returned by letter() is a temporary that lives until the end of this call, so
        // its c_str() may be used here but must not be kept in a variable.
        std::snprintf(buffer, sizeof buffer, "ZT-54X%s%s",
                      variant == ' ' ? "" : letter(variant).c_str(), tail);
        break;
    case 'F':
    case 'd':
        std::snprintf(tail, sizeof tail, "_nr%d_v%d_%d_kal%d_%02d", number, version / 10,
                      version % 10, r.tx.cal_year + 2000, r.tx.cal_month);
        std::snprintf(buffer, sizeof buffer, "%s%s%s%s", r.kind == 'F' ? "ZT-702" : "ZT-704",
                      letter(variant).c_str(), has_variant2 ? letter(variant2).c_str() : "",
                      tail);
        break;
    // An unknown kind still gives a non-empty proposal, and the user can type another name in the
    // chooser.
    default: return QStringLiteral("?");
    }
    return QString::fromLatin1(buffer);
}

// Takes the cells as texts, already formatted, and puts one line per row under a fixed heading,
// each ended by CR and LF.
QByteArray CalAeroWizardCsv(const std::vector<QStringList> &rows, char list_sep, char dec_sep)
{
    const QString sep = QString(QLatin1Char(list_sep));
    QString text = QStringLiteral("Lp%1Vw%1Vm%1deltaV%1UV\r\n").arg(sep);
    for (const QStringList &row : rows) {
        QStringList cells;
        for (QString cell : row)
            cells.push_back(cell.replace(sep, QString(QLatin1Char(dec_sep))));
        text += cells.join(sep) + QStringLiteral("\r\n");
    }
    // Converted as a whole at the end, so the length of the result is in bytes of the target
    // encoding and not in characters.
    const std::string bytes = cp1250_from_utf8(text.toStdString());
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray CalAeroTableBytes(const flow_cal_table_t &table)
{
    // The serializer takes a pointer it could write through, so it gets a copy and the caller's
    // table stays const.
    flow_cal_table_t copy = table;
    pbuf_t pb;
    pbuf_init(&pb);
    QByteArray out;
    // A failed encoding gives an empty array. The QByteArray copies the bytes, which is why the
    // buffer can be freed right after, on success and failure alike.
    if (flow_table_serialize(&pb, PBUF_MODE_ENCODE, &copy, VQXS_FLOW_RECORD_VERSION, nullptr) == 0)
        out = QByteArray(reinterpret_cast<const char *>(pb.data), static_cast<qsizetype>(pb.length));
    pbuf_free(&pb);
    return out;
}

bool CalAeroParseTable(const QString &text, int rows, bool three_decimals, flow_cal_table_t *table)
{
    // Also protects the local arrays below, which hold CAL_AERO_TABLE_POINTS numbers.
    if (rows < 1 || rows > CAL_AERO_TABLE_POINTS)
        return false;
    int32_t vm[CAL_AERO_TABLE_POINTS] = {}, vw[CAL_AERO_TABLE_POINTS] = {};
    int accepted = 0;
    // Lines that do not hold two numbers, such as headings or blank lines, are skipped without an
    // error. Reading stops once enough rows are found, so further lines are ignored.
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        if (accepted >= rows)
            break;
        std::string line = raw.toStdString();
        for (char &c : line) {
            // All usual column separators become blanks and a decimal comma becomes a point:
            // "1,20;1,25" turns into "1.20 1.25", which with two decimals gives 120 and 125.
            if (c == '\r' || c == ';' || c == ':' || c == '\t' || c == '\\' || c == '/')
                c = ' ';
            else if (c == ',')
                c = '.';
        }
        const char *p = line.data();
        const char *end = p + line.size();
        double first = 0, second = 0;
        int32_t a = 0, b = 0;
        // The order matters: the end is tested before the character is read, and a blank must
        // follow the first number, so "12x 3" is not taken. Scaling comes last and drops lines
        // whose numbers do not fit.
        if (!ReadNumber(p, end, &first) || p >= end || *p != ' ' || !ReadNumber(p, end, &second) ||
            !ScaledValue(first, three_decimals, &a) || !ScaledValue(second, three_decimals, &b))
            continue;
        vm[accepted] = a;
        vw[accepted] = b;
        ++accepted;
    }
    // Too few rows is a failure, and until the checks are over nothing has been written to the
    // caller's table.
    if (accepted != rows)
        return false;
    // The first column has to rise strictly. The test works on the scaled integers, so 1.001 and
    // 1.002 read with two decimals are both 100 and are refused.
    for (int i = 1; i < rows; ++i)
        if (vm[i] <= vm[i - 1])
            return false;
    for (int i = 0; i < rows; ++i) {
        // A negative number is kept as its unsigned bit pattern; FillList casts it back to int32_t
        // before showing it. Besides the two columns only valid is set, and the other fields stay
        // as the caller passed them.
        table->x[i] = static_cast<uint32_t>(vm[i]);
        table->y[i] = static_cast<uint32_t>(vw[i]);
    }
    table->valid = 1;
    return true;
}

// ---- CDialogCalAeroCal ----

CDialogCalAeroCal::CDialogCalAeroCal(QWidget *parent, CDeviceCalAero *station)
    : CCalAeroTabPage(parent), form_(std::make_unique<Ui::CDialogCalAeroCalForm>()),
      station_(station)
{
    form_->setupUi(this);
    for (CStaticTextDisplay *cell : {form_->id3114, form_->id3115, form_->id3116})
        cell->State().SetDefaultColors();
    QTreeWidget *list = form_->id1700;
    SetupList(list);
    // The viewport may not have its final size yet in a constructor, so at least 240 pixels are
    // assumed, which gives three columns of 80.
    const int w = std::max(list->viewport()->width(), 240);
    const int b = w * 3 / 9;
    SetColumnWidths(list, {w - 2 * b, b, b});
    // These two rows stay for the life of the page; UpdateData addresses them by index 0 and 1
    // without a test.
    AddRow(list, {QString(), QString(), QString()});
    AddRow(list, {QString(), QString(), QString()});
    // The id is copied with an init-capture because C++17 does not let a lambda capture a
    // structured binding by its plain name.
    for (auto [button, id] : {std::pair{form_->id3112, 3112}, std::pair{form_->id3113, 3113},
                              std::pair{form_->id2435, 2435}, std::pair{form_->id3111, 3111}})
        connect(button, &QPushButton::clicked, this, [this, id = id] { OnClicked(id); });
    Enable({});
}

CDialogCalAeroCal::~CDialogCalAeroCal() = default;

void CDialogCalAeroCal::Enable(const cal_aero_cal_enables_t &e)
{
    form_->id3112->setEnabled(e.add_first);
    form_->id3113->setEnabled(e.add_second);
    form_->id2435->setEnabled(e.clear);
    form_->id3111->setEnabled(e.write);
}

// Shows one record and then derives the buttons from the same record, so both always agree. A
// point cleared in the station comes back as empty texts and thereby empties its row.
void CDialogCalAeroCal::UpdateData(bool ok, const cal_aero_data_t &r, int pending)
{
    pending_ = pending != 0;
    ShowVoltage(form_->id3117, ok, r);
    ShowCoefficients(form_->id3114, form_->id3115, form_->id3116, " %.01f", ok, r);
    QTreeWidget *list = form_->id1700;
    QStringList first = CalAeroPointTexts(r.zero_ref, false);
    first.removeLast(); // row 0's temperature cell is never written
    SetRow(list->topLevelItem(0), first);
    SetRow(list->topLevelItem(1), CalAeroPointTexts(r.flow_ref, true));
    Enable(CalAeroCalEnables(ok, &r, pending_));
}

void CDialogCalAeroCal::OnClicked(int id)
{
    // The makers pass null when the station is not a CDeviceCalAero; clicks then do nothing.
    if (station_ == nullptr)
        return;
    switch (id) {
    case 3112: station_->AddCalibrationPoint(1); break;
    case 3113: {
        // The callback captures the station and not the page, so it uses no member of this object
        // when it runs later.
        CDeviceCalAero *station = station_;
        AddAtTarget(*station, this, [station] { station->AddCalibrationPoint(2); });
        break;
    }
    case 2435: station_->ClearCalibration(); break;
    case 3111: {
        QByteArray answer;
        // The answer is looked at only when the call returned true; otherwise this page shows
        // nothing of its own.
        if (station_->Calibrate(&answer))
            ShowWriteErrors(this, answer, false);
        break;
    }
    default: break;
    }
}

// ---- CDialogCalAeroCalMatrix ----

CDialogCalAeroCalMatrix::CDialogCalAeroCalMatrix(QWidget *parent, CDeviceCalAero *station)
    : CCalAeroTabPage(parent), form_(std::make_unique<Ui::CDialogCalAeroCalMatrixForm>()),
      station_(station)
{
    form_->setupUi(this);
    for (CStaticTextDisplay *cell :
         {form_->id3114, form_->id3115, form_->id3116, form_->id3118, form_->id3119})
        cell->State().SetDefaultColors();
    QTreeWidget *list = form_->id1700;
    SetupList(list);
    const int w = std::max(list->viewport()->width(), 240);
    const int b = w * 3 / 9;
    SetColumnWidths(list, {w - 2 * b, b, b});
    // A new selection changes the remove button without a new record arriving. This is why the
    // page keeps ok_, pending_ and a copy of the last record for Enable.
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { Enable(); });
    for (auto [button, id] :
         {std::pair{form_->id3286, 3286}, std::pair{form_->id1703, 1703},
          std::pair{form_->id3287, 3287}, std::pair{form_->id3288, 3288},
          std::pair{form_->id3111, 3111}})
        connect(button, &QPushButton::clicked, this, [this, id = id] { OnClicked(id); });
    Enable();
}

CDialogCalAeroCalMatrix::~CDialogCalAeroCalMatrix() = default;

void CDialogCalAeroCalMatrix::Enable()
{
    QTreeWidget *list = form_->id1700;
    const int rows = list->topLevelItemCount();
    // Column 1 holds the voltage, which CalAeroPointTexts leaves empty for an invalid point. A
    // change to the column order would break this test.
    const bool first_valid = rows > 0 && !list->topLevelItem(0)->text(1).isEmpty();
    const cal_aero_matrix_enables_t e = CalAeroMatrixEnables(
        ok_, last_.get(), pending_, rows, first_valid, SelectedRow(list) >= 0);
    form_->id3286->setEnabled(e.add_first);
    form_->id1703->setEnabled(e.add_next);
    form_->id3111->setEnabled(e.write);
    form_->id3288->setEnabled(e.clear);
    form_->id3287->setEnabled(e.remove);
}

void CDialogCalAeroCalMatrix::UpdateData(bool ok, const cal_aero_data_t &r, int pending)
{
    pending_ = pending != 0;
    ok_ = ok;
    // Allocated on the first update and then reused. It is a full copy because r belongs to the
    // caller, while Enable is also called between updates.
    if (last_ == nullptr)
        last_ = std::make_unique<cal_aero_data_t>();
    *last_ = r;
    ShowVoltage(form_->id3117, ok, r);
    ShowCoefficients(form_->id3114, form_->id3115, form_->id3116, " %.03f", ok, r);
    const bool valid = ok && r.tx.factor_valid != 0;
    const flow_cal_factor_t &f = r.tx.cal_factor;
    form_->id3118->FormatText(" %.03f", static_cast<double>(f.factor4));
    // The fourth factor and the pressure each have a flag of their own on top of the general
    // validity, so one can be disabled while the others are on.
    form_->id3118->SetEnabled(valid && f.has_factor4 != 0, false);
    // The value is in tenths: 10132 is shown as 1013.2 hPa.
    form_->id3119->FormatText(" %d.%01d hPa", f.value_b / 10, f.value_b % 10);
    form_->id3119->SetEnabled(valid && f.extended != 0, false);
    // The rows are rebuilt only when the counter has moved. Rebuilding on each update would drop
    // the user's selection and with it the remove button.
    if (r.entries.counter != revision_) {
        QTreeWidget *list = form_->id1700;
        list->clear();
        // The count comes with the record, so it is limited to the size of the array before the
        // loop reads from it.
        const int count = std::min<int>(r.entries.count, CAL_AERO_ENTRIES_MAX);
        for (int i = 0; i < count; ++i)
            AddRow(list, CalAeroPointTexts(r.entries.items[i], true));
        revision_ = r.entries.counter;
    }
    // Runs after the rows are rebuilt, since it counts them and reads the first one.
    Enable();
}

void CDialogCalAeroCalMatrix::OnClicked(int id)
{
    if (station_ == nullptr)
        return;
    switch (id) {
    case 3286: station_->AddMatrixPoint(0); break;
    case 1703: {
        CDeviceCalAero *station = station_;
        AddAtTarget(*station, this, [station] { station->AddMatrixPoint(1); });
        break;
    }
    case 3287: {
        const int row = SelectedRow(form_->id1700);
        // The station takes the row as one byte; a larger index would be cut by the cast and name
        // another point.
        if (row >= 0 && row <= 255)
            station_->RemoveMatrixPoint(static_cast<uint8_t>(row));
        break;
    }
    case 3288: station_->ClearMatrix(); break;
    case 3111: {
        QByteArray answer;
        // The check box is read at the moment of the click and passed on as 1 or 0.
        if (station_->CalculateMatrix(form_->id3307->isChecked() ? 1 : 0, &answer))
            ShowWriteErrors(this, answer, false);
        break;
    }
    default: break;
    }
}

// ---- CDialogCalAeroWz ----

CDialogCalAeroWz::CDialogCalAeroWz(QWidget *parent, CDeviceCalAero *station)
    : CCalAeroTabPage(parent), form_(std::make_unique<Ui::CDialogCalAeroWzForm>()),
      station_(station)
{
    form_->setupUi(this);
    QTreeWidget *list = form_->id1700;
    SetupList(list);
    const int w = std::max(list->viewport()->width(), 300) - 14;
    // Four equal columns and a narrower first one for the row number: a viewport of 300 gives 286,
    // then four columns of 63 and 34 left for the first.
    const int c = w * 2 / 9;
    SetColumnWidths(list, {w - 4 * c, c, c, c, c});
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { Enable(); });
    for (auto [button, id] : {std::pair{form_->id1702, 1702}, std::pair{form_->id2434, 2434},
                              std::pair{form_->id2435, 2435}, std::pair{form_->id1875, 1875}})
        connect(button, &QPushButton::clicked, this, [this, id = id] { OnClicked(id); });
    Enable();
}

CDialogCalAeroWz::~CDialogCalAeroWz() = default;

void CDialogCalAeroWz::Enable()
{
    QTreeWidget *list = form_->id1700;
    // adding_ holds what the last record allowed, and pending_ is kept apart from it, so both have
    // to agree before a point can be added.
    form_->id1702->setEnabled(adding_ && !pending_);
    form_->id2434->setEnabled(SelectedRow(list) >= 0);
    form_->id1875->setEnabled(list->topLevelItemCount() > 0);
    form_->id2435->setEnabled(list->topLevelItemCount() > 0);
}

void CDialogCalAeroWz::UpdateData(bool ok, const cal_aero_data_t &r, int pending)
{
    pending_ = pending != 0;
    const bool usable = CalAeroProbeSpeedUsable(r);
    CStaticTextDisplay *cell = form_->id2408;
    cell->SetEnabled(ok && r.tx.air_flow_valid != 0 && usable, false);
    // An unusable speed is removed from the cell rather than left standing, as an old number could
    // be taken for a current one.
    if (usable)
        cell->SetValue(r.tx.air_flow, 2, kQuantityNone, unit_m_s, true);
    else
        cell->ClearText();
    // As on the matrix tab, an unchanged counter leaves the rows and the selection alone.
    if (r.points.counter != revision_) {
        QTreeWidget *list = form_->id1700;
        list->clear();
        const int count = std::min<int>(r.points.count, CAL_AERO_POINTS_MAX);
        for (int i = 0; i < count; ++i)
            AddRow(list, CalAeroWizardRow(i, r.points.items[i]));
        revision_ = r.points.counter;
    }
    // Has to be set before Enable, which reads it. The conditions are the same as for the enabled
    // state of the speed cell above.
    adding_ = ok && r.tx.air_flow_valid != 0 && usable;
    Enable();
}

void CDialogCalAeroWz::OnClicked(int id)
{
    if (station_ == nullptr)
        return;
    switch (id) {
    case 1702: {
        CDeviceCalAero *station = station_;
        AddAtTarget(*station, this, [station] { station->AddPoint(); });
        break;
    }
    case 2434: {
        const int row = SelectedRow(form_->id1700);
        if (row >= 0 && row <= 255)
            station_->RemovePoint(static_cast<uint8_t>(row));
        break;
    }
    case 2435: station_->ClearPoints(); break;
    case 1875: SaveCsv(); break;
    default: break;
    }
}

// Returns true only when the file is in place. A missing record and a cancelled chooser end
// without a message; failures of the file itself are shown to the user.
bool CDialogCalAeroWz::SaveCsv()
{
    auto record = std::make_unique<cal_aero_data_t>();
    // The record is needed only for the proposed file name; the rows saved are those shown in the
    // list.
    if (!StationRecord(station_, record.get()))
        return false;
    const QString proposed = CalAeroWizardFileName(*record);
    const QString path = DeviceChooseSaveFileIn(
        this, QString(),
        QStringLiteral("CSV (*.csv);;TXT (*.txt);;All Files (*)"), QStringLiteral("csv"),
        proposed, QString());
    if (path.isEmpty())
        return false;
    std::vector<QStringList> rows;
    QTreeWidget *list = form_->id1700;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        // Five is the number of cells that CalAeroWizardRow makes; a column added there has to be
        // counted here as well.
        for (int c = 0; c < 5; ++c)
            cells.push_back(list->topLevelItem(i)->text(c));
        rows.push_back(cells);
    }
    CClientConfig *cfg = GetClientConfig();
    const QByteArray bytes =
        CalAeroWizardCsv(rows, cfg->GetListSeparator(), cfg->GetDecimalSeparator());
    // Written beside the target and renamed over it: a failed write leaves no partial file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_DEVICE_FILE_OPEN_WRITE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    // commit() is tried only after all bytes were accepted, and it is the step that replaces the
    // target. A short write thus never touches an existing file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_MODULES_CAL_AERO_FILE_WRITE_ERROR),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    return true;
}

// ---- CDialogCalAeroCalTable ----

CDialogCalAeroCalTable::CDialogCalAeroCalTable(QWidget *parent, CDeviceCalAero *station)
    : CCalAeroTabPage(parent), form_(std::make_unique<Ui::CDialogCalAeroCalTableForm>()),
      station_(station)
{
    form_->setupUi(this);
    QTreeWidget *list = form_->id1700;
    SetupList(list);
    const int w = std::max(list->viewport()->width(), 240);
    const int b = w * 3 / 8;
    SetColumnWidths(list, {w - 2 * b - 17, b, b});
    for (int i = 0; i < rows_; ++i)
        AddRow(list, {QString::number(i + 1), QString(), QString()});
    QFont bold = form_->id1876->font();
    bold.setBold(true);
    form_->id1876->setFont(bold);
    form_->id1876->hide();
    for (auto [button, id] : {std::pair{form_->id3405, 3405}, std::pair{form_->id3406, 3406},
                              std::pair{form_->id2435, 2435}, std::pair{form_->id3111, 3111}}) {
        // The buttons stay off until the first record arrives, because only UpdateData settles the
        // number of rows and decimals that a pasted text is read with.
        button->setEnabled(false);
        connect(button, &QPushButton::clicked, this, [this, id = id] { OnClicked(id); });
    }
}

CDialogCalAeroCalTable::~CDialogCalAeroCalTable() = default;

void CDialogCalAeroCalTable::UpdateData(bool ok, const cal_aero_data_t &r, int pending)
{
    pending_ = pending != 0;
    const flow_cal_table_t &table = r.tx.cal_table;
    // Sets the shape of the table before any text is read or shown. Kind 'W' follows the table in
    // the device if it is valid, 'd' has the full size with three decimals, and other kinds have 4
    // rows with two.
    switch (r.kind) {
    case 'W':
        if (table.valid != 0) {
            // A count the table cannot hold is not taken.
            rows_ = table.count >= 1 && table.count <= CAL_AERO_TABLE_POINTS ? table.count
                                                                           : CAL_AERO_TABLE_POINTS;
            three_ = table.twelve != 0;
        } else {
            rows_ = CAL_AERO_TABLE_POINTS;
            three_ = true;
        }
        break;
    case 'd':
        rows_ = CAL_AERO_TABLE_POINTS;
        three_ = true;
        break;
    default:
        rows_ = 4;
        three_ = false;
        break;
    }
    form_->id1877->setText(rows_ == 4    ? vqxw::load_string(vqxw::IDS_MODULES_CAL_AERO_TABLE_4)
                           : rows_ == 12 ? vqxw::load_string(vqxw::IDS_MODULES_CAL_AERO_TABLE_12)
                                         : QString());
    // device_ follows each good record, whether or not the page holds a table of its own; it is
    // the side that UpdateDifference compares with.
    if (ok)
        device_ = table;
    // The switch above has just reset the shape from the record, so a held table is shown again
    // here to restore its own row count and decimals. Without a held table the page takes over the
    // device's one.
    if (held_) {
        FillList();
    } else if (ok) {
        edited_ = table;
        FillList();
    }
    for (QPushButton *b : {form_->id3405, form_->id3406, form_->id2435, form_->id3111})
        b->setEnabled(true);
    UpdateDifference();
}

void CDialogCalAeroCalTable::FillList()
{
    // An invalid table leaves the list, the shape and held_ as they are.
    if (edited_.valid == 0)
        return;
    const int count = edited_.count;
    // The table's own count overrides the shape chosen by kind, but a count of 0 or one beyond the
    // arrays is ignored. With rows_ at 4 and a table of 12 points, the list grows to 12 rows.
    if (count != 0 && count != rows_ && count <= CAL_AERO_TABLE_POINTS) {
        rows_ = count;
        three_ = edited_.twelve != 0;
    }
    QTreeWidget *list = form_->id1700;
    if (list->topLevelItemCount() != rows_) {
        list->clear();
        for (int i = 0; i < rows_; ++i)
            AddRow(list, {QString::number(i + 1), QString(), QString()});
    }
    const int decimals = three_ ? 3 : 2;
    // The smallest of the three bounds keeps the loop inside both the arrays of the table and the
    // rows of the list.
    const int filled = std::min({count, CAL_AERO_TABLE_POINTS, rows_});
    for (int i = 0; i < filled; ++i)
        SetRow(list->topLevelItem(i),
               {CalAeroFixedText(static_cast<int32_t>(edited_.x[i]), decimals, true),
                CalAeroFixedText(static_cast<int32_t>(edited_.y[i]), decimals, true)},
               1);
    // Set for every valid table shown, including one just taken from the device. From then on
    // UpdateData no longer replaces edited_, until the table is reloaded or written without
    // errors.
    held_ = true;
    UpdateDifference();
}

void CDialogCalAeroCalTable::UpdateDifference()
{
    // Compares the encoded form, the same bytes that WriteTable receives, so padding inside the
    // structure cannot cause a difference.
    form_->id1876->setVisible(CalAeroTableBytes(edited_) != CalAeroTableBytes(device_));
}

void CDialogCalAeroCalTable::Parse(const QString &text)
{
    // Parsed into a copy: a text that fails leaves the table as it was.
    flow_cal_table_t parsed = edited_;
    // The number of rows and decimals expected are those of the table shown, so the same text may
    // pass for one kind of probe and fail for another.
    if (CalAeroParseTable(text, rows_, three_, &parsed)) {
        edited_ = parsed;
        FillList();
        return;
    }
    vqxw::message_box(this, vqxw::load_string(vqxw::IDS_MODULES_CAL_AERO_BAD_TABLE), QString(),
                      vqxw::MB_OK);
}

// There is no general test for a station, unlike on the other tabs: reading a text and going back
// to the device's table work on members of the page alone.
void CDialogCalAeroCalTable::OnClicked(int id)
{
    switch (id) {
    case 3405: Parse(form_->id3404->toPlainText()); break;
    case 3406:
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            Parse(clipboard->text());
        break;
    case 2435:
        edited_ = device_;
        FillList();
        // Has to come after FillList, which sets it. Once it is false, the next good record is
        // taken over again.
        held_ = false;
        UpdateDifference();
        break;
    case 3111: {
        if (!held_) {
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_MODULES_CAL_AERO_NOTHING_CHANGED),
                              QString(), vqxw::MB_OK);
            break;
        }
        if (station_ == nullptr)
            break;
        QByteArray answer;
        if (station_->WriteTable(CalAeroTableBytes(edited_), &answer)) {
            // The page lets go of its table only if the answer carries no error flag. After a
            // reported error, or when WriteTable returns false, the table stays held and can be
            // sent again.
            if (CalAeroWriteErrorText(answer, true).isEmpty())
                held_ = false;
            ShowWriteErrors(this, answer, true);
        }
        UpdateDifference();
        break;
    }
    default: break;
    }
}

// ---- the makers ----

CCalAeroTabPage *CalAeroMakeWizardPage(QWidget *parent, CCalAeroTabStation *station)
{
    // dynamic_cast gives null for a station of another class, and the page is still created. As a
    // child widget it is deleted by its parent.
    return new CDialogCalAeroWz(parent, dynamic_cast<CDeviceCalAero *>(station));
}

CCalAeroTabPage *CalAeroMakeCalPage(QWidget *parent, CCalAeroTabStation *station)
{
    return new CDialogCalAeroCal(parent, dynamic_cast<CDeviceCalAero *>(station));
}

CCalAeroTabPage *CalAeroMakeMatrixPage(QWidget *parent, CCalAeroTabStation *station)
{
    return new CDialogCalAeroCalMatrix(parent, dynamic_cast<CDeviceCalAero *>(station));
}

CCalAeroTabPage *CalAeroMakeTablePage(QWidget *parent, CCalAeroTabStation *station)
{
    // With a null station this page can still read and show a pasted table; only the write is
    // skipped.
    return new CDialogCalAeroCalTable(parent, dynamic_cast<CDeviceCalAero *>(station));
}
