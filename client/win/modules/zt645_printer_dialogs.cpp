/*
 * Lets the user edit the panel's external-device byte and its block of printer options in two
 * modal dialogs. A block is unpacked into a zt645_printer_t, OnInitDialog ticks the radios and
 * hands the header text to the editor, and OnOK reads the controls back into the record. The slot
 * lambda packs that record into a block again only after OK. Header text goes through the Mazovia
 * and Windows-1250 tables on its way in and out. Title, record and version must be set before
 * DoModal, because OnInitDialog reads them.
 */
#include "modules/zt645_printer_dialogs.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cstring>

#include "controls/print_header.h"
#include "modules/panel_settings_edit.h"
#include "ui/strings.h"

#include "ui_zt645_output_devices_dialog.h"
#include "ui_zt645_printer_dialog.h"

namespace {

// The upper half of the Mazovia code page as Windows-1250 bytes: the eighteen Polish letters
// moved, every other byte as it is.
constexpr uint8_t kMazoviaToCp1250[128] = {
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0xB9, 0x87, // 0x86 ą
    0x88, 0x89, 0x8A, 0x8B, 0x8C, 0xE6, 0x8E, 0xA5, // 0x8D ć, 0x8F Ą
    0xCA, 0xEA, 0xB3, 0x93, 0x94, 0xC6, 0x96, 0x97, // 0x90 Ę, 0x91 ę, 0x92 ł, 0x95 Ć
    0x8C, 0x99, 0x9A, 0x9B, 0xA3, 0x9D, 0x9C, 0x9F, // 0x98 Ś, 0x9C Ł, 0x9E ś
    0x8F, 0xAF, 0xF3, 0xD3, 0xF1, 0xD1, 0x9F, 0xBF, // 0xA0 Ź, Ż, ó, Ó, ń, Ń, ź, ż
    0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, //
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, //
    0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, //
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, //
    0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, //
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, //
    0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, //
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, //
    0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, //
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, //
    0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF, //
};

// The way back: a letter's Windows-1250 byte to its Mazovia byte, every other byte as it is.
constexpr std::array<uint8_t, 128> cp1250_to_mazovia_table()
{
    std::array<uint8_t, 128> t{};
    // Each byte starts as itself and the moved letters are written over that. Mazovia 0x86 and
    // 0xB9 both give 0xB9, and the second loop makes 0xB9 go back to 0x86. It skips entries that
    // map to themselves, as 0xB9 at m = 0x39 would otherwise undo this.
    for (int i = 0; i < 128; ++i)
        t[i] = static_cast<uint8_t>(0x80 + i);
    for (int m = 0; m < 128; ++m)
        if (kMazoviaToCp1250[m] != 0x80 + m)
            t[kMazoviaToCp1250[m] - 0x80] = static_cast<uint8_t>(0x80 + m);
    return t;
}
constexpr std::array<uint8_t, 128> kCp1250ToMazovia = cp1250_to_mazovia_table();

// A small sample of a print mode beside its radio: a letter in the mode's colour and width.
QPixmap printer_mode_sample(const QColor &colour, double stretch)
{
    QPixmap p(24, 16);
    // A new QPixmap has undefined pixels, so it is cleared before anything is drawn on it.
    p.fill(Qt::transparent);
    QPainter painter(&p);
    QFont f = painter.font();
    f.setPixelSize(13);
    // Qt takes the stretch as a whole percentage: 0.7 becomes 70 and 1.5 becomes 150.
    f.setStretch(static_cast<int>(100 * stretch));
    painter.setFont(f);
    painter.setPen(colour);
    painter.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("Ab"));
    return p;
}

// In these three tables the index is the value stored in the record and the entry is its radio.
// OnOK maps back with the ids written out, so both places must change together: date_format 2
// ticks 1105 here, and 1105 is stored as 2 there.
constexpr unsigned kSpacingIds[] = {1095, 1096, 1097, 1098};
constexpr unsigned kTargetIds[] = {1107, 1109, 1108};
constexpr unsigned kDateIds[] = {1106, 1104, 1105, 1103};

} // namespace

// ---- the rules ----

std::string PanelMazoviaToCp1250(const std::string &bytes)
{
    std::string out = bytes;
    for (char &c : out) {
        // char may be signed, so the byte is made unsigned before the comparison and the table
        // index. One byte gives one byte, so the length stays the same.
        const auto b = static_cast<uint8_t>(c);
        if (b >= 0x80)
            c = static_cast<char>(kMazoviaToCp1250[b - 0x80]);
    }
    return out;
}

std::string PanelCp1250ToMazovia(const std::string &bytes)
{
    std::string out = bytes;
    for (char &c : out) {
        const auto b = static_cast<uint8_t>(c);
        if (b >= 0x80)
            c = static_cast<char>(kCp1250ToMazovia[b - 0x80]);
    }
    return out;
}

