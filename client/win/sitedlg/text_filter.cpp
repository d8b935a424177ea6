// The text filters of the alarm lists (text_filter.h).
#include "sitedlg/text_filter.h"

bool MatchTextFilter(const QString &value, const QString &exact, const QString &search)
{
    if (!exact.isEmpty() && value != exact) return false;
    const QString text = search.trimmed().toUpper();
    return text.isEmpty() || value.toUpper().contains(text);
}
