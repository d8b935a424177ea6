// The radio logger's configuration dialog and its command (zt516_settings_dialog.h).
#include "loggers/zt516_settings_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#include "device/device_string_ids.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/radio_dialog_support.h"
#include "loggers/zt516_device.h"
#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt516_settings_dialog.h"

namespace {

// Edits one logger's name and its block of settings bytes. Zt516RunSettings reads the block, takes
// the logger's abilities from its list entry, gets the name, runs the dialog and then writes name
// and settings back. Between the block and the fields stand Zt516LoadSettingsForm and
// Zt516StoreSettingsForm, which work on plain text and flags without touching a control; the flags
// decide how the threshold bytes are read and checked. The dialog's m_settings and m_name are both
// its input and, after an accepted OK, its result.
int16_t zt516set_i16(const vqxc_zt516_settings_t &s, int at)
{
    return qFromLittleEndian<int16_t>(s.bytes + at);
}
void zt516set_put16(vqxc_zt516_settings_t &s, int at, int v)
{
    // The unsigned cast keeps the bit pattern of negative values: -500 is stored as the bytes 0C
    // FE, and zt516set_i16 reads -500 back.
    qToLittleEndian<uint16_t>(static_cast<uint16_t>(v), s.bytes + at);
}

} // namespace

QString Zt516FitName(const QString &text, int characters)
{
    const int bytes = CDialogZT516Settings::kNameBytes;
    QString out;
    int used = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is kept or dropped whole and counts as two characters: with a limit of
        // 3, "ab" followed by a pair gives "ab".
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        const int b = static_cast<int>(ch.toUtf8().size());
        // Stops at the first character that breaks either limit instead of skipping it, so the
        // result is always a beginning of the text, even if a shorter character further on would
        // fit.
        if (out.size() + n > characters || used + b > bytes)
            break;
        out += ch;
        used += b;
        i += n;
    }
    return out;
}

CDialogZT516Settings::CDialogZT516Settings(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT516Settings)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id2330, &QPlainTextEdit::textChanged, this, [this] { OnNameChange(); });
}

CDialogZT516Settings::~CDialogZT516Settings() = default;

void Zt516LoadSettingsForm(const vqxc_zt516_settings_t &settings, zt516_settings_form_t *form)
{
    // The input is tested before the temperature here and in Zt516StoreSettingsForm, so a logger
    // with both flags has its thresholds scaled the same way in both directions. With neither flag
    // the two texts stay as they were.
    if (form->has_input) {
        form->min = RadioFormatScaled(CDeviceZT516::ScaleInput(settings, zt516set_i16(settings, 0)), 100);
        form->max = RadioFormatScaled(CDeviceZT516::ScaleInput(settings, zt516set_i16(settings, 2)), 100);
    } else if (form->has_temperature) {
        // Temperatures are signed tenths: a stored 215 stands for 21.5.
        form->min = RadioFormatScaled(zt516set_i16(settings, 0), 10);
        form->max = RadioFormatScaled(zt516set_i16(settings, 2), 10);
    }
    if (form->has_humidity) {
        // Read as unsigned, unlike the temperatures, since the values accepted for humidity run
        // from 0 to 1000.
        form->rh_min = RadioFormatScaled(qFromLittleEndian<uint16_t>(settings.bytes + 4), 10);
        form->rh_max = RadioFormatScaled(qFromLittleEndian<uint16_t>(settings.bytes + 6), 10);
    }
    form->period = QString::number(settings.bytes[9]);
    form->battery_lock = settings.bytes[8] != 0;
}

