/*
 * Replaces a user's password: OnOK checks the typed current password against the digest m_digest,
 * applies the rules for the new one and finally asks check_ about its digest. The typed texts live
 * in three members and three edits; OnDestroy empties the edits, and the destructor wipes whatever
 * is left.
 */
#include "sitedlg/password_new_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "controls/cp1250.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/strings.h"
#include "ui_password_new_dialog.h"

vqxw::slot<void(QWidget *, unsigned)> sitedlg_dialog_help{"sitedlg_dialog_help"};

namespace {

// Rows the program's other folders give (the client's password setting and the server
// configuration's users page say the same).
constexpr unsigned kTextNewEmpty = 678;
constexpr unsigned kTextNotRepeated = 679;
constexpr unsigned kTextTooLong = 680;
constexpr unsigned kTextTooShort = 687;

// The fill must come first, as after clear there are no characters left to overwrite.
void password_new_wipe(QString &text)
{
    text.fill(QChar(u'\0'));
    text.clear();
}

} // namespace

// Runs over the longer length without an early exit, so the time does not show where the first
// difference lies. Missing bytes count as 0, and the length difference is recorded separately;
// otherwise "ab" would equal "ab" followed by a zero byte.
bool PasswordDigestsEqual(const std::string &a, const std::string &b)
{
    const size_t n = std::max(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

// Counts bytes in code page 1250, not UTF-8: "żółw" counts as 4, though its UTF-8 form has 7
// bytes.
size_t PasswordRuleLength(const QString &password)
{
    return cp1250_from_utf8(password.toStdString()).size();
}

std::string PasswordDigestOf(const QString &password)
{
    return MakePasswordHash(password.toStdString());
}

CDialogPasswordNew::CDialogPasswordNew(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogPasswordNew)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id2789, &QPushButton::clicked, this, [this] { sitedlg_dialog_help(this, IDD); });
}

CDialogPasswordNew::~CDialogPasswordNew()
{
    password_new_wipe(m_current);
    password_new_wipe(m_repeat);
    ClearPassword();
    ClearEdits();
}

void CDialogPasswordNew::ClearPassword() { password_new_wipe(m_new); }

void CDialogPasswordNew::ClearEdits()
{
    form_->id2785->clear();
    form_->id2786->clear();
    form_->id2787->clear();
}

void CDialogPasswordNew::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id2785, m_current);
    dx.text(form_->id2786, m_new);
    dx.text(form_->id2787, m_repeat);
}

void CDialogPasswordNew::OnInitDialog()
{
    form_->id2763->setText(m_user);
    // The help button works only when something is set behind the slot.
    form_->id2789->setEnabled(sitedlg_dialog_help.available());
    vqxw::dialog::OnInitDialog();
    form_->id2785->setFocus();
}

void CDialogPasswordNew::Refuse(unsigned text_id)
{
    vqxw::message_box(this, vqxw::load_string(text_id), QString(), vqxw::MB_OK);
}

void CDialogPasswordNew::OnOK()
{
    if (!UpdateData(true))
        return;
    if (m_current.isEmpty())
        return Refuse(vqxw::IDS_PASSWORD_NEW_CURRENT_EMPTY);
    // The stored password is known only as a digest, so the typed one is hashed before comparing.
    if (!PasswordDigestsEqual(PasswordDigestOf(m_current), m_digest))
        return Refuse(vqxw::IDS_PASSWORD_NEW_CURRENT_WRONG);
    if (m_new.isEmpty())
        return Refuse(kTextNewEmpty);
    if (m_new != m_repeat)
        return Refuse(kTextNotRepeated);
    const size_t length = PasswordRuleLength(m_new);
    // Both limits are inclusive.
    if (length < kMinLength)
        return Refuse(kTextTooShort);
    if (length > kMaxLength)
        return Refuse(kTextTooLong);
    if (m_new == m_current)
        return Refuse(vqxw::IDS_PASSWORD_NEW_USED_BEFORE);
    bool accepted = true;
    // A missing or failed check keeps the dialog open without a message from here. accepted starts
    // true, so the check has to clear it to refuse the password.
    if (!check_ || !check_(m_user, NewDigest(), &accepted))
        return;
    if (!accepted)
        return Refuse(vqxw::IDS_PASSWORD_NEW_USED_BEFORE);
    EndDialog(vqxw::IDOK);
}

// Only the edits are emptied; m_new stays for the caller until ClearPassword or the destructor.
void CDialogPasswordNew::OnDestroy()
{
    ClearEdits();
}

#include "moc_password_new_dialog.cpp"
