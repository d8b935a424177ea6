/*
 * Runs the modal dialogs for an alarm's own output settings and turns the result into
 * configuration keys. RunAlarmActionDialog picks the dialog by output kind, fills its members from
 * the reference, runs it and, only after IDOK, lists the keys to write. In between, OnInitDialog
 * copies members to controls and OnOK checks the controls before copying them back, so a refused
 * OK changes no member. Four dialogs share the repetition group of their base class, which needs
 * SetUpRepeat after setupUi and before LoadRepeat or ReadRepeat. The program dialog has no such
 * group and passes its one field through DoDataExchange.
 */
#include "alarmcond/alarm_action_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include <cstring>

#include "alarmcond/alarm_out_dialog.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_alarm_action_email.h"
#include "ui_alarm_action_exec.h"
#include "ui_alarm_action_gsm.h"
#include "ui_alarm_action_phone.h"
#include "ui_alarm_action_sound.h"

namespace {

// Stands before the numbers in a stored SMS action; the SMS dialog strips it for display and puts
// it back on OK.
const QLatin1String alarmaction_sms_prefix("sms:");

// The sound file check of OK: false after the box.
bool alarmaction_check_sound(CDialogConfigAlarmActionRepeat &d, QLineEdit *edit, QString &value)
{
    // Blanks around the name are dropped before the check, and the trimmed name is what gets
    // stored. On failure value stays untouched and the focus returns to the edit.
    const QString name = edit->text().trimmed();
    if (!AlarmActionSoundNameOk(name)) {
        vqxw::message_box(&d, vqxw::format_string(vqxw::IDS_ALARMACTION_SOUND_FILE, name), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        edit->setFocus();
        return false;
    }
    value = name;
    return true;
}

} // namespace

// The ".." test looks anywhere in the name, so "a..b.wav" is refused as well as "../b.wav", while
// "bell.wav" passes. An empty name passes all tests, since it contains nothing.
bool AlarmActionSoundNameOk(const QString &name)
{
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

// ---- The repetition group --------------------------------------------------------------------

CDialogConfigAlarmActionRepeat::CDialogConfigAlarmActionRepeat(unsigned template_id, QWidget *parent)
    : vqxw::dialog(template_id, parent)
{
}

// Works only on a form that setupUi has already filled, because the controls are looked up by
// number. The pointers it stores are used unchecked by the other methods of the group.
void CDialogConfigAlarmActionRepeat::SetUpRepeat()
{
    repeat_box_ = Control<QCheckBox>(IDC_REPEAT);
    repeat_edit_ = Control<QLineEdit>(IDC_REPEAT_EDIT);
    repeat_label_ = Control<QLabel>(IDC_REPEAT_LABEL);
    // The pattern admits digits only, but also an empty text, "0" and numbers of any length, so
    // the range is left to ReadRepeat. The edit owns the validator as its parent.
    repeat_edit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), repeat_edit_));
    connect(repeat_box_, &QCheckBox::toggled, this, [this] { ApplyRepeatRule(); });
}

void CDialogConfigAlarmActionRepeat::LoadRepeat()
{
    {
        // Without the blocker, toggled would run ApplyRepeatRule in the middle of loading, before
        // the edit has its new text.
        const QSignalBlocker quiet(repeat_box_);
        repeat_box_->setChecked(m_repeat > 0);
    }
    repeat_edit_->setText(m_repeat > 0 ? QString::number(m_repeat) : QString());
    // Called directly because the signal was blocked; it also sets the enabled states when the box
    // already had the right state and would have sent no signal.
    ApplyRepeatRule();
}

void CDialogConfigAlarmActionRepeat::ApplyRepeatRule()
{
    const bool on = repeat_box_->isChecked();
    repeat_label_->setEnabled(on);
    repeat_edit_->setEnabled(on);
    // Unchecking discards the typed interval, so checking the box again starts with an empty edit,
    // which OK refuses until a number is entered.
    if (!on)
        repeat_edit_->clear();
}

// Writes value only when it returns true. An unchecked box gives 0 whatever the edit holds, which
// is how LoadRepeat later recognises "no repetition".
bool CDialogConfigAlarmActionRepeat::ReadRepeat(int &value)
{
    if (!repeat_box_->isChecked()) {
        value = 0;
        return true;
    }
    bool number = false;
    const int minutes = repeat_edit_->text().trimmed().toInt(&number);
    // toInt fails on an empty text and on a number too large for int, so both end here along with
    // values out of range: 1440 passes, while 0 and 1441 are refused.
    if (!number || minutes < 1 || minutes > 1440) {
        Error(vqxw::load_string(vqxw::IDS_ALARMOUT_REPEAT_INTERVAL), repeat_edit_);
        return false;
    }
    value = minutes;
    return true;
}

