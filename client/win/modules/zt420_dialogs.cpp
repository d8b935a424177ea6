/*
 * Runs the ZT420's modal dialogs for logging, alarms and input types, the ZT416's alarm signalling
 * dialog and the identity windows of both. ModulesSetZT420Dialogs puts a function in each slot; it
 * copies the caller's form into a dialog's public members, runs DoModal and, in the editing
 * dialogs, copies the result back only after OK. Those members must be filled before DoModal,
 * because OnInitDialog reads them. Free functions translate between record bytes and list
 * positions, radio numbers or typed text. The logging and alarm dialogs open a further dialog per
 * input, whose accepted values go into the outer dialog's own copy and are lost if that one is
 * cancelled.
 */
#include "modules/zt420_dialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "modules/modules_caption.h"
#include "modules/modules_string_ids.h"
#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

#include "ui_zt416_alarm_mode.h"
#include "ui_zt420_alarm_input.h"
#include "ui_zt420_alarm_mode.h"
#include "ui_zt420_input_types.h"
#include "ui_zt420_log_binary.h"
#include "ui_zt420_log_dialog.h"
#include "ui_zt420_log_zt652.h"
#include "ui_zt420_log_zt652t.h"
#include "ui_zt420_log_zt654.h"
#include "ui_zt420_log_zt661.h"
#include "ui_zt420_log_zt663.h"
#include "ui_zt420_log_zt686.h"
#include "ui_zt420_log_zt946.h"
#include "ui_zt42x_info.h"

namespace {

// The leading number of a text: the characters the conversion takes, or empty.
std::string zt420d_number_prefix(const QString &text)
{
    // The conversion later is std::from_chars, which takes neither leading blanks nor a leading
    // plus, so both are dropped here and only a minus is kept. " +12.5 m" gives "12.5", and "-3,7"
    // gives "-3" because a comma ends the number.
    const QByteArray bytes = text.toLatin1();
    int at = 0;
    const int n = bytes.size();
    while (at < n && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\n' ||
                      bytes[at] == '\r' || bytes[at] == '\v' || bytes[at] == '\f'))
        ++at;
    std::string out;
    if (at < n && (bytes[at] == '+' || bytes[at] == '-')) {
        if (bytes[at] == '-')
            out += '-';
        ++at;
    }
    auto digit = [&](int i) { return i < n && bytes[i] >= '0' && bytes[i] <= '9'; };
    size_t digits = 0;
    while (digit(at)) {
        out += bytes[at++];
        ++digits;
    }
    // A point counts only with a digit on at least one side: "5." and ".5" pass, while a lone "."
    // adds nothing and the result is empty.
    if (at < n && bytes[at] == '.') {
        std::string fraction = ".";
        int i = at + 1;
        while (digit(i)) {
            fraction += bytes[i++];
            ++digits;
        }
        if (digits > 0) {
            out += fraction;
            at = i;
        }
    }
    if (digits == 0)
        return std::string();
    // The exponent is taken only when a digit follows it, so "2e+" yields "2" and the rest is
    // treated as trailing text.
    if (at < n && (bytes[at] == 'e' || bytes[at] == 'E')) {
        int i = at + 1;
        std::string exponent = "e";
        if (i < n && (bytes[i] == '+' || bytes[i] == '-'))
            exponent += bytes[i++];
        if (digit(i)) {
            while (digit(i))
                exponent += bytes[i++];
            out += exponent;
        }
    }
    return out;
}

// The positions in this list are the item numbers that Zt420LogItemOf returns and
// CDialogZT420LogPage::Make takes; the binary input is added after them as item 7.
const char *const kModelItems[] = {"ZT-652", "ZT-652T", "ZT-654", "ZT-661",
                                   "ZT-663", "ZT-686/ZT-688", "ZT-946"};
// The kind byte of each entry of kModelItems, in the same order; the two arrays must be changed
// together.
const uint8_t kLogKinds[] = {6, 7, 9, 10, 11, 12, 21};

QString zt420d_range_text(const QString &min, const QString &max)
{
    return vqxw::format_string(vqxw::IDS_DDX_OUT_OF_RANGE, min, max);
}

} // namespace

// ---- the rules ----

std::optional<double> Zt420LeadingNumber(const QString &text)
{
    // A text without a leading number counts as 0, not as an error; none is returned only for a
    // number too large for a double. Callers that need a narrower range check it themselves.
    const std::string number = zt420d_number_prefix(text);
    if (number.empty())
        return 0.0;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too small a magnitude reads as zero; too large a one does not fit.
        const size_t e = number.find_first_of("eE");
        // The minus is searched from the exponent on, so the sign of the number itself does not
        // matter: "1e-400" gives 0, while "-1e400" gives none.
        if (e != std::string::npos && number.find('-', e) != std::string::npos)
            return 0.0;
        return std::nullopt;
    }
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int Zt420LeadingInt(const QString &text)
{
    // Only the digits before a point or an exponent count, so "12.7" gives 12 and "1e3" gives 1.
    // What is left of ".5" or "-.5" has no digit and gives 0.
    std::string number = zt420d_number_prefix(text);
    const size_t stop = number.find_first_of(".eE");
    if (stop != std::string::npos)
        number.resize(stop);
    if (number.empty() || number == "-")
        return 0;
    long long value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    // A value outside int is held at the nearer limit instead of wrapping, so the clamps that
    // follow still see it as too large or too small: "3000000000" becomes INT_MAX, and then 24
    // hours.
    if (error == std::errc::result_out_of_range || value > INT_MAX || value < INT_MIN)
        return number[0] == '-' ? INT_MIN : INT_MAX;
    return static_cast<int>(value);
}

// 24 is allowed here so that a full day can be entered as 24 h 0 min; Zt420LogInterval refuses 24
// h with any minutes added.
int Zt420ClampHours(int hours) { return hours > 24 ? 24 : hours < 0 ? 0 : hours; }

int Zt420ClampMinutes(int minutes) { return minutes >= 60 ? 59 : minutes < 0 ? 0 : minutes; }

// An interval of 0 in the record means that logging is off, so with logging on a total of 0
// minutes is refused rather than stored. The accepted range is 1 minute to one day: 24 h 0 min is
// 1440 and passes, 24 h 1 min is 1441 and gives none.
std::optional<uint16_t> Zt420LogInterval(bool logging, int hours, int minutes)
{
    if (!logging)
        return uint16_t(0);
    const long long total = static_cast<long long>(hours) * 60 + minutes;
    if (total < 1 || total > 1440)
        return std::nullopt;
    return static_cast<uint16_t>(total);
}

