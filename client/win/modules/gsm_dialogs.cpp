/*
 * Runs the modal dialogs of a GSM modem, a VIV2UDO gateway and an I-7188E converter, and holds the
 * widget-free rules that check and format their values. Each Run function builds its dialog on the
 * stack from a form; the two GSM ones copy the result back into that form only after OK. The four
 * SMS pages do not talk to each other: each keeps a reference to the sheet and stores its values
 * in the sheet's members, from which TakeResult fills the form. The recipient and text checks read
 * those members, so the page has to store its fields before it is applied.
 */
#include "modules/gsm_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStyle>

#include <cstring>
#include <string>

#include "controls/format.h"
#include "devcfg/devcfg_string_ids.h"
#include "modules/modules_caption.h"
#include "modules/modules_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_gsm_puk_dialog.h"
#include "ui_gsm_sms_centre.h"
#include "ui_gsm_sms_data.h"
#include "ui_gsm_sms_options.h"
#include "ui_gsm_sms_vp.h"
#include "ui_i7188e_info_dialog.h"
#include "ui_viv2udo_collision_dialog.h"

namespace {

// The collision record's layout (records/viv2udo_record.h).
constexpr size_t kVivDeviceTime = 0, kVivModemTime = 4, kVivDeviceCount = 8, kVivModemCount = 9;
// An entry is an info text of 3 bytes followed by an address of 65, which gives the step of 68.
// Four entries from offset 10 end at 10 + 4 * 68 = 282, where the modem entries begin.
constexpr size_t kVivDeviceAt = 10, kVivDeviceStep = 68, kVivInfoWidth = 3, kVivAddressWidth = 65;
// An entry is a number of 3 bytes followed by a serial of 17, which gives the step of 20; four of
// them end at offset 362. A changed width has to be carried into the step and the offsets that
// follow.
constexpr size_t kVivModemAt = 282, kVivModemStep = 20, kVivNumberWidth = 3, kVivSerialWidth = 17;
constexpr int kVivEntries = 4;

int32_t viv_i32(const vqxc_viv2udo_collisions_t &r, size_t at)
{
    // Copied rather than read through a cast pointer, as the bytes carry no alignment promise. The
    // value is taken in the machine's own byte order.
    int32_t v = 0;
    std::memcpy(&v, r.bytes + at, sizeof v);
    return v;
}

// A text field of the record: its bytes up to the first NUL, never beyond its width.
QString viv_text(const vqxc_viv2udo_collisions_t &r, size_t at, size_t width)
{
    const char *p = reinterpret_cast<const char *>(r.bytes + at);
    return QString::fromUtf8(p, static_cast<qsizetype>(strnlen(p, width)));
}

QString viv_time(int32_t time)
{
    // The cast to unsigned keeps the value because the callers pass only times above zero.
    std::string out;
    FormatDateTime(out, static_cast<uint32_t>(time));
    return QString::fromStdString(out);
}

QString gsm_field_text(const char *field, size_t width)
{
    // strnlen stops at the width, so a field filled to its last byte without a NUL is still read
    // within its bounds.
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, width)));
}

void gsm_refuse(QWidget *parent, unsigned text, QWidget *field)
{
    vqxw::message_box(parent, vqxw::load_string(text), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    // A null field leaves the focus alone, for messages that do not send the user back to an
    // input.
    if (field != nullptr)
        field->setFocus();
}

// Overwrites a field's text before it is emptied, so that no copy of a code stays behind in
// the edit's buffer.
void gsm_clear_edit(QLineEdit *edit)
{
    edit->setText(QString(edit->text().size(), QLatin1Char('0')));
    edit->clear();
}

} // namespace

bool GsmNumberValid(const QString &number)
{
    // The plus sign counts towards the maximum: with it at most 19 digits fit, without it 20.
    if (number.isEmpty() || number.size() > GSM_NUMBER_MAX)
        return false;
    const qsizetype first = number[0] == QLatin1Char('+') ? 1 : 0;
    // A lone "+" has no digit after it and is refused; the loop below would let it pass.
    if (first == number.size())
        return false;
    // Compared with the ASCII range, so digits of other scripts, which Unicode also classes as
    // digits, are refused.
    for (qsizetype i = first; i < number.size(); ++i)
        if (number[i] < QLatin1Char('0') || number[i] > QLatin1Char('9'))
            return false;
    return true;
}

