/*
 * Builds the function that uploads an upgraded screen, converting the user ids to a QStringList
 * and turning the numeric result into true or false.
 */
#include "screens/screen_site_upload.h"

#include <QString>
#include <QStringList>

#include "site/progress_dialog.h"
#include "site/progress_screens.h"
#include "site/site.h"

// The returned function keeps plain pointers to site and parent, so both must outlive it.
screen_upload_fn ScreenSiteUploader(CSite *site, QWidget *parent)
{
    // Calling an empty std::function throws, so the caller has to test the result first.
    if (site == nullptr) return {};
    return [site, parent](const std::string &name, const std::vector<std::string> &users, cfg_node_t *tree) {
        QStringList ids;
        for (const std::string &u : users) ids << QString::fromStdString(u);
        int rc;
        {
            // The inner block destroys the progress object before the error box below can appear.
            CSiteProgress progress(site, parent);
            rc = progress.Screens().UploadFiles(name.c_str(), ids, tree);
        }
        if (rc != 0) {
            site->ShowError(QString());
            return false;
        }
        return true;
    };
}
