/*
 * Turns the state words of a ZT622 record into rows of source, description and image, and shows
 * them in the controller state dialog. Zt622CondRows walks the exception, alarm and actuator words
 * bit by bit; exception_row and input_source translate a bit number into texts and, for an input,
 * the place of its reading. OnInitDialog copies the device's data once and inserts the rows as
 * they come, so their order is decided in Zt622CondRows. The image numbers in the rows are
 * positions in the list of Zt622CondImages, so enum, table and list must change together. m_device
 * has to be set before the dialog runs.
 */
#include "climate/zt622_cond_dialog.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include "climate/climate_string_ids.h"
#include "climate/zt622_device.h"
#include "controls/report_ctrl.h"
#include "devcfg/report_list_place.h"
#include "records/zt622_layout.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"
#include "ui_zt622_cond_dialog.h"

namespace {

using vqxw::load_string;

// The exception bits: the output (its name's string id) held at the lower (even) or upper (odd)
// end of its working range, or a safety action (its message); 0: no meaning of its own.
struct exception_row_t {
    unsigned source;
    unsigned description; // 0: the working-range pair, lower on the first bit
    // Position in the list of Zt622CondImages, or -1 for a row without an image.
    int image;
};

constexpr int kCondRange = ZT622_COND_IMAGE_RANGE;
constexpr int kCondSafety = ZT622_COND_IMAGE_SAFETY;

// The index is the bit number, so an entry left out or added in the middle gives every later bit a
// wrong text. Reserved bits keep a placeholder for that reason. The range checks in
// lower_end_of_pair use the same numbers and must move with the table.
const exception_row_t kExceptions[49] = {
    {vqxw::IDS_ZT620A_RELAY_FN_HUMIDIFIER, 0, kCondRange}, {vqxw::IDS_ZT620A_RELAY_FN_HUMIDIFIER, 0, kCondRange},
    {vqxw::IDS_ZT620A_RELAY_FN_DRIER, 0, kCondRange},      {vqxw::IDS_ZT620A_RELAY_FN_DRIER, 0, kCondRange},
    {vqxw::IDS_ZT622_OUT_MAIN_FAN, 0, kCondRange},         {vqxw::IDS_ZT622_OUT_MAIN_FAN, 0, kCondRange},
    {vqxw::IDS_ZT622_OUT_AIR_INLET, 0, kCondRange},        {vqxw::IDS_ZT622_OUT_AIR_INLET, 0, kCondRange},
    {vqxw::IDS_ZT620A_RELAY_FN_HEATER, 0, kCondRange},     {vqxw::IDS_ZT620A_RELAY_FN_HEATER, 0, kCondRange},
    {vqxw::IDS_ZT620A_RELAY_FN_COOLER, 0, kCondRange},     {vqxw::IDS_ZT620A_RELAY_FN_COOLER, 0, kCondRange},
    {vqxw::IDS_ZT620A_RELAY_FN_STEAM, 0, kCondRange},      {vqxw::IDS_ZT620A_RELAY_FN_STEAM, 0, kCondRange},
    {vqxw::IDS_ZT622_OUT_INLET_PRE, 0, kCondRange},        {vqxw::IDS_ZT622_OUT_INLET_PRE, 0, kCondRange},
    // 16-20
    {vqxw::IDS_ZT622_OUT_MAIN_FAN, vqxw::IDS_ZT622_SAFETY_FAN_COOLER_LOW, kCondSafety},
    {vqxw::IDS_ZT622_OUT_AIR_INLET, vqxw::IDS_ZT622_SAFETY_AIR_COOLER_LOW, kCondSafety},
    {vqxw::IDS_ZT622_OUT_AIR_INLET, vqxw::IDS_ZT622_SAFETY_AIR_DEVIATION, kCondSafety},
    {vqxw::IDS_ZT620A_RELAY_FN_COOLER, vqxw::IDS_ZT622_SAFETY_COOLER_CIRCULATION, kCondSafety},
    {vqxw::IDS_ZT620A_RELAY_FN_COOLER, vqxw::IDS_ZT622_SAFETY_FREON_OFF, kCondSafety},
    // 21-23
    {vqxw::IDS_ZT622_OUT_TUNNEL_PRE, 0, kCondRange},
    {vqxw::IDS_ZT622_OUT_TUNNEL_PRE, 0, kCondRange},
    {vqxw::IDS_ZT622_OUT_TUNNEL_PRE, vqxw::IDS_ZT622_SAFETY_TUNNEL_CIRCULATION, kCondSafety},
    // 24-29
    {vqxw::IDS_ZT622_OUT_EXHAUST_FAN, 0, kCondRange},      {vqxw::IDS_ZT622_OUT_EXHAUST_FAN, 0, kCondRange},
    {vqxw::IDS_ZT622_OUT_FRESH_AIR, 0, kCondRange},        {vqxw::IDS_ZT622_OUT_FRESH_AIR, 0, kCondRange},
    {vqxw::IDS_ZT622_OUT_COLLECTIVE_FAN, 0, kCondRange},   {vqxw::IDS_ZT622_OUT_COLLECTIVE_FAN, 0, kCondRange},
    // 30, 31
    {vqxw::IDS_ZT622_OUT_AIR_INLET, vqxw::IDS_ZT622_SAFETY_NO_GAS, kCondSafety},
    {vqxw::IDS_ZT622_OUT_AIR_INLET, vqxw::IDS_ZT622_SAFETY_NO_OUTSIDE, kCondSafety},
    // 32-34 (34 masked)
    {vqxw::IDS_ZT622_OUT_STEAM_HUM, 0, kCondRange},        {vqxw::IDS_ZT622_OUT_STEAM_HUM, 0, kCondRange},
    {0, 0, ZT622_COND_IMAGE_NONE},
    // 35
    {vqxw::IDS_ZT620A_RELAY_FN_HEATER, vqxw::IDS_ZT622_SAFETY_HEATER_CIRCULATION, kCondSafety},
    // 36, 37
    {vqxw::IDS_ZT622_OUT_FLOOR_HUM, 0, kCondRange},        {vqxw::IDS_ZT622_OUT_FLOOR_HUM, 0, kCondRange},
    // 38, 39
    {vqxw::IDS_ZT622_OUT_AIR_INLET, vqxw::IDS_ZT622_SAFETY_AIR_LIMITED, kCondSafety},
    {vqxw::IDS_ZT622_OUT_AIR_INLET, vqxw::IDS_ZT622_SAFETY_NO_GAS_SET, kCondSafety},
    // 40-45 masked
    {0, 0, ZT622_COND_IMAGE_NONE}, {0, 0, ZT622_COND_IMAGE_NONE}, {0, 0, ZT622_COND_IMAGE_NONE},
    {0, 0, ZT622_COND_IMAGE_NONE}, {0, 0, ZT622_COND_IMAGE_NONE}, {0, 0, ZT622_COND_IMAGE_NONE},
    // 46-48
    {vqxw::IDS_ZT622_IN_COMPOST_T, vqxw::IDS_ZT622_COOKING_COMPOST_LOW, kCondSafety},
    {vqxw::IDS_ZT622_IN_AIR_T, vqxw::IDS_ZT622_COOKING_AIR_LOW, kCondSafety},
    {vqxw::IDS_ZT622_OUT_MAIN_FAN, vqxw::IDS_ZT622_FAN_BELOW_MIN, kCondRange},
};

// Of a working-range pair, the lower end is its first bit: even bits, but for the pair 21/22.
bool lower_end_of_pair(unsigned bit)
{
    if (bit <= 15 || bit == 32 || bit == 33 || bit == 36 || bit == 37)
        return bit % 2 == 0;
    // This pair starts on an odd bit, because 16-20 are five single safety bits. Plain parity
    // would call bit 21 the upper end and bit 22 the lower one.
    if (bit == 21 || bit == 22)
        return bit == 21;
    return bit % 2 == 0; // 24-29
}

// Builds the row of one exception bit from kExceptions. The caller filters the masked bits first,
// since their entries hold no string ids to load.
zt622_cond_row_t exception_row(unsigned bit)
{
    zt622_cond_row_t r;
    // Bits past the table still get a row, so that a state the table does not know stays visible:
    // bit 50 gives source "?" and description "#50", without an image.
    if (bit >= std::size(kExceptions)) {
        r.source = QStringLiteral("?");
        r.description = QStringLiteral("#%1").arg(bit);
        return r;
    }
    const exception_row_t &e = kExceptions[bit];
    r.image = e.image;
    r.source = load_string(e.source);
    // A description of its own wins; 0 means the text follows from the bit's place in its pair.
    // Bit 4 gives the main fan with the lower-end text, bit 5 the main fan with the upper-end
    // text.
    r.description = e.description != 0 ? load_string(e.description)
                                        : load_string(lower_end_of_pair(bit)
                                                          ? vqxw::IDS_ZT622_RANGE_LOWER
                                                          : vqxw::IDS_ZT622_RANGE_UPPER);
    return r;
}

// The source text of an input bit and its reading's place (false: no name). The place is 0 for
// an input whose reading the engine's record does not carry.
bool input_source(unsigned bit, QString *source, uint32_t *at)
{
    // The UTF-8 temporary lives until the end of the full expression, so the pointer stays valid
    // while format_string runs.
    const auto fmt = [](unsigned id, const QString &arg) {
        return vqxw::format_string(id, arg.toUtf8().constData());
    };
    const auto fmtu = [](unsigned id, unsigned n) { return vqxw::format_string(id, n); };
    const QString psych1 = QStringLiteral("PSYCH #1"), psych2 = QStringLiteral("PSYCH #2"),
                  psych3 = QStringLiteral("PSYCH #3"), psych4 = QStringLiteral("PSYCH #4");
    *at = 0;
    // Single inputs are cases, numbered groups follow as ranges below. Place 0 doubles as "no
    // reading", so a reading stored at the very start of the record could not be expressed here.
    switch (bit) {
    case 0: *source = load_string(vqxw::IDS_ZT622_IN_AIR_RH); *at = ZT622_D_ROOM_RH; return true;
    case 1:
    // The bit is its own sensor number here: bits 1 and 2 are humidity of psychrometers 1 and 2.
    // Numbers 3 and 4 sit apart, at bits 48 and 49.
    case 2: *source = fmtu(vqxw::IDS_ZT622_IN_PSYCH_RH, bit); return true;
    case 3: *source = load_string(vqxw::IDS_ZT622_IN_AIR_T); *at = ZT622_D_ROOM_T; return true;
    // Dry and wet thermometers alternate, two bits to a psychrometer: bit 4 is dry and bit 5 wet
    // of PSYCH #1, bit 6 dry and bit 7 wet of PSYCH #2. Bits 32-35 repeat the pattern for #3 and
    // #4.
    case 4:
    case 5:
    case 6:
    case 7:
        *source = fmt(bit % 2 == 0 ? vqxw::IDS_ZT622_IN_DRY : vqxw::IDS_ZT622_IN_WET,
                      bit < 6 ? psych1 : psych2);
        return true;
    case 12: *source = load_string(vqxw::IDS_ZT622_IN_COMPOST_T); *at = ZT622_D_COMPOST_T; return true;
    case 19: *source = fmt(vqxw::IDS_ZT622_IN_THERMOMETER, QStringLiteral("AUX")); return true;
    case 20: *source = QStringLiteral("CO2"); *at = ZT622_D_CO2; return true;
    case 21: *source = QStringLiteral("O2"); *at = ZT622_D_ROOM_O2; return true;
    case 22: *source = load_string(vqxw::IDS_ZT622_IN_INLET_RH); return true;
    case 23: *source = load_string(vqxw::IDS_ZT622_IN_INLET_T); return true;
    case 24: *source = load_string(vqxw::IDS_ZT622_IN_HEATER_T); *at = ZT622_D_HEATER_T; return true;
    case 25: *source = load_string(vqxw::IDS_ZT622_IN_COOLER_T); *at = ZT622_D_COOLER_T; return true;
    case 26: *source = load_string(vqxw::IDS_ZT622_IN_AUX_EXCH_T); *at = ZT622_D_AUX_EXCH_T; return true;
    case 27: *source = load_string(vqxw::IDS_ZT622_IN_PREHEATER_T); *at = ZT622_D_PREHEATER_T; return true;
    case 32:
    case 33:
    case 34:
    case 35:
        *source = fmt(bit % 2 == 0 ? vqxw::IDS_ZT622_IN_DRY : vqxw::IDS_ZT622_IN_WET,
                      bit < 34 ? psych3 : psych4);
        return true;
    // Continues the numbering of bits 1 and 2: 48 - 45 = 3 and 49 - 45 = 4.
    case 48:
    case 49: *source = fmtu(vqxw::IDS_ZT622_IN_PSYCH_RH, bit - 45); return true;
    case 54: *source = load_string(vqxw::IDS_ZT622_IN_AIR_SPEED); return true;
    case 55: *source = load_string(vqxw::IDS_ZT622_IN_PRESSURE); return true;
    default: break;
    }
    // Each range subtracts one less than its first bit, so numbering starts at 1: bit 8 is AC#1
    // and bit 11 is AC#4. The place stays 0 for all these groups.
    if (bit >= 8 && bit <= 11) {
        *source = QStringLiteral("AC#%1").arg(bit - 7);
        return true;
    }
    if (bit >= 13 && bit <= 18) {
        *source = QStringLiteral("COMP#%1").arg(bit - 12);
        return true;
    }
    if (bit >= 36 && bit <= 39) {
        *source = QStringLiteral("ANEM#%1").arg(bit - 35);
        return true;
    }
    if (bit >= 40 && bit <= 47) {
        *source = QStringLiteral("TX#%1").arg(bit - 39);
        return true;
    }
    if (bit >= 50 && bit <= 53) {
        *source = fmtu(vqxw::IDS_ZT622_IN_ANEMOMETER, bit - 49);
        return true;
    }
    // Reached for bits 28-31 and 56 upwards. The source is left untouched, and the caller writes
    // the bit number instead.
    return false;
}

// Draws one 16x16 row image: shape 0 is a circle, 1 a triangle, any other value a square.
QImage cond_image(QColor fill, int shape)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before the shape is painted; the
    // corners outside the shape stay transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Without smoothing the one-pixel black outline stays sharp at this small size.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    switch (shape) {
    case 0: p.drawEllipse(1, 1, 13, 13); break;
    case 1: {
        const QPoint tri[3] = {{8, 1}, {15, 14}, {1, 14}};
        p.drawPolygon(tri, 3);
        break;
    }
    default: p.drawRect(1, 1, 13, 13); break;
    }
    return image;
}

} // namespace