bool GsmSmsTextValid(const QString &text)
{
    // The two sizes differ outside ASCII: 100 letters "é" are 100 characters but 200 bytes in
    // UTF-8 and are refused, while 80 of them make exactly 160 bytes and pass.
    if (text.size() > GSM_SMS_TEXT_MAX || text.toUtf8().size() > GSM_SMS_TEXT_MAX)
        return false;
    return !text.contains(QChar(0x1a)) && !text.contains(QChar(0x1b));
}

bool GsmDigitsOnly(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString GsmValidityText(int v)
{
    if (v <= 143) {
        // Steps of 5 minutes: position 0 gives 0:05, position 143 gives 720 minutes, shown as
        // 12:00.
        const int minutes = (v + 1) * 5;
        return vqxw::format_string(vqxw::IDS_GSM_VP_HOURS, minutes / 60, minutes % 60);
    }
    if (v <= 167) {
        // Steps of 30 minutes on top of 12 hours: position 144 gives 12:30, position 167 gives
        // 24:00.
        const int minutes = 12 * 60 + (v - 143) * 30;
        return vqxw::format_string(vqxw::IDS_GSM_VP_HOURS, minutes / 60, minutes % 60);
    }
    // Whole days: position 168 gives 2 days, position 196 gives 30.
    if (v <= 196)
        return vqxw::format_string(vqxw::IDS_GSM_VP_DAYS, v - 166);
    // Whole weeks: position 197 gives 5 weeks, position 255 gives 63.
    return vqxw::format_string(vqxw::IDS_GSM_VP_WEEKS, v - 192);
}

std::pair<int, int> GsmValidityRange(int index)
{
    // The ranges join without gap or overlap and break where GsmValidityText changes its unit; the
    // two have to be changed together.
    static const std::pair<int, int> ranges[4] = {{0, 143}, {144, 167}, {168, 196}, {197, 255}};
    // An index outside 0..3 falls back to the range in days, the one the validity page opens with.
    return ranges[index >= 0 && index < 4 ? index : 2];
}

int GsmCodingIndex(uint8_t dcs)
{
    // 240 gives index 1 and 243 gives index 4. Other values share index 0, so a trip through the
    // index and back turns them into 0.
    return dcs >= 240 && dcs <= 243 ? dcs - 239 : 0;
}

uint8_t GsmCodingOfIndex(int index)
{
    return index >= 1 && index <= 4 ? static_cast<uint8_t>(239 + index) : 0;
}

QString Viv2udoCollisionText(bool has_data, const vqxc_viv2udo_collisions_t &r)
{
    using vqxw::load_string;
    if (!has_data)
        return load_string(vqxw::IDS_VIV2UDO_NO_COLLISION);
    QString out;
    const QString blank = QStringLiteral(" "), line = QStringLiteral("\n");
    const QString time_label = load_string(vqxw::IDS_VIV2UDO_TIME);
    // A time of zero or less leaves out the whole section. With data present but neither time set,
    // the result is an empty text, not the "no collision" one.
    if (const int32_t t = viv_i32(r, kVivDeviceTime); t > 0) {
        out += load_string(vqxw::IDS_VIV2UDO_DEVICE_COLLISION) + line;
        out += time_label + blank + viv_time(t) + line;
        // The count is a byte from the record and may exceed the room for entries; without the
        // limit the loop would read the modem entries as device entries.
        const int count = std::min<int>(r.bytes[kVivDeviceCount], kVivEntries);
        for (int i = 0; i < count; ++i) {
            // Entry 0 has its info at 10 and its address at 13; entry 1 starts at 78. The info
            // comes first in the record but last in the line, and is dropped when empty.
            const size_t at = kVivDeviceAt + kVivDeviceStep * static_cast<size_t>(i);
            const QString info = viv_text(r, at, kVivInfoWidth);
            out += QStringLiteral("%1. ").arg(i + 1) + load_string(vqxw::IDS_VIV2UDO_ADDRESS) +
                   blank + viv_text(r, at + kVivInfoWidth, kVivAddressWidth);
            if (!info.isEmpty())
                out += QStringLiteral(", ") + load_string(vqxw::IDS_VIV2UDO_INFO) + blank + info;
            out += line;
        }
    }
    if (const int32_t t = viv_i32(r, kVivModemTime); t > 0) {
        out += load_string(vqxw::IDS_VIV2UDO_MODEM_COLLISION) + line;
        out += time_label + blank + viv_time(t) + line;
        // Limited like the device count, here to keep the reads within the four modem entries.
        const int count = std::min<int>(r.bytes[kVivModemCount], kVivEntries);
        for (int i = 0; i < count; ++i) {
            // Entry 0 has its number at 282 and its serial at 285. The line shows the serial
            // first, the reverse of the record's order.
            const size_t at = kVivModemAt + kVivModemStep * static_cast<size_t>(i);
            out += QStringLiteral("%1. ").arg(i + 1) + load_string(vqxw::IDS_VIV2UDO_SERIAL) +
                   blank + viv_text(r, at + kVivNumberWidth, kVivSerialWidth) +
                   QStringLiteral(", ") + load_string(vqxw::IDS_VIV2UDO_NUMBER) + blank +
                   viv_text(r, at, kVivNumberWidth) + line;
        }
    }
    return out;
}

std::array<QString, 7> I7188eInfoTexts(const vqxs_i7188e_info_t &info, const vqxs_i7188e_net_t &net)
{
    char buffer[64];
    std::array<QString, 7> out;
    out[0] = gsm_field_text(info.name, sizeof info.name);
    out[1] = gsm_field_text(info.version, sizeof info.version);
    out[2] = gsm_field_text(info.os_version, sizeof info.os_version);
    // One buffer serves all four addresses, so each is copied into its QString before the next
    // call overwrites it.
    FormatMacAddress(buffer, net.mac);
    out[3] = QString::fromLatin1(buffer);
    FormatIPv4Address(buffer, net.ip, true);
    out[4] = QString::fromLatin1(buffer);
    FormatIPv4Address(buffer, net.netmask, true);
    out[5] = QString::fromLatin1(buffer);
    FormatIPv4Address(buffer, net.gateway, true);
    out[6] = QString::fromLatin1(buffer);
    return out;
}

// ---- The PUK dialog --------------------------------------------------------------------------

CDialogGSMPUK::CDialogGSMPUK(const QString &title, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogGSMPUK)
{
    form_->setupUi(this);
    ConnectButtons();
    setWindowTitle(ModulesCaption(title, windowTitle()));
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    // The validator only restrains typing, since text set by code bypasses it; OnOK therefore
    // checks the digits again. The edit is its parent and deletes it.
    form_->id1957->setValidator(new QRegularExpressionValidator(digits, form_->id1957));
    form_->id1958->setValidator(new QRegularExpressionValidator(digits, form_->id1958));
}

CDialogGSMPUK::~CDialogGSMPUK()
{
    // Wipes the dialog's own copy of the codes, however the dialog ended. RunGsmPukDialog has
    // taken its copy by then.
    explicit_bzero(&m_codes, sizeof m_codes);
}

void CDialogGSMPUK::OnInitDialog()
{
    form_->id1957->clear();
    form_->id1958->clear();
}

void CDialogGSMPUK::OnOK()
{
    const QString puk = form_->id1957->text(), pin = form_->id1958->text();
    // Digits and length are settled before anything is copied: they bound the memcpy below and
    // make one character equal one byte in Latin-1.
    if (!GsmDigitsOnly(puk) || puk.size() > GSM_PUK_MAX) {
        gsm_refuse(this, vqxw::IDS_GSM_CODES_DIGITS, form_->id1957);
        return;
    }
    if (!GsmDigitsOnly(pin)) {
        gsm_refuse(this, vqxw::IDS_GSM_CODES_DIGITS, form_->id1958);
        return;
    }
    // A short PUK, even an empty one, is a question and not a refusal; any answer but Yes returns
    // to the field. The PIN below gets no such choice and must have the exact length.
    if (puk.size() < GSM_PUK_MAX &&
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_GSM_PUK_SHORT), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONWARNING) != vqxw::IDYES) {
        form_->id1957->setFocus();
        return;
    }
    if (pin.size() != GSM_PIN_MAX) {
        gsm_refuse(this, vqxw::IDS_DEVICE_GSM_PIN, form_->id1958);
        return;
    }
    // Zeroed first, so that a PUK shorter than the maximum is followed by zero bytes and not by
    // the rest of an earlier one.
    explicit_bzero(&m_codes, sizeof m_codes);
    const QByteArray puk_bytes = puk.toLatin1(), pin_bytes = pin.toLatin1();
    std::memcpy(m_codes.puk, puk_bytes.constData(), static_cast<size_t>(puk_bytes.size()));
    std::memcpy(m_codes.pin, pin_bytes.constData(), static_cast<size_t>(pin_bytes.size()));
    EndDialog(vqxw::IDOK);
}

