#include "shell/password_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "common/log.h"
#include "controls/client_config.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "shell/shell_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_password_prompt.h"
#include "ui_password_set_dialog.h"

namespace {

// Overwrites a typed password in memory before it is let go.
void password_wipe(QString &text)
{
    text.fill(QChar(u'\0'));
    text.clear();
}

} // namespace

// ---- CDialogPasswordSet --------------------------------------------------------------------

CDialogPasswordSet::CDialogPasswordSet(CClientConfig *config, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogPasswordSet),
      config_(config != nullptr ? config : GetClientConfig())
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id2788, &QCheckBox::toggled, this, [this] { UpdateEdits(); });
    connect(form_->id2789, &QPushButton::clicked, this, [this] { OnHelp(); });
}

CDialogPasswordSet::~CDialogPasswordSet()
{
    password_wipe(m_new);
    password_wipe(m_repeat);
}

void CDialogPasswordSet::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id2786, m_new);
    dx.text(form_->id2787, m_repeat);
    dx.check(form_->id2788, m_noPassword);
}

void CDialogPasswordSet::OnInitDialog()
{
    password_wipe(m_new);
    password_wipe(m_repeat);
    m_noPassword = config_->m_passwordEnable == 0;
    vqxw::dialog::OnInitDialog();
    UpdateEdits();
}

void CDialogPasswordSet::UpdateEdits()
{
    const bool on = !form_->id2788->isChecked();
    form_->id2786->setEnabled(on);
    form_->id2787->setEnabled(on);
}

void CDialogPasswordSet::OnOK()
{
    if (!UpdateData(true))
        return;
    if (m_noPassword) {
        config_->EnableAdminPassword(0);
    } else {
        unsigned refused = 0;
        if (m_new.isEmpty())
            refused = vqxw::IDS_PASSWORD_EMPTY;
        else if (m_new != m_repeat)
            refused = vqxw::IDS_PASSWORD_DIFFERENT;
        else if (m_new.size() > kMaxLength)
            refused = vqxw::IDS_PASSWORD_TOO_LONG;
        else if (m_new.size() < kMinLength)
            refused = vqxw::IDS_PASSWORD_TOO_SHORT;
        if (refused != 0) {
            vqxw::message_box(this, vqxw::load_string(refused), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONWARNING);
            form_->id2786->setFocus();
            return;
        }
        if (!config_->SetAdminPassword(m_new.toUtf8().toStdString())) {
            sys_log_print(nullptr, SYS_LOG_ERROR, "client", "the administrator password could not be salted");
            return;
        }
    }
    // A failed save shows its own box; the dialog ends all the same.
    config_->Save(false);
    EndDialog(vqxw::IDOK);
}

void CDialogPasswordSet::OnDestroy()
{
    form_->id2786->clear();
    form_->id2787->clear();
    password_wipe(m_new);
    password_wipe(m_repeat);
}

void CDialogPasswordSet::OnHelp()
{
    CApp *app = GetApp();
    if (app != nullptr && app->MainFrame() != nullptr)
        app->MainFrame()->HtmlHelp(CMainFrame::kHelpBase + IDD, CMainFrame::kHelpContext);
}

// ---- The prompts ---------------------------------------------------------------------------

CDialogPasswordPrompt::CDialogPasswordPrompt(unsigned template_id, const QString &caption,
                                             bool icon, QWidget *parent)
    : vqxw::dialog(template_id, parent), form_(new Ui::CDialogPasswordPrompt)
{
    form_->setupUi(this);
    setWindowTitle(caption);
    if (icon) {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        form_->icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
    } else {
        form_->icon->hide();
    }
    ConnectButtons();
}

CDialogPasswordPrompt::~CDialogPasswordPrompt()
{
    ClearPassword();
}

void CDialogPasswordPrompt::ClearPassword()
{
    password_wipe(m_password);
}

void CDialogPasswordPrompt::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id1780, m_password);
}

void CDialogPasswordPrompt::OnInitDialog()
{
    ClearPassword();
    vqxw::dialog::OnInitDialog();
    form_->id1780->setFocus();
}

void CDialogPasswordPrompt::OnDestroy()
{
    form_->id1780->clear();
}

CDialogPasswordAdmin::CDialogPasswordAdmin(QWidget *parent)
    : CDialogPasswordPrompt(IDD, QStringLiteral("Hasło administratora VQX"), true, parent)
{
}

CDialogPassword::CDialogPassword(QWidget *parent)
    : CDialogPasswordPrompt(IDD, QStringLiteral("Podaj hasło"), false, parent)
{
}

#include "moc_password_dialogs.cpp"
