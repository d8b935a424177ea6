// Report sheets: a sheet (a "sheet" item of the configuration, written by the clients' template
// dialogs) rendered to a PDF file, and the ready-made sheets the server offers: a new empty one,
// the default sheet of a device and the sheet of an info pack.
//
// A sheet's keys: "id", "name", "title", "header_notes", "footer_notes", "logo_enable" (default
// 1), "logo_file_name", "time_span" (0..13, default 13; others as 0), "time_from", "time_to"
// (-1: the earliest / latest stored time), "var_statistics" (default 1), "var_db" (default 0),
// the variables "var/<v>" {"var_name", "var_type", "var_pos"} and the graphs "graph/<g>"
// {"graph_pos", "graph_var/<v>" {"graph_var_name", "graph_var_type", "graph_var_pos"}}. Lists
// are read in position order 0, 1, 2 ... and end at the first position without an entry that
// has a name. Variable names are full table names of the data cache ("<site>/<device>/<input>").
//
// The PDF: A4 pages in the built-in Helvetica with the "CP1250" encoder (texts are converted
// from UTF-8, a character without a Windows-1250 form is written "?"): the logo at the top, the
// title, the header notes, the time range (its kind's text and the computed ends in local time),
// then per variable its name, the statistics line when "var_statistics" is set and the table of
// its stored measurements (local time) when "var_db" is set, then the graphs, then the footer
// notes. Each graph is a chart (alarms/chart.h) of its variables over the range, a PNG file in
// the images folder's "temp" folder (drawn when no chart of equal content is there), embedded
// scaled into the column (a chart drawn now from its pixels, one found from its file); the statistics lines are the charts' legend lines. The logo must be a
// plain file name ending in ".jpg" (any case) of a file inside the images folder that the picture
// library reads; anything else leaves the logo out with a log line and the report is still made.
//
// The data are read from the data cache under its lock taken without waiting (busy: 0x30000029).
//
// Any thread; a work record is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/command_records.h"

struct cfg_node_t;
struct vqxdb_t;
namespace vqxs {
class device_manager;
}

// The id of a sheet that is not stored yet ("new"), and the name of a new empty sheet.
#define VQXS_SHEET_NEW_ID VQX_SHEET_NEW_ID
#define VQXS_SHEET_NEW_NAME "Nowy raport"
// Sheet numbers from this one up name stored sheets; lower ones are device numbers.
#define VQXS_SHEET_STORED_FIRST_ID 65535u
// The time range kinds ("time_span").
#define VQXS_SHEET_SPAN_KINDS 14
#define VQXS_SHEET_SPAN_DEFAULT 13
// The size of a graph's chart (pixels).
#define VQXS_SHEET_CHART_WIDTH 1000
#define VQXS_SHEET_CHART_HEIGHT 500
// Variables per graph of the ready-made sheets.
#define VQXS_SHEET_GRAPH_VARS 6

// The work record of the sheet functions: what they read and ask about.
struct vqxs_sheet_t {
    vqxdb_t *db = nullptr;                   // the data cache (NULL: the engine's)
    vqxs::device_manager *devices = nullptr; // for the default sheets of devices
    std::string images_dir;                  // the logo's folder
    // Whether the sheet's reader may see a table (full name); unset: every table. The ready-made
    // sheets leave out the tables it refuses.
    std::function<bool(const char *table)> table_visible;
    // The name a variable (full table name) is shown by: its alias, else its description;
    // unset or an empty answer: the name without the site.
    std::function<std::string(const char *table)> label;
    // Mean kinetic temperature parameters (kJ/mol, J/(mol·K)).
    double mkt_activation_energy = 83.144621;
    double mkt_gas_constant = 8.3144621;
    // Filled by vqxs_sheet_generate: the range it rendered, the number of pages and the time
    // (microseconds of the tick) the read of the stored data took.
    int32_t from = 0, to = 0;
    int pages = 0;
    uint64_t read_us = 0;
};

void vqxs_sheet_init(vqxs_sheet_t *work);
void vqxs_sheet_free(vqxs_sheet_t *work);

// Renders the sheet with that id (the first "sheet" item whose "id", default 65536, is id) of
// tree into a new PDF file at path. 0; 0x30000002 when tree has no such sheet; 0x30000029 while
// the data cache is busy; 0x30000010 when the file cannot be written. A failure leaves no file
// at path.
int vqxs_sheet_generate(vqxs_sheet_t *work, const cfg_node_t *tree, uint32_t id, const char *path);

// The range of a time range kind at the current time (local calendar days): kind 1 takes
// from_in..to_in, 2 earliest..to_in, 3 from_in..latest, 0 and every kind outside 0..13
// earliest..latest; -1 in from_in / to_in stands for earliest / latest.
void vqxs_sheet_range(int kind, int32_t from_in, int32_t to_in, int32_t earliest, int32_t latest,
                      int32_t *from, int32_t *to);
// The text of a range kind: "za ostatnią dobę" ... ("%s - %s" and the "Od ..." forms with the
// ends in local time); "?" outside 0..13.
std::string vqxs_sheet_range_text(int kind, int32_t from, int32_t to);

// Adds an empty sheet "Nowy raport" with id 65536 and the default keys under "sheet". 0 or
// 0x30000004.
int vqxs_sheet_create_default(cfg_node_t *tree);
// Adds the default sheet of the device: id = its number, its name, every stored measurement
// table of the device (visible to the reader) as a variable in natural name order with
// statistics, the last day as range, and one graph per six variables. A device the manager does
// not have adds nothing. 0 or a status.
int vqxs_sheet_create_for_device(vqxs_sheet_t *work, uint32_t device, cfg_node_t *tree);
// Adds the sheet of the info pack with that id of the info-pack table (full name, or the name
// without the site): the pack's range (to the latest stored time while the pack is open) and
// the stored measurement tables whose names begin with the table's name and "/", as for a
// device. 0; 0x30000002 when the table or the pack is missing; 0x30000029 while the data cache
// is busy.
int vqxs_sheet_create_for_info_pack(vqxs_sheet_t *work, uint32_t pack, const char *table,
                                    cfg_node_t *tree);

// The variable names (full table names) of a sheet item: its "var" and "graph_var" lists in
// order, each name once.
std::vector<std::string> vqxs_sheet_tables(const cfg_node_t *tree, const cfg_node_t *sheet);

// The logo's bytes (a JPEG file) as a baseline JPEG written anew by the picture library, which
// the PDF writer embeds; empty (with a log line) for bytes that are no JPEG picture of at most
// 4096 x 4096 pixels and 8 MB. what names the file in the log line.
std::vector<uint8_t> vqxs_sheet_logo_jpeg(const std::vector<uint8_t> &bytes, const char *what);

// True when text ends with ending, compared without case (ASCII); NULL texts give false.
bool vqxs_text_ends_with(const char *text, const char *ending);