void CDialogGSMPUK::OnDestroy()
{
    gsm_clear_edit(form_->id1957);
    gsm_clear_edit(form_->id1958);
}

bool RunGsmPukDialog(QWidget *parent, gsm_puk_form_t &form)
{
    CDialogGSMPUK dialog(form.title, parent);
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    // Copied while the dialog still lives, as its destructor wipes m_codes. On any other result
    // the form is left as it was.
    form.codes = dialog.m_codes;
    return true;
}

// ---- The SMS sheet's pages ---------------------------------------------------------------------

CDialogGSMSendSMSData::CDialogGSMSendSMSData(CDialogGSMSendSMS &sheet)
    : vqxw::property_page(IDD), sheet_(sheet), form_(new Ui::CDialogGSMSendSMSData)
{
    form_->setupUi(this);
}

// Defined here and not in the header, where the Ui class is only declared: unique_ptr needs the
// complete type to delete it. The same holds for the other defaulted destructors.
CDialogGSMSendSMSData::~CDialogGSMSendSMSData() = default;

void CDialogGSMSendSMSData::OnInitDialog()
{
    form_->id1931->setText(sheet_.m_recipient);
    form_->id1932->setPlainText(sheet_.m_text);
}

bool CDialogGSMSendSMSData::OnKillActive()
{
    // Stores without checking, so an unfinished recipient or text does not stop the user from
    // leaving the page; OnApply judges them later.
    sheet_.m_recipient = form_->id1931->text().trimmed();
    sheet_.m_text = form_->id1932->toPlainText();
    return true;
}