std::vector<zt622_cond_row_t> Zt622CondRows(const uint8_t *data)
{
    return Zt622CondRows(data, Zt622StateWords(data));
}

std::vector<zt622_cond_row_t> Zt622CondRows(const uint8_t *data, const zt622_state_words_t &w)
{
    std::vector<zt622_cond_row_t> rows;
    // The shift binds tighter than the mask, so this tests a single bit of the 64-bit word. Masked
    // exceptions are skipped here just as Zt622HasState ignores them; the two must agree, or the
    // dialog could open with an empty list.
    for (unsigned bit = 0; bit < 64; ++bit)
        if ((w.exceptions >> bit & 1u) != 0 && (ZT622_EXCEPTION_MASKED >> bit & 1u) == 0)
            rows.push_back(exception_row(bit));
    for (unsigned bit = 0; bit < 64; ++bit) {
        if ((w.alarms >> bit & 1u) == 0)
            continue;
        zt622_cond_row_t r;
        uint32_t at = 0;
        // The alarm bit alone does not tell a lost sensor from an exceeded limit; the reading
        // does. Bit 20 with the no-value mark in the CO2 field gives "no measurement", with a
        // number there it gives the threshold text. An input with place 0 can only give the
        // threshold text.
        if (input_source(bit, &r.source, &at)) {
            // Without its reading the input in alarm is past its threshold.
            const bool missing = at != 0 && zt62x_i16(data, at) == ZT622_NO_VALUE16;
            r.description = load_string(missing ? vqxw::IDS_ZT622_NO_MEASUREMENT
                                                : vqxw::IDS_ZT622_ALARM_THRESHOLD);
            r.image = missing ? ZT622_COND_IMAGE_MISSING : ZT622_COND_IMAGE_ALARM;
        } else {
            // An unnamed input shows its number as the source and "?" as the description, the
            // reverse of an unknown exception. The image stays at the default, none.
            r.source = QStringLiteral("#%1").arg(bit);
            r.description = QStringLiteral("?");
        }
        rows.push_back(r);
    }
    // Actuators are numbered from 1 while bits count from 0, so bit 0 is ACT #1 and bit 31 is ACT
    // #32.
    for (unsigned k = 1; k <= 32; ++k)
        if ((w.actuators >> (k - 1) & 1u) != 0)
            rows.push_back({ZT622_COND_IMAGE_MISSING, QStringLiteral("ACT #%1").arg(k),
                            load_string(vqxw::IDS_ZT622_ACT_ERROR)});
    return rows;
}