zt645_printer_t Zt645PrinterFromBlock(const QByteArray &block)
{
    uint8_t raw[kZt645PrinterBlock]{};
    std::memcpy(raw, block.constData(), std::min<size_t>(sizeof raw, static_cast<size_t>(block.size())));
    zt645_printer_t r;
    // The fields are set one by one because the struct declares them in another order than the
    // block: the block begins with the sensor symbol flag, the struct with the printer type.
    r.add_sensor_symbol = raw[0];
    r.printer_type = raw[1];
    r.date_format = raw[2];
    r.line_spacing = raw[3];
    r.log_target = raw[4];
    std::memcpy(r.header, raw + 5, kZt645PrinterHeader);
    return r;
}

QByteArray Zt645PrinterToBlock(const zt645_printer_t &r)
{
    QByteArray out(kZt645PrinterBlock, '\0');
    out[0] = static_cast<char>(r.add_sensor_symbol);
    out[1] = static_cast<char>(r.printer_type);
    out[2] = static_cast<char>(r.date_format);
    out[3] = static_cast<char>(r.line_spacing);
    out[4] = static_cast<char>(r.log_target);
    std::memcpy(out.data() + 5, r.header, kZt645PrinterHeader);
    return out;
}

std::string Zt645HeaderForEditor(const zt645_printer_t &r)
{
    const auto *begin = reinterpret_cast<const char *>(r.header);
    // A header that uses all 49 bytes has no zero byte, so the search is bounded by the field and
    // then yields the whole of it.
    const auto *end = std::find(begin, begin + kZt645PrinterHeader, '\0');
    return PanelMazoviaToCp1250(std::string(begin, end));
}

void Zt645HeaderFromEditor(const std::string &coded, zt645_printer_t &r)
{
    const std::string device = PanelCp1250ToMazovia(coded);
    // Clearing first removes the tail of a longer earlier header. A text of 49 bytes or more
    // leaves no terminating zero, which Zt645HeaderForEditor allows for.
    std::memset(r.header, 0, sizeof r.header);
    std::memcpy(r.header, device.data(), std::min<size_t>(device.size(), sizeof r.header));
}

unsigned Zt645OutputDeviceRadio(uint8_t value)
{
    // Any value but 0 and 1 ticks the "none" radio, so a record holding 7 comes back from OnOK as
    // 2.
    return value == 0   ? CDialogZT645OutputDevices::IDC_MODEM
           : value == 1 ? CDialogZT645OutputDevices::IDC_PRINTER
                        : CDialogZT645OutputDevices::IDC_NONE;
}

uint8_t Zt645OutputDeviceValue(bool modem, bool printer) { return modem ? 0 : printer ? 1 : 2; }

// ---- CDialogZT645OutputDevices ----

CDialogZT645OutputDevices::CDialogZT645OutputDevices(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT645OutputDevices)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT645OutputDevices::~CDialogZT645OutputDevices() = default;

void CDialogZT645OutputDevices::OnInitDialog()
{
    setWindowTitle(m_title.isEmpty() ? windowTitle() : m_title + QStringLiteral(" - ") + windowTitle());
    Control<QAbstractButton>(Zt645OutputDeviceRadio(m_record.value))->setChecked(true);
}