bool CDialogGSMSendSMSData::OnApply()
{
    // A missing recipient or text is said and the sheet closes (the caller sends nothing); a
    // number or a text the modem could not take keeps it open.
    if (sheet_.m_recipient.isEmpty()) {
        gsm_refuse(this, vqxw::IDS_GSM_NO_RECIPIENT, nullptr);
    } else if (!GsmNumberValid(sheet_.m_recipient)) {
        gsm_refuse(this, vqxw::IDS_GSM_NUMBER_FORM, form_->id1931);
        return false;
    }
    // Checked even when the recipient was missing: two empty fields give two messages, and a
    // malformed text still keeps the sheet open.
    if (sheet_.m_text.isEmpty()) {
        gsm_refuse(this, vqxw::IDS_GSM_NO_TEXT, nullptr);
    } else if (!GsmSmsTextValid(sheet_.m_text)) {
        gsm_refuse(this, vqxw::IDS_GSM_TEXT_FORM, form_->id1932);
        return false;
    }
    return vqxw::property_page::OnApply();
}

CDialogGSMSendSMSCentre::CDialogGSMSendSMSCentre(CDialogGSMSendSMS &sheet)
    : vqxw::property_page(IDD), sheet_(sheet), form_(new Ui::CDialogGSMSendSMSCentre)
{
    form_->setupUi(this);
    // A change of choice toggles both radios, so Enable may run twice; it only derives the state
    // from the radios and can be repeated freely.
    connect(form_->id1933, &QRadioButton::toggled, this, [this] { Enable(); });
    connect(form_->id1934, &QRadioButton::toggled, this, [this] { Enable(); });
}

CDialogGSMSendSMSCentre::~CDialogGSMSendSMSCentre() = default;

void CDialogGSMSendSMSCentre::Enable()
{
    form_->id1951->setEnabled(form_->id1933->isChecked());
    form_->id1005->setEnabled(form_->id1934->isChecked());
}

void CDialogGSMSendSMSCentre::OnInitDialog()
{
    form_->id1951->setText(sheet_.m_sim_centre);
    form_->id1005->setText(sheet_.m_sim_centre);
    form_->id1933->setChecked(true);
    // Called directly because toggled is not emitted when the radio was already checked.
    Enable();
}