void CDialogConfigAlarmActionRepeat::Error(const QString &text, QWidget *control)
{
    vqxw::message_box(this, text, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    if (control != nullptr)
        control->setFocus();
}

// ---- Sound -----------------------------------------------------------------------------------

CDialogConfigAlarmActionSound::CDialogConfigAlarmActionSound(QWidget *parent)
    : CDialogConfigAlarmActionRepeat(IDD, parent), form_(new Ui::CDialogConfigAlarmActionSound)
{
    form_->setupUi(this);
    ConnectButtons();
    SetUpRepeat();
}

// Defined here, where the generated form class is complete; the header only declares that class,
// and unique_ptr needs the full type to delete it. The same holds for the other dialogs'
// destructors.
CDialogConfigAlarmActionSound::~CDialogConfigAlarmActionSound() = default;

void CDialogConfigAlarmActionSound::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id2050->setText(m_sound);
    LoadRepeat();
}

void CDialogConfigAlarmActionSound::OnOK()
{
    QString sound;
    int repeat = 0;
    // Both checks fill locals, and the members are assigned only once both have passed. The sound
    // comes first and a failure ends the test, so the user sees one message at a time.
    if (!alarmaction_check_sound(*this, form_->id2050, sound) || !ReadRepeat(repeat))
        return;
    m_sound = sound;
    m_repeat = repeat;
    EndDialog(vqxw::IDOK);
}

// ---- Telephone -------------------------------------------------------------------------------

CDialogConfigAlarmActionPhone::CDialogConfigAlarmActionPhone(QWidget *parent)
    : CDialogConfigAlarmActionRepeat(IDD, parent), form_(new Ui::CDialogConfigAlarmActionPhone)
{
    form_->setupUi(this);
    ConnectButtons();
    SetUpRepeat();
}

CDialogConfigAlarmActionPhone::~CDialogConfigAlarmActionPhone() = default;

void CDialogConfigAlarmActionPhone::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id2004->setText(m_number);
    form_->id2050->setText(m_sound);
    LoadRepeat();
}

void CDialogConfigAlarmActionPhone::OnOK()
{
    QString sound;
    int repeat = 0;
    if (!alarmaction_check_sound(*this, form_->id2050, sound) || !ReadRepeat(repeat))
        return;
    // The number is taken as typed, without trimming or a check; only the sound file and the
    // interval can keep this dialog open.
    m_number = form_->id2004->text();
    m_sound = sound;
    m_repeat = repeat;
    EndDialog(vqxw::IDOK);
}

// ---- E-mail ----------------------------------------------------------------------------------

CDialogConfigAlarmActionEmail::CDialogConfigAlarmActionEmail(QWidget *parent)
    : CDialogConfigAlarmActionRepeat(IDD, parent), form_(new Ui::CDialogConfigAlarmActionEmail)
{
    form_->setupUi(this);
    ConnectButtons();
    SetUpRepeat();
}

CDialogConfigAlarmActionEmail::~CDialogConfigAlarmActionEmail() = default;

void CDialogConfigAlarmActionEmail::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id2051->setText(m_recipient);
    form_->id2052->setText(m_subject);
    form_->id2053->setPlainText(m_body);
    form_->id2701->setChecked(m_addDefaultBody);
    LoadRepeat();
}

// The interval is the only field checked here. Recipient, subject and body are stored exactly as
// entered, so empty ones stay empty.
void CDialogConfigAlarmActionEmail::OnOK()
{
    int repeat = 0;
    if (!ReadRepeat(repeat))
        return;
    m_repeat = repeat;
    m_addDefaultBody = form_->id2701->isChecked();
    m_recipient = form_->id2051->text();
    m_subject = form_->id2052->text();
    m_body = form_->id2053->toPlainText();
    EndDialog(vqxw::IDOK);
}

// ---- SMS -------------------------------------------------------------------------------------

CDialogConfigAlarmActionGSM::CDialogConfigAlarmActionGSM(QWidget *parent)
    : CDialogConfigAlarmActionRepeat(IDD, parent), form_(new Ui::CDialogConfigAlarmActionGSM)
{
    form_->setupUi(this);
    ConnectButtons();
    SetUpRepeat();
    // The lambda runs on every change of the text, including the setPlainText of OnInitDialog, so
    // a stored text over the limit is already cut when it is shown.
    connect(form_->id1636, &QPlainTextEdit::textChanged, this, [this] { LimitText(); });
}

CDialogConfigAlarmActionGSM::~CDialogConfigAlarmActionGSM() = default;

