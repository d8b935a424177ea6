/*
 * Turns two measured points into the linear law ppm = a * volts + b and back, and drives the two
 * modal dialogs around it. Opening the calibration derives starting points from the current
 * coefficients; each stage's button then takes in the edits, locks its own controls and opens the
 * next step, and the last one computes new coefficients into the members. The opener must fill the
 * public members before the dialog runs, since the texts, ranges and read buttons are set up from
 * them once.
 */
#include "climate/zt620_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

#include "climate/climate_string_ids.h"
#include "controls/graph_model.h"
#include "controls/value_edit.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt620_co2_cal_dialog.h"
#include "ui_zt620_info_dialog.h"

namespace {

constexpr int32_t kPpmMax = 10000;
constexpr int32_t kOpeningMvMax = 10000;
// The edits accept up to 12 V, although the suggested opening points stay within 10 V.
constexpr int32_t kEditMvMax = 12000;
constexpr int32_t kLeastDifference = 1000;

// One point brought into range: a voltage outside 0..10 V is clamped and the concentration
// follows it; false when the concentration is then outside 0..10000 ppm.
bool co2_fit(int32_t a, int32_t b, int32_t *ppm, int32_t *mv)
{
    *mv = MulDiv(*ppm - b, 1000, a);
    // With a = 100 and b = 0, 5000 ppm would need 50000 mV; the voltage is cut to 10000 mV and the
    // concentration recomputed as 1000 ppm, so the point stays on the line.
    const int32_t clamped = *mv < 0 ? 0 : *mv > kOpeningMvMax ? kOpeningMvMax : *mv;
    if (clamped != *mv) {
        *mv = clamped;
        *ppm = MulDiv(a, *mv, 1000) + b;
    }
    return *ppm >= 0 && *ppm <= kPpmMax;
}

} // namespace

zt620_co2_points_t Zt620Co2OpeningPoints(int32_t a, int32_t b)
{
    zt620_co2_points_t p;
    p.low_ppm = 400;
    p.high_ppm = 5000;
    // A point that cannot be fitted is replaced by a corner of the range. With a = 2000 and b =
    // 12000 both points clamp to 0 mV at 12000 ppm, so the low one becomes 0 ppm at 0 mV and the
    // high one 10000 ppm at 10000 mV.
    if (!co2_fit(a, b, &p.low_ppm, &p.low_mv))
        p.low_ppm = p.low_mv = 0;
    if (!co2_fit(a, b, &p.high_ppm, &p.high_mv)) {
        p.high_mv = kOpeningMvMax;
        p.high_ppm = kPpmMax;
    }
    return p;
}

unsigned Zt620Co2Calibrate(const zt620_co2_points_t &p, int32_t *a, int32_t *b)
{
    // Only the distance between the points counts, so they may come in either order and a falling
    // line gives a negative a. The voltage check also keeps the divisor below from being zero, and
    // a refusal leaves a and b unwritten. Example: 400 ppm at 200 mV and 5000 ppm at 2500 mV give
    // a = 4600 * 1000 / 2300 = 2000 and b = 5000 - 5000 = 0.
    const int32_t dv = p.high_mv - p.low_mv;
    if (std::abs(dv) < kLeastDifference)
        return vqxw::IDS_ZT620_CO2_VOLTS_TOO_CLOSE;
    const int32_t dppm = p.high_ppm - p.low_ppm;
    if (std::abs(dppm) < kLeastDifference)
        return vqxw::IDS_ZT620_CO2_PPM_TOO_CLOSE;
    *a = MulDiv(dppm, 1000, dv);
    *b = p.high_ppm - MulDiv(*a, p.high_mv, 1000);
    return 0;
}

// --- the calibration dialog ------------------------------------------------------------------

CDialogZT620CO2Cal::CDialogZT620CO2Cal(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT620CO2Cal)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id2226, &QPushButton::clicked, this, &CDialogZT620CO2Cal::OnLowRead);
    connect(form_->id2230, &QPushButton::clicked, this, &CDialogZT620CO2Cal::OnLowNext);
    connect(form_->id2232, &QPushButton::clicked, this, &CDialogZT620CO2Cal::OnHighRead);
    connect(form_->id2233, &QPushButton::clicked, this, &CDialogZT620CO2Cal::OnHighNext);
}

// Defined here, where the generated form class is complete; the header only declares it, and the
// unique_ptr needs the full type to delete it.
CDialogZT620CO2Cal::~CDialogZT620CO2Cal() = default;

void CDialogZT620CO2Cal::DoDataExchange(vqxw::data_exchange &dx)
{
    DDX_ValueEdit(dx, form_->id2224);
    DDX_ValueEdit(dx, form_->id2222);
    DDX_ValueEdit(dx, form_->id2227);
    DDX_ValueEdit(dx, form_->id2231);
}

