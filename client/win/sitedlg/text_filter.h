// The text filters of the alarm lists (the alarm events pane, the active-alarm window): a value
// passes a filter of an exact value (chosen from a list) and a search text (typed).
//
// Threads: any (no state).
#pragma once

#include <QString>

// False when exact is not empty and differs from value (case-sensitive); otherwise, with the
// search text trimmed and upper-cased, true when it is empty or the upper-cased value holds it.
bool MatchTextFilter(const QString &value, const QString &exact, const QString &search);
