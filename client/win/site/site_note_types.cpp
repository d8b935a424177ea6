/*
 * Runs the note type dialog over a site through an adapter that lives as long as the call. The
 * dialog reads a copy of the server configuration and sends its changes as progress commands,
 * whose result codes it gets back unchanged.
 */
#include "site/site_note_types.h"

#include "common/cfg.h"
#include "site/progress_dialog.h"
#include "site/progress_reports.h"
#include "site/site.h"
#include "site/site_config.h"
#include "sitedlg/note_def_dialog.h"

namespace {

class site_note_def_server : public note_def_server {
public:
    site_note_def_server(CSite &site, QWidget *parent) : site_(site), parent_(parent) {}

    QString SiteName() override { return site_.GetName(); }

    bool ReadConfig(cfg_node_t *out) override
    {
        if (!site_.Config().GetServerConfig(parent_))
            return false;
        // Stays a failure unless the callback runs and the copy succeeds.
        int rc = -1;
        const bool cached = site_.Config().WithServerConfig([&](const cfg_node_t *config) { rc = cfg_copy(out, config); });
        return cached && rc == 0;
    }

    // Each send makes the next read fetch the configuration again.
    int SetNoteRecordDef(const char *text) override
    {
        // Cleared before the command is sent, so the next read fetches again even when the command
        // fails.
        site_.Config().ClearServerConfigRevision();
        CSiteProgress progress(&site_, parent_);
        return progress.Reports().SetNoteRecordDef(text);
    }
    int DeleteNoteRecordDef(const char *name) override
    {
        site_.Config().ClearServerConfigRevision();
        CSiteProgress progress(&site_, parent_);
        return progress.Reports().DeleteNoteRecordDef(name);
    }
    int SetNote(const char *text) override
    {
        site_.Config().ClearServerConfigRevision();
        CSiteProgress progress(&site_, parent_);
        return progress.Reports().SetNote(text);
    }
    void ShowError() override { site_.ShowError(QString()); }

private:
    CSite &site_;
    QWidget *parent_;
};

} // namespace

int SiteEditNoteType(CSite &site, QWidget *parent, uint32_t note_id)
{
    // Declared before the dialog and therefore destroyed after it, as the dialog works through
    // this object.
    site_note_def_server server(site, parent);
    CDialogSiteNoteEdit dialog(server, note_id, parent);
    return dialog.DoModal();
}
