/*
 * Edits a module's settings in a tabbed sheet that works on a private copy: RunZT432ConfigSheet
 * shows it and overwrites the caller's form only after OK. The pages hold references into that one
 * copy, so a value stored by one page is at once visible to the others, and the scaling page also
 * asks the inputs page for its live mode selections. Free functions without widgets decide what a
 * record format offers and convert coefficients between text, double and scaled integers. A page
 * that finds bad input when it is left reports it and refuses to be left.
 */
#include "modules/zt432_config_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

#include "controls/format.h"
#include "controls/ipv4_edit.h"
#include "modules/modules_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt432_config_calc.h"
#include "ui_zt432_config_calc_help.h"
#include "ui_zt432_config_generic.h"
#include "ui_zt432_config_inputs.h"
#include "ui_zt432_config_net.h"
#include "ui_zt432_config_password.h"
#include "ui_zt432_config_ports.h"

namespace {

// The input modes' texts in the order of their codes.
const unsigned kModeTexts[] = {
    vqxw::IDS_ZT432_MODE_OFF,         vqxw::IDS_ZT432_MODE_CALIBRATION,
    vqxw::IDS_ZT432_MODE_K480,        vqxw::IDS_ZT432_MODE_0_10V,
    vqxw::IDS_ZT432_MODE_0_20MA,      vqxw::IDS_ZT432_MODE_TEMPERATURE,
    vqxw::IDS_ZT432_MODE_BINARY,      vqxw::IDS_ZT432_MODE_STATE,
    vqxw::IDS_ZT432_MODE_PULSES,      vqxw::IDS_ZT432_MODE_0_10V_SCALED,
    vqxw::IDS_ZT432_MODE_0_20MA_SCALED,
};

// The result is always false, so an OnKillActive can report the problem and refuse to leave the
// page in one return statement. A null field leaves the focus where it is.
bool zt432_refuse(QWidget *page, unsigned message, QWidget *field)
{
    // The message comes before setFocus because the modal box takes the focus while it is open.
    vqxw::message_box(page, vqxw::load_string(message), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    if (field != nullptr)
        field->setFocus();
    return false;
}

// A combo box's selection of a value the list may not hold: none when it does not.
void zt432_select(QComboBox *combo, int value)
{
    // Index -1 clears the selection. The saving code stores an index only when it is 0 or more, so
    // an unlisted code survives: mode 9 in a list of 8 entries shows nothing and stays 9 in the
    // form.
    combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

// Rounds half away from zero.
int64_t zt432_round(double v) { return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5); }

// value / divisor rounded half away from zero.
int64_t zt432_divide(int64_t value, int64_t divisor)
{
    // Integer division truncates toward zero, so half the divisor is added with the sign of the
    // value first: 14 / 10 gives 19 / 10 = 1, and -15 / 10 gives -20 / 10 = -2. With divisor 1 the
    // half is 0 and the value passes unchanged.
    return (value + (value < 0 ? -divisor / 2 : divisor / 2)) / divisor;
}

} // namespace

// ---- Rules --------------------------------------------------------------------------------

int Zt432PortFunctions(int version)
{
    // Formats up to 2 get 4 entries, 3 to 7 get 11, 8 gets 14 and later ones 17. The result is a
    // count, so the highest code offered is one less.
    return version > 8 ? 17 : version > 7 ? 14 : version > 2 ? 11 : 4;
}

// The larger count equals the length of kModeTexts, which the inputs page indexes up to this
// number. A new mode needs both changed together.
int Zt432InputModes(int version) { return version > 3 ? 11 : 8; }

bool Zt432ScaledMode(int mode) { return mode >= 8 && mode <= 10; }

// Stricter than Zt432CalcNumber: "12abc" is refused here and read as 12 there, because this text
// is stored as a setting.
std::optional<double> Zt432ParseCoefficient(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Only a text without any character counts as 0; one made of blanks alone fails the pattern
    // below.
    if (t.isEmpty())
        return 0.0;
    // Blanks may lead, nothing may follow the number.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    // The pattern admits exponents of any size, so a text such as "1e999" is well formed but
    // overflows a double and is turned down here.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A result of 0 makes Zt432ScaleEntry go down to whole units even for coefficients that would fit
// with decimals.
int Zt432ScalingDecimals(int version)
{
    constexpr int thousandths = 3, units = 0;
    return version >= 7 ? thousandths : units;
}

// Both coefficients share one decimals value, so the scale is chosen for the pair. For A = 2.5 and
// B = 0.1 the thousandths are 2500 and 100 and the larger end is 2600; that exceeds 1000 but not
// 10000, so the entry becomes 250 and 10 with 2 decimals. With max_decimals 0 the same pair is
// stored as 3 and 0.
bool Zt432ScaleEntry(double a, double b, zt432_scale_entry_t *entry, int max_decimals)
{
    // Written as negated "inside" tests so that a NaN, for which every comparison is false, is
    // refused too. The bound also keeps the products below small enough for the conversion to
    // int64_t.
    if (!(a >= -10000 && a <= 10000) || !(b >= -10000 && b <= 10000))
        return false;
    const int64_t ta = zt432_round(a * 1000), tb = zt432_round(b * 1000);
    // B is the result at a normalised input of 0 and A + B the result at 1, so this is the larger
    // magnitude at the two ends of the range. A itself may be bigger: 2000 and -1000 still fit.
    const int64_t m = std::max(std::llabs(tb), std::llabs(ta + tb));
    int decimals = 3;
    int64_t divisor = 1;
    // Each pass gives up one decimal and allows a result ten times larger. The loop ends with both
    // ends within 1000 steps of the chosen scale, or fails when units are still too coarse.
    while (m > 1000 * divisor || decimals > max_decimals) {
        if (decimals == 0)
            return false;
        --decimals;
        divisor *= 10;
    }
    // |B| and |A + B| are at most 1000 steps here, so |A| is at most 2000 and the casts to int16_t
    // cannot overflow. The entry is first written at this point, after the last possible failure.
    entry->coef_a = static_cast<int16_t>(zt432_divide(ta, divisor));
    entry->coef_b = static_cast<int16_t>(zt432_divide(tb, divisor));
    entry->decimals = static_cast<uint8_t>(decimals);
    return true;
}

// The scaling page feeds this text back through Zt432ParseCoefficient when it is left; that
// function takes either a comma or a point, so the separator used here does not matter.
QString Zt432CoefficientText(int16_t value, uint8_t decimals)
{
    char buffer[256];
    FormatFixedValue(buffer, value, decimals, nullptr, 0);
    return QString::fromUtf8(buffer);
}

double Zt432CalcNumber(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // The pattern has no end anchor, so the longest leading number is captured and the rest
    // ignored: "1,5 V" gives 1.5.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(t);
    if (!m.hasMatch())
        return 0;
    const double v = m.captured(0).trimmed().toDouble();
    // A number too large for a double counts as 0, like a text without a number.
    return std::isfinite(v) ? v : 0;
}

// Puts a line through the two points, after bringing the measurement to 0..1 of full scale. In
// mode 10, 4..20 mA onto 0..100 becomes 0.2..1, so A = -100 / -0.8 = 125 and B = 0 - 125 * 0.2 =
// -25. The ends may be given in descending order.
bool Zt432CalcCoefficients(int mode, double measure_from, double measure_to, double result_from,
                           double result_to, double *a, double *b)
{
    // Equal ends would divide by zero below; *a and *b are left untouched in that case.
    if (measure_from == measure_to)
        return false;
    const double scale = mode == 9 ? 10 : mode == 10 ? 20 : 1;
    measure_from /= scale;
    measure_to /= scale;
    *a = (result_from - result_to) / (measure_from - measure_to);
    *b = result_from - *a * measure_from;
    return true;
}

// ---- Password page ------------------------------------------------------------------------

CDialogZT432ConfigPassword::CDialogZT432ConfigPassword(zt_net_password_form_t &form,
                                                       QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(form), ui_(new Ui::CDialogZT432ConfigPassword)
{
    ui_->setupUi(this);
    // The clicked signal comes from the user's click and not from setChecked, so OnInitDialog has
    // to call OnSetNew itself.
    connect(ui_->id1005, &QCheckBox::clicked, this, [this] { OnSetNew(); });
}

CDialogZT432ConfigPassword::~CDialogZT432ConfigPassword()
{
    // Only what this page owns is cleared here; the passwords in the form are wiped by the sheet's
    // destructor, since the form must outlive the page's use of it.
    ZtNetWipe(repeated_);
    for (QLineEdit *edit : {ui_->id1780, ui_->id1006, ui_->id1007})
        edit->clear();
}

void CDialogZT432ConfigPassword::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(ui_->id1780, form_.password);
    dx.check(ui_->id1005, form_.set_new_password);
    dx.text(ui_->id1006, form_.new_password, 8);
    // The repetition stays in the page and never enters the form; it serves only the comparison in
    // OnKillActive.
    dx.text(ui_->id1007, repeated_, 8);
}

void CDialogZT432ConfigPassword::OnInitDialog()
{
    if (form_.protected_by_password)
        ui_->id1009->setText(vqxw::load_string(vqxw::IDS_ZT432_CFG_PROTECTED));
    ui_->id2240->setEnabled(form_.protected_by_password);
    ui_->id1780->setEnabled(form_.protected_by_password);
    vqxw::property_page::OnInitDialog();
    OnSetNew();
}

void CDialogZT432ConfigPassword::OnSetNew()
{
    const bool on = ui_->id1005->isChecked();
    ui_->id1006->setEnabled(on);
    ui_->id1007->setEnabled(on);
}

bool CDialogZT432ConfigPassword::OnKillActive()
{
    if (!UpdateData(true))
        return false;
    if (form_.protected_by_password && form_.password.isEmpty())
        return zt432_refuse(this, vqxw::IDS_ZT432_CFG_NO_PASSWORD, ui_->id1780);
    // Compared only while the box is ticked. Text left in the new password field with the box
    // unticked still reaches the form, so set_new_password is what tells whether it counts.
    if (form_.set_new_password && form_.new_password != repeated_)
        return zt432_refuse(this, vqxw::IDS_ZT432_CFG_NOT_REPEATED, ui_->id1007);
    return true;
}

// ---- General page -------------------------------------------------------------------------

CDialogZT432ConfigGeneric::CDialogZT432ConfigGeneric(zt432_config_form_t &form, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(form), ui_(new Ui::CDialogZT432ConfigGeneric)
{
    ui_->setupUi(this);
}

CDialogZT432ConfigGeneric::~CDialogZT432ConfigGeneric() = default;

void CDialogZT432ConfigGeneric::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(ui_->id1782, form_.name, 16);
    // The exchange works on an int, and the range 1..65535 guarantees that the cast back to
    // uint16_t loses nothing.
    int period = form_.log_period;
    if (dx.text(ui_->id1364, period, 1, 65535) && dx.saving())
        form_.log_period = static_cast<uint16_t>(period);
    if (!dx.saving()) {
        ui_->id2277->setChecked(form_.log_mode == 0);
        ui_->id2278->setChecked(form_.log_mode == 1);
    } else if (!dx.failed() && form_.above_3) {
        // A mode no radio shows goes back as read.
        if (ui_->id2277->isChecked())
            form_.log_mode = 0;
        else if (ui_->id2278->isChecked())
            form_.log_mode = 1;
    }
}

void CDialogZT432ConfigGeneric::OnInitDialog()
{
    // Disabling a control only blocks editing. The exchange still carries the name both ways, so a
    // format without one gets it back as it was read.
    ui_->id1782->setEnabled(form_.above_1);
    for (QWidget *w : {static_cast<QWidget *>(ui_->id2622), static_cast<QWidget *>(ui_->id2277),
                       static_cast<QWidget *>(ui_->id2278)})
        w->setEnabled(form_.above_3);
    vqxw::property_page::OnInitDialog();
}

// ---- Network page -------------------------------------------------------------------------

CDialogZT432ConfigNet::CDialogZT432ConfigNet(zt432_config_form_t &form, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(form), ui_(new Ui::CDialogZT432ConfigNet)
{
    ui_->setupUi(this);
    // All four buttons lead to the same Enable, which recomputes the state of every address field
    // from the buttons instead of tracking what changed.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(ui_->id2384),
                               static_cast<QAbstractButton *>(ui_->id2386),
                               static_cast<QAbstractButton *>(ui_->id2392),
                               static_cast<QAbstractButton *>(ui_->id2390)})
        connect(b, &QAbstractButton::clicked, this, [this] { Enable(); });
}

CDialogZT432ConfigNet::~CDialogZT432ConfigNet() = default;

// The four addresses are not exchanged here: OnInitDialog fills their fields and OnKillActive
// reads them, because they need a check for completeness.
void CDialogZT432ConfigNet::DoDataExchange(vqxw::data_exchange &dx)
{
    int ethernet = form_.ethernet;
    if (!dx.saving()) {
        zt432_select(ui_->id1822, ethernet);
        // Any other code than 0..2 shows no radio (and goes back as read).
        ui_->id2384->setChecked(form_.ip_config == 0);
        ui_->id2386->setChecked(form_.ip_config == 1);
        ui_->id2392->setChecked(form_.ip_config == 2);
        return;
    }
    // No selection leaves the form's code alone, which is how a code the list lacks gets through
    // unchanged.
    if (dx.combo_index(ui_->id1822, ethernet) && ethernet >= 0)
        form_.ethernet = ethernet;
    if (ui_->id2384->isChecked())
        form_.ip_config = 0;
    else if (ui_->id2386->isChecked())
        form_.ip_config = 1;
    else if (ui_->id2392->isChecked())
        form_.ip_config = 2;
}

void CDialogZT432ConfigNet::OnInitDialog()
{
    ui_->id1818->SetAddress(form_.address[0]);
    ui_->id1819->SetAddress(form_.address[1]);
    ui_->id1820->SetAddress(form_.address[2]);
    ui_->id1826->SetAddress(form_.address[3]);
    // The form has no flag of its own for the restriction; a peer address of 0 stands for "off",
    // and OnKillActive writes that 0 when the box is unticked.
    ui_->id2390->setChecked(form_.address[3] != 0);
    vqxw::property_page::OnInitDialog();
    Enable();
}

void CDialogZT432ConfigNet::Enable()
{
    const bool manual = ui_->id2384->isChecked();
    for (QWidget *w : {ui_->id1818, ui_->id1819, ui_->id1820})
        w->setEnabled(manual);
    ui_->id1826->setEnabled(ui_->id2390->isChecked());
}

bool CDialogZT432ConfigNet::OnKillActive()
{
    if (!UpdateData(true))
        return false;
    // The address, mask and gateway always complete (a DHCP or BOOTP module needs them too);
    // the peer only while the restriction is on.
    uint32_t address[4] = {};
    vqxw::ipv4_edit *edits[] = {ui_->id1818, ui_->id1819, ui_->id1820, ui_->id1826};
    const bool restricted = ui_->id2390->isChecked();
    for (int i = 0; i < (restricted ? 4 : 3); ++i) {
        // The fields are read even while Enable has them disabled, so an incomplete mask also
        // stops a page set to DHCP.
        const vqxw::ipv4_value v = edits[i]->Address();
        if (!v.valid || v.empty)
            return zt432_refuse(this, vqxw::IDS_ZT432_CFG_ADDRESSES, edits[i]);
        address[i] = v.address;
    }
    // Copied only after all the required fields passed, so a refusal leaves the form's four
    // addresses as they were. With the restriction off, the fourth is still the 0 it was
    // initialised with.
    for (int i = 0; i < 4; ++i)
        form_.address[i] = address[i];
    return true;
}

// ---- Ports page ---------------------------------------------------------------------------

CDialogZT432ConfigPorts::CDialogZT432ConfigPorts(zt432_config_form_t &form, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(form), ui_(new Ui::CDialogZT432ConfigPorts)
{
    ui_->setupUi(this);
}

CDialogZT432ConfigPorts::~CDialogZT432ConfigPorts() = default;

void CDialogZT432ConfigPorts::DoDataExchange(vqxw::data_exchange &dx)
{
    int address = form_.modbus_address;
    if (dx.text(ui_->id1830, address, 1, 247) && dx.saving())
        form_.modbus_address = static_cast<uint8_t>(address);
    QComboBox *combos[] = {ui_->id1831, ui_->id1832};
    for (int p = 0; p < 2; ++p) {
        int index = form_.port[p];
        if (!dx.saving())
            zt432_select(combos[p], index);
        else if (dx.combo_index(combos[p], index) && index >= 0)
            form_.port[p] = index;
    }
}

void CDialogZT432ConfigPorts::OnInitDialog()
{
    // The form lists every function; a format offers the first ones.
    const int offered = Zt432PortFunctions(form_.version);
    // Entries are removed from the end, so the index of each one left is still its function code,
    // which DoDataExchange relies on. This has to happen before a selection is made, as
    // zt432_select checks against the list's count.
    for (QComboBox *combo : {ui_->id1831, ui_->id1832})
        while (combo->count() > offered)
            combo->removeItem(combo->count() - 1);
    vqxw::property_page::OnInitDialog();
}

// ---- Inputs page --------------------------------------------------------------------------

CDialogZT432ConfigInputs::CDialogZT432ConfigInputs(zt432_config_form_t &form, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(form), ui_(new Ui::CDialogZT432ConfigInputs)
{
    ui_->setupUi(this);
}

CDialogZT432ConfigInputs::~CDialogZT432ConfigInputs() = default;

// The list is asked first because the form learns of a new choice only when the page is saved.
// Without a selection, as with a mode this format's list lacks, the form's value answers.
int CDialogZT432ConfigInputs::ModeOf(int input) const
{
    if (input < 0 || input >= static_cast<int>(ZT432_INPUTS))
        return -1;
    if (IsMade()) {
        const int index = Control<QComboBox>(kModes[input])->currentIndex();
        if (index >= 0)
            return index;
    }
    return form_.input_type[input];
}

void CDialogZT432ConfigInputs::DoDataExchange(vqxw::data_exchange &dx)
{
    for (unsigned i = 0; i < ZT432_INPUTS; ++i) {
        dx.text(Control<QLineEdit>(kNames[i]), form_.input_name[i], 8);
        QComboBox *combo = Control<QComboBox>(kModes[i]);
        int mode = form_.input_type[i];
        if (!dx.saving())
            zt432_select(combo, mode);
        else if (dx.combo_index(combo, mode) && mode >= 0)
            form_.input_type[i] = static_cast<uint8_t>(mode);
    }
}

void CDialogZT432ConfigInputs::OnInitDialog()
{
    // The lists are built in code order, so an index is the mode code. They must be filled before
    // values are exchanged: in an empty list zt432_select would find no entry to select.
    const int modes = Zt432InputModes(form_.version);
    for (unsigned i = 0; i < ZT432_INPUTS; ++i) {
        QComboBox *combo = Control<QComboBox>(kModes[i]);
        combo->clear();
        for (int m = 0; m < modes; ++m)
            combo->addItem(vqxw::load_string(kModeTexts[m]));
        Control(kNames[i])->setEnabled(form_.version >= 6);
    }
    vqxw::property_page::OnInitDialog();
}

// ---- Scaling page -------------------------------------------------------------------------

CDialogZT432ConfigCalc::CDialogZT432ConfigCalc(zt432_config_form_t &form,
                                               std::function<int(int)> mode_of, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(form), mode_of_(std::move(mode_of)),
      ui_(new Ui::CDialogZT432ConfigCalc)
{
    ui_->setupUi(this);
    for (unsigned i = 0; i < ZT432_INPUTS; ++i) {
        // lineEdit() is null for a combo box that is not editable, so the form has to keep these
        // unit lists editable.
        Control<QComboBox>(kUnit[i])->lineEdit()->setMaxLength(8);
        connect(Control<QPushButton>(kCompute[i]), &QPushButton::clicked, this,
                [this, i] { OnCompute(static_cast<int>(i)); });
    }
}

CDialogZT432ConfigCalc::~CDialogZT432ConfigCalc() = default;

// The coefficients travel as text in a_ and b_ and are converted only in OnKillActive, while the
// unit goes straight into the form.
void CDialogZT432ConfigCalc::DoDataExchange(vqxw::data_exchange &dx)
{
    for (unsigned i = 0; i < ZT432_INPUTS; ++i) {
        dx.text(Control<QLineEdit>(kA[i]), a_[i]);
        dx.text(Control<QLineEdit>(kB[i]), b_[i]);
        dx.text(Control<QComboBox>(kUnit[i])->lineEdit(), form_.input_unit[i], 8);
    }
    // Runs in both directions, so the rows match the current modes after every exchange.
    Enable();
}

void CDialogZT432ConfigCalc::Enable()
{
    for (unsigned i = 0; i < ZT432_INPUTS; ++i) {
        const bool on = Zt432ScaledMode(mode_of_(static_cast<int>(i)));
        for (unsigned id : {kA[i], kB[i], kUnit[i], kCompute[i]})
            Control(id)->setEnabled(on);
    }
}

void CDialogZT432ConfigCalc::OnInitDialog()
{
    // The texts are prepared before the base call, so an exchange during it already finds them in
    // a_ and b_.
    for (unsigned i = 0; i < ZT432_INPUTS; ++i) {
        const zt432_scale_entry_t &e = form_.scaling.entry[i];
        a_[i] = Zt432CoefficientText(e.coef_a, e.decimals);
        b_[i] = Zt432CoefficientText(e.coef_b, e.decimals);
    }
    vqxw::property_page::OnInitDialog();
}

bool CDialogZT432ConfigCalc::OnSetActive()
{
    // The inputs page may have changed a mode since.
    Enable();
    return true;
}

bool CDialogZT432ConfigCalc::OnKillActive()
{
    if (!UpdateData(true))
        return false;
    // Rows of unscaled inputs are checked and rewritten as well. An untouched entry may change its
    // scale but not its value: A = 5 with 0 decimals and B = 0 comes back as 500 with 2 decimals
    // when the format keeps decimals.
    for (unsigned i = 0; i < ZT432_INPUTS; ++i) {
        const std::optional<double> a = Zt432ParseCoefficient(a_[i]);
        const std::optional<double> b = Zt432ParseCoefficient(b_[i]);
        // A bad B also sends the focus to the row's A field. Rows before the failing one are
        // already stored in the sheet's copy, which reaches the caller only after OK.
        if (!a || !b ||
            !Zt432ScaleEntry(*a, *b, &form_.scaling.entry[i], Zt432ScalingDecimals(form_.version)))
            return zt432_refuse(this, vqxw::IDS_ZT432_SCALING_RANGES, Control(kA[i]));
    }
    return true;
}

void CDialogZT432ConfigCalc::OnCompute(int row)
{
    if (row < 0 || row >= static_cast<int>(ZT432_INPUTS))
        return;
    CDialogZT432ConfigCalcHelp calc(nullptr);
    // Must be set before DoModal: the calculator picks its range hint from the mode in
    // OnInitDialog and its divisor in OnOK.
    calc.m_mode = mode_of_(row);
    if (calc.DoModal() != vqxw::IDOK)
        return;
    // Takes in what the user has typed in all rows first; without it the UpdateData(false) below
    // would put back older texts. The new coefficients are set after it, or it would overwrite
    // them.
    UpdateData(true);
    // "%g" keeps six significant digits, so 1/3 appears as 0.333333. Zt432ScaleEntry rounds to
    // thousandths at the finest anyway.
    a_[row] = QString::asprintf("%g", calc.m_a);
    b_[row] = QString::asprintf("%g", calc.m_b);
    UpdateData(false);
}

// ---- Calculator ---------------------------------------------------------------------------

CDialogZT432ConfigCalcHelp::CDialogZT432ConfigCalcHelp(QWidget *parent)
    : vqxw::dialog(IDD, parent), ui_(new Ui::CDialogZT432ConfigCalcHelp)
{
    ui_->setupUi(this);
    ConnectButtons();
}

CDialogZT432ConfigCalcHelp::~CDialogZT432ConfigCalcHelp() = default;

void CDialogZT432ConfigCalcHelp::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(ui_->id2641, text_[0]);
    dx.text(ui_->id2642, text_[1]);
    dx.text(ui_->id2643, text_[2]);
    dx.text(ui_->id2644, text_[3]);
}

void CDialogZT432ConfigCalcHelp::OnInitDialog()
{
    ui_->id2776->setText(vqxw::load_string(m_mode == 9    ? vqxw::IDS_ZT432_CALC_RANGE_VOLTS
                                           : m_mode == 10 ? vqxw::IDS_ZT432_CALC_RANGE_MILLIAMPS
                                                          : vqxw::IDS_ZT432_CALC_RANGE_UNIT));
    vqxw::dialog::OnInitDialog();
}

// Each early return leaves the calculator open with the texts as typed; m_a and m_b are set only
// on the way to EndDialog.
void CDialogZT432ConfigCalcHelp::OnOK()
{
    if (!UpdateData(true))
        return;
    for (const QString &t : text_)
        if (t.isEmpty()) {
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT432_CALC_EMPTY), QString(),
                              vqxw::MB_OK);
            return;
        }
    // Only empty fields were refused above; a text that does not begin with a number counts as 0
    // here.
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = Zt432CalcNumber(text_[i]);
    if (!Zt432CalcCoefficients(m_mode, v[0], v[1], v[2], v[3], &m_a, &m_b)) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT432_CALC_EQUAL), QString(),
                          vqxw::MB_OK);
        return;
    }
    EndDialog(vqxw::IDOK);
}