// The radio's number equals the mode for 0 to 5. Modes above 5 have no radio and give -1, which
// the pages show as a row with nothing checked.
int Zt420RadioOfMode(uint8_t mode) { return mode <= 5 ? mode : -1; }

// The inverse of Zt420RadioOfMode for radios 0 to 5. A row with no radio checked comes in as -1,
// the checkedId of an empty group, and matches none of the tests, so it gives 0.
uint8_t Zt420ModeOfRadio(int radio)
{
    // średnia (1), średnia+odchyłka (3), średnia+min+max (5): bit 0; odchyłka (2),
    // średnia+odchyłka (3): bit 1; min+max (4), średnia+min+max (5): bit 2.
    uint8_t mode = 0;
    if (radio == 1 || radio == 3 || radio == 5)
        mode |= 1;
    if (radio == 2 || radio == 3)
        mode |= 2;
    if (radio == 4 || radio == 5)
        mode |= 4;
    return mode;
}

// The binary flag decides before the kind is looked at, so a binary input gives item 7 whatever
// its kind byte holds. An unknown kind gives -1, no selection, and the dialog then lets the user
// choose the model.
int Zt420LogItemOf(uint8_t kind, uint8_t binary)
{
    if (binary != 0)
        return 7;
    for (int i = 0; i < 7; ++i)
        if (kLogKinds[i] == kind)
            return i;
    return -1;
}

// The alarm list is not the logging list: kind 11 takes two places, 4 or 5 by its pressure unit,
// kind 12 moves to 6, and kind 21 has no entry and gives -1. An item number from one list must not
// be used with the other.
int Zt420AlarmItemOf(uint32_t kind, bool binary, bool pa_unit)
{
    if (binary)
        return 7;
    switch (kind) {
    case 6: return 0;
    case 7: return 1;
    case 9: return 2;
    case 10: return 3;
    case 11: return pa_unit ? 5 : 4;
    case 12: return 6;
    default: return -1;
    }
}

// Takes an item of the alarm list, as given by Zt420AlarmItemOf, and returns how many columns of
// the alarm dialog belong to it. Item 1 counts two although its first column is not used;
// CDialogZT420AlarmInput::SetType switches that one off.
int Zt420AlarmParamCount(int type)
{
    switch (type) {
    case 0: case 1: case 6: case 7: return 2;
    case 2: return 8;
    case 3: return 3;
    case 4: case 5: return 1;
    default: return 0;
    }
}

// Both "1,5" and "1.5" are read as 1.5, and an empty text as 0. The size is compared as a double
// before narrowing, since a double beyond FLT_MAX cannot be converted to float with a defined
// result.
std::optional<float> Zt420ParseThreshold(const QString &text)
{
    QString dotted = text;
    dotted.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> value = Zt420LeadingNumber(dotted);
    if (!value || std::fabs(*value) > double(FLT_MAX))
        return std::nullopt;
    // "-0.000" (a tiny negative threshold as shown) is stored as 0.
    const float threshold = static_cast<float>(*value);
    return threshold == 0.0f ? 0.0f : threshold;
}

std::optional<uint16_t> Zt420ParseTenths(const QString &text)
{
    const std::optional<double> value = Zt420LeadingNumber(text);
    if (!value)
        return std::nullopt;
    // Digits after the first decimal are cut, not rounded: 12.39 gives 123. The range is tested on
    // the double before the cast, so 6553.5 becomes 65535, while 6553.6 would need 65536 and is
    // refused instead of wrapping to 0.
    const double tenths = std::trunc(*value * 10.0);
    if (!(tenths >= 0.0 && tenths <= 65535.0))
        return std::nullopt;
    return static_cast<uint16_t>(tenths);
}

// Item 0 is automatic detection, stored as kind 0, so the models here sit one place later than in
// the alarm list. The binary flag is tested first because a binary input is stored with kind 0 too
// and would otherwise be shown as automatic.
int Zt420InputTypeItemOf(uint8_t kind, uint8_t binary, uint8_t pa_unit)
{
    if (binary != 0)
        return 8;
    switch (kind) {
    case 0: return 0;
    case 6: return 1;
    case 7: return 2;
    case 9: return 3;
    case 10: return 4;
    case 11: return pa_unit != 0 ? 6 : 5;
    case 12: return 7;
    default: return -1;
    }
}

// The inverse of Zt420InputTypeItemOf. Items 5 and 6 share kind 11 and differ only in the pressure
// unit; items 0 and 8 share kind 0 and differ only in the binary flag. All three outputs are
// written each time, so no flag of the earlier choice survives.
void Zt420InputTypeOfItem(int item, uint8_t &kind, uint8_t &binary, uint8_t &pa_unit)
{
    static const uint8_t kKinds[9] = {0, 6, 7, 9, 10, 11, 11, 12, 0};
    // A list without a selection reports -1, which is stored as automatic detection.
    if (item < 0 || item > 8)
        item = 0;
    kind = kKinds[item];
    binary = item == 8 ? 1 : 0;
    pa_unit = item == 6 ? 1 : 0;
}

// ---- the logging settings ----

CDialogZT420LogDataSettings::CDialogZT420LogDataSettings(QWidget *parent) : vqxw::dialog(IDD, parent)
{
    // The form object may be local: setupUi creates the widgets as children of the dialog, and
    // they outlive it. The pointers taken from it below stay valid as long as the dialog does.
    Ui::CDialogZT420LogDataSettings form;
    form.setupUi(this);
    ConnectButtons();
    hours_ = form.id1028;
    minutes_ = form.id1029;
    hours_spin_ = form.id1031;
    minutes_spin_ = form.id1032;
    hours_spin_->setRange(0, 24);
    minutes_spin_->setRange(0, 59);
    connect(form.id1026, &QAbstractButton::toggled, this, [this] { OnLoggingToggled(); });
    connect(hours_, &QLineEdit::textChanged, this, [this] { OnIntervalEdit(true); });
    connect(minutes_, &QLineEdit::textChanged, this, [this] { OnIntervalEdit(false); });
    connect(hours_, &QLineEdit::editingFinished, this, [this] { OnIntervalEdit(true); });
    connect(minutes_, &QLineEdit::editingFinished, this, [this] { OnIntervalEdit(false); });
    // The up-down controls step their buddy edits.
    connect(hours_spin_, &QSpinBox::valueChanged, this,
            [this](int v) { hours_->setText(QString::number(v)); });
    connect(minutes_spin_, &QSpinBox::valueChanged, this,
            [this](int v) { minutes_->setText(QString::number(v)); });
    // The control id arrays run by input number, so n picks both the button and the record entry
    // that OnConfigure edits.
    for (int n = 0; n < VQXC_ZT420_INPUTS; ++n)
        connect(Control<QAbstractButton>(IDC_CONFIG[n]), &QAbstractButton::clicked, this,
                [this, n] { OnConfigure(n); });
}

