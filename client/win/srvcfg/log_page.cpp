/*
 * Shows and stores the event log settings of the configuration copy: file name, size limit, level
 * and debug modules. OnInitDialog reads the keys into the form, OnChange keeps the dependent boxes
 * in step with the check box and the level buttons, and OnKillActive checks the form and writes it
 * back. The configuration changes only when the page is left, and a false result from OnKillActive
 * reports a refused field or a failed write.
 */
#include "srvcfg/log_page.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdlib>
#include <cstring>

#include "controls/config_tree.h"
#include "srvcfg/config_page_util.h"
#include "srvcfg/server_config_keys.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_page.h"

namespace {

// The index of a word is also the index of its button in Levels(), so both orders must change
// together.
const char *const log_level_words[] = {"error", "warning", "notice", "info", "debug"};
constexpr int log_level_debug = 4;
// Index 2 is "notice", used when the configuration has no level or an unknown word, and when no
// button is down.
constexpr int log_level_default = 2;

} // namespace

unsigned SrvCfgLogNameRefusal(const QString &name)
{
    if (name.isEmpty())
        return vqxw::IDS_SRVCFG_LOG_NO_NAME;
    // Only a name inside the log folder: no separator, no "." or ".." (nor any hidden name), no
    // control character.
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) ||
        name.startsWith(QLatin1Char('.')))
        return vqxw::IDS_SRVCFG_LOG_NO_PATH;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return vqxw::IDS_SRVCFG_LOG_NO_PATH;
    // The debug file has its own name, which the event log may not take; the comparison is
    // case-sensitive.
    if (name == QLatin1String(server_cfg::kLogDebugFile))
        return vqxw::IDS_SRVCFG_LOG_RESERVED;
    return 0;
}

CDialogConfigSiteLog::CDialogConfigSiteLog(CConfigTree *config, QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigSiteLog), config_(config)
{
    form_->setupUi(this);
    connect(form_->id4834, &QCheckBox::toggled, this, [this] { OnChange(); });
    for (QRadioButton *b : Levels())
        connect(b, &QRadioButton::toggled, this, [this] { OnChange(); });
}

CDialogConfigSiteLog::~CDialogConfigSiteLog() = default;

std::vector<QRadioButton *> CDialogConfigSiteLog::Levels() const
{
    return {form_->id4840, form_->id4841, form_->id4842, form_->id4843, form_->id4844};
}

void CDialogConfigSiteLog::OnInitDialog()
{
    SrvCfgSetBold(form_->id4830);
    SrvCfgSetBold(form_->id4837);
    const char *out = cfg_get_value_at(config_->Tree(), server_cfg::kLogOut.section,
                                       server_cfg::kLogOut.key);
    // These two words are no file names, so the box shows the default name for them as it does for
    // a missing value. OnKillActive then stores the name in the box.
    const bool word = out != nullptr && (strcmp(out, "@off") == 0 || strcmp(out, "@syslog") == 0);
    form_->id4833->setText(QString::fromUtf8(out == nullptr || word ? server_cfg::kLogDefaultFile
                                                                     : out));
    const char *limit_mb = cfg_get_value_at(config_->Tree(), server_cfg::kLogLimitMb.section,
                                            server_cfg::kLogLimitMb.key);
    const char *limit = cfg_get_value_at(config_->Tree(), server_cfg::kLogLimit.section,
                                         server_cfg::kLogLimit.key);
    QString limit_text = QStringLiteral("50");
    // The limit in MB wins when both keys are present. An older limit of 20000 shows as 20, and
    // one of 500 gives 0 and is raised to 1.
    if (limit_mb != nullptr) {
        limit_text = QString::fromUtf8(limit_mb);
    } else if (limit != nullptr) {
        // The older limit in kB, shown in whole MB, never below 1.
        const int mb = ConfigTextToInt(limit) / 1000;
        limit_text = QString::number(mb < 1 ? 1 : mb);
    }
    form_->id4834->setChecked(limit_mb != nullptr || limit != nullptr);
    form_->id4835->setText(limit_text);
    const char *level = cfg_get_value_at(config_->Tree(), server_cfg::kLogLevel.section,
                                         server_cfg::kLogLevel.key);
    int chosen = log_level_default;
    for (int i = 0; level != nullptr && i < 5; ++i)
        if (strcmp(level, log_level_words[i]) == 0)
            chosen = i;
    SrvCfgSetRadio(Levels(), chosen);
    form_->id4845->setText(QString::fromUtf8(config_->Get(server_cfg::kLogDebug)));
    // Called directly because toggled is not emitted when a button or box already has the state
    // being set.
    OnChange();
}

void CDialogConfigSiteLog::OnChange()
{
    const bool limited = form_->id4834->isChecked();
    SrvCfgEnable({form_->id4835, form_->id4836}, limited);
    if (!limited)
        form_->id4835->setText(QStringLiteral("50"));
    // The modules stay in the box while it is disabled, and OnKillActive stores them at every
    // level.
    form_->id4845->setEnabled(SrvCfgRadio(Levels()) == log_level_debug);
}

bool CDialogConfigSiteLog::OnKillActive()
{
    const QString name = form_->id4833->text().trimmed();
    auto refuse = [this](unsigned id, QWidget *field) {
        vqxw::message_box(this, vqxw::load_string(id), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        field->setFocus();
        return false;
    };
    // Both checks come before the first write, so a refused field leaves the configuration as it
    // was.
    if (const unsigned refusal = SrvCfgLogNameRefusal(name))
        return refuse(refusal, form_->id4833);
    const bool limited = form_->id4834->isChecked();
    const QString limit = form_->id4835->text();
    if (limited && ConfigTextToInt(SrvCfgUtf8(limit).c_str()) <= 0)
        return refuse(vqxw::IDS_SRVCFG_LOG_BAD_LIMIT, form_->id4835);
    if (config_->Set(server_cfg::kLogOut, SrvCfgUtf8(name).c_str(), true) != 0)
        return false;
    // The older kB key goes in either case, so at most the MB key remains. Without a limit both
    // are removed, which OnInitDialog reads as an unchecked box.
    config_->Delete(server_cfg::kLogLimit);
    if (limited) {
        if (config_->Set(server_cfg::kLogLimitMb, SrvCfgUtf8(limit).c_str(), true) != 0)
            return false;
    } else {
        config_->Delete(server_cfg::kLogLimitMb);
    }
    const int level = SrvCfgRadio(Levels());
    if (config_->Set(server_cfg::kLogLevel,
                     log_level_words[level < 0 ? log_level_default : level], true) != 0)
        return false;
    return config_->Set(server_cfg::kLogDebug, SrvCfgUtf8(form_->id4845->text()).c_str(), true) == 0;
}

#include "moc_log_page.cpp"
