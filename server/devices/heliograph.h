// The heliograph: sunshine duration and radiation sums of one solar-radiation variable per
// local day, week (Monday to Monday) and month, written as measurement series of the data cache
// beside the variable's own table:
//
//   "<site>/<var>_24h", "_7d", "_1m"                 radiation above 120 W/m2, Wh/m2 x 1000
//   "<site>/<var>_24h_time", "_7d_time", "_1m_time"  time above 120 W/m2, hours x 1000
//
// each record stamped with the end of its period (a local midnight). The engine's measurement
// write hands every record it appended to vqxs_heliograph_update; a record of the variable that
// falls after the end of an open period closes it (and every later one up to the record's day)
// from the variable's stored records. The start of each open period is kept in the name/time
// table "log" ("heliograph_24h", "heliograph_7days", "heliograph_1month"), so restarts lose
// nothing. Periods follow the local calendar: a day with a daylight-saving change lasts 23 or 25
// hours.
//
// Configuration: "heliograph"/"enable" (0) and "heliograph"/"var_name" (the variable's name
// within the site); "site"/"name" gives the site part of the table name.
//
// State is process-wide, one per engine: reset with the server object, initialised at engine
// start and restart once the data cache is open. Locks: the module's mutex for the whole of an
// update or init, then the data cache's lock (non-waiting: while maintenance holds the file an
// update answers busy and the period is closed by a later record).
#pragma once

#include <cstddef>
#include <cstdint>

struct cfg_node_t;
struct vqxdb_t;
namespace vqxs {
class config;
}

#define VQXS_HELIOGRAPH_SECTION "heliograph"
#define VQXS_HELIOGRAPH_LOG_TABLE "log"
#define VQXS_HELIOGRAPH_THRESHOLD 120
#define VQXS_HELIOGRAPH_NAME_MAX 260
// Records further apart than this say nothing about the time between them.
#define VQXS_HELIOGRAPH_GAP_MAX 21600
#define VQXS_HELIOGRAPH_INFO "s4.3||8888.888|0|7|80000000|7ffffffe|7fffffff|7fffffff|7"

// Inactive, no name, no period starts.
void vqxs_heliograph_reset(void);
// Reads the configuration and, when active, the period starts from db (the main database),
// storing the start of the present period for each that has none. 0, or the code of a failed
// database call or local-time conversion.
int vqxs_heliograph_init(vqxs::config *config, vqxdb_t *db);
// After a measurement record {u32 time, value cell} of table_name was appended to db: closes
// the periods it ends. 0 (also for any other table, or while inactive), or the code of the
// failed database call or local-time conversion.
int vqxs_heliograph_update(vqxdb_t *db, const char *table_name, const void *record);

// Configuration conversion from revision 2: a "var_name" with a site prefix loses it (written
// back when what remains is not empty). strip is the engine's prefix remover, handed in by the
// engine, which this layer cannot see.
typedef int (*vqxs_heliograph_strip_fn)(const cfg_node_t *tree, const char *name, char *out,
                                        size_t size);
int vqxs_heliograph_config_convert(cfg_node_t *tree, vqxs_heliograph_strip_fn strip);

// ---- for tests ----
// The start of the open period of a kind (0 day, 1 week, 2 month) as held in memory.
int32_t vqxs_heliograph_period_start(int kind);
// The sums over the records of a table read as {time, value} pairs, in seconds above the
// threshold and W s/m2.
typedef struct vqxs_heliograph_sample_t {
    int32_t time;
    double value;
} vqxs_heliograph_sample_t;
void vqxs_heliograph_integrate(const vqxs_heliograph_sample_t *samples, size_t count,
                               double *seconds, double *integral);
