/*
 * Runs the dialogs that create or edit an alarm output of the server configuration: e-mail, SMS,
 * telephone, sound and program. The common frame refuses to open without a configuration, and on
 * OK reads the name, checks it, lets the kind check its own fields, picks a section path for a new
 * output and only then writes. Kinds load and store through Text, Int, Put and Remove, which act
 * on the section at m_outputPath. An option switched off is stored by removing its key. The repeat
 * controls are shared, and SetUpRepeat must run before the other repeat methods use them.
 */
#include "alarmcond/alarm_out_dialog.h"

#include <QCheckBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <cstring>

#include "alarmcond/alarmcond_string_ids.h"
#include "common/cfg.h"
#include "site/site.h"
#include "site/site_config.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_alarm_out_email.h"
#include "ui_alarm_out_exec.h"
#include "ui_alarm_out_gsm.h"
#include "ui_alarm_out_phone.h"
#include "ui_alarm_out_sound.h"

namespace {

// These ids are looked up at run time, so a form whose constructor calls SetUpRepeat must hold a
// check box, an edit and a label under these numbers.
constexpr unsigned alarmout_repeat_box = 2698;
constexpr unsigned alarmout_repeat_edit = 2699;
constexpr unsigned alarmout_repeat_label = 2700;

// A numbers-only edit.
void alarmout_digits(QLineEdit *edit)
{
    // The edit is the validator's parent and deletes it. The pattern also accepts an empty text
    // and any number of digits, so emptiness and range are left to the CheckKind methods.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

// A null pointer, as Value gives for a new output, becomes an empty text, so callers need no null
// check.
QString alarmout_text(const char *v)
{
    return v != nullptr ? QString::fromUtf8(v) : QString();
}

int alarmout_int(const QString &text)
{
    return ConfigTextToInt(text.toUtf8().constData());
}

} // namespace

// ---- The common frame -------------------------------------------------------------------------

CDialogConfigAlarmOut::CDialogConfigAlarmOut(unsigned template_id, QWidget *parent)
    : vqxw::dialog(template_id, parent)
{
}

CDialogConfigAlarmOut::~CDialogConfigAlarmOut() = default;

// A form without a name edit is skipped and m_name keeps its value. OnOK relies on this exchange
// to bring the typed name into m_name.
void CDialogConfigAlarmOut::DoDataExchange(vqxw::data_exchange &dx)
{
    if (auto *edit = Control<QLineEdit>(IDC_NAME))
        dx.text(edit, m_name);
}

// CanStart runs before the dialog is shown, so a kind can fill its device list there and refuse to
// open. The caller then gets IDCANCEL, the same as when the user cancels. The check of m_config
// here is what lets OnOK, Put and Remove use it without one.
int CDialogConfigAlarmOut::DoModal()
{
    if (m_config == nullptr || !CanStart())
        return vqxw::IDCANCEL;
    return vqxw::dialog::DoModal();
}

// Each failed step returns without EndDialog, so the dialog stays open with the input kept.
void CDialogConfigAlarmOut::OnOK()
{
    if (!UpdateData(true))
        return;
    const QByteArray name = m_name.toUtf8();
    if (!m_config->CheckDeviceOrOutputName(name.constData(), m_outputPath.c_str(), true)) {
        if (auto *edit = Control<QLineEdit>(IDC_NAME))
            edit->setFocus();
        return;
    }
    if (!CheckKind())
        return;
    // The path is chosen only after the checks have passed, and before WriteKeys, because Put and
    // Remove address their keys through m_outputPath.
    if (IsNew())
        m_outputPath = m_config->MakeUniqueSectionPath("alarm/out");
    if (!WriteKeys())
        return;
    EndDialog(vqxw::IDOK);
}

// Gives nullptr while the output has no section yet, which Text turns into an empty string.
const char *CDialogConfigAlarmOut::Value(const vqxw::text_setting &k) const
{
    if (m_outputPath.empty() || m_config == nullptr)
        return nullptr;
    return cfg_get_value_at(m_config->Tree(), m_outputPath.c_str(), k.key);
}

QString CDialogConfigAlarmOut::Text(const vqxw::text_setting &k) const
{
    return alarmout_text(Value(k));
}

// A new output has no section to read, so the default carried by the setting is returned.
int CDialogConfigAlarmOut::Int(const vqxw::int_setting &k) const
{
    if (m_outputPath.empty() || m_config == nullptr)
        return k.def;
    return m_config->GetInt(m_outputPath.c_str(), k.key, k.def);
}

// Needs m_config and a filled m_outputPath, so it belongs in WriteKeys and not in the loading
// code. SetString reports success as 0, which becomes true here, so calls can be chained with &&
// and stop at the first failure.
bool CDialogConfigAlarmOut::Put(const vqxw::text_setting &k, const QString &text)
{
    return m_config->SetString(m_outputPath.c_str(), k.key, text.toUtf8().constData(), true) == 0;
}

bool CDialogConfigAlarmOut::Put(const vqxw::int_setting &k, int value)
{
    return m_config->SetInt(m_outputPath.c_str(), k.key, value) == 0;
}

void CDialogConfigAlarmOut::Remove(const vqxw::text_setting &k)
{
    cfg_delete_value_at(m_config->Tree(), m_outputPath.c_str(), k.key);
}

void CDialogConfigAlarmOut::Remove(const vqxw::int_setting &k)
{
    cfg_delete_value_at(m_config->Tree(), m_outputPath.c_str(), k.key);
}

// The test is for a null argument, not an empty one: an empty but non-null string still goes
// through format_string. The focus is set after the message box, so the user lands on the field at
// fault; pass nullptr when there is no such field.
void CDialogConfigAlarmOut::Error(unsigned string_id, QWidget *control, const QString &argument)
{
    const QString text = argument.isNull() ? vqxw::load_string(string_id)
                                           : vqxw::format_string(string_id, argument);
    vqxw::message_box(this, text, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    if (control != nullptr)
        control->setFocus();
}

// False means that the server was not asked or the query failed, true with no lines that it has
// nothing to offer. The telephone and sound dialogs warn only in the second case. The callers here
// use kind 0 for audio outputs, 1 for modems and 3 for mail transports.
bool CDialogConfigAlarmOut::QueryList(uint8_t kind, QStringList &lines)
{
    lines.clear();
    if (m_site == nullptr || !m_site->IsConnected())
        return false;
    return m_site->Config().QueryTextList(kind, 0, "", lines, this, false);
}

// Call it after setupUi, since the controls are found by id in the finished form. The program
// dialog does not call it and therefore must not use LoadRepeat, CheckRepeat or WriteRepeat.
void CDialogConfigAlarmOut::SetUpRepeat(bool default_30)
{
    repeat_box_ = Control<QCheckBox>(alarmout_repeat_box);
    repeat_edit_ = Control<QLineEdit>(alarmout_repeat_edit);
    repeat_label_ = Control<QLabel>(alarmout_repeat_label);
    alarmout_digits(repeat_edit_);
    // Unchecking clears the interval, so a later check starts afresh: with 30 in the e-mail and
    // SMS dialogs, with an empty edit in the telephone and sound dialogs, which pass false.
    connect(repeat_box_, &QCheckBox::toggled, this, [this, default_30](bool on) {
        repeat_edit_->setEnabled(on);
        repeat_label_->setEnabled(on);
        if (!on)
            repeat_edit_->clear();
        else if (default_30 && repeat_edit_->text().isEmpty())
            repeat_edit_->setText(QStringLiteral("30"));
    });
}

void CDialogConfigAlarmOut::LoadRepeat()
{
    const int repeat = Int(server_cfg::kAlarmOutRepeat);
    // With the toggled handler silenced, the edit and label are enabled by hand below. That is
    // needed anyway, because setChecked emits nothing when the state does not change.
    const QSignalBlocker block(repeat_box_);
    repeat_box_->setChecked(repeat > 0);
    repeat_edit_->setText(repeat > 0 ? QString::number(repeat) : QString());
    repeat_edit_->setEnabled(repeat > 0);
    repeat_label_->setEnabled(repeat > 0);
}

// An unchecked box passes whatever the edit holds. With the box checked, 1 and 1440 pass, while an
// empty edit, 0 and 1441 are refused.
bool CDialogConfigAlarmOut::CheckRepeat()
{
    if (!repeat_box_->isChecked())
        return true;
    const QString text = repeat_edit_->text().trimmed();
    const int value = alarmout_int(text);
    if (text.isEmpty() || value < 1 || value > 1440) {
        Error(vqxw::IDS_ALARMOUT_REPEAT_INTERVAL, repeat_edit_);
        return false;
    }
    return true;
}

bool CDialogConfigAlarmOut::WriteRepeat()
{
    // No repetition is stored as a missing key, not as a zero. The value needs no range check here
    // because CheckRepeat has run before in CheckKind.
    if (!repeat_box_->isChecked()) {
        Remove(server_cfg::kAlarmOutRepeat);
        return true;
    }
    return Put(server_cfg::kAlarmOutRepeat, alarmout_int(repeat_edit_->text().trimmed()));
}

// ---- E-mail ---------------------------------------------------------------------------------

CDialogConfigAlarmOutEmail::CDialogConfigAlarmOutEmail(QWidget *parent)
    : CDialogConfigAlarmOut(IDD, parent), form_(new Ui::CDialogConfigAlarmOutEmail)
{
    form_->setupUi(this);
    ConnectButtons();
    SetUpRepeat(true);
    alarmout_digits(form_->id2012);
    // The transport and the connection are two choices in one group box.
    transport_ = new QButtonGroup(this);
    transport_->addButton(form_->id2000);
    transport_->addButton(form_->id2001);
    auto *connection = new QButtonGroup(this);
    // The order of this list has no meaning; the numbers 0, 1 and 2 used for the connection
    // elsewhere stand for id2022, id2024 and id2023.
    for (QRadioButton *b : {form_->id2022, form_->id2024, form_->id2023})
        connection->addButton(b);
    for (QRadioButton *b : {form_->id2000, form_->id2001, form_->id2022, form_->id2024, form_->id2023})
        connect(b, &QRadioButton::toggled, this, [this] { UpdateTransport(); });
}

CDialogConfigAlarmOutEmail::~CDialogConfigAlarmOutEmail()
{
    // The child widgets are deleted by the QWidget destructor, which runs after this body, so the
    // edit still exists here.
    form_->id2009->clear();
}

// Derives the enabled state from the offered transports and the current choice alone, so it can
// run any number of times. Switching between the two transports calls it twice, once for each
// button that toggles.
void CDialogConfigAlarmOutEmail::UpdateTransport()
{
    form_->id2000->setEnabled(sendmail_offered_);
    form_->id2001->setEnabled(smtp_offered_);
    const bool smtp = smtp_offered_ && form_->id2001->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{form_->id2007, form_->id2012, form_->id2008, form_->id2009,
                                                       form_->id2022, form_->id2024, form_->id2023})
        w->setEnabled(smtp);
}

void CDialogConfigAlarmOutEmail::OnInitDialog()
{
    // The transports the server offers: both while no server can be asked.
    QStringList transports;
    if (m_site != nullptr && m_site->IsConnected()) {
        // The result is not looked at: a failed query and an empty answer both leave the list
        // empty. Both transport buttons are then disabled and CheckKind cannot accept the form.
        QueryList(3, transports);
        if (transports.isEmpty())
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ALARMOUT_NO_TRANSPORTS), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONWARNING);
    } else {
        transports = {QStringLiteral("smtp"), QStringLiteral("sendmail")};
    }
    sendmail_offered_ = transports.contains(QStringLiteral("sendmail"));
    smtp_offered_ = transports.contains(QStringLiteral("smtp"));

    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while both are cleared. It comes back after loading, and a new output starts with neither
    // transport chosen.
    transport_->setExclusive(false);
    form_->id2000->setChecked(false);
    form_->id2001->setChecked(false);
    // These starting values stay in force for a new output and for one sent by sendmail; only a
    // stored smtp mode replaces them.
    int connection = 0;
    QString port = QStringLiteral("25");
    if (IsNew()) {
        m_name = QStringLiteral("email");
        form_->id2005->setText(vqxw::load_string(vqxw::IDS_ALARMOUT_DEFAULT_SUBJECT));
    } else {
        m_name = Text(server_cfg::kAlarmOutName);
        const QString mode = Text(server_cfg::kAlarmOutMode);
        if (mode == QLatin1String("sendmail")) {
            form_->id2000->setChecked(true);
        } else if (mode == QLatin1String("smtp")) {
            form_->id2001->setChecked(true);
            form_->id2007->setText(Text(server_cfg::kAlarmOutSmtpHost));
            form_->id2008->setText(Text(server_cfg::kAlarmOutSmtpUser));
            form_->id2009->setText(Text(server_cfg::kAlarmOutSmtpPassword));
            const QString c = Text(server_cfg::kAlarmOutSmtpConnection);
            // An unknown or missing word counts as 0, the unencrypted choice id2022. For example
            // "starttls" gives 1 and checks id2024.
            connection = c == QLatin1String("starttls") ? 1 : c == QLatin1String("ssl") ? 2 : 0;
            port = QString::number(Int(server_cfg::kAlarmOutSmtpPort));
        }
        form_->id2003->setText(Text(server_cfg::kAlarmOutFromName));
        // The older of two cases is not told by an empty value but by a missing key: only if
        // kAlarmOutFromEmail is absent does the edit take kAlarmOutSender.
        const char *from = Value(server_cfg::kAlarmOutFromEmail);
        form_->id2006->setText(alarmout_text(from != nullptr ? from : Value(server_cfg::kAlarmOutSender)));
        form_->id2004->setText(Text(server_cfg::kAlarmOutDefaultRecipient));
        form_->id2005->setText(Text(server_cfg::kAlarmOutDefaultSubject));
    }
    transport_->setExclusive(true);
    form_->id2012->setText(port);
    (connection == 1 ? form_->id2024 : connection == 2 ? form_->id2023 : form_->id2022)->setChecked(true);
    LoadRepeat();
    UpdateTransport();
    CDialogConfigAlarmOut::OnInitDialog();
}

