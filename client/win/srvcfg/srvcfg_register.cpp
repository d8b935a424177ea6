// The start-up registration of the folder (ui/registration.h).
#include "srvcfg/config_pages.h"
#include "srvcfg/config_vars_pages.h"
#include "srvcfg/directory_dialog.h"
#include "srvcfg/log_page.h"
#include "srvcfg/mbs_page.h"
#include "srvcfg/odbc_page.h"
#include "srvcfg/sql_page.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/special_page.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
#include "srvcfg/www_page.h"
#include "srvcfg/user_var_wizard.h"

VQXW_FOLDER_REGISTRATION(srvcfg)
{
    // The server configuration object.
    vqxw::add_strings("srvcfg", vqxw::srvcfg_strings());
    // The log page of the advanced sheet, and the folder choice of the folder check (basic).
    SrvCfgSetPageMaker(CDialogConfigSiteLog::IDD, [](const srvcfg_page_context_t &context) {
        return new CDialogConfigSiteLog(context.config);
    });
    // The special settings and web server pages of the advanced sheet.
    SrvCfgSetPageMaker(CDialogConfigSiteSpecial::IDD, [](const srvcfg_page_context_t &context) {
        return new CDialogConfigSiteSpecial(context.config, context.site);
    });
    SrvCfgSetPageMaker(CDialogConfigSiteWWW2::IDD, [](const srvcfg_page_context_t &context) {
        return new CDialogConfigSiteWWW2(context.config);
    });
    SiteConfigSetFolderChooser([](unsigned title_id, const std::string &missing,
                                  const std::string &proposed, std::string *chosen) {
        CDialogConfigDirectory dialog;
        dialog.m_title = vqxw::load_string(title_id);
        dialog.m_oldFolder = QString::fromStdString(missing);
        dialog.m_folder = QString::fromStdString(proposed);
        if (dialog.DoModal() != vqxw::IDOK)
            return false;
        *chosen = dialog.m_folder.toStdString();
        return true;
    });
    // The variable pages of the advanced sheet (aliases, user variables, bindings).
    SrvCfgSetPageMaker(CConfigVarsAlias::IDD, [](const srvcfg_page_context_t &context) {
        return new CConfigVarsAlias(context.config, context.site);
    });
    SrvCfgSetPageMaker(CConfigVarsUser::IDD, [](const srvcfg_page_context_t &context) {
        return new CConfigVarsUser(context.config, context.site);
    });
    SrvCfgSetPageMaker(CConfigVarsModified::IDD, [](const srvcfg_page_context_t &context) {
        return new CConfigVarsModified(context.config, context.site);
    });
    // The Modbus/TCP, ODBC and PostgreSQL pages of the advanced sheet.
    SrvCfgSetPageMaker(CDialogConfigSiteMBS::IDD, [](const srvcfg_page_context_t &context) {
        return new CDialogConfigSiteMBS(context.config, context.site);
    });
    SrvCfgSetPageMaker(CDialogConfigSiteODBC::IDD, [](const srvcfg_page_context_t &context) {
        return new CDialogConfigSiteODBC(context.config, context.site);
    });
    SrvCfgSetPageMaker(CDialogConfigSiteSQL::IDD, [](const srvcfg_page_context_t &context) {
        return new CDialogConfigSiteSQL(context.config);
    });
    // The user-variable wizard of the user variables page.
    srvcfg_user_var_wizard.set([](QWidget *parent, CSite *site, CSiteConfig *config, const std::string &name,
                                  CUserVarDef *def) {
        CDialogConfigVarWizard wizard(parent);
        wizard.m_varName = name;
        wizard.m_site = site;
        wizard.m_config = config;
        if (wizard.DoModal() != CNewWizDialog::kFinishResult)
            return false;
        *def = wizard.m_def;
        return true;
    });
}
