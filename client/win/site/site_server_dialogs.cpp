// The site's dialogs on the server that the site itself gives: the server's log messages and
// the disconnection notice (site_config.h, site.h).
#include "common/log_reader.h"
#include "site/progress_config.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_config.h"
#include "sitedlg/log_messages_dialog.h"
#include "sitedlg/site_disconnect_dialog.h"

void SiteSetServerDialogs()
{
    // The server's log messages: read and acknowledged behind the site's wait dialog.
    site_messages_dialog.set([](QWidget *parent, CSite &site) {
        CDialogLogMessages dialog(parent);
        dialog.m_read = [&site, &dialog](const site_log_filter_t &filter, std::vector<site_log_message_t> *out) {
            log_list_t list;
            log_list_init(&list);
            int rc;
            {
                CSiteProgress progress(&site, &dialog);
                rc = progress.Config().GetMessages(filter.level, static_cast<int32_t>(filter.start & 0xFFFFFFFF),
                                                   filter.session, &list);
                if (rc != 0)
                    site.ShowError(QString());
            }
            if (rc == 0)
                for (const log_entry_t *e = list.first; e != nullptr; e = e->next)
                    out->push_back({e->level, e->time, e->text != nullptr ? QString::fromUtf8(e->text) : QString()});
            log_list_free(&list);
            return rc == 0;
        };
        dialog.m_acknowledge = [&site, &dialog] {
            CSiteProgress progress(&site, &dialog);
            if (progress.Config().ClearMessages() == 0)
                return true;
            site.ShowError(QString());
            return false;
        };
        dialog.DoModal();
    });
    // The disconnection notice over the site's lease as each tick finds it; its abort is the
    // lease's release.
    site_disconnect_state.set([](CSite &site) { return SiteDisconnectSnapshot(site).state; });
    site_disconnect_notice.set([](QWidget *parent, CSite &site) {
        CDialogSiteDisconnect dialog(parent);
        dialog.m_name = site.GetDisplayName();
        dialog.m_snapshot = [&site] { return SiteDisconnectSnapshot(site); };
        dialog.m_abort = [&site, &dialog] {
            CSiteProgress progress(&site, &dialog);
            if (progress.Config().DisconnectSession() != 0)
                site.ShowError(QString());
        };
        dialog.DoModal();
    });
}