bool CDialogGSMSendSMSCentre::OnKillActive()
{
    if (form_->id1933->isChecked()) {
        // The SIM's centre is taken as it is, without the checks a typed number gets, and may be
        // empty.
        sheet_.m_centre = sheet_.m_sim_centre;
        return true;
    }
    const QString number = form_->id1005->text().trimmed();
    if (number.isEmpty()) {
        gsm_refuse(this, vqxw::IDS_GSM_NO_SMSC, form_->id1005);
        return false;
    }
    if (!GsmNumberValid(number)) {
        gsm_refuse(this, vqxw::IDS_GSM_NUMBER_FORM, form_->id1005);
        return false;
    }
    // Reached only by a valid number; a refused one leaves the sheet's earlier centre in place.
    sheet_.m_centre = number;
    return true;
}

CDialogGSMSendSMSVP::CDialogGSMSendSMSVP(CDialogGSMSendSMS &sheet)
    : vqxw::property_page(IDD), sheet_(sheet), form_(new Ui::CDialogGSMSendSMSVP)
{
    form_->setupUi(this);
    for (int i = 0; i < 4; ++i)
        connect(Control<QRadioButton>(IDC_RANGES[i]), &QRadioButton::toggled, this,
                [this, i](bool on) {
                    // The radio being switched off signals too; without this test its range could
                    // replace the newly chosen one.
                    if (on)
                        ApplyRange(i);
                });
    connect(form_->id1944, &QSlider::valueChanged, this, [this] { ShowValue(); });
}

CDialogGSMSendSMSVP::~CDialogGSMSendSMSVP() = default;

void CDialogGSMSendSMSVP::ApplyRange(int index)
{
    const auto [low, high] = GsmValidityRange(index);
    // The range comes first because a slider clamps its value to it. Going from 0..143 to 144..167
    // moves 143 to 144, and setValue then takes it to 167.
    form_->id1944->setRange(low, high);
    form_->id1944->setValue(high);
    // valueChanged is silent when the value stays the same, so the text is refreshed explicitly.
    ShowValue();
}

void CDialogGSMSendSMSVP::ShowValue()
{
    form_->id1949->setText(GsmValidityText(form_->id1944->value()));
}

void CDialogGSMSendSMSVP::OnInitDialog()
{
    form_->id1946->setChecked(true);
    // Index 2 belongs to the radio checked above. The explicit call covers a radio that was
    // already checked, and leaves the slider at 196, equal to the sheet's preset m_vp.
    ApplyRange(2);
}

bool CDialogGSMSendSMSVP::OnKillActive()
{
    sheet_.m_vp = form_->id1944->value();
    return true;
}

CDialogGSMSendSMSOptions::CDialogGSMSendSMSOptions(CDialogGSMSendSMS &sheet)
    : vqxw::property_page(IDD), sheet_(sheet), form_(new Ui::CDialogGSMSendSMSOptions)
{
    form_->setupUi(this);
    // Read in the constructor, so the sheet's members must be set before it creates this page. The
    // int copies are what the data exchange works on.
    m_coding = GsmCodingIndex(sheet_.m_dcs);
    m_mr = sheet_.m_mr;
    m_pid = sheet_.m_pid;
}

CDialogGSMSendSMSOptions::~CDialogGSMSendSMSOptions() = default;

void CDialogGSMSendSMSOptions::DoDataExchange(vqxw::data_exchange &dx)
{
    // Runs in both directions: loading checks the radio of m_coding, saving looks for the checked
    // one and keeps the old index if none is.
    if (!dx.saving()) {
        Control<QRadioButton>(IDC_CODINGS[m_coding])->setChecked(true);
    } else {
        for (int i = 0; i < 5; ++i)
            if (Control<QRadioButton>(IDC_CODINGS[i])->isChecked())
                m_coding = i;
    }
    dx.text(form_->id1937, m_mr, 0, 255);
    dx.text(form_->id1942, m_pid, 0, 255);
    // The sheet is written only when the whole exchange succeeded, so a rejected field cannot
    // leave it half updated. The bounds 0..255 above are those of the uint8_t members.
    if (dx.saving() && !dx.failed()) {
        sheet_.m_dcs = GsmCodingOfIndex(m_coding);
        sheet_.m_mr = static_cast<uint8_t>(m_mr);
        sheet_.m_pid = static_cast<uint8_t>(m_pid);
    }
}