const vqxw::image_list &Zt622CondImages()
{
    // Built on the first call and never deleted, so the reference and the pointer handed to the
    // list control stay valid for the whole run.
    static const vqxw::image_list *images = [] {
        auto *list = new vqxw::image_list(16, 16, "zt622-state");
        // The order of the add calls fixes the numbers: the first image is 0, the last 3, as in
        // the ZT622_COND_IMAGE_ values.
        list->add(cond_image(QColor(128, 128, 128), 0)); // no measurement, actuator
        list->add(cond_image(QColor(255, 160, 0), 1));   // safety action
        list->add(cond_image(QColor(220, 0, 0), 1));     // alarm threshold
        list->add(cond_image(QColor(0, 90, 220), 2));    // working range
        return list;
    }();
    return *images;
}

CDialogZT622Cond::CDialogZT622Cond(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT622Cond)
{
    // The form must exist before the list is made, because the list takes the place of the form's
    // widget id2685.
    form_->setupUi(this);
    ConnectButtons();
    // Sorting is switched off so the rows keep the order exceptions, inputs, actuators.
    list_ = vqxw::report_list_in_place(this, layout(), form_->id2685, IDC_LIST,
                                       RCS_SINGLESELECT | RCS_NOSORT, true);
}

// Defined here, where the form class is complete; unique_ptr cannot delete the type that the
// header only declares.
CDialogZT622Cond::~CDialogZT622Cond() = default;