void CDialogConfigAlarmOutEmail::OnDestroy()
{
    // The password stays in the configuration copy only.
    form_->id2009->clear();
}


bool CDialogConfigAlarmOutEmail::CheckKind()
{
    // A stored transport that the server does not offer stays checked but is disabled. Testing
    // both states makes it count as not chosen, so the user has to pick another.
    const bool smtp = form_->id2001->isEnabled() && form_->id2001->isChecked();
    const bool sendmail = form_->id2000->isEnabled() && form_->id2000->isChecked();
    if (smtp) {
        // Error returns nothing; the comma operator makes the whole return statement yield false.
        if (form_->id2007->text().trimmed().isEmpty())
            return Error(vqxw::IDS_ALARMOUT_NO_SMTP_HOST, form_->id2007), false;
        const int port = alarmout_int(form_->id2012->text());
        if (port < 1 || port > 65535)
            return Error(vqxw::IDS_ALARMOUT_BAD_SMTP_PORT, form_->id2012), false;
        // User and password go together: both empty means no login, and one without the other is
        // refused with the focus on the missing one.
        const bool user = !form_->id2008->text().isEmpty();
        const bool password = !form_->id2009->text().isEmpty();
        if (!user && password)
            return Error(vqxw::IDS_ALARMOUT_NO_SMTP_USER, form_->id2008), false;
        if (user && !password)
            return Error(vqxw::IDS_ALARMOUT_NO_SMTP_PASSWORD, form_->id2009), false;
    }
    if (form_->id2006->text().trimmed().isEmpty())
        return Error(vqxw::IDS_ALARMOUT_NO_SENDER, form_->id2006), false;
    if (form_->id2004->text().trimmed().isEmpty())
        return Error(vqxw::IDS_ALARMOUT_NO_RECIPIENT, form_->id2004), false;
    if (form_->id2005->text().trimmed().isEmpty())
        return Error(vqxw::IDS_ALARMOUT_NO_SUBJECT, form_->id2005), false;
    // Reported only after the address and subject fields are filled, so a form with several gaps
    // names this one last.
    if (!smtp && !sendmail)
        return Error(vqxw::IDS_ALARMOUT_NO_TRANSPORT, form_->id2000), false;
    return CheckRepeat();
}