CDialogZT420LogDataSettings::~CDialogZT420LogDataSettings() = default;

void CDialogZT420LogDataSettings::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    m_hours = m_minutes = 0;
    Control<QAbstractButton>(IDC_BLOCK)->setChecked(m_settings.block_when_full != 0);
    // The record holds the interval in minutes: 90 is shown as 1 h 30 min and 1440 as 24 h 0 min.
    // Setting the texts runs OnIntervalEdit through textChanged, which brings the up-down controls
    // into line.
    hours_->setText(QString::number(m_settings.interval / 60));
    minutes_->setText(QString::number(m_settings.interval % 60));
    auto *logging = Control<QAbstractButton>(IDC_LOGGING);
    logging->setChecked(m_settings.interval != 0);
    // Called directly because toggled is emitted only when the state changes; a box that was
    // already in the wanted state would leave the edits' enabled state unset.
    OnLoggingToggled();
    for (int n = 0; n < VQXC_ZT420_INPUTS; ++n) {
        auto *list = Control<QComboBox>(IDC_LIST[n]);
        list->clear();
        for (const char *item : kModelItems)
            list->addItem(QString::fromLatin1(item));
        // Must come right after the seven models, since Zt420LogItemOf and Make use 7 for the
        // binary input.
        list->addItem(vqxw::load_string(vqxw::IDS_ZT420_BINARY_INPUT));
        const int item = Zt420LogItemOf(m_settings.input[n].kind, m_settings.input[n].binary);
        list->setCurrentIndex(item);
        // The model can be chosen here only when the record's kind is unknown. A known one is
        // shown but locked, so the page opened by OnConfigure matches the input.
        list->setEnabled(item < 0);
    }
}

void CDialogZT420LogDataSettings::OnLoggingToggled()
{
    const bool on = Control<QAbstractButton>(IDC_LOGGING)->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(hours_), static_cast<QWidget *>(minutes_),
                       static_cast<QWidget *>(hours_spin_), static_cast<QWidget *>(minutes_spin_)})
        w->setEnabled(on);
}

// Runs on each change of the text, on leaving the edit and again from OnOK. It keeps m_hours or
// m_minutes, the edit and its up-down control in step.
void CDialogZT420LogDataSettings::OnIntervalEdit(bool hours)
{
    QLineEdit *edit = hours ? hours_ : minutes_;
    const int typed = Zt420LeadingInt(edit->text());
    const int value = hours ? Zt420ClampHours(typed) : Zt420ClampMinutes(typed);
    (hours ? m_hours : m_minutes) = value;
    {
        // Without the blocker the up-down control would write its number back while the user
        // types: clearing the edit would put "0" in it at once, and "05" would become "5".
        const QSignalBlocker block(hours ? hours_spin_ : minutes_spin_);
        (hours ? hours_spin_ : minutes_spin_)->setValue(value);
    }
    // Rewritten only when the clamp changed the number, so 75 minutes turns into 59 while an
    // emptied edit stays empty. The new text brings control here once more through textChanged,
    // but then both values agree and it stops.
    if (value != typed)
        edit->setText(QString::number(value));
}

void CDialogZT420LogDataSettings::OnConfigure(int input)
{
    const int item = Control<QComboBox>(IDC_LIST[input])->currentIndex();
    std::unique_ptr<CDialogZT420LogPage> page = CDialogZT420LogPage::Make(item, this);
    // With nothing selected in the list the item is -1, Make returns null and the button does
    // nothing.
    if (!page)
        return;
    // The page works on a copy, taken back only after its OK. Both members have to be set before
    // DoModal: the page's OnInitDialog reads them, and m_input8 decides whether the pulse counter
    // row can be used.
    page->m_input = m_settings.input[input];
    page->m_input8 = input == VQXC_ZT420_INPUTS - 1;
    if (page->DoModal() == vqxw::IDOK)
        m_settings.input[input] = page->m_input;
}

void CDialogZT420LogDataSettings::OnOK()
{
    // Both edits are read afresh, so the check below uses what is on screen whatever signals came
    // before.
    OnIntervalEdit(true);
    OnIntervalEdit(false);
    const std::optional<uint16_t> interval =
        Zt420LogInterval(Control<QAbstractButton>(IDC_LOGGING)->isChecked(), m_hours, m_minutes);
    if (!interval) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT420_INTERVAL_RANGE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        // The dialog stays open and the interval and the blocking flag in m_settings keep their
        // earlier values, so the user can correct the time and press OK again.
        return;
    }
    m_settings.interval = *interval;
    m_settings.block_when_full = Control<QAbstractButton>(IDC_BLOCK)->isChecked() ? 1 : 0;
    EndDialog(vqxw::IDOK);
}

// ---- the logging pages ----

namespace {

// The check box ids of the rows from top to bottom; the position in this table is the row number
// from which the radio ids are computed.
const unsigned kRowChecks[8] = {2427, 1009, 1010, 1011, 1012, 1013, 1014, 1015};

// The radio of a mode in the row of that check box (the numbering follows the check boxes:
// 2427 the first row, 1009 the second, ...).
unsigned zt420d_radio_id(unsigned check, int mode)
{
    int row = 0;
    while (row < 7 && kRowChecks[row] != check)
        ++row;
    // The first row's ids are not consecutive: 2507 is missing because it is a resolution radio of
    // the ZT654 page. The later rows take six ids each from 2510, so check box 1010 (row 2) with
    // mode 3 gives 2510 + 6 + 3 = 2519. The mode must be 0 to 5.
    static const unsigned kFirst[6] = {2503, 2504, 2505, 2506, 2508, 2509};
    return row == 0 ? kFirst[mode] : unsigned(2510 + 6 * (row - 1) + mode);
}

// For each of the eight resolutions, the radio that stands for 0 and then the one that stands for
// 1. The ids have no regular step, hence the table.
const unsigned kResolution654[8][2] = {{2502, 2486}, {2507, 2437}, {2438, 2439}, {2440, 2441},
                                       {2442, 2443}, {2444, 2445}, {2446, 2447}, {2448, 2449}};

} // namespace