zt516_settings_refusal_t Zt516StoreSettingsForm(const zt516_settings_form_t &form,
                                               vqxc_zt516_settings_t *settings, QString *name)
{
    // All checks work on a copy that replaces *settings only at the end, so a refusal halfway
    // leaves the caller's block and name untouched. The copy also carries over the bytes that have
    // no field in the form.
    vqxc_zt516_settings_t s = *settings;
    const struct {
        const QString *text;
        unsigned control;
        int at;
    } thresholds[] = {{&form.min, CDialogZT516Settings::IDC_MIN, 0},
                      {&form.max, CDialogZT516Settings::IDC_MAX, 2}};
    const zt516_settings_refusal_t bad_threshold{0, vqxw::IDS_ZT516_BAD_THRESHOLD};
    const auto refuse = [](unsigned control, unsigned message) {
        return zt516_settings_refusal_t{control, message};
    };
    if (form.has_input) {
        for (const auto &t : thresholds) {
            const std::optional<int64_t> v = RadioReadScaled(*t.text, 100);
            if (!v)
                return refuse(t.control, bad_threshold.message);
            // The range is checked before the value is cut to its 16 bits.
            const int64_t raw = CDeviceZT516::UnscaleInputWide(s, static_cast<int32_t>(*v));
            if (raw < 0 || raw > 1000)
                return refuse(t.control, bad_threshold.message);
            zt516set_put16(s, t.at, static_cast<int>(raw));
        }
    } else if (form.has_temperature) {
        // The limits are in tenths: -40.0 to 85.0, or -70.0 to 380.0 with an external probe.
        // Without the probe 85.0 is read as 850 and passes, while 85.1 gives 851 and is refused.
        const int lo = form.external_probe ? -700 : -400, hi = form.external_probe ? 3800 : 850;
        for (const auto &t : thresholds) {
            const std::optional<int64_t> v = RadioReadScaled(*t.text, 10);
            if (!v || *v < lo || *v > hi)
                return refuse(t.control, bad_threshold.message);
            zt516set_put16(s, t.at, static_cast<int>(*v));
        }
    } else {
        // With neither an input nor a temperature the threshold fields are disabled, so their text
        // is not read and these fixed bounds are stored instead.
        zt516set_put16(s, 0, -500);
        zt516set_put16(s, 2, 2000);
    }
    const struct {
        const QString *text;
        unsigned control;
        int at;
    } humidity[] = {{&form.rh_min, CDialogZT516Settings::IDC_RH_MIN, 4},
                    {&form.rh_max, CDialogZT516Settings::IDC_RH_MAX, 6}};
    for (const auto &h : humidity) {
        // The fields are disabled without humidity, so both thresholds become 0 unread; parsing
        // them could refuse OK over a field the user cannot edit.
        if (!form.has_humidity) {
            zt516set_put16(s, h.at, 0);
            continue;
        }
        const std::optional<int64_t> v = RadioReadScaled(*h.text, 10);
        // Tenths again: 0.0 to 100.0 is accepted as 0 to 1000.
        if (!v || *v < 0 || *v > 1000)
            return refuse(h.control, bad_threshold.message);
        zt516set_put16(s, h.at, static_cast<int>(*v));
    }
    const std::optional<int64_t> period = vqxw::ddx_parse_int(form.period);
    // The same byte holds minutes or seconds depending on the logger, so a period of 10 passes in
    // minutes mode and is refused in seconds mode. The upper limit is what one byte can hold.
    const int low = form.minutes ? 1 : 30;
    if (!period || *period < low || *period > 255)
        return refuse(CDialogZT516Settings::IDC_PERIOD, form.minutes
                                                            ? vqxw::IDS_ZT516_BAD_PERIOD_MINUTES
                                                            : vqxw::IDS_ZT516_BAD_PERIOD_SECONDS);
    s.bytes[9] = static_cast<uint8_t>(*period);
    s.bytes[8] = form.battery_lock ? 1 : 0;
    *settings = s;
    *name = QString(form.name).remove(QLatin1Char('\r'));
    // An empty refusal means accepted: OnOK tells the two apart by control being 0, so each
    // refusal must carry a real control id.
    return {};
}