bool CDialogConfigAlarmOutEmail::WriteKeys()
{
    using namespace server_cfg;
    if (!Put(kAlarmOutType, QStringLiteral("email")) || !Put(kAlarmOutName, m_name))
        return false;
    // The checked state is enough here, since CheckKind has refused a checked button that is
    // disabled.
    if (form_->id2001->isChecked()) {
        // The number is the index into names and must keep the same order as the mapping in
        // OnInitDialog.
        const int connection = form_->id2024->isChecked() ? 1 : form_->id2023->isChecked() ? 2 : 0;
        static const char *const names[] = {"no_enctryption", "starttls", "ssl"};
        if (!Put(kAlarmOutMode, QStringLiteral("smtp")) || !Put(kAlarmOutSmtpHost, form_->id2007->text()) ||
            !Put(kAlarmOutSmtpUser, form_->id2008->text()) ||
            !Put(kAlarmOutSmtpPassword, form_->id2009->text()) ||
            !Put(kAlarmOutSmtpConnection, QString::fromLatin1(names[connection])) ||
            !Put(kAlarmOutSmtpPort, alarmout_int(form_->id2012->text())))
            return false;
    } else if (!Put(kAlarmOutMode, QStringLiteral("sendmail"))) {
        return false;
    }
    if (!WriteRepeat())
        return false;
    // The sender is now stored under kAlarmOutFromEmail, so the key that OnInitDialog falls back
    // to is dropped.
    Remove(kAlarmOutSender);
    return Put(kAlarmOutFromName, form_->id2003->text()) && Put(kAlarmOutFromEmail, form_->id2006->text()) &&
           Put(kAlarmOutDefaultRecipient, form_->id2004->text()) &&
           Put(kAlarmOutDefaultSubject, form_->id2005->text());
}

