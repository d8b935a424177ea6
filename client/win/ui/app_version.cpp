/*
 * Holds the client's version record and formats a record as text, leaving out a zero build or
 * beta: {3, 11, 0, 0} gives "3.11".
 */
#include "ui/app_version.h"

const app_version_t g_app_version = {3, 11, 0, 0, 2022};

QString FormatVersion(const app_version_t *version)
{
    const app_version_t *v = version != nullptr ? version : &g_app_version;
    QString text = QStringLiteral("%1.%2").arg(v->major).arg(v->minor);
    if (v->build != 0)
        text += QStringLiteral(".%1").arg(v->build);
    if (v->beta != 0)
        text += QStringLiteral(" beta %1").arg(v->beta);
    return text;
}