// Counts in QString units (UTF-16), so a character outside the basic plane takes two of the 160.
// Pasting 170 plain letters into an empty edit leaves the first 160.
void CDialogConfigAlarmActionGSM::LimitText()
{
    QPlainTextEdit *edit = form_->id1636;
    const QString text = edit->toPlainText();
    if (text.size() <= kTextLimit)
        return;
    // Typing or pasting past the limit keeps the first characters, as a limited edit does.
    const QSignalBlocker quiet(edit);
    edit->setPlainText(text.left(kTextLimit));
    // Replacing the whole text puts the cursor at the start; moving it to the end lets typing go
    // on from there.
    edit->moveCursor(QTextCursor::End);
}

void CDialogConfigAlarmActionGSM::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    // Only an action with the prefix fills the field: "sms:123456789" shows as "123456789".
    // Anything else shows as empty, and an empty field is stored as an empty action.
    form_->id2004->setText(m_action.startsWith(alarmaction_sms_prefix) ? m_action.mid(alarmaction_sms_prefix.size())
                                                                       : QString());
    form_->id1636->setPlainText(m_text);
    form_->id2701->setChecked(m_addDefaultText);
    LoadRepeat();
}

void CDialogConfigAlarmActionGSM::OnOK()
{
    const QString numbers = form_->id2004->text().trimmed();
    // An empty field skips the number checks, as it stands for the output's default numbers.
    if (!numbers.isEmpty()) {
        const alarm_out_sms_check_t check = AlarmOutCheckSmsNumbers(numbers.toStdString());
        // A bad character refuses OK outright, and it is tested before the lengths so that no
        // question is asked about numbers that must be changed anyway.
        if (!check.bad.empty()) {
            vqxw::message_box(this, vqxw::format_string(vqxw::IDS_ALARMOUT_SMS_BAD_CHAR, check.bad), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONWARNING);
            form_->id2004->setFocus();
            return;
        }
        // Each number of unusual length gets its own question. Any answer but Yes returns to the
        // field with nothing stored; Yes to all of them goes on to the interval.
        for (const std::string &odd : check.odd)
            if (vqxw::message_box(this, vqxw::format_string(vqxw::IDS_ALARMOUT_SMS_ODD_LENGTH, odd), QString(),
                                  vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES) {
                form_->id2004->setFocus();
                return;
            }
    }
    int repeat = 0;
    if (!ReadRepeat(repeat))
        return;
    // The prefix is added only to a nonempty list, so the action never consists of the bare
    // "sms:".
    m_action = numbers.isEmpty() ? QString() : alarmaction_sms_prefix + numbers;
    m_text = form_->id1636->toPlainText().left(kTextLimit);
    m_addDefaultText = form_->id2701->isChecked();
    m_repeat = repeat;
    EndDialog(vqxw::IDOK);
}

// ---- Program ---------------------------------------------------------------------------------

CDialogConfigAlarmActionExec::CDialogConfigAlarmActionExec(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmActionExec)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogConfigAlarmActionExec::~CDialogConfigAlarmActionExec() = default;

// The only place where the edit and m_cmd meet; this dialog overrides neither OnInitDialog nor
// OnOK and checks nothing of its own.
void CDialogConfigAlarmActionExec::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id2079, m_cmd);
}

// ---- The way in ------------------------------------------------------------------------------

namespace {

// A text key of the reference: its value when present and not empty, else empty.
QString alarmaction_text(const cfg_node_t *tree, const cfg_node_t *ref, const char *key)
{
    const char *v = ref != nullptr ? cfg_get_value(tree, ref, key) : nullptr;
    return v != nullptr ? QString::fromUtf8(v) : QString();
}

// A missing reference reads as 0, which the callers take as no repetition or an unchecked box.
int alarmaction_int(const cfg_node_t *tree, const cfg_node_t *ref, const char *key)
{
    return ref != nullptr ? cfg_get_int(tree, ref, key, 0) : 0;
}

// Compares whole names with case, so "gsm" does not match "GSM". A null kind matches nothing,
// which spares the callers a check before strcmp.
bool alarmaction_is(const char *kind, std::initializer_list<const char *> names)
{
    if (kind == nullptr)
        return false;
    for (const char *n : names)
        if (std::strcmp(kind, n) == 0)
            return true;
    return false;
}

// These three kinds share the SMS dialog and its keys; both HasAlarmActionDialog and
// RunAlarmActionDialog ask here, so a further SMS kind needs adding only in this list.
bool alarmaction_sms(const char *kind)
{
    return alarmaction_is(kind, {"GSM", "ZT424SMS", "ZT438SMS"});
}

void alarmaction_put(std::vector<alarm_action_key_t> &keys, const char *key, const QString &value)
{
    keys.push_back({key, value.toStdString(), false});
}

// The overload for numbers marks the key as an integer; the one for texts leaves the mark off. The
// type of the value passed therefore decides how the key is flagged.
void alarmaction_put(std::vector<alarm_action_key_t> &keys, const char *key, int value)
{
    keys.push_back({key, std::to_string(value), true});
}

} // namespace