// ---- SMS ------------------------------------------------------------------------------------

alarm_out_sms_check_t AlarmOutCheckSmsNumbers(const std::string &text)
{
    alarm_out_sms_check_t result;
    size_t i = 0;
    // Each round skips blanks, cuts one number and tests it. For "123456789 12345 12a" the first
    // piece passes, "12345" goes to odd, and "12a" ends the scan as bad.
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        // Reached when only blanks were left. It also guarantees that piece is not empty, so
        // piece[0] below can be read.
        if (end == i)
            break;
        const std::string piece = text.substr(i, end - i);
        i = end;
        // Digits, '#', '*' and '+' are accepted at any position. A comma is not a separator, so
        // "123,456" is one bad piece.
        for (char c : piece)
            if (!((c >= '0' && c <= '9') || c == '#' || c == '*' || c == '+')) {
                result.bad = piece;
                return result;
            }
        // The expected length is 12 characters with a leading plus, that is the plus and 11
        // digits, and 9 without it. Another length is only collected, because CheckKind lets the
        // user confirm it.
        if ((piece[0] == '+' && piece.size() != 12) || (piece[0] != '+' && piece.size() != 9))
            result.odd.push_back(piece);
    }
    return result;
}

CDialogConfigAlarmOutGSM::CDialogConfigAlarmOutGSM(QWidget *parent)
    : CDialogConfigAlarmOut(IDD, parent), CAlarmOutDeviceKind("GSM", "GSM"), form_(new Ui::CDialogConfigAlarmOutGSM)
{
    form_->setupUi(this);
    ConnectButtons();
    SetUpRepeat(true);
    alarmout_digits(form_->id2703);
    // Unchecking clears the limit, and checking an empty one proposes 5.
    connect(form_->id2701, &QCheckBox::toggled, this, [this](bool on) {
        form_->id2702->setEnabled(on);
        form_->id2703->setEnabled(on);
        if (!on)
            form_->id2703->clear();
        else if (form_->id2703->text().isEmpty())
            form_->id2703->setText(QStringLiteral("5"));
    });
}