void CDialogZT622Cond::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    const QString name = m_device != nullptr ? m_device->GetDisplayName() : QString();
    setWindowTitle(name + QStringLiteral(" - ") + load_string(vqxw::IDS_ZT622_COND_CAPTION));
    list_->SetImageList(&Zt622CondImages(), nullptr, nullptr);
    list_->SetItemHeight(list_->GetRowHeight() + 2);
    list_->SetProperty(3, 0);
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A minimum width, when one is set, is preferred over the current width.
    const int width = list_->minimumWidth() > 0 ? list_->minimumWidth() : list_->width();
    const unsigned titles[3] = {0, vqxw::IDS_ZT622_COND_SOURCE, vqxw::IDS_ZT622_COND_DESCRIPTION};
    // The description takes what the image column, the source column and a scroll bar leave, but
    // at least 60. A list 500 wide with a scroll bar of 17 leaves 303; one 250 wide would leave 53
    // and gets 60.
    const int widths[3] = {30, 150, std::max(60, width - scroll - 30 - 150)};
    for (int c = 0; c < 3; ++c) {
        CReportModel::structSUBITEM column;
        // The image column has id 0 and so no title.
        if (titles[c] != 0)
            column.title = load_string(titles[c]).toStdString();
        column.width = widths[c];
        list_->DefineColumn(c, column);
        list_->ActivateColumn(c, c);
    }
    std::vector<uint8_t> data;
    // Without data the dialog still opens, with its title and columns. CopyData returning true
    // guarantees the full record length that Zt622CondRows reads.
    if (m_device == nullptr || !m_device->CopyData(&data))
        return;
    for (const zt622_cond_row_t &r : Zt622CondRows(data.data())) {
        // The image goes into column 0 with an empty text. Appending at the current count keeps
        // the rows in order, and the returned index addresses the other two cells.
        const int item = list_->InsertItem(list_->GetItemCount(), "", r.image);
        list_->SetItemText(item, 1, r.source.toStdString());
        list_->SetItemText(item, 2, r.description.toStdString());
    }
}

#include "moc_zt622_cond_dialog.cpp"