void CDialogZT516Settings::OnInitDialog()
{
    setWindowTitle(RadioAddressTitle(m_deviceName, vqxw::IDS_RADIO_ADDRESS_TITLE, m_address,
                                     windowTitle()));
    // The group's caption in bold, its counter and name as the rest of the dialog.
    QFont normal = font();
    QFont bold = normal;
    normal.setBold(false); // set, so that it is not taken from the group
    bold.setBold(true);
    form_->id2328->setFont(bold);
    form_->id2329->setFont(normal);
    form_->id2330->setFont(normal);
    if (m_minutesMode)
        form_->id3089->setText(vqxw::load_string(vqxw::IDS_ZT516_PERIOD_MINUTES));
    {
        // Keeps the fill from raising textChanged; the call after this block then trims the name
        // and sets the counter just once.
        const QSignalBlocker quiet(form_->id2330);
        form_->id2330->setPlainText(m_name);
    }
    OnNameChange();
    // The flags have to be in the form before loading, as they select which bytes are turned into
    // text and how.
    zt516_settings_form_t form = Form();
    Zt516LoadSettingsForm(m_settings, &form);
    if (m_hasInput) {
        form_->id3619->setText(vqxw::load_string(vqxw::IDS_ZT516_IN_THRESHOLDS));
        // The unit's name lies inside the settings block and may fill all 8 bytes without a
        // closing zero, hence the bounded length.
        const char *unit = reinterpret_cast<const char *>(m_settings.bytes + 22);
        const QString name = QString::fromUtf8(unit, static_cast<qsizetype>(strnlen(unit, 8)));
        form_->id2336->setText(name);
        form_->id2337->setText(name);
    } else if (m_hasTemperature) {
        form_->id3619->setText(vqxw::load_string(vqxw::IDS_ZT516_T_THRESHOLDS));
    }
    // Mirrors the branches of Zt516StoreSettingsForm: a field disabled here is one whose text is
    // not read there.
    const bool thresholds = m_hasInput || m_hasTemperature;
    form_->id1820->setEnabled(thresholds);
    form_->id1821->setEnabled(thresholds);
    form_->id1822->setEnabled(m_hasHumidity);
    form_->id1823->setEnabled(m_hasHumidity);
    form_->id1820->setText(form.min);
    form_->id1821->setText(form.max);
    form_->id1822->setText(form.rh_min);
    form_->id1823->setText(form.rh_max);
    form_->id1824->setText(form.period);
    form_->id3623->setChecked(form.battery_lock);
}

zt516_settings_form_t CDialogZT516Settings::Form() const
{
    zt516_settings_form_t form;
    form.has_humidity = m_hasHumidity;
    form.has_temperature = m_hasTemperature;
    form.has_input = m_hasInput;
    form.external_probe = m_externalProbe;
    form.minutes = m_minutesMode;
    return form;
}

void CDialogZT516Settings::OnNameChange()
{
    QPlainTextEdit *edit = form_->id2330;
    const QString text = edit->toPlainText();
    const QString kept = Zt516FitName(text, m_nameLimit);
    if (kept != text) {
        // Without the blocker, setPlainText would call this handler again from within itself. It
        // also resets the cursor, which is why it is moved to the end; a name that fits is not
        // rewritten and keeps its cursor.
        const QSignalBlocker quiet(edit);
        edit->setPlainText(kept);
        edit->moveCursor(QTextCursor::End);
    }
    // What may still be typed: characters, unless the bytes left are fewer.
    const int chars = m_nameLimit - static_cast<int>(kept.size());
    // A letter such as "ł" is one character but two bytes, so the bytes can run out first: with 5
    // characters and 3 bytes left the counter shows 3.
    const int bytes = kNameBytes - static_cast<int>(kept.toUtf8().size());
    form_->id2329->setText(
        vqxw::format_string(vqxw::IDS_ZT516_NAME_LEFT, unsigned(std::max(0, std::min(chars, bytes)))));
}