CDialogZT420LogPage::CDialogZT420LogPage(unsigned idd, page_kind kind, QWidget *parent)
    : vqxw::dialog(idd, parent), kind_(kind)
{
}

// Takes an item of the logging list and gives the caller ownership of the page; null for -1 or an
// unknown item. The parent only places the window, and the page is destroyed when the caller's
// pointer goes.
std::unique_ptr<CDialogZT420LogPage> CDialogZT420LogPage::Make(int item, QWidget *parent)
{
    switch (item) {
    case ZT652: return std::make_unique<CDialogZT420LogDataSettingsZT652>(parent);
    case ZT652T: return std::make_unique<CDialogZT420LogDataSettingsZT652T>(parent);
    case ZT654: return std::make_unique<CDialogZT420LogDataSettingsZT654>(parent);
    case ZT661: return std::make_unique<CDialogZT420LogDataSettingsZT661>(parent);
    case ZT663: return std::make_unique<CDialogZT420LogDataSettingsZT663>(parent);
    case ZT686: return std::make_unique<CDialogZT420LogDataSettingsZT686>(parent);
    case ZT946: return std::make_unique<CDialogZT420LogDataSettingsZT946>(parent);
    case BINARY: return std::make_unique<CDialogZT420LogDataSettingsBinary>(parent);
    default: return nullptr;
    }
}

// The description of each page's rows, used by Bind, OnInitDialog and OnOK alike, so that a row is
// read from and written to the same channel. Row and channel numbers differ: on the ZT686 page the
// first row edits channel 1 and the second channel 0. A row with 0 radios is a check box alone,
// and its entry in groups_ stays null.
const CDialogZT420LogPage::row_t *CDialogZT420LogPage::Rows(int *count) const
{
    // Rows top to bottom: the row's check box, the channel it edits, its radios.
    static const row_t k652[] = {{2427, 0, 6}, {1009, 1, 6}};
    static const row_t k652t[] = {{1009, 1, 6}};
    static const row_t k654[] = {{2427, 0, 6}, {1009, 1, 6}, {1010, 2, 6}, {1011, 3, 6},
                                 {1012, 4, 6}, {1013, 5, 6}, {1014, 6, 6}, {1015, 7, 6}};
    static const row_t k661[] = {{2427, 0, 6}, {1009, 1, 6}, {1010, 2, 6}};
    static const row_t k663[] = {{2427, 0, 6}};
    static const row_t k686[] = {{2427, 1, 6}, {1009, 0, 2}};
    static const row_t kBinary[] = {{2427, 0, 6}, {1009, 1, 6}, {1010, 3, 0}};
    switch (kind_) {
    case ZT652: *count = 2; return k652;
    case ZT652T: *count = 1; return k652t;
    case ZT654: *count = 8; return k654;
    case ZT661: *count = 3; return k661;
    case ZT663:
    case ZT946: *count = 1; return k663;
    case ZT686: *count = 2; return k686;
    case BINARY: *count = 3; return kBinary;
    }
    *count = 0;
    return nullptr;
}

int CDialogZT420LogPage::ResolutionCount() const
{
    switch (kind_) {
    case ZT652: case ZT652T: case ZT661: return 1;
    case ZT654: return 8;
    default: return 0;
    }
}

// Returns the byte in m_input itself, so OnOK writes through it. The index matters only for the
// ZT654, which has one byte per resolution. Kinds without a resolution give null, which is not
// dereferenced because ResolutionCount is 0 for them and the loops do not run.
uint8_t *CDialogZT420LogPage::Resolution(int index)
{
    switch (kind_) {
    case ZT652: return &m_input.res_zt652;
    case ZT652T: return &m_input.res_zt652t;
    case ZT661: return &m_input.res_zt661;
    case ZT654: return &m_input.res_zt654[index];
    default: return nullptr;
    }
}

// Has to run after setupUi, since it looks the controls up by id; that is why the constructors of
// the concrete pages call it and the base constructor does not. Each radio gets its mode number as
// its id in the group, so checkedId and button work directly in the numbers of Zt420RadioOfMode
// and Zt420ModeOfRadio.
void CDialogZT420LogPage::Bind()
{
    ConnectButtons();
    int count = 0;
    const row_t *rows = Rows(&count);
    for (int r = 0; r < count; ++r) {
        if (rows[r].modes > 0) {
            auto *group = new QButtonGroup(this);
            for (int m = 0; m < rows[r].modes; ++m)
                group->addButton(Control<QAbstractButton>(zt420d_radio_id(rows[r].check, m)), m);
            groups_[size_t(r)] = group;
        }
        connect(Control<QAbstractButton>(rows[r].check), &QAbstractButton::toggled, this,
                [this, r] { FollowRow(r); });
    }
    for (int i = 0; i < ResolutionCount(); ++i) {
        auto *group = new QButtonGroup(this);
        const unsigned low = kind_ == ZT654 ? kResolution654[i][0] : 2424;
        const unsigned high = kind_ == ZT654 ? kResolution654[i][1] : 2425;
        group->addButton(Control<QAbstractButton>(low), 0);
        group->addButton(Control<QAbstractButton>(high), 1);
        resolutions_[size_t(i)] = group;
    }
}

// Disables the radios of an unticked row but leaves the checked one as it is, so ticking the row
// again brings back the same choice.
void CDialogZT420LogPage::FollowRow(int row)
{
    int count = 0;
    const row_t *rows = Rows(&count);
    if (row >= count || groups_[size_t(row)] == nullptr)
        return;
    const bool on = Control<QAbstractButton>(rows[row].check)->isChecked();
    for (QAbstractButton *b : groups_[size_t(row)]->buttons())
        b->setEnabled(on);
}

