// The folder's dialog captions: the device's display name, " - " and the form's own caption
// (the caption alone without a display name).
#pragma once

#include <QString>

inline QString ModulesCaption(const QString &display_name, const QString &caption)
{
    return display_name.isEmpty() ? caption : display_name + QStringLiteral(" - ") + caption;
}
