/*
 * Edits the database connection settings held in the configuration tree. OnInitDialog loads the
 * widgets, and user edits then mark the page as modified. OnKillActive works in two phases: it
 * checks required fields, port and text lengths first, and only then writes the six values. The
 * check box decides both which edits are enabled and whether the connection texts are required.
 */
#include "srvcfg/sql_page.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "controls/config_tree.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/server_config_keys.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_sql_page.h"

CDialogConfigSiteSQL::CDialogConfigSiteSQL(CConfigTree *config, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteSQL), config_(config)
{
    form_->setupUi(this);
    // The validator keeps non-digits from being typed but limits neither length nor value, so
    // OnKillActive still checks the range.
    form_->id5322->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    form_->id5325->setEchoMode(QLineEdit::Password);
    // The toggled signal also fires when code changes the box, unlike textEdited, which reports
    // only the user's edits. Loading the page can therefore set the modified mark, which
    // OnInitDialog clears at its end.
    connect(form_->id5320, &QCheckBox::toggled, this, [this] { OnEnable(); SetModified(); });
    for (QLineEdit *e : {form_->id5321, form_->id5322, form_->id5323, form_->id5324, form_->id5325})
        connect(e, &QLineEdit::textEdited, this, [this] { SetModified(); });
}

CDialogConfigSiteSQL::~CDialogConfigSiteSQL() = default;

void CDialogConfigSiteSQL::OnInitDialog()
{
    SrvCfgSetBold(form_->id5326);
    form_->id5320->setChecked(config_->Get(server_cfg::kSqlEnable) != 0);
    form_->id5321->setText(QString::fromUtf8(config_->Get(server_cfg::kSqlHost)));
    form_->id5322->setText(QString::number(static_cast<unsigned>(config_->Get(server_cfg::kSqlPort))));
    form_->id5323->setText(QString::fromUtf8(config_->Get(server_cfg::kSqlDb)));
    form_->id5324->setText(QString::fromUtf8(config_->Get(server_cfg::kSqlLogin)));
    form_->id5325->setText(QString::fromUtf8(config_->Get(server_cfg::kSqlPassword)));
    // Needed even though toggled is connected: if the stored state equals the box's current one,
    // no signal comes and the edits would keep their old enabled state.
    OnEnable();
    SetModified(false);
}

// Disabled edits keep their text, and OnKillActive still checks and writes it, so switching the
// copy off does not lose the connection data.
void CDialogConfigSiteSQL::OnEnable()
{
    SrvCfgEnable({form_->id5321, form_->id5322, form_->id5323, form_->id5324, form_->id5325},
                 form_->id5320->isChecked());
}

bool CDialogConfigSiteSQL::OnKillActive()
{
    auto refuse = [this](unsigned id, QWidget *field) {
        vqxw::message_box(this, vqxw::load_string(id), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        field->setFocus();
        return false;
    };
    const bool on = form_->id5320->isChecked();
    if (on) {
        // The port edit is left out of this list because an empty port is allowed and stands for
        // the key's default.
        for (QLineEdit *e : {form_->id5321, form_->id5323, form_->id5324, form_->id5325})
            if (e->text().isEmpty())
                return refuse(vqxw::IDS_SRVCFG_SQL_INCOMPLETE, e);
    }
    const QString port_text = form_->id5322->text().trimmed();
    int port = server_cfg::kSqlPort.def;
    if (!port_text.isEmpty()) {
        bool ok = false;
        port = port_text.toInt(&ok);
        // Checked even when the copy is switched off. "0" and "70000" fail the range, and digits
        // too long for an int make toInt clear ok.
        if (!ok || port < 1 || port > 65535)
            return refuse(vqxw::IDS_SRVCFG_TCP_PORT_ERROR, form_->id5322);
    }
    // The texts are checked before anything is written: a refused one leaves the section whole.
    for (QLineEdit *e : {form_->id5321, form_->id5323, form_->id5324, form_->id5325}) {
        // The length counts UTF-8 bytes, not characters, so a Polish letter such as "ż" takes two.
        // A text of exactly kConfigTextLimit bytes is already refused.
        const std::string text = SrvCfgUtf8(e->text());
        if (text.size() >= kConfigTextLimit) {
            ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, text.c_str());
            e->setFocus();
            return false;
        }
    }
    // The chain stops at the first Set that returns non-zero, and the keys after it are not
    // attempted.
    return config_->Set(server_cfg::kSqlEnable, on ? 1 : 0) == 0 &&
           config_->Set(server_cfg::kSqlHost, SrvCfgUtf8(form_->id5321->text()).c_str(), true) == 0 &&
           config_->Set(server_cfg::kSqlPort, port) == 0 &&
           config_->Set(server_cfg::kSqlDb, SrvCfgUtf8(form_->id5323->text()).c_str(), true) == 0 &&
           config_->Set(server_cfg::kSqlLogin, SrvCfgUtf8(form_->id5324->text()).c_str(), true) == 0 &&
           config_->Set(server_cfg::kSqlPassword, SrvCfgUtf8(form_->id5325->text()).c_str(), true) == 0;
}

#include "moc_sql_page.cpp"