void CDialogZT516Settings::OnOK()
{
    zt516_settings_form_t form = Form();
    form.min = form_->id1820->text();
    form.max = form_->id1821->text();
    form.rh_min = form_->id1822->text();
    form.rh_max = form_->id1823->text();
    form.period = form_->id1824->text();
    form.battery_lock = form_->id3623->isChecked();
    form.name = form_->id2330->toPlainText();
    // Fills m_settings and m_name only when every field is accepted, so after a refusal the user
    // can correct the field and press OK again.
    const zt516_settings_refusal_t refused = Zt516StoreSettingsForm(form, &m_settings, &m_name);
    if (refused.control != 0) {
        vqxw::message_box(this, vqxw::load_string(refused.message), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        if (QWidget *field = Control(refused.control))
            field->setFocus();
        return;
    }
    EndDialog(vqxw::IDOK);
}

int Zt516RunSettings(CDeviceZT516 &device)
{
    if (!device.CheckCommunication())
        return 0;
    const uint16_t address = device.GetSelectedAddress();
    device.Lock();
    // Only tells whether the logger is still listed, sparing the read for one that is not; the
    // pointer is not kept, because the lock is released before the request.
    const bool found = device.FindSelectedLogger() != nullptr;
    device.Unlock();
    if (!found)
        return 0;
    const vqxc_radio_address_t who{address};
    CDialogZT516Settings dialog;
    if (device.RequestRecords(false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                              {1, sizeof who, vqxc_radio_address_serialize,
                               sizeof dialog.m_settings, vqxc_zt516_settings_serialize},
                              &who, sizeof who, &dialog.m_settings, sizeof dialog.m_settings) != 1)
        return 0;
    bool name_valid = false;
    device.Lock();
    // Looked up afresh after the read, and everything needed is copied before Unlock. A logger
    // gone by now leaves name_valid false, so its name is requested below.
    if (const uint8_t *l = device.FindSelectedLogger()) {
        dialog.m_hasTemperature = l[ZT516_L_HAS_T] != 0;
        dialog.m_hasInput = l[ZT516_L_HAS_IN] != 0;
        dialog.m_externalProbe = l[ZT516_L_PROBE] != 0;
        // An external probe rules out humidity even when the entry reports it, which disables the
        // humidity fields and stores zeros for them.
        dialog.m_hasHumidity = l[ZT516_L_HAS_RH] != 0 && l[ZT516_L_PROBE] == 0;
        // Version 7 is the first whose period counts in minutes; version 6 still counts in
        // seconds.
        dialog.m_minutesMode = l[ZT516_L_VERSION] > 6;
        dialog.m_nameLimit = l[ZT516_L_HAS_IN] != 0 ? CDialogZT516Settings::kNameLimitInput
                                                    : CDialogZT516Settings::kNameLimit;
        name_valid = l[ZT516_L_NAME_VALID] != 0;
        if (name_valid)
            dialog.m_name = Zt516Name(l);
    }
    device.Unlock();
    if (!name_valid) {
        vqxc_zt516_name_text_t name{};
        if (device.RequestRecords(false, vqxw::IDS_ZT516_REQ_READ_NAME,
                                  {16, sizeof who, vqxc_radio_address_serialize, sizeof name,
                                   vqxc_zt516_name_text_serialize},
                                  &who, sizeof who, &name, sizeof name) != 1)
            return 0;
        // The length is bounded by the array, as a name filling it entirely has no closing zero.
        dialog.m_name = QString::fromUtf8(name.name, static_cast<qsizetype>(
                                                         strnlen(name.name, sizeof name.name)));
    }
    dialog.m_address = address;
    dialog.m_deviceName = device.GetName();
    if (dialog.DoModal() != vqxw::IDOK)
        return 0;
    // Zeroed first, so the bytes after a shorter name are sent as zeros.
    vqxc_zt516_name_t name{};
    name.address = address;
    // Bounds the copy below. A name trimmed by OnNameChange already fits in kNameBytes, so no
    // character of it is cut here.
    const QByteArray utf8 = dialog.m_name.toUtf8().left(CDialogZT516Settings::kNameBytes);
    std::memcpy(name.name, utf8.constData(), static_cast<size_t>(utf8.size()));
    // The name is written first, and a failure here ends the command with the settings unsent. A
    // result of 0 can therefore also mean that the name was written and the settings were not.
    if (device.RequestRecords(false, vqxw::IDS_ZT516_REQ_WRITE_NAME,
                              {17, sizeof name, vqxc_zt516_name_serialize, 0, nullptr}, &name,
                              sizeof name, nullptr, 0) != 1)
        return 0;
    // The whole block goes back, with the bytes the form does not show exactly as they were read.
    vqxc_zt516_settings_request_t request{address, dialog.m_settings};
    return device.RequestRecords(false, vqxw::IDS_ZT516_REQ_WRITE_SETTINGS,
                                 {2, sizeof request, vqxc_zt516_settings_request_serialize, 0,
                                  nullptr},
                                 &request, sizeof request, nullptr, 0) == 1
               ? 1
               : 0;
}

#include "moc_zt516_settings_dialog.cpp"