void CDialogZT420LogPage::OnInitDialog()
{
    // Any value other than 0 selects the second radio, and OnOK then stores it as plain 1.
    for (int i = 0; i < ResolutionCount(); ++i)
        resolutions_[size_t(i)]->button(*Resolution(i) != 0 ? 1 : 0)->setChecked(true);
    int count = 0;
    const row_t *rows = Rows(&count);
    for (int r = 0; r < count; ++r) {
        const auto &channel = m_input.channel[rows[r].channel];
        auto *box = Control<QAbstractButton>(rows[r].check);
        box->setChecked(channel.enabled != 0);
        if (QButtonGroup *group = groups_[size_t(r)]) {
            const int radio = Zt420RadioOfMode(channel.mode);
            // An exclusive group does not let its checked button be unchecked, so exclusivity is
            // lifted while the row is cleared. Otherwise a radio checked by the form would remain
            // for a mode that has none.
            group->setExclusive(false);
            for (QAbstractButton *b : group->buttons())
                b->setChecked(false);
            group->setExclusive(true);
            // The second row of the ZT686 page has two radios only, so a mode such as 3 has no
            // button there; without the upper limit, button would return null and the call would
            // fail.
            if (radio >= 0 && radio < rows[r].modes)
                group->button(radio)->setChecked(true);
        }
        FollowRow(r);
        // The pulse counter is the eighth input's only.
        if (kind_ == BINARY && rows[r].modes == 0 && !m_input8) {
            box->setChecked(false);
            box->setEnabled(false);
        }
    }
}

void CDialogZT420LogPage::OnOK()
{
    for (int i = 0; i < ResolutionCount(); ++i)
        *Resolution(i) = resolutions_[size_t(i)]->checkedId() == 1 ? 1 : 0;
    int count = 0;
    const row_t *rows = Rows(&count);
    for (int r = 0; r < count; ++r) {
        auto &channel = m_input.channel[rows[r].channel];
        // The mode is stored even for an unticked row, so the choice is still there when the
        // dialog is next opened. Channels for which the page has no row keep the values they came
        // with.
        channel.enabled = Control<QAbstractButton>(rows[r].check)->isChecked() ? 1 : 0;
        const QButtonGroup *group = groups_[size_t(r)];
        channel.mode = group != nullptr ? Zt420ModeOfRadio(group->checkedId()) : 0;
        if (kind_ == BINARY && rows[r].modes == 0 && !m_input8)
            channel.enabled = 0;
    }
    EndDialog(vqxw::IDOK);
}

// Defines the constructor of one page. The form, the template id and the kind have to belong
// together, because Bind looks up the ids that Rows lists for that kind in the widgets this form
// has just created.
#define VQX_ZT420_LOG_PAGE_BODY(Name, Form, Idd, Kind)                                         \
    CDialogZT420LogDataSettings##Name::CDialogZT420LogDataSettings##Name(QWidget *parent)      \
        : CDialogZT420LogPage(Idd, Kind, parent)                                               \
    {                                                                                          \
        Ui::Form form;                                                                         \
        form.setupUi(this);                                                                    \
        Bind();                                                                                \
    }
VQX_ZT420_LOG_PAGE_BODY(ZT652, CDialogZT420LogDataSettingsZT652, 541, ZT652)
VQX_ZT420_LOG_PAGE_BODY(ZT652T, CDialogZT420LogDataSettingsZT652T, 542, ZT652T)
VQX_ZT420_LOG_PAGE_BODY(ZT654, CDialogZT420LogDataSettingsZT654, 538, ZT654)
VQX_ZT420_LOG_PAGE_BODY(ZT661, CDialogZT420LogDataSettingsZT661, 539, ZT661)
VQX_ZT420_LOG_PAGE_BODY(ZT663, CDialogZT420LogDataSettingsZT663, 540, ZT663)
VQX_ZT420_LOG_PAGE_BODY(ZT686, CDialogZT420LogDataSettingsZT686, 537, ZT686)
VQX_ZT420_LOG_PAGE_BODY(ZT946, CDialogZT420LogDataSettingsZT946, 906, ZT946)
VQX_ZT420_LOG_PAGE_BODY(Binary, CDialogZT420LogDataSettingsBinary, 548, BINARY)
#undef VQX_ZT420_LOG_PAGE_BODY

// ---- the alarms ----

CDialogZT420AlarmMode::CDialogZT420AlarmMode(QWidget *parent) : vqxw::dialog(IDD, parent)
{
    Ui::CDialogZT420AlarmMode form;
    form.setupUi(this);
    ConnectButtons();
    // The lists, labels and buttons of the inputs have the same control ids as in the logging
    // dialog, so its id arrays are used throughout this class.
    connect(form.id2403, &QAbstractButton::toggled, this, [this] { OnEnabledToggled(); });
    for (int n = 0; n < VQXC_ZT420_INPUTS; ++n)
        connect(Control<QAbstractButton>(CDialogZT420LogDataSettings::IDC_CONFIG[n]),
                &QAbstractButton::clicked, this, [this, n] { OnConfigure(n); });
}

CDialogZT420AlarmMode::~CDialogZT420AlarmMode() = default;

// To be called before DoModal, together with SetPaUnit: OnInitDialog selects the list items from
// these values and OnEnabledToggled decides by them which lists are locked. An input number out of
// range is ignored.
void CDialogZT420AlarmMode::SetInputType(int n, uint32_t kind, bool binary)
{
    if (n < 0 || n >= VQXC_ZT420_INPUTS)
        return;
    kind_[n] = kind;
    binary_[n] = binary;
}

void CDialogZT420AlarmMode::SetPaUnit(int n, bool pa_unit)
{
    if (n < 0 || n >= VQXC_ZT420_INPUTS)
        return;
    pa_[n] = pa_unit;
}

void CDialogZT420AlarmMode::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    for (int n = 0; n < VQXC_ZT420_INPUTS; ++n) {
        auto *list = Control<QComboBox>(CDialogZT420LogDataSettings::IDC_LIST[n]);
        list->clear();
        // The order has to follow the numbers of Zt420AlarmItemOf, because OnConfigure passes the
        // list's position on as the type of the input's dialog.
        for (const char *item : {"ZT-652", "ZT-652T", "ZT-654", "ZT-661", "ZT-663", "ZT-663[Pa]",
                                 "ZT-686/ZT-688"})
            list->addItem(QString::fromLatin1(item));
        list->addItem(vqxw::load_string(vqxw::IDS_ZT420_BINARY_INPUT));
        list->setCurrentIndex(Zt420AlarmItemOf(kind_[n], binary_[n], pa_[n]));
    }
    Control<QAbstractButton>(IDC_ENABLED)->setChecked(m_record.alarm_enabled != 0);
    OnEnabledToggled();
}