void CDialogZT645OutputDevices::OnOK()
{
    m_record.value = Zt645OutputDeviceValue(Control<QAbstractButton>(IDC_MODEM)->isChecked(),
                                            Control<QAbstractButton>(IDC_PRINTER)->isChecked());
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT645PrinterFlags ----

CDialogZT645PrinterFlags::CDialogZT645PrinterFlags(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT645PrinterFlags)
{
    form_->setupUi(this);
    ConnectButtons();
    const struct {
        unsigned radio, sample;
        int mode;
        double stretch;
    } modes[] = {{IDC_NORMAL, 2232, PRINT_NORMAL, 1.0},
                 {IDC_NARROW, 2233, PRINT_NARROW, 0.7},
                 {IDC_WIDE, 2234, PRINT_WIDE, 1.5}};
    // The sample and the radio are tied together by the row, and the colour follows from the mode:
    // red for wide, blue for narrow, black for normal.
    for (const auto &m : modes) {
        const QColor colour = m.mode == PRINT_WIDE     ? QColor(255, 0, 0)
                              : m.mode == PRINT_NARROW ? QColor(0, 0, 255)
                                                       : QColor(0, 0, 0);
        Control<QLabel>(m.sample)->setPixmap(printer_mode_sample(colour, m.stretch));
        const unsigned radio = m.radio;
        connect(Control<QAbstractButton>(radio), &QAbstractButton::toggled, this,
                [this, radio](bool on) {
                    // toggled also fires for the radio that loses its tick; only the newly ticked
                    // one may set the editor's mode.
                    if (on)
                        OnMode(radio);
                });
    }
}

CDialogZT645PrinterFlags::~CDialogZT645PrinterFlags() = default;

CPrintHeaderEdit *CDialogZT645PrinterFlags::Editor() const
{
    return Control<CPrintHeaderEdit>(IDC_HEADER);
}

void CDialogZT645PrinterFlags::OnMode(unsigned radio)
{
    CPrintHeaderEdit *editor = Editor();
    if (radio == IDC_WIDE)
        editor->SetWideMode();
    else if (radio == IDC_NARROW)
        editor->SetNarrowMode();
    else
        editor->SetNormalMode();
    // The click took the focus to the radio; giving it back lets the user go on typing in the
    // editor.
    editor->setFocus();
}

void CDialogZT645PrinterFlags::OnInitDialog()
{
    setWindowTitle(m_title.isEmpty() ? windowTitle() : m_title + QStringLiteral(" - ") + windowTitle());
    // Version 206 enables the editor and the three mode radios, 205 leaves them disabled. The
    // other options do not depend on the version.
    const bool header = m_version >= kZt645HeaderVersion;
    for (unsigned id : {IDC_HEADER, IDC_NORMAL, IDC_NARROW, IDC_WIDE})
        Control(id)->setEnabled(header);
    const zt645_printer_t &r = m_record;
    Control<QAbstractButton>(r.printer_type != 0 ? 1094 : 1093)->setChecked(true);
    // A value past the end of the table ticks no radio; the check also keeps the index inside the
    // array. The log target and the date format below are treated alike.
    if (r.line_spacing < std::size(kSpacingIds))
        Control<QAbstractButton>(kSpacingIds[r.line_spacing])->setChecked(true);
    Control<QAbstractButton>(1099)->setChecked(r.add_sensor_symbol != 0);
    if (r.log_target < std::size(kTargetIds))
        Control<QAbstractButton>(kTargetIds[r.log_target])->setChecked(true);
    if (r.date_format < std::size(kDateIds))
        Control<QAbstractButton>(kDateIds[r.date_format])->setChecked(true);
    Editor()->SetEncodedText(Zt645HeaderForEditor(r));
    Control<QAbstractButton>(IDC_NORMAL)->setChecked(true);
    // Called directly because setChecked emits no toggled signal when the radio is ticked already,
    // and the editor would then not be told its mode.
    OnMode(IDC_NORMAL);
}

void CDialogZT645PrinterFlags::OnOK()
{
    const auto ticked = [this](unsigned id) { return Control<QAbstractButton>(id)->isChecked(); };
    zt645_printer_t &r = m_record;
    r.printer_type = ticked(1094) ? 1 : 0;
    // The last choice is the fallback, so 1098 is not asked for: whatever is not one of the first
    // three is stored as 3.
    r.line_spacing = ticked(1095) ? 0 : ticked(1096) ? 1 : ticked(1097) ? 2 : 3;
    r.add_sensor_symbol = ticked(1099) ? 1 : 0;
    // With no radio of the group ticked, the record keeps its log target, and the date format
    // below does the same. A value that OnInitDialog had no radio for is thus not overwritten by a
    // default.
    if (ticked(1107))
        r.log_target = 0;
    else if (ticked(1109))
        r.log_target = 1;
    else if (ticked(1108))
        r.log_target = 2;
    if (ticked(1105))
        r.date_format = 2;
    else if (ticked(1103))
        r.date_format = 3;
    else if (ticked(1104))
        r.date_format = 1;
    else if (ticked(1106))
        r.date_format = 0;
    // This also runs below version 206, where the disabled editor still holds the header that
    // OnInitDialog put there.
    Zt645HeaderFromEditor(Editor()->GetEncodedText(), r);
    EndDialog(vqxw::IDOK);
}

// ---- the slots ----

void ModulesSetZT645PrinterDialogs()
{
    zt645_output_devices_dialog.set(ModulesEditPanelSettings<CDialogZT645OutputDevices, zt645_byte_t>);
    zt645_printer_dialog.set([](QWidget *parent, panel_block_form_t &form) {
        CDialogZT645PrinterFlags d(parent);
        d.m_title = form.title;
        d.m_record = Zt645PrinterFromBlock(form.block);
        d.m_version = form.first_word;
        // On cancel the block stays as it came; after OK it is replaced by a newly packed one.
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.block = Zt645PrinterToBlock(d.m_record);
        return true;
    });
}

#include "moc_zt645_printer_dialogs.cpp"