// Must name the same kinds as the branches of RunAlarmActionDialog; a kind listed only here would
// get 0 from there and no dialog.
bool HasAlarmActionDialog(const char *kind)
{
    return alarmaction_is(kind, {"sound", "phone", "email", "exec"}) || alarmaction_sms(kind);
}

int RunAlarmActionDialog(const char *kind, const cfg_node_t *tree, const cfg_node_t *reference,
                         std::vector<alarm_action_key_t> &keys, QWidget *parent)
{
    // Emptied before anything else, so after Cancel or an unknown kind no keys of an earlier run
    // remain.
    keys.clear();
    const cfg_node_t *t = tree;
    // A reference means nothing without its tree, so a null tree drops it too and the dialog opens
    // with empty texts and zeros.
    const cfg_node_t *r = tree != nullptr ? reference : nullptr;
    int result = 0;
    if (alarmaction_is(kind, {"sound"})) {
        CDialogConfigAlarmActionSound d(parent);
        d.m_sound = alarmaction_text(t, r, "sound");
        d.m_repeat = alarmaction_int(t, r, "repeat");
        if ((result = d.DoModal()) == vqxw::IDOK) {
            alarmaction_put(keys, "sound", d.m_sound);
            alarmaction_put(keys, "repeat", d.m_repeat);
        }
    } else if (alarmaction_is(kind, {"phone"})) {
        CDialogConfigAlarmActionPhone d(parent);
        d.m_number = alarmaction_text(t, r, "number");
        d.m_sound = alarmaction_text(t, r, "sound");
        d.m_repeat = alarmaction_int(t, r, "repeat");
        if ((result = d.DoModal()) == vqxw::IDOK) {
            alarmaction_put(keys, "number", d.m_number);
            alarmaction_put(keys, "sound", d.m_sound);
            alarmaction_put(keys, "repeat", d.m_repeat);
        }
    } else if (alarmaction_is(kind, {"email"})) {
        CDialogConfigAlarmActionEmail d(parent);
        d.m_recipient = alarmaction_text(t, r, "email_recipient");
        d.m_subject = alarmaction_text(t, r, "email_subject");
        d.m_body = alarmaction_text(t, r, "email_body");
        // Any nonzero value checks the box, but OK writes only 1 or 0: a stored 2 comes back as 1.
        d.m_addDefaultBody = alarmaction_int(t, r, "email_add_default_body") != 0;
        d.m_repeat = alarmaction_int(t, r, "repeat");
        if ((result = d.DoModal()) == vqxw::IDOK) {
            alarmaction_put(keys, "email_recipient", d.m_recipient);
            alarmaction_put(keys, "email_subject", d.m_subject);
            alarmaction_put(keys, "email_body", d.m_body);
            alarmaction_put(keys, "email_add_default_body", d.m_addDefaultBody ? 1 : 0);
            alarmaction_put(keys, "repeat", d.m_repeat);
        }
    } else if (alarmaction_sms(kind)) {
        CDialogConfigAlarmActionGSM d(parent);
        d.m_action = alarmaction_text(t, r, "action");
        d.m_text = alarmaction_text(t, r, "text");
        d.m_addDefaultText = alarmaction_int(t, r, "add_default_text") != 0;
        d.m_repeat = alarmaction_int(t, r, "repeat");
        if ((result = d.DoModal()) == vqxw::IDOK) {
            alarmaction_put(keys, "action", d.m_action);
            alarmaction_put(keys, "text", d.m_text);
            alarmaction_put(keys, "add_default_text", d.m_addDefaultText ? 1 : 0);
            alarmaction_put(keys, "repeat", d.m_repeat);
        }
    } else if (alarmaction_is(kind, {"exec"})) {
        CDialogConfigAlarmActionExec d(parent);
        d.m_cmd = alarmaction_text(t, r, "cmd");
        if ((result = d.DoModal()) == vqxw::IDOK)
            alarmaction_put(keys, "cmd", d.m_cmd);
    }
    // Still 0 when no branch matched; otherwise the value DoModal returned.
    return result;
}

#include "moc_alarm_action_dialogs.cpp"