void CDialogZT420AlarmMode::OnEnabledToggled()
{
    const bool on = Control<QAbstractButton>(IDC_ENABLED)->isChecked();
    for (int n = 0; n < VQXC_ZT420_INPUTS; ++n) {
        Control(CDialogZT420LogDataSettings::IDC_LABEL[n])->setEnabled(on);
        Control(CDialogZT420LogDataSettings::IDC_CONFIG[n])->setEnabled(on);
        // A list can be opened only when alarms are on and the input's type is unknown; a known
        // type stays locked even with alarms on.
        const bool fixed = Zt420AlarmItemOf(kind_[n], binary_[n], pa_[n]) >= 0;
        Control(CDialogZT420LogDataSettings::IDC_LIST[n])->setEnabled(on && !fixed);
    }
}

void CDialogZT420AlarmMode::OnConfigure(int input)
{
    const int item = Control<QComboBox>(CDialogZT420LogDataSettings::IDC_LIST[input])->currentIndex();
    if (item < 0)
        return;
    // The input's dialog gets a copy of the record and the type before it runs, and the copy
    // replaces the entry only after its OK. CDialogZT420AlarmInput::SetType has to come before
    // DoModal, since OnInitDialog needs the usable columns and the headings.
    CDialogZT420AlarmInput d(this);
    d.m_input = m_record.input[input];
    d.SetType(item);
    if (d.DoModal() == vqxw::IDOK)
        m_record.input[input] = d.m_input;
}

void CDialogZT420AlarmMode::OnOK()
{
    m_record.alarm_enabled = Control<QAbstractButton>(IDC_ENABLED)->isChecked() ? 1 : 0;
    EndDialog(vqxw::IDOK);
}

// The first column has ids of its own, and the other seven are blocks of 13 ids from 2436. A
// control numbered 5 is 2410 + 5 - 1 = 2414 in column 0 and 2436 + 13 + 5 = 2454 in column 2.
unsigned CDialogZT420AlarmInput::ControlId(int column, column_control control)
{
    if (column == 0)
        return control == HEADING ? 2422u : 2410u + unsigned(control) - 1;
    return 2436u + 13u * unsigned(column - 1) + unsigned(control);
}

CDialogZT420AlarmInput::CDialogZT420AlarmInput(QWidget *parent) : vqxw::dialog(IDD, parent)
{
    Ui::CDialogZT420AlarmInput form;
    form.setupUi(this);
    ConnectButtons();
    // These four boxes each govern one edit of their column, so a change of any of them
    // re-evaluates that column through Follow.
    for (int c = 0; c < 8; ++c)
        for (column_control box : {LOW_ON, HIGH_ON, INTERNAL, EXTERNAL})
            connect(Control<QAbstractButton>(ControlId(c, box)), &QAbstractButton::toggled, this,
                    [this, c] { Follow(c); });
}

CDialogZT420AlarmInput::~CDialogZT420AlarmInput() = default;

// Only switches columns off and never on again, so it is meant to be called once for a dialog
// object. For type 1 the first column goes and the second remains; for type 3, which has three
// parameters, columns 3 to 7 go.
void CDialogZT420AlarmInput::SetType(int type)
{
    type_ = type;
    count_ = Zt420AlarmParamCount(type);
    if (type == 1)
        available_[0] = false;
    for (int c = count_; c < 8; ++c)
        available_[c] = false;
}

// Each threshold and each delay can be edited only while its own box is ticked. The hysteresis and
// the postpone time have no such box and are left alone.
void CDialogZT420AlarmInput::Follow(int c)
{
    auto on = [&](column_control box) { return Control<QAbstractButton>(ControlId(c, box))->isChecked(); };
    Control(ControlId(c, LOW))->setEnabled(on(LOW_ON));
    Control(ControlId(c, HIGH))->setEnabled(on(HIGH_ON));
    Control(ControlId(c, INTERNAL_DELAY))->setEnabled(on(INTERNAL));
    Control(ControlId(c, EXTERNAL_DELAY))->setEnabled(on(EXTERNAL));
}

void CDialogZT420AlarmInput::OnInitDialog()
{
    const zt420_alarm_input_t &in = m_input;
    for (int c = 0; c < 8; ++c) {
        if (!available_[c]) {
            // Goes through the column's controls by number and so relies on LOW_ON to STATUS being
            // consecutive in the enumeration.
            for (int k = LOW_ON; k <= STATUS; ++k)
                Control(ControlId(c, column_control(k)))->setEnabled(false);
            continue;
        }
        auto text = [&](column_control k, const QString &t) {
            Control<QLineEdit>(ControlId(c, k))->setText(t);
        };
        auto tick = [&](column_control k, uint8_t v) {
            Control<QAbstractButton>(ControlId(c, k))->setChecked(v != 0);
        };
        // Thresholds are shown with three decimals, and OnOK reads the text back, so 1.23456
        // becomes 1.235 even when it was not edited. The other four values are tenths: 25 is shown
        // as "2.5". asprintf writes a decimal point in every locale, which the parsing expects.
        text(LOW, QString::asprintf("%.03f", double(in.low_threshold[c])));
        text(HIGH, QString::asprintf("%.03f", double(in.high_threshold[c])));
        text(HYSTERESIS, QString::asprintf("%.01f", in.hysteresis[c] / 10.0));
        text(POSTPONE, QString::asprintf("%.01f", in.postpone_time[c] / 10.0));
        text(EXTERNAL_DELAY, QString::asprintf("%.01f", in.external_delay[c] / 10.0));
        text(INTERNAL_DELAY, QString::asprintf("%.01f", in.internal_delay[c] / 10.0));
        tick(LOW_ON, in.low_enabled[c]);
        tick(HIGH_ON, in.high_enabled[c]);
        tick(LATCH, in.latch[c]);
        tick(INTERNAL, in.internal_signal[c]);
        tick(EXTERNAL, in.external_signal[c]);
        tick(STATUS, in.status_alarm[c]);
    }
    // The headings of the type (the others keep "Parametr n").
    using namespace vqxw;
    // The string ids by column, where 0 leaves the form's own text, as for the unused first column
    // of type 1. Type 2 counts up from its first id and so needs eight consecutive string ids.
    std::vector<unsigned> heads;
    switch (type_) {
    case 0: heads = {IDS_ZT420_HEAD_HUMIDITY, IDS_ZT420_HEAD_TEMPERATURE}; break;
    case 1: heads = {0, IDS_ZT420_HEAD_TEMPERATURE}; break;
    case 2:
        for (unsigned i = 0; i < 8; ++i)
            heads.push_back(IDS_ZT420_HEAD_TEMP1 + i);
        break;
    case 3: heads = {IDS_ZT420_HEAD_HUMIDITY, IDS_ZT420_HEAD_TEMPERATURE, IDS_ZT420_HEAD_PRESSURE}; break;
    case 4: case 5: heads = {IDS_ZT420_HEAD_PRESSURE}; break;
    case 6: heads = {IDS_ZT420_HEAD_DIRECTION, IDS_ZT420_HEAD_SPEED}; break;
    case 7: heads = {IDS_ZT420_HEAD_NO_FILTER, IDS_ZT420_HEAD_FILTER}; break;
    default: break;
    }
    for (size_t c = 0; c < heads.size() && c < 8; ++c)
        if (heads[c] != 0)
            Control<QLabel>(ControlId(int(c), HEADING))->setText(load_string(heads[c]));
    // Done for every column after the boxes are set, because a box whose state did not change sent
    // no toggled signal.
    for (int c = 0; c < 8; ++c)
        Follow(c);
}