CDialogConfigAlarmOutGSM::~CDialogConfigAlarmOutGSM() = default;

// The combo already exists, as the constructor has built the form. Without a device the message is
// shown and DoModal returns IDCANCEL without opening the dialog.
bool CDialogConfigAlarmOutGSM::CanStart()
{
    if (FillDeviceCombo(form_->id2019, m_model.c_str()))
        return true;
    Error(vqxw::IDS_ALARMOUT_NO_GSM_MODEM, nullptr);
    return false;
}

void CDialogConfigAlarmOutGSM::OnInitDialog()
{
    form_->id1782->setText(GetName());
    const QString action = Text(server_cfg::kAlarmOutDefaultAction);
    // The stored action "sms:123456789" is shown as "123456789", and WriteKeys puts the prefix
    // back. An action of another form is shown as an empty number.
    form_->id2004->setText(action.startsWith(QLatin1String("sms:")) ? action.mid(4) : QString());
    LoadRepeat();
    const int limit = Int(server_cfg::kAlarmOutSendMaxCount);
    {
        // Blocked so that the toggled handler does not propose 5 while the stored limit is being
        // loaded; the edit and label are set by hand below.
        const QSignalBlocker block(form_->id2701);
        form_->id2701->setChecked(limit > 0);
    }
    form_->id2703->setText(limit > 0 ? QString::number(limit) : QString());
    form_->id2702->setEnabled(limit > 0);
    form_->id2703->setEnabled(limit > 0);
}

