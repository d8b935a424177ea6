// The loading of the graph's, the report's and the histogram's series (CGraphSeriesList and its
// types: controls/graph_series.h): a new series read from its table (CGraphSeriesList::AddSeries,
// defined here), the loader that keeps each table series' records for a time window (only the
// missing head and tail are read, records outside the window dropped), the unit of a history table.
//
// Locks: a series' lock guards its data list, loaded window, record count and integrity flag;
// the database lock is taken inside it and only around a read, never the other way round.
// The list itself belongs to its holder's thread (the user-interface thread).
#pragma once

#include <string>

#include "controls/graph_series.h"

// Brings every table series of type 2, 15 or 17 to the window [from, to]. Before each series the
// progress callback gets (context, 1, (index + 1) * 100 / count, 0, null); nonzero stops.
// Answers 1 done, 0 stopped or a lock failed.
int LoadSeriesData(CSite *site, vqxdb_t *database, CGraphSeriesList *list, int32_t from,
                   int32_t to, vqxdb_progress_fn progress, void *context);

std::string GetHistoryTableUnit(vqxdb_t *database, const char *name);