// ---- The SMS sheet ---------------------------------------------------------------------------

CDialogGSMSendSMS::CDialogGSMSendSMS(const gsm_sms_form_t &form, QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_GSM_SMS_CAPTION), parent),
      m_sim_centre(form.current_centre), m_centre(form.current_centre),
      m_recipient(form.recipient), m_text(form.text),
      m_dcs(GsmCodingOfIndex(GsmCodingIndex(form.coding))), m_pid(form.protocol_id),
      m_mr(form.message_ref)
{
    SetDisplayName(form.title);
    // The pages get a reference to this sheet, whose members the initializer list has already
    // filled. The stored coding was normalised there: 242 stays 242, a value outside 240..243
    // becomes 0.
    AddPage(new CDialogGSMSendSMSData(*this));
    AddPage(new CDialogGSMSendSMSCentre(*this));
    AddPage(new CDialogGSMSendSMSVP(*this));
    AddPage(new CDialogGSMSendSMSOptions(*this));
}

CDialogGSMSendSMS::~CDialogGSMSendSMS() = default;

void CDialogGSMSendSMS::TakeResult(gsm_sms_form_t &form) const
{
    form.centre = m_centre;
    form.recipient = m_recipient;
    form.text = m_text;
    // The slider's ranges span 0..255, so the cast loses nothing. The form's incoming validity is
    // not read; a new sheet starts from its own preset.
    form.validity = static_cast<uint8_t>(m_vp);
    form.coding = m_dcs;
    form.protocol_id = m_pid;
    form.message_ref = m_mr;
}

bool RunGsmSendSmsSheet(QWidget *parent, gsm_sms_form_t &form)
{
    CDialogGSMSendSMS sheet(form, parent);
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    sheet.TakeResult(form);
    return true;
}

// ---- The collisions and the information --------------------------------------------------------

CDialogVIV2UDOCollision::CDialogVIV2UDOCollision(const viv2udo_collision_form_t &form,
                                                 QWidget *parent)
    : vqxw::dialog(IDD, parent), form_data_(form), form_(new Ui::CDialogVIV2UDOCollision)
{
    form_->setupUi(this);
    ConnectButtons();
    setWindowTitle(ModulesCaption(form.title, windowTitle()));
    form_->icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
}

CDialogVIV2UDOCollision::~CDialogVIV2UDOCollision() = default;

void CDialogVIV2UDOCollision::OnInitDialog()
{
    // form_data_ is a reference, so the caller's form has to outlive the dialog; the modal call in
    // RunViv2udoCollisionDialog ensures that.
    form_->id2972->setPlainText(Viv2udoCollisionText(form_data_.has_data, form_data_.record));
}

bool RunViv2udoCollisionDialog(QWidget *parent, const viv2udo_collision_form_t &form)
{
    CDialogVIV2UDOCollision dialog(form, parent);
    return dialog.DoModal() == vqxw::IDOK;
}

CDialogI7188EInfo::CDialogI7188EInfo(const i7188e_info_form_t &form, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_data_(form), form_(new Ui::CDialogI7188EInfo)
{
    form_->setupUi(this);
    ConnectButtons();
    setWindowTitle(ModulesCaption(form.title, windowTitle()));
}

CDialogI7188EInfo::~CDialogI7188EInfo() = default;

void CDialogI7188EInfo::OnInitDialog()
{
    const std::array<QString, 7> texts = I7188eInfoTexts(form_data_.info, form_data_.net);
    // Text i goes to control IDC_FIRST + i, so the order set in I7188eInfoTexts decides the label:
    // the network mask, index 5, lands in 1651.
    for (unsigned i = 0; i < 7; ++i)
        Control<QLabel>(IDC_FIRST + i)->setText(texts[i]);
}

bool RunI7188eInfoDialog(QWidget *parent, const i7188e_info_form_t &form)
{
    CDialogI7188EInfo dialog(form, parent);
    dialog.DoModal();
    // The dialog only displays, so the way it was closed does not affect the result.
    return true;
}

#include "moc_gsm_dialogs.cpp"