void CDialogZT420AlarmInput::OnOK()
{
    // All columns are collected in a copy, and m_input is replaced only at the end. When a field
    // is refused, the method returns with m_input untouched and the dialog still open.
    zt420_alarm_input_t out = m_input;
    vqxw::data_exchange dx(this, true);
    for (int c = 0; c < 8; ++c) {
        // Each column starts from zeros, so the ones that do not belong to the type are stored as
        // empty, whatever the record held before.
        out.low_threshold[c] = out.high_threshold[c] = 0;
        out.internal_delay[c] = out.external_delay[c] = out.hysteresis[c] = out.postpone_time[c] = 0;
        out.latch[c] = out.external_signal[c] = out.internal_signal[c] = 0;
        out.status_alarm[c] = out.high_enabled[c] = out.low_enabled[c] = 0;
        if (c >= count_ || !available_[c])
            continue;
        auto *low = Control<QLineEdit>(ControlId(c, LOW));
        auto *high = Control<QLineEdit>(ControlId(c, HIGH));
        // The texts are checked whether or not their boxes are ticked, so a threshold that is
        // switched off is still stored and must still fit a float.
        for (QLineEdit *edit : {low, high}) {
            const std::optional<float> v = Zt420ParseThreshold(edit->text());
            if (!v) {
                dx.fail(edit, zt420d_range_text(QString::number(-double(FLT_MAX), 'g', 9),
                                                QString::number(double(FLT_MAX), 'g', 9)));
                return;
            }
            (edit == low ? out.low_threshold : out.high_threshold)[c] = *v;
        }
        const std::pair<column_control, uint16_t *> tenths[] = {
            {HYSTERESIS, &out.hysteresis[c]},
            {POSTPONE, &out.postpone_time[c]},
            {EXTERNAL_DELAY, &out.external_delay[c]},
            {INTERNAL_DELAY, &out.internal_delay[c]}};
        for (const auto &[k, field] : tenths) {
            auto *edit = Control<QLineEdit>(ControlId(c, k));
            const std::optional<uint16_t> v = Zt420ParseTenths(edit->text());
            if (!v) {
                // 6553.5 is the largest 16-bit number of tenths, 65535, the same limit that
                // Zt420ParseTenths applies.
                dx.fail(edit, zt420d_range_text(QStringLiteral("0"), QStringLiteral("6553.5")));
                return;
            }
            *field = *v;
        }
        auto ticked = [&](column_control k) -> uint8_t {
            return Control<QAbstractButton>(ControlId(c, k))->isChecked() ? 1 : 0;
        };
        out.low_enabled[c] = ticked(LOW_ON);
        out.high_enabled[c] = ticked(HIGH_ON);
        out.latch[c] = ticked(LATCH);
        out.internal_signal[c] = ticked(INTERNAL);
        out.external_signal[c] = ticked(EXTERNAL);
        out.status_alarm[c] = ticked(STATUS);
    }
    m_input = out;
    EndDialog(vqxw::IDOK);
}

// ---- the input types ----

CDialogZT420InputType::CDialogZT420InputType(QWidget *parent) : vqxw::dialog(IDD, parent)
{
    Ui::CDialogZT420InputType form;
    form.setupUi(this);
    ConnectButtons();
}

CDialogZT420InputType::~CDialogZT420InputType() = default;

void CDialogZT420InputType::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    for (int n = 0; n < VQXC_ZT420_INPUTS; ++n) {
        auto *list = Control<QComboBox>(CDialogZT420LogDataSettings::IDC_LIST[n]);
        list->clear();
        // Automatic detection comes first, which moves the models to positions 1 to 7 and the
        // binary input to 8, as Zt420InputTypeItemOf and Zt420InputTypeOfItem count them.
        list->addItem(vqxw::load_string(vqxw::IDS_ZT420_AUTO_DETECT));
        for (const char *item : {"ZT-652", "ZT-652T", "ZT-654", "ZT-661", "ZT-663", "ZT-663PA",
                                 "ZT-686/ZT-688"})
            list->addItem(QString::fromLatin1(item));
        list->addItem(vqxw::load_string(vqxw::IDS_ZT420_BINARY_INPUT));
        list->setCurrentIndex(
            Zt420InputTypeItemOf(m_types.kind[n], m_types.binary[n], m_types.pa_unit[n]));
    }
}