void CDialogZT620CO2Cal::OnInitDialog()
{
    const zt620_co2_points_t p = Zt620Co2OpeningPoints(m_a, m_b);
    form_->id2224->SetRange(p.low_ppm, 0, kPpmMax, 0);
    form_->id2222->SetRange(p.low_mv, 0, kEditMvMax, 3);
    form_->id2227->SetRange(p.high_ppm, 0, kPpmMax, 0);
    form_->id2231->SetRange(p.high_mv, 0, kEditMvMax, 3);
    vqxw::dialog::OnInitDialog();
    setWindowTitle(m_name + QStringLiteral(" - ") + windowTitle());
    form_->id2195->setText(QString::number(m_a));
    form_->id2196->setText(QString::number(m_b));
    // Only the low point is open at first; OK stays disabled until OnHighNext has computed
    // coefficients.
    Enable({IDC_HIGH_PPM, IDC_HIGH_V, IDC_HIGH_READ, IDC_HIGH_NEXT, vqxw::IDOK}, false);
    // Without a reader of the controller's input the signals are typed in.
    if (m_reader == nullptr)
        Enable({IDC_LOW_READ}, false);
}

// Ids for which the dialog has no control are skipped.
void CDialogZT620CO2Cal::Enable(std::initializer_list<unsigned> ids, bool on)
{
    for (unsigned id : ids)
        if (QWidget *w = Control(id))
            w->setEnabled(on);
}

void CDialogZT620CO2Cal::ReadInto(CZT620ValueEdit *edit)
{
    if (m_reader == nullptr)
        return;
    // Shown as the edit shows its values, in the client's decimal separator, so that taking
    // the values reads back the same number.
    edit->SetValue(m_reader(m_reader_argument));
    edit->UpdateText();
}

void CDialogZT620CO2Cal::OnLowRead() { ReadInto(form_->id2222); }

void CDialogZT620CO2Cal::OnHighRead() { ReadInto(form_->id2231); }

void CDialogZT620CO2Cal::OnLowNext()
{
    // If the exchange fails, nothing has been locked yet and the low stage simply continues.
    if (!UpdateData(true))
        return;
    Enable({IDC_LOW_PPM, IDC_LOW_V, IDC_LOW_READ, IDC_LOW_NEXT}, false);
    Enable({IDC_HIGH_PPM, IDC_HIGH_V, IDC_HIGH_NEXT}, true);
    Enable({IDC_HIGH_READ}, m_reader != nullptr);
    form_->id2227->setFocus();
}

void CDialogZT620CO2Cal::OnHighNext()
{
    // The low edits are open again during the exchange; if it fails they stay so, and both points
    // can be changed before the button is pressed again.
    Enable({IDC_LOW_PPM, IDC_LOW_V}, true);
    if (!UpdateData(true))
        return;
    Enable({IDC_LOW_PPM, IDC_LOW_V, IDC_HIGH_PPM, IDC_HIGH_V, IDC_HIGH_READ, IDC_HIGH_NEXT},
           false);
    zt620_co2_points_t p;
    p.low_ppm = form_->id2224->GetValue();
    p.low_mv = form_->id2222->GetValue();
    p.high_ppm = form_->id2227->GetValue();
    p.high_mv = form_->id2231->GetValue();
    // Calculated on copies, so a refusal closes the dialog with the opener's coefficients still in
    // the members.
    int32_t a = m_a, b = m_b;
    if (const unsigned refused = Zt620Co2Calibrate(p, &a, &b)) {
        vqxw::message_box(this, vqxw::load_string(refused), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        if (QWidget *cancel = Control(vqxw::IDCANCEL))
            cancel->setFocus();
        EndDialog(vqxw::IDCANCEL);
        return;
    }
    // The members change before OK is pressed, so a cancel from here on leaves the new values in
    // them; the dialog's result decides whether they count.
    m_a = a;
    m_b = b;
    Enable({vqxw::IDOK}, true);
    if (QWidget *ok = Control(vqxw::IDOK))
        ok->setFocus();
    form_->id2195->setText(QString::asprintf("%d", m_a));
    form_->id2196->setText(QString::asprintf("%d", m_b));
}

// --- the information dialog ------------------------------------------------------------------

CDialogZT620Info::CDialogZT620Info(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT620Info)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT620Info::~CDialogZT620Info() = default;

void CDialogZT620Info::OnInitDialog()
{
    form_->id1813->setText(m_type);
    form_->id1930->setText(m_rom);
    form_->id1931->setText(m_program);
    form_->id1932->setText(m_protocol);
    vqxw::dialog::OnInitDialog();
    setWindowTitle(m_name + QStringLiteral(" - ") + windowTitle());
}

#include "moc_zt620_dialogs.cpp"