// ---- Sheet --------------------------------------------------------------------------------

CDialogZT432Config::CDialogZT432Config(const zt432_config_form_t &form, QWidget *parent)
    : vqxw::property_sheet(0, vqxw::load_string(vqxw::IDS_ZT432_CFG_CAPTION), parent), form_(form)
{
    // The pages must be given the member form_, not the constructor's parameter form: they keep
    // references for as long as the sheet runs, and TakeResult returns the member.
    AddPage(new CDialogZT432ConfigPassword(form_.password));
    AddPage(new CDialogZT432ConfigGeneric(form_));
    AddPage(new CDialogZT432ConfigNet(form_));
    AddPage(new CDialogZT432ConfigPorts(form_));
    // Kept in a member because the scaling page's callback below reads modes from it; it has to be
    // set before that page can ask.
    inputs_ = new CDialogZT432ConfigInputs(form_);
    AddPage(inputs_);
    // The order of the AddPage calls has to match the PAGE_ constants. The optional page comes
    // last, so leaving it out shifts no other index.
    if (form_.scaling_page)
        AddPage(new CDialogZT432ConfigCalc(form_, [this](int input) { return inputs_->ModeOf(input); }));
    SetDisplayName(form_.title);
}

CDialogZT432Config::~CDialogZT432Config()
{
    // Clears the sheet's own copy only. After OK the caller's form holds the typed passwords too,
    // and wiping those is up to the caller.
    ZtNetWipe(form_.password);
}

bool RunZT432ConfigSheet(QWidget *parent, zt432_config_form_t &form)
{
    CDialogZT432Config sheet(form, parent);
    // Any other way of closing the sheet leaves the caller's form exactly as it was passed in.
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    sheet.TakeResult(form);
    return true;
}

#include "moc_zt432_config_sheet.cpp"
