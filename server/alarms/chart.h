// Chart images of stored series: one line per series over a time window, a time axis in local
// time, one value axis per unit and a legend line per series with its statistics (minimum,
// maximum, average and, for temperatures, the mean kinetic temperature). Drawn with libgd into
// PNG files, texts through FreeType in DejaVu Sans (libgd's built-in font when the font file is
// missing).
//
// Use: vqxs_chart_init, vqxs_chart_set_color (background), one vqxs_chart_create per stored
// table (or vqxs_chart_add for values at hand) with the colour of vqxs_chart_next_color,
// vqxs_chart_file_name, vqxs_chart_save when that file is missing, vqxs_chart_destroy. The file
// name depends on everything the picture shows (size, window, background, every series' name,
// colour, info string and values), so charts of equal content share one file and a changed one
// gets a new name.
//
// Ownership: the chart owns copies of its series; nothing is kept after vqxs_chart_destroy.
// Locks: vqxs_chart_create reads the table; the caller holds the data cache's lock around it.
// The rest takes no lock. One chart is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/series_stats.h"
#include "db/infostr.h"

struct vqxdb_t;
struct vqxdb_table_t;

// Size bounds of a chart (pixels): a smaller or larger asked size is clamped to them.
#define VQXS_CHART_MIN_WIDTH 300
#define VQXS_CHART_MAX_WIDTH 1000
#define VQXS_CHART_MIN_HEIGHT 100
#define VQXS_CHART_MAX_HEIGHT 1000
// Room of a chart's file name (with the terminator).
#define VQXS_CHART_NAME_SIZE 261
// vqxs_chart_save's formats.
#define VQXS_CHART_PNG 0
// The stored table type charts read (history tables), and where a record's cell begins.
#define VQXS_CHART_TABLE_TYPE 2
#define VQXS_CHART_RECORD_CELL 4

// One stored value: its time and its 5-byte cell as the table keeps it.
typedef struct vqxs_chart_point_t {
    int32_t time;
    uint8_t cell[VQXDB_VALUE_SIZE];
} vqxs_chart_point_t;

typedef struct vqxs_chart_series_t {
    std::string name; // as shown: the table name without the hidden prefix
    std::string info; // the table's info string
    uint32_t color;   // 0xRRGGBB
    std::vector<vqxs_chart_point_t> points; // ascending by time
} vqxs_chart_series_t;

typedef struct vqxs_chart_t {
    int width, height;   // clamped
    int32_t from, to;    // the window, seconds since 1970
    uint32_t background; // 0xRRGGBB, white after init
    int color_index;     // position in the series palette
    std::vector<vqxs_chart_series_t> series;
} vqxs_chart_t;

// Empties the chart for a window [from, to] and the size, clamped to the bounds above.
void vqxs_chart_init(vqxs_chart_t *chart, int width, int height, int32_t from, int32_t to);
// The background colour (each part limited to 0..255).
void vqxs_chart_set_color(vqxs_chart_t *chart, int red, int green, int blue);
// The palette colour at the chart's position, which then moves on by step (reset: start the
// palette again first). 0xRRGGBB.
uint32_t vqxs_chart_next_color(vqxs_chart_t *chart, int step, int reset);
// Adds the stored table as a series: its records within the window (db: the database it
// belongs to, NULL the engine's data cache), shown under its name without hide_prefix when the
// name begins with it. 0, 0x30000002 for a table of another type, or the read's code.
int vqxs_chart_create(vqxs_chart_t *chart, vqxdb_t *db, vqxdb_table_t *table, uint32_t color,
                      const char *hide_prefix);
// Adds a series of values at hand (copied). 0, or 0x30000004 without memory.
int vqxs_chart_add(vqxs_chart_t *chart, const char *name, const char *info,
                   const vqxs_chart_point_t *points, size_t count, uint32_t color);
// The chart's file name without folder and extension ("chart_" and 16 hex digits of a digest
// of the content). 0, or 0x30000002 when size is too small.
int vqxs_chart_file_name(const vqxs_chart_t *chart, char *out, size_t size);
// Renders the chart into file (format VQXS_CHART_PNG), creating its folder; the file appears
// whole (written aside, then renamed). mkt NULL: the default MKT parameters. 0, 0x30000002 for
// another format, 0x30000004 without memory, or the file's system code. pixels, when set,
// receives the picture's pixels as well: 8-bit RGB, width x height, rows top down; png, when
// set, the bytes of the file (an 8-bit RGB PNG, not interlaced, whose compressed rows a PDF
// embeds as they are).
int vqxs_chart_save(vqxs_chart_t *chart, const series_mkt_t *mkt, int format, const char *file,
                    std::vector<uint8_t> *pixels = nullptr, std::vector<uint8_t> *png = nullptr);
// Frees the series; the chart is empty afterwards.
void vqxs_chart_destroy(vqxs_chart_t *chart);
// Texts are kept as the pixels their first draw left (bounded, shared by every chart) and
// drawn again from them wherever the picture under them is still of the one colour they were
// drawn on, which gives the same pixels as drawing them anew. On by default; off draws every
// text anew and drops what was kept (pictures to compare against).
void vqxs_chart_text_tiles(bool on);

// ---- Statistics of stored values (the legend's, and the report sheets') ----------------------

// CalcSeriesStatistics over the valid cells of points under info; MKT only with with_mkt.
// 1 with out filled, 0 when there is nothing to compute.
int vqxs_chart_statistics(const series_mkt_t *mkt, const vqxdb_info_t *info,
                          const vqxs_chart_point_t *points, size_t count, bool with_mkt,
                          series_stats_t *out);
// The statistics line of points under the info string ("Min:%s Maks:%s Śr:%s MKT:%s %s", MKT
// for temperatures, quantity 6, only; values as the info formats them with ',' as decimal
// separator). 1 with out written, 0 (out empty) when there is nothing to compute.
int vqxs_chart_statistics_text(const series_mkt_t *mkt, const char *info,
                               const vqxs_chart_point_t *points, size_t count, char *out,
                               size_t size);
// The records of a history table's read (list of time + cell records) as points.
void vqxs_chart_points_of(list_t *records, std::vector<vqxs_chart_point_t> *out);