bool CDialogConfigAlarmOutGSM::CheckKind()
{
    // A device id of 0 means that nothing is selected.
    if (GetSelectedDeviceId(form_->id2019) == 0)
        return Error(vqxw::IDS_ALARMOUT_CHOOSE_MODEM, form_->id2019), false;
    const QString numbers = form_->id2004->text();
    if (numbers.isEmpty())
        return Error(vqxw::IDS_ALARMOUT_NO_SMS_NUMBER, form_->id2004), false;
    const alarm_out_sms_check_t check = AlarmOutCheckSmsNumbers(numbers.toStdString());
    // The bad piece is tested first, as the scan stopped there and later numbers have not been
    // looked at.
    if (!check.bad.empty()) {
        vqxw::message_box(this, vqxw::format_string(vqxw::IDS_ALARMOUT_SMS_BAD_CHAR, check.bad), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        form_->id2004->setFocus();
        return false;
    }
    // One question for each number of unusual length; the first answer other than Yes stops the
    // saving and returns to the edit.
    for (const std::string &odd : check.odd)
        if (vqxw::message_box(this, vqxw::format_string(vqxw::IDS_ALARMOUT_SMS_ODD_LENGTH, odd), QString(),
                              vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES) {
            form_->id2004->setFocus();
            return false;
        }
    if (!CheckRepeat())
        return false;
    if (form_->id2701->isChecked()) {
        // From 1 to 20: an empty edit must be filled or the box unchecked.
        const int limit = alarmout_int(form_->id2703->text());
        if (limit < 1 || limit > 20)
            return Error(vqxw::IDS_ALARMOUT_SMS_LIMIT, form_->id2703), false;
    }
    return true;
}

bool CDialogConfigAlarmOutGSM::WriteKeys()
{
    using namespace server_cfg;
    if (!WriteRepeat() || !Put(kAlarmOutType, QString::fromStdString(m_type)) ||
        !Put(kAlarmOutDeviceId, static_cast<int>(GetSelectedDeviceId(form_->id2019))) ||
        !Put(kAlarmOutName, form_->id1782->text()) ||
        !Put(kAlarmOutDefaultAction, QStringLiteral("sms:") + form_->id2004->text()))
        return false;
    if (!form_->id2701->isChecked()) {
        Remove(kAlarmOutSendMaxCount);
        return true;
    }
    return Put(kAlarmOutSendMaxCount, alarmout_int(form_->id2703->text()));
}

// ---- Telephone ------------------------------------------------------------------------------

CDialogConfigAlarmOutPhone::CDialogConfigAlarmOutPhone(QWidget *parent)
    : CDialogConfigAlarmOut(IDD, parent), form_(new Ui::CDialogConfigAlarmOutPhone)
{
    form_->setupUi(this);
    ConnectButtons();
    SetUpRepeat(false);
    alarmout_digits(form_->id2023);
    alarmout_digits(form_->id2024);
    connect(form_->id2022, &QCheckBox::toggled, this, [this] { UpdateDetection(); });
}

CDialogConfigAlarmOutPhone::~CDialogConfigAlarmOutPhone() = default;

// Proposes 10 and 30 only for empty edits, so stored or typed values survive. Unlike the repeat
// box, unchecking keeps the texts, and checking again brings them back into use.
void CDialogConfigAlarmOutPhone::UpdateDetection()
{
    const bool on = form_->id2022->isChecked();
    form_->id2023->setEnabled(on);
    form_->id2024->setEnabled(on);
    if (on && form_->id2023->text().isEmpty())
        form_->id2023->setText(QStringLiteral("10"));
    if (on && form_->id2024->text().isEmpty())
        form_->id2024->setText(QStringLiteral("30"));
}

void CDialogConfigAlarmOutPhone::OnInitDialog()
{
    QStringList modems;
    // Without a connection the list stays empty and no message is shown; a stored modem name can
    // still be displayed through setEditText.
    const bool asked = QueryList(1, modems);
    form_->id1915->addItems(modems);
    if (asked && modems.isEmpty())
        Error(vqxw::IDS_ALARMOUT_NO_MODEMS, nullptr);
    // Keeps UpdateDetection from running on half-loaded fields; it is called once at the end,
    // where it also fills in 10 and 30 for a new output.
    const QSignalBlocker block(form_->id2022);
    if (IsNew()) {
        form_->id1782->setText(vqxw::load_string(vqxw::IDS_ALARMOUT_PHONE_NAME));
        form_->id2022->setChecked(true);
        // A single modem is selected at once. With none or several, nothing is selected, and
        // CheckKind then asks for a choice.
        form_->id1915->setCurrentIndex(modems.size() == 1 ? 0 : -1);
    } else {
        form_->id1782->setText(Text(server_cfg::kAlarmOutName));
        form_->id1915->setEditText(Text(server_cfg::kAlarmOutModem));
        form_->id2023->setText(Text(server_cfg::kAlarmOutPlayDelay));
        form_->id2024->setText(Text(server_cfg::kAlarmOutPlayTime));
        // The check box has no key of its own: a stored play time means that it is on. If only the
        // play time is stored, UpdateDetection adds a delay of 10.
        form_->id2022->setChecked(!form_->id2024->text().isEmpty());
        form_->id2025->setText(Text(server_cfg::kAlarmOutDefaultNumber));
        form_->id2018->setText(Text(server_cfg::kAlarmOutDefaultSound));
    }
    LoadRepeat();
    UpdateDetection();
}

bool CDialogConfigAlarmOutPhone::CheckKind()
{
    if (form_->id1915->currentText().isEmpty())
        return Error(vqxw::IDS_ALARMOUT_CHOOSE_PHONE, form_->id1915), false;
    if (form_->id2025->text().isEmpty())
        return Error(vqxw::IDS_ALARMOUT_NO_PHONE_NUMBER, form_->id2025), false;
    if (form_->id2022->isChecked()) {
        if (form_->id2023->text().isEmpty())
            return Error(vqxw::IDS_ALARMOUT_NO_PLAY_DELAY, form_->id2023), false;
        if (form_->id2024->text().isEmpty())
            return Error(vqxw::IDS_ALARMOUT_NO_PLAY_TIME, form_->id2024), false;
    }
    return CheckRepeat();
}

bool CDialogConfigAlarmOutPhone::WriteKeys()
{
    using namespace server_cfg;
    // m_name holds the text of the name edit, read by UpdateData at the start of OnOK.
    if (!WriteRepeat() || !Put(kAlarmOutType, QStringLiteral("phone")) || !Put(kAlarmOutName, m_name) ||
        !Put(kAlarmOutModem, form_->id1915->currentText()) ||
        !Put(kAlarmOutDefaultNumber, form_->id2025->text()))
        return false;
    if (form_->id2018->text().isEmpty())
        Remove(kAlarmOutDefaultSound);
    else if (!Put(kAlarmOutDefaultSound, form_->id2018->text()))
        return false;
    // Both keys are removed together, so the box is unchecked when the output is opened again,
    // even if the edits still hold numbers.
    if (!form_->id2022->isChecked()) {
        Remove(kAlarmOutPlayDelay);
        Remove(kAlarmOutPlayTime);
        return true;
    }
    // The settings are read as text, so that a missing key shows as an empty edit, but written as
    // integers. The temporary int_setting selects the integer Put for the same key; its default of
    // 0 is not used in writing.
    return Put(vqxw::int_setting{kAlarmOutPlayDelay.section, kAlarmOutPlayDelay.key, 0},
               alarmout_int(form_->id2023->text())) &&
           Put(vqxw::int_setting{kAlarmOutPlayTime.section, kAlarmOutPlayTime.key, 0},
               alarmout_int(form_->id2024->text()));
}

// ---- Sound ----------------------------------------------------------------------------------

CDialogConfigAlarmOutSound::CDialogConfigAlarmOutSound(QWidget *parent)
    : CDialogConfigAlarmOut(IDD, parent), form_(new Ui::CDialogConfigAlarmOutSound)
{
    form_->setupUi(this);
    ConnectButtons();
    SetUpRepeat(false);
}

CDialogConfigAlarmOutSound::~CDialogConfigAlarmOutSound() = default;

void CDialogConfigAlarmOutSound::OnInitDialog()
{
    QStringList outputs;
    // As with the modems, an empty list brings a message only if the server has answered.
    const bool asked = QueryList(0, outputs);
    form_->id2019->addItems(outputs);
    if (asked && outputs.isEmpty())
        Error(vqxw::IDS_ALARMOUT_NO_AUDIO, nullptr);
    if (IsNew()) {
        form_->id1782->setText(vqxw::load_string(vqxw::IDS_ALARMOUT_SOUND_NAME));
        // Only a single audio output is preselected; otherwise the user has to choose one.
        form_->id2019->setCurrentIndex(outputs.size() == 1 ? 0 : -1);
    } else {
        form_->id1782->setText(Text(server_cfg::kAlarmOutName));
        form_->id2019->setEditText(Text(server_cfg::kAlarmOutDevice));
        form_->id2018->setText(Text(server_cfg::kAlarmOutDefaultSound));
    }
    LoadRepeat();
}

bool CDialogConfigAlarmOutSound::CheckKind()
{
    // The text is tested, not the index, so a stored device that the server did not list is still
    // accepted.
    if (form_->id2019->currentText().isEmpty())
        return Error(vqxw::IDS_ALARMOUT_CHOOSE_AUDIO, form_->id2019), false;
    return CheckRepeat();
}

bool CDialogConfigAlarmOutSound::WriteKeys()
{
    using namespace server_cfg;
    if (!WriteRepeat() || !Put(kAlarmOutType, QStringLiteral("sound")) || !Put(kAlarmOutName, m_name) ||
        !Put(kAlarmOutDevice, form_->id2019->currentText()))
        return false;
    // The default sound is optional: an empty edit removes the key, which also clears a sound
    // stored earlier.
    if (form_->id2018->text().isEmpty()) {
        Remove(kAlarmOutDefaultSound);
        return true;
    }
    return Put(kAlarmOutDefaultSound, form_->id2018->text());
}

// ---- Program --------------------------------------------------------------------------------

CDialogConfigAlarmOutExec::CDialogConfigAlarmOutExec(QWidget *parent)
    : CDialogConfigAlarmOut(IDD, parent), form_(new Ui::CDialogConfigAlarmOutExec)
{
    // This form takes no part in the repeat handling, so neither loading nor writing touches the
    // repeat key.
    form_->setupUi(this);
    ConnectButtons();
}

CDialogConfigAlarmOutExec::~CDialogConfigAlarmOutExec() = default;

void CDialogConfigAlarmOutExec::OnInitDialog()
{
    if (IsNew()) {
        form_->id1782->setText(vqxw::load_string(vqxw::IDS_ALARMOUT_EXEC_NAME));
    } else {
        form_->id1782->setText(Text(server_cfg::kAlarmOutName));
        form_->id2078->setText(Text(server_cfg::kAlarmOutCmd));
    }
}

bool CDialogConfigAlarmOutExec::WriteKeys()
{
    using namespace server_cfg;
    // The command line as typed: the engine runs it without a shell.
    return Put(kAlarmOutType, QStringLiteral("exec")) && Put(kAlarmOutName, form_->id1782->text()) &&
           Put(kAlarmOutCmd, form_->id2078->text());
}

#include "moc_alarm_out_dialog.cpp"