void CDialogZT420InputType::OnOK()
{
    // Nothing can be refused here: every position has a meaning, and an input left without a
    // selection is stored as automatic detection.
    for (int n = 0; n < VQXC_ZT420_INPUTS; ++n)
        Zt420InputTypeOfItem(
            Control<QComboBox>(CDialogZT420LogDataSettings::IDC_LIST[n])->currentIndex(),
            m_types.kind[n], m_types.binary[n], m_types.pa_unit[n]);
    EndDialog(vqxw::IDOK);
}

// ---- the identity ----

CDialogZTPanelInfo::CDialogZTPanelInfo(unsigned idd, QWidget *parent) : vqxw::dialog(idd, parent)
{
    Ui::CDialogZTPanelInfo form;
    form.setupUi(this);
    ConnectButtons();
    // "Zamknij" is the dialog's only button: it ends it as OK.
}

CDialogZTPanelInfo::~CDialogZTPanelInfo() = default;

void CDialogZTPanelInfo::OnInitDialog()
{
    // The texts are shown just as the caller prepared them, and nothing is written back to m_info.
    setWindowTitle(ModulesCaption(m_info.title, windowTitle()));
    Control<QLabel>(IDC_TYPE)->setText(m_info.type);
    Control<QLabel>(IDC_SERIAL)->setText(m_info.serial);
    Control<QLabel>(IDC_COMPAT)->setText(m_info.compat);
    Control<QLabel>(IDC_VERSION)->setText(m_info.version);
    Control<QLabel>(IDC_ADDRESS)->setText(m_info.address);
}

// ---- the ZT416's alarm signalling ----

CDialogZT416AlarmMode::CDialogZT416AlarmMode(QWidget *parent) : vqxw::dialog(IDD, parent)
{
    Ui::CDialogZT416AlarmMode form;
    form.setupUi(this);
    ConnectButtons();
    // Two separate groups, so that choosing a radio for the buzzer does not clear the one for the
    // relay. The ids 0 to 2 are the mode values themselves.
    buzzer_ = new QButtonGroup(this);
    relay_ = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        buzzer_->addButton(Control<QAbstractButton>(IDC_BUZZER[i]), i);
        relay_->addButton(Control<QAbstractButton>(IDC_RELAY[i]), i);
    }
}

CDialogZT416AlarmMode::~CDialogZT416AlarmMode() = default;

void CDialogZT416AlarmMode::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    buzzer_bold_.AttachControl(Control(IDC_BUZZER_GROUP));
    buzzer_bold_.SetBold(true);
    relay_bold_.AttachControl(Control(IDC_RELAY_GROUP));
    relay_bold_.SetBold(true);
    // Only the titles: the radios inside keep the dialog's weight.
    for (QButtonGroup *group : {buzzer_, relay_})
        for (QAbstractButton *b : group->buttons()) {
            // A group box passes its font on to its children, so the bold weight would reach the
            // radios as well; a font set on the radio itself takes precedence.
            QFont plain = b->font();
            plain.setBold(false);
            b->setFont(plain);
        }
    for (auto [group, value] : {std::pair{buzzer_, m_buzzer}, std::pair{relay_, m_relay}}) {
        group->setExclusive(false);
        for (QAbstractButton *b : group->buttons())
            b->setChecked(false);
        group->setExclusive(true);
        // A value of -1 matches no button, so that group starts with nothing chosen, and OnOK then
        // insists on a choice.
        if (QAbstractButton *b = group->button(value))
            b->setChecked(true);
    }
}

void CDialogZT416AlarmMode::OnOK()
{
    const int buzzer = buzzer_->checkedId(), relay = relay_->checkedId();
    // Both groups need a choice, since -1 must not reach the record: the slot narrows these values
    // to uint8_t, where it would turn into 255.
    if (buzzer < 0 || relay < 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT416_MODE_MISSING), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return;
    }
    m_buzzer = buzzer;
    m_relay = relay;
    EndDialog(vqxw::IDOK);
}

// ---- the slots ----

void ModulesSetZT420Dialogs()
{
    // The caller's form is changed only after OK, and false tells it that the user cancelled. The
    // slots for the alarms, the input types and the ZT416's alarm mode work the same way.
    zt420_log_settings_dialog.set([](QWidget *parent, zt420_log_settings_form_t &form) {
        CDialogZT420LogDataSettings d(parent);
        d.m_prefix = form.title;
        d.m_settings = form.settings;
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.settings = d.m_settings;
        return true;
    });
    zt420_alarms_dialog.set([](QWidget *parent, zt420_alarms_form_t &form) {
        CDialogZT420AlarmMode d(parent);
        d.m_prefix = form.title;
        d.m_record = form.alarms;
        for (int n = 0; n < VQXC_ZT420_INPUTS; ++n) {
            // The form's leading field arrives as the binary flag and special as the pressure
            // unit, the two values that together with the type select the list item.
            d.SetInputType(n, form.input_type[n], form.leading[n] != 0);
            d.SetPaUnit(n, form.special[n]);
        }
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.alarms = d.m_record;
        return true;
    });
    zt420_input_types_dialog.set([](QWidget *parent, zt420_input_types_form_t &form) {
        CDialogZT420InputType d(parent);
        d.m_prefix = form.title;
        d.m_types = form.types;
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.types = d.m_types;
        return true;
    });
    // An information window has no result to hand back, so the outcome of DoModal is ignored and
    // the slot reports true; the ZT416's does the same.
    zt420_info_dialog.set([](QWidget *parent, const zt_panel_info_form_t &form) {
        CDialogZT420Info d(parent);
        d.m_info = form;
        d.DoModal();
        return true;
    });
    zt416_info_dialog.set([](QWidget *parent, const zt_panel_info_form_t &form) {
        CDialogZT416Info d(parent);
        d.m_info = form;
        d.DoModal();
        return true;
    });
    zt416_alarm_mode_dialog.set([](QWidget *parent, zt416_alarm_mode_form_t &form) {
        CDialogZT416AlarmMode d(parent);
        d.m_prefix = form.title;
        // Only modes 0 to 2 have a radio. Anything else is passed as -1, so the user has to choose
        // anew instead of seeing a wrong mode selected.
        d.m_buzzer = form.buzzer_mode <= 2 ? form.buzzer_mode : -1;
        d.m_relay = form.relay_mode <= 2 ? form.relay_mode : -1;
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.buzzer_mode = static_cast<uint8_t>(d.m_buzzer);
        form.relay_mode = static_cast<uint8_t>(d.m_relay);
        return true;
    });
}
