/*
 * Turns a report sheet of the configuration tree into a PDF, and builds ready-made sheets for a
 * device or an info pack. Generation reads the sheet into plain structures, then holds the data
 * cache while it finds the stored span, fixes the time range and reads each table once. The hold
 * is given up before anything is drawn. The drawing goes through one cursor-based writer over
 * libharu, which remembers the first error and makes the final save fail. The ready-made sheets
 * are written as ordinary tree items, so the same reader handles them, and it depends on positions
 * that start at 0 without gaps.
 */
#include "alarms/sheet.h"

#include "alarms/chart.h"

#include <gd.h>
#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_objects.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "base/status.h"
#include "common/cfg.h"
#include "common/convert.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "db/infostr.h"
#include "db/record.h"
#include "db/table_types.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device.h"
#include "devices/device_manager.h"

namespace fs = std::filesystem;

namespace {

// ---- the sheet as read from its item ----

struct sheet_var {
    std::string name; // full table name
};

// A graph's table names in drawing order; they need not appear among the sheet's own variables.
struct sheet_graph {
    std::vector<std::string> vars;
};

// The sheet in plain values, independent of the tree once sheet_read has filled it. In time_from
// and time_to the value -1 stands for the earliest or latest stored time.
struct sheet_def {
    uint32_t id = VQXS_SHEET_NEW_ID;
    std::string name, title, header_notes, footer_notes, logo_file;
    bool logo = true;
    int span = VQXS_SHEET_SPAN_DEFAULT;
    int32_t time_from = 0, time_to = 0;
    bool statistics = true, db = false;
    std::vector<sheet_var> vars;
    std::vector<sheet_graph> graphs;
};

std::string sheet_string(const cfg_node_t *tree, const cfg_node_t *node, const char *key) {
    const char *v = cfg_get_value(tree, node, key);
    return v != nullptr ? v : "";
}

// Collects the children first, so callers can loop over a plain vector. A null node, which is what
// an absent section gives, counts as an empty list.
std::vector<const cfg_node_t *> sheet_children(const cfg_node_t *tree, const cfg_node_t *node) {
    std::vector<const cfg_node_t *> out;
    if (node == nullptr) return out;
    cfg_iter_t it;
    cfg_node_children_begin(tree, node, &it);
    while (void *item = cfg_iter_next_item(&it))
        out.push_back(static_cast<const cfg_node_t *>(item));
    return out;
}

// The entries of a list in position order 0, 1, 2 ..., up to the first position that has no
// entry (an entry of a named list needs a non-empty name to count); of several entries at one
// position the first. One pass over the entries, so a request of many entries costs no more
// than its length.
std::vector<const cfg_node_t *> sheet_list(const cfg_node_t *tree, const cfg_node_t *section,
                                           const char *pos_key, const char *name_key) {
    std::map<int, const cfg_node_t *> by_pos;
    for (const cfg_node_t *c : sheet_children(tree, section)) {
        // A missing position reads as -1 and drops the entry.
        const int pos = cfg_get_int(tree, c, pos_key, -1);
        if (pos < 0) continue;
        if (name_key != nullptr) {
            const char *n = cfg_get_value(tree, c, name_key);
            if (n == nullptr || n[0] == '\0') continue;
        }
        // emplace leaves an existing key alone, which is how the first entry at a position wins.
        by_pos.emplace(pos, c);
    }
    std::vector<const cfg_node_t *> out;
    // The key must equal the number of entries taken so far. Positions 0, 1 and 3 give two
    // entries: at 3 the count is 2 and the walk ends.
    for (auto it = by_pos.begin(); it != by_pos.end() && it->first == static_cast<int>(out.size());
         ++it)
        out.push_back(it->second);
    return out;
}

// An item without an id reads as VQXS_SHEET_NEW_ID, so a search for that number finds it too. Of
// several items with one id the first is returned.
const cfg_node_t *sheet_find(const cfg_node_t *tree, uint32_t id) {
    for (const cfg_node_t *c : sheet_children(tree, cfg_find_node(tree, nullptr, "sheet")))
        if (cfg_get_uint(tree, c, "id", VQXS_SHEET_NEW_ID) == id) return c;
    return nullptr;
}

sheet_def sheet_read(const cfg_node_t *tree, const cfg_node_t *node) {
    sheet_def s;
    s.id = cfg_get_uint(tree, node, "id", VQXS_SHEET_NEW_ID);
    s.name = sheet_string(tree, node, "name");
    s.title = sheet_string(tree, node, "title");
    s.header_notes = sheet_string(tree, node, "header_notes");
    s.footer_notes = sheet_string(tree, node, "footer_notes");
    s.logo_file = sheet_string(tree, node, "logo_file_name");
    // The logo counts as enabled only when a file name is there too, so later code tests one flag.
    s.logo = cfg_get_int(tree, node, "logo_enable", 1) != 0 && !s.logo_file.empty();
    s.span = cfg_get_int(tree, node, "time_span", VQXS_SHEET_SPAN_DEFAULT);
    s.time_from = cfg_get_int(tree, node, "time_from", 0);
    s.time_to = cfg_get_int(tree, node, "time_to", 0);
    s.statistics = cfg_get_int(tree, node, "var_statistics", 1) != 0;
    s.db = cfg_get_int(tree, node, "var_db", 0) != 0;
    for (const cfg_node_t *v :
         sheet_list(tree, cfg_find_node(tree, node, "var"), "var_pos", "var_name"))
        s.vars.push_back({sheet_string(tree, v, "var_name")});
    // Graphs have no name to test, so a graph without variables still takes its place and the
    // numbers printed above the later graphs do not shift.
    for (const cfg_node_t *g :
         sheet_list(tree, cfg_find_node(tree, node, "graph"), "graph_pos", nullptr)) {
        sheet_graph graph;
        for (const cfg_node_t *v : sheet_list(tree, cfg_find_node(tree, g, "graph_var"),
                                              "graph_var_pos", "graph_var_name"))
            graph.vars.push_back(sheet_string(tree, v, "graph_var_name"));
        s.graphs.push_back(std::move(graph));
    }
    return s;
}

// ---- time ----

// Local midnight of the local date of t, moved by days calendar days.
int64_t sheet_midnight(int64_t t, int days = 0) {
    time_t tt = static_cast<time_t>(t);
    struct tm tm {};
    localtime_r(&tt, &tm);
    // mktime accepts a day outside the month and moves the date. On the 17th, days = 1 - 17 gives
    // day 1, the first of that month; a day of 0 is the last of the month before. With tm_isdst at
    // -1 mktime settles daylight saving for the new date.
    tm.tm_mday += days;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm));
}

// Keeps a computed time inside what the 32-bit fields hold. A start before 1970, or an "earliest"
// of -1, becomes 0.
int32_t sheet_clamp(int64_t t) {
    return static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX));
}

std::string sheet_time_text(int64_t t) {
    time_t tt = static_cast<time_t>(t);
    struct tm tm {};
    localtime_r(&tt, &tm);
    char buf[64];
    snprintf(buf, sizeof buf, "%04d.%02d.%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
             tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

} // namespace

// Three families of ranges: kinds 0 to 3 use the given or stored ends, 4 to 8 and 10 count seconds
// back from now, and the others follow the local calendar. An unknown kind behaves as kind 0, the
// whole stored span. The ends are not put in order here: with kind 1 from may lie after to, and
// sheet_read_series then yields no points.
void vqxs_sheet_range(int kind, int32_t from_in, int32_t to_in, int32_t earliest, int32_t latest,
                      int32_t *from, int32_t *to) {
    const int64_t now = sys_time_now();
    // -1 marks an open end. The clamp at the end would turn a -1 left in place into 0, so it is
    // replaced before the kinds are told apart.
    const int64_t a = from_in == -1 ? earliest : from_in;
    const int64_t b = to_in == -1 ? latest : to_in;
    int64_t f = earliest, t = latest;
    switch (kind) {
    case 1:
        f = a, t = b;
        break;
    case 2:
        f = earliest, t = b;
        break;
    case 3:
        f = a, t = latest;
        break;
    case 4:
        f = now - 3600, t = now;
        break;
    case 5:
        f = now - 6 * 3600, t = now;
        break;
    case 6:
        f = now - 12 * 3600, t = now;
        break;
    case 7:
        f = now - 86400, t = now;
        break;
    case 8:
        f = now - 7 * 86400, t = now;
        break;
    case 10:
        f = now - 28 * 86400, t = now;
        break;
    case 9: {
        // From today's noon back to Monday: a daylight-saving change cannot move the day.
        time_t tt = static_cast<time_t>(now);
        struct tm tm {};
        localtime_r(&tt, &tm);
        const int64_t noon = sheet_midnight(now) + 12 * 3600;
        // tm_wday counts from Sunday = 0, so (wday + 6) % 7 is the number of days since Monday:
        // Monday 0, Wednesday 2, Sunday 6. Working from noon, a shift of one hour still lands
        // inside the right day, and sheet_midnight then finds its start.
        const int64_t monday = noon - static_cast<int64_t>((tm.tm_wday + 6) % 7) * 86400;
        // The range ends where the current week begins, so the week in progress stays out of it.
        t = sheet_midnight(monday);
        f = sheet_midnight(monday - 7 * 86400);
        break;
    }
    case 11: {
        time_t tt = static_cast<time_t>(now);
        struct tm tm {};
        localtime_r(&tt, &tm);
        // The end is the first of the current month at midnight.
        t = sheet_midnight(now, 1 - tm.tm_mday);
        // Two weeks before the first lies within the previous month whatever its length. From 1
        // May it is 17 April, and 1 - 17 then leads to 1 April.
        const int64_t before = t - 14 * 86400;
        tt = static_cast<time_t>(before);
        // tm must be filled again here, since the day of the month used next is that of the
        // earlier date.
        localtime_r(&tt, &tm);
        f = sheet_midnight(before, 1 - tm.tm_mday);
        break;
    }
    case 12:
        f = sheet_midnight(now), t = f + 86400;
        break;
    case 13:
        f = sheet_midnight(now - 86400), t = f + 86400;
        break;
    default:
        break;
    }
    *from = sheet_clamp(f);
    *to = sheet_clamp(t);
}

std::string vqxs_sheet_range_text(int kind, int32_t from, int32_t to) {
    // Indexed by kind. Slots 1 to 3 are null because their texts contain times; the switch below
    // returns for them before the table is read, so no string is built from a null pointer.
    static const char *const fixed[VQXS_SHEET_SPAN_KINDS] = {
        "wszystko",
        nullptr,
        nullptr,
        nullptr,
        "za ostatnią godzinę",
        "za ostatnie 6 godzin",
        "za ostatnie 12 godzin",
        "za ostatnią dobę",
        "za ostatnie 7 dni",
        "za ostatni pełny tydzień",
        "za ostatnie 4 tygodnie",
        "za ostatnii pełny miesiąc",
        "dziś",
        "wczoraj",
    };
    switch (kind) {
    case 1:
        return sheet_time_text(from) + " - " + sheet_time_text(to);
    case 2:
        return "Od ... do " + sheet_time_text(to);
    case 3:
        return "Od " + sheet_time_text(from) + " do ...";
    default:
        break;
    }
    // Guards the index. vqxs_sheet_generate maps an unknown kind to 0 beforehand, so the "?" is
    // for other callers.
    if (kind < 0 || kind >= VQXS_SHEET_SPAN_KINDS) return "?";
    return fixed[kind];
}

bool vqxs_text_ends_with(const char *text, const char *ending) {
    if (text == nullptr || ending == nullptr) return false;
    const size_t n = strlen(text), m = strlen(ending);
    // The length test comes first, as text + n - m would otherwise point before the text. The
    // comparison ignores case: for "X.JPG" and ".jpg" it starts at offset 1 and matches.
    return m <= n && strcasecmp(text + n - m, ending) == 0;
}

void vqxs_sheet_init(vqxs_sheet_t *work) {
    *work = vqxs_sheet_t{};
}

// Assigning a fresh value lets the members release what they own and leaves the state
// vqxs_sheet_init gives, so the object can be used again.
void vqxs_sheet_free(vqxs_sheet_t *work) {
    *work = vqxs_sheet_t{};
}

// Lists each table once, variables first and then what the graphs add: variables A, B and a graph
// of B, C give A, B, C. Generation reads by this list, so a table shown in several places is read
// a single time.
std::vector<std::string> vqxs_sheet_tables(const cfg_node_t *tree, const cfg_node_t *sheet) {
    const sheet_def s = sheet_read(tree, sheet);
    std::vector<std::string> out;
    auto add = [&](const std::string &n) {
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    };
    for (const sheet_var &v : s.vars)
        add(v.name);
    for (const sheet_graph &g : s.graphs)
        for (const std::string &n : g.vars)
            add(n);
    return out;
}

namespace {

// ---- stored data ----

struct sheet_series {
    // False when the database has no such table. Rendering prints "Brak danych" then, but "Brak
    // pomiarów" for a table that exists without points in the range.
    bool found = false;
    std::string info_text;
    vqxdb_info_t info{};
    std::string unit;
    std::vector<vqxs_chart_point_t> points;
};

// A database set in work takes precedence over the main one. The result may have null ops, meaning
// no data cache, so callers test that before they take a hold.
vqxdb_t *sheet_db(const vqxs_sheet_t *work) {
    return work->db != nullptr ? work->db : vqxs_db_main();
}

// The earliest and latest stored times of the tables (-1 when none holds data). The caller
// holds the cache lock.
void sheet_span(vqxdb_t *db, const std::vector<std::string> &tables, int32_t *lo, int32_t *hi) {
    *lo = *hi = -1;
    for (const std::string &n : tables) {
        vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, n.c_str());
        int32_t a = -1, b = -1;
        // A table whose times cannot be read is passed over, so it does not spoil the span of the
        // others.
        if (t == nullptr || vqxdb_table_get_time_min(db, t, &a) != 0 ||
            vqxdb_table_get_time_max(db, t, &b) != 0)
            continue;
        // A negative *lo means that nothing was found yet. Tables spanning 100 to 200 and 50 to
        // 150 give 50 and 200.
        if (a >= 0 && (*lo < 0 || a < *lo)) *lo = a;
        if (b > *hi) *hi = b;
    }
}

int sheet_read_series(vqxdb_t *db, const std::string &name, int32_t from, int32_t to,
                      sheet_series *out) {
    vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, name.c_str());
    // A missing table is no error: found stays false and the sheet is still made.
    if (t == nullptr) return 0;
    out->found = true;
    out->info_text = t->info != nullptr ? t->info : "";
    vqxdb_info_parse(&out->info, out->info_text.c_str());
    out->unit = out->info.unit;
    // The description is filled in before this return, so an empty range still leaves the table's
    // unit and info text.
    if (from > to) return 0;
    list_t list;
    list_init(&list, true);
    int rc = vqxdb_table_read(db, t, from, to, &list, nullptr);
    if (rc == 0) vqxs_chart_points_of(&list, &out->points);
    // The list is destroyed on success and failure alike, after the points were taken from it.
    list_destroy(&list);
    if (rc != 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE,
                              "report sheet: cannot read table <%s> (%d)", name.c_str(), rc);
    return 0;
}

// ---- the logo ----

constexpr size_t kSheetLogoMaxBytes = 8u << 20;
// The limit on each side, compared with the sizes from the file's header before the picture is
// decoded. At the limit it is still 4096 x 4096 = 16,777,216 pixels.
constexpr unsigned kSheetLogoMaxSide = 4096;

// The picture size a JPEG's frame header gives; false when no frame header comes before the
// data or the bytes end first.
bool sheet_jpeg_size(const std::vector<uint8_t> &b, unsigned *w, unsigned *h) {
    // A JPEG begins with the marker FF D8; the walk over the segments starts after it.
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return false;
        const uint8_t marker = b[i + 1];
        // Further FF bytes before a marker are padding, so the walk moves on by one.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // These markers stand alone without a length field, so just their two bytes are skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        // At the end marker or the start of the picture data no frame header can follow any more.
        if (marker == 0xD9 || marker == 0xDA) return false;
        // The length is high byte first and counts its own two bytes but not the marker. With 00
        // 11 it is 17, and the next marker lies at i + 19. Below 2 it could not be a real length.
        const size_t len = (static_cast<size_t>(b[i + 2]) << 8) | b[i + 3];
        if (len < 2 || i + 2 + len > b.size()) return false;
        // C0 to CF are frame headers except C4, C8 and CC, which mark Huffman tables, a reserved
        // extension and arithmetic coding conditions.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The size needs 7 bytes: 2 of length, 1 of sample depth, 2 of height and 2 of width.
            // The check above has shown the segment to lie within the data, so index i + 8 exists.
            if (len < 7) return false;
            *h = (static_cast<unsigned>(b[i + 5]) << 8) | b[i + 6];
            *w = (static_cast<unsigned>(b[i + 7]) << 8) | b[i + 8];
            return true;
        }
        i += 2 + len;
    }
    return false;
}

struct sheet_gd_free {
    void operator()(gdImage *im) const { gdImageDestroy(im); }
};

} // namespace

// The logo file as a baseline JPEG written anew by the picture library (so that the PDF writer
// only ever sees its output), or empty with a log line.
std::vector<uint8_t> vqxs_sheet_logo_jpeg(const std::vector<uint8_t> &bytes, const char *what) {
    unsigned w = 0, h = 0;
    // The header is checked before the decoder sees the bytes, which bounds the memory the decoded
    // picture takes. The byte limit also makes the later cast of the size to int fit.
    if (bytes.size() > kSheetLogoMaxBytes || !sheet_jpeg_size(bytes, &w, &h) || w == 0 || h == 0 ||
        w > kSheetLogoMaxSide || h > kSheetLogoMaxSide) {
        vqxs_log(SYS_LOG_WARNING, "report sheet: logo <%s> is no JPEG picture it can use", what);
        return {};
    }
    // The last argument tells gd to carry on after decoder warnings, so a slightly damaged picture
    // can still be used.
    std::unique_ptr<gdImage, sheet_gd_free> im(gdImageCreateFromJpegPtrEx(
        static_cast<int>(bytes.size()), const_cast<uint8_t *>(bytes.data()), 1));
    if (!im) {
        vqxs_log(SYS_LOG_WARNING, "report sheet: logo <%s> cannot be read", what);
        return {};
    }
    int size = 0;
    void *out = gdImageJpegPtr(im.get(), &size, 90);
    std::vector<uint8_t> jpeg;
    if (out != nullptr && size > 0) {
        const auto *p = static_cast<const uint8_t *>(out);
        jpeg.assign(p, p + size);
    }
    // The buffer was allocated by gd and must go back through gdFree, which is why its bytes were
    // copied to the vector first.
    gdFree(out);
    return jpeg;
}

namespace {

// The logo's file inside the images folder, or empty with a log line.
std::string sheet_logo_path(const std::string &images, const std::string &name) {
    // Accepts a bare file name and nothing with a path in it: "logo.jpg" passes, "../logo.jpg"
    // does not. A NUL inside is refused because the C string functions would see a shorter name
    // than std::string does.
    const bool plain = !name.empty() && name.find('/') == std::string::npos &&
                       name.find('\\') == std::string::npos && name[0] != '.' &&
                       name.find('\0') == std::string::npos;
    if (!plain || !vqxs_text_ends_with(name.c_str(), ".jpg") || images.empty()) {
        vqxs_log(SYS_LOG_WARNING, "report sheet: logo <%s> is not a picture of the images folder",
                 name.c_str());
        return {};
    }
    std::error_code ec;
    const fs::path dir = fs::canonical(images, ec);
    if (ec) return {};
    // canonical resolves symbolic links and fails on a missing file. A link that leads out of the
    // folder then shows another parent directory and is refused below.
    const fs::path file = fs::canonical(dir / name, ec);
    if (ec || file.parent_path() != dir || !fs::is_regular_file(file, ec)) {
        vqxs_log(SYS_LOG_WARNING, "report sheet: logo <%s> is not a file of the images folder",
                 name.c_str());
        return {};
    }
    return file.string();
}

std::vector<uint8_t> sheet_file_bytes(const std::string &path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> out;
    if (!in) return out;
    char buf[65536];
    // Reading stops once the limit is passed, not at it, so the caller can tell too large a file
    // by its size. With 8 MiB allowed, a 20 MiB file yields 8 MiB and one more block of 65536
    // bytes, which vqxs_sheet_logo_jpeg then refuses.
    while (in && out.size() <= limit) {
        in.read(buf, sizeof buf);
        out.insert(out.end(), buf, buf + in.gcount());
    }
    return out;
}

// ---- the PDF ----

constexpr float kPageW = 595.276f, kPageH = 841.89f;
// In points, with y counted from the bottom of the page as PDF does. The column is 515 wide and
// text runs from 800 down to 50.
constexpr float kLeft = 40, kRight = 555, kPageTop = 800, kBottom = 50;
constexpr size_t kSheetTextMax = 4096;

// Shared between sheet_pdf and the callback below, which gets its address as the user pointer.
struct sheet_pdf_error {
    HPDF_STATUS status = HPDF_OK;
};

void sheet_pdf_on_error(HPDF_STATUS error, HPDF_STATUS detail, void *user) {
    auto *e = static_cast<sheet_pdf_error *>(user);
    // The first error is kept, since later ones are often its consequences; all of them are
    // logged.
    if (e->status == HPDF_OK) e->status = error;
    vqxs_log(SYS_LOG_ERROR, "report sheet: PDF error 0x%04X (%u)", static_cast<unsigned>(error),
             static_cast<unsigned>(detail));
}

// The size and the compressed rows (the IDAT chunks' data, one zlib stream) of a PNG of 8-bit
// RGB that is not interlaced; false for any other PNG or bytes that are none.
bool sheet_png_rows(const std::vector<uint8_t> &png, uint32_t *width, uint32_t *height,
                    std::vector<uint8_t> *rows) {
    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto be32 = [&png](size_t at) {
        return static_cast<uint32_t>(png[at]) << 24 | static_cast<uint32_t>(png[at + 1]) << 16 |
               static_cast<uint32_t>(png[at + 2]) << 8 | png[at + 3];
    };
    rows->clear();
    if (png.size() < sizeof kSignature || memcmp(png.data(), kSignature, sizeof kSignature) != 0)
        return false;
    bool header = false;
    // A chunk takes at least 12 bytes: length, type and checksum of 4 each.
    for (size_t at = sizeof kSignature; png.size() - at >= 12;) {
        const uint32_t n = be32(at);
        // Written as a subtraction so that a huge length cannot overflow a sum. It also keeps at
        // within the data, on which the unsigned difference in the loop condition depends.
        if (n > png.size() - at - 12) return false;
        const uint8_t *type = png.data() + at + 4;
        const uint8_t *data = type + 4;
        if (!header) {
            // IHDR first: width, height, depth 8, colour type 2, compression, filter and
            // interlace methods 0.
            if (memcmp(type, "IHDR", 4) != 0 || n != 13 || data[8] != 8 || data[9] != 2 ||
                data[10] != 0 || data[11] != 0 || data[12] != 0)
                return false;
            *width = be32(at + 8);
            *height = be32(at + 12);
            if (*width == 0 || *height == 0 || *width > 1u << 16 || *height > 1u << 16)
                return false;
            header = true;
        } else if (memcmp(type, "IDAT", 4) == 0) {
            // One zlib stream may be split over several IDAT chunks at any byte, so their data is
            // joined without anything between.
            rows->insert(rows->end(), data, data + n);
        } else if (memcmp(type, "IEND", 4) == 0) {
            return !rows->empty();
        } else if (memcmp(type, "PLTE", 4) == 0 || memcmp(type, "tRNS", 4) == 0) {
            // A palette or a transparency entry is not carried over by flate_rgb, so such a
            // picture is left to libharu's own decoder.
            return false;
        }
        // The first chunk starts at 8 and IHDR has 13 data bytes, so the next one starts at 8 + 12
        // + 13 = 33.
        at += 12 + static_cast<size_t>(n);
    }
    return false;
}

// Writes the document from top to bottom: y_ is the cursor, need starts a page when room runs out,
// and the drawing calls move y_ down. After the first libharu error ok() turns false, the drawing
// calls do nothing and save returns false, so a caller can draw without checking and look at save
// alone.
class sheet_pdf {
  public:
    sheet_pdf() {
        // libharu keeps the address of error_ for the life of the document.
        doc_ = HPDF_New(sheet_pdf_on_error, &error_);
        if (doc_ == nullptr) return;
        HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
        // Text in these fonts is given as CP1250 bytes, which have the Polish letters; strings
        // must go through cp1250() before they are measured or drawn.
        normal_ = HPDF_GetFont(doc_, "Helvetica", "CP1250");
        bold_ = HPDF_GetFont(doc_, "Helvetica-Bold", "CP1250");
    }
    ~sheet_pdf() {
        if (doc_ != nullptr) HPDF_Free(doc_);
    }
    // A copy would free the document twice, and its errors would go to the first object's error_.
    sheet_pdf(const sheet_pdf &) = delete;
    sheet_pdf &operator=(const sheet_pdf &) = delete;

    bool ok() const { return doc_ != nullptr && normal_ != nullptr && error_.status == HPDF_OK; }
    int pages() const { return pages_; }

    // Room for h points below the cursor, else a new page.
    void need(float h) {
        // The first call finds no page and makes one, so no page exists until something is drawn.
        // With y_ at 100 and h = 60 the result 40 lies below 50 and a new page starts.
        if (page_ == nullptr || y_ - h < kBottom) new_page();
    }
    // Makes no page check of its own; the next need sees the lower cursor and changes the page.
    void gap(float h) { y_ -= h; }

    // A paragraph wrapped within the column; lines of the text's own breaks kept.
    void paragraph(const std::string &utf8, float size, bool bold, float indent = 0) {
        if (!ok()) return;
        // Converted before it is split, so one byte is one character from here on and wrap can cut
        // a word at any byte.
        const std::string text = cp1250(utf8);
        size_t start = 0;
        // The <= lets an empty text give one empty line, and "a\n" give "a" followed by an empty
        // line.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            wrap(line, size, bold, indent);
            start = end + 1;
        }
    }

    // One line of cells at the given x positions.
    void row(const std::vector<std::pair<float, std::string>> &cells, float size, bool bold) {
        if (!ok()) return;
        // The page change has to come before BeginText, as a text object cannot run on to another
        // page. The line height is 1.4 times the size, 12.6 points for size 9. Cells are not
        // wrapped.
        need(size * 1.4f);
        y_ -= size * 1.4f;
        HPDF_Page_BeginText(page_);
        HPDF_Page_SetFontAndSize(page_, bold ? bold_ : normal_, size);
        for (const auto &c : cells)
            HPDF_Page_TextOut(page_, kLeft + c.first, y_, cp1250(c.second).c_str());
        HPDF_Page_EndText(page_);
    }

    void rule() {
        if (!ok()) return;
        need(6);
        y_ -= 3;
        HPDF_Page_SetLineWidth(page_, 0.5f);
        HPDF_Page_MoveTo(page_, kLeft, y_);
        HPDF_Page_LineTo(page_, kRight, y_);
        HPDF_Page_Stroke(page_);
        y_ -= 3;
    }

    // A picture scaled into the column (at most max_h high), left-aligned.
    void image(HPDF_Image im, float max_w, float max_h) {
        if (!ok() || im == nullptr) return;
        const float w0 = static_cast<float>(HPDF_Image_GetWidth(im));
        const float h0 = static_cast<float>(HPDF_Image_GetHeight(im));
        if (w0 <= 0 || h0 <= 0) return;
        // The 1.0 keeps small pictures from being enlarged. A picture of 1000 x 500 in a box of
        // 515 x 400 gets min(1, 0.515, 0.8) = 0.515 and is drawn 515 x 257.5.
        const float scale = std::min({1.0f, max_w / w0, max_h / h0});
        const float w = w0 * scale, h = h0 * scale;
        need(h + 4);
        // The cursor goes down first because DrawImage takes the lower left corner.
        y_ -= h;
        HPDF_Page_DrawImage(page_, im, kLeft, y_, w, h);
        y_ -= 4;
    }
    void jpeg(const std::vector<uint8_t> &bytes, float max_w, float max_h) {
        if (!ok() || bytes.empty()) return;
        image(HPDF_LoadJpegImageFromMem(doc_, bytes.data(), static_cast<HPDF_UINT>(bytes.size())),
              max_w, max_h);
    }
    void png_file(const std::string &path, float max_w, float max_h) {
        if (!ok()) return;
        image(HPDF_LoadPngImageFromFile(doc_, path.c_str()), max_w, max_h);
    }
    // A picture given as the bytes of an 8-bit RGB PNG that is not interlaced (a chart drawn
    // for the sheet): its compressed rows go into the PDF as they are, under the PNG predictors
    // the PDF's Flate filter knows, so nothing is decompressed or compressed again. Another PNG
    // is decoded by libharu.
    void png(const std::vector<uint8_t> &bytes, float max_w, float max_h) {
        if (!ok() || bytes.empty()) return;
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> rows;
        HPDF_Image im = nullptr;
        if (sheet_png_rows(bytes, &width, &height, &rows)) im = flate_rgb(width, height, rows);
        // Also reached when flate_rgb fails, so libharu's decoder gets its turn then too.
        if (im == nullptr)
            im = HPDF_LoadPngImageFromMem(doc_, bytes.data(), static_cast<HPDF_UINT>(bytes.size()));
        image(im, max_w, max_h);
    }

    bool save(const char *path) {
        if (!ok()) return false;
        // A document without any drawing still gets one empty page.
        if (page_ == nullptr) new_page();
        return HPDF_SaveToFile(doc_, path) == HPDF_OK && error_.status == HPDF_OK;
    }

  private:
    // An image XObject of 8-bit RGB rows compressed as a PNG compresses them (a filter byte
    // before each row). libharu writes a stream without a filter of its own as it is and drops
    // a Filter entry of the dictionary at the write, so that entry is written after the
    // dictionary's others.
    HPDF_Image flate_rgb(uint32_t width, uint32_t height, const std::vector<uint8_t> &rows) {
        // Made straight from libharu's internal structures, as its public image loaders take a
        // whole picture file or raw samples. The object is registered in the document's xref and
        // freed with the document.
        HPDF_Dict im = HPDF_DictStream_New(doc_->mmgr, doc_->xref);
        HPDF_Dict parms = im != nullptr ? HPDF_Dict_New(doc_->mmgr) : nullptr;
        if (parms == nullptr) return nullptr;
        // Marks the dictionary as an XObject, the class libharu expects of a picture it is to
        // draw.
        im->header.obj_class |= HPDF_OSUBCLASS_XOBJECT;
        // The rows are a zlib stream already; with a filter set here libharu would compress them
        // once more.
        im->filter = HPDF_STREAM_FILTER_NONE;
        im->write_fn = [](HPDF_Dict, HPDF_Stream out) -> HPDF_STATUS {
            return HPDF_Stream_WriteStr(out, "/Filter /FlateDecode\012");
        };
        // The statuses are added up, as HPDF_OK is 0: a sum other than 0 tells that a step failed,
        // not which one.
        HPDF_STATUS rc = HPDF_Dict_AddName(im, "Type", "XObject");
        rc += HPDF_Dict_AddName(im, "Subtype", "Image");
        rc += HPDF_Dict_AddNumber(im, "Width", width);
        rc += HPDF_Dict_AddNumber(im, "Height", height);
        rc += HPDF_Dict_AddName(im, "ColorSpace", "DeviceRGB");
        rc += HPDF_Dict_AddNumber(im, "BitsPerComponent", 8);
        rc += HPDF_Dict_Add(im, "DecodeParms", parms);
        // 15 stands for the PNG predictors, with the kind named by the byte before each row.
        // Colors, bits and columns give the reader the row length: 800 pixels make 1 + 3 * 800 =
        // 2401 bytes.
        rc += HPDF_Dict_AddNumber(parms, "Predictor", 15);
        rc += HPDF_Dict_AddNumber(parms, "Colors", 3);
        rc += HPDF_Dict_AddNumber(parms, "BitsPerComponent", 8);
        rc += HPDF_Dict_AddNumber(parms, "Columns", width);
        rc += HPDF_Stream_Write(im->stream, rows.data(), static_cast<HPDF_UINT>(rows.size()));
        return rc == HPDF_OK ? im : nullptr;
    }

    static std::string cp1250(const std::string &utf8) {
        const std::string cut = utf8.substr(0, kSheetTextMax);
        // A character takes one byte in CP1250 and at least one in UTF-8, so the input length and
        // a terminator are enough.
        std::string out(cut.size() + 1, '\0');
        out.resize(string_utf8_to_cp1250(cut.c_str(), out.data(), out.size()));
        return out;
    }

    void new_page() {
        page_ = HPDF_AddPage(doc_);
        if (page_ == nullptr) return;
        HPDF_Page_SetWidth(page_, kPageW);
        HPDF_Page_SetHeight(page_, kPageH);
        y_ = kPageTop;
        ++pages_;
    }

    float width(const std::string &text, float size, bool bold) {
        // TextWidth measures with the page's current font, so the font is set first. A page must
        // exist, which is why wrap calls need before it measures.
        HPDF_Page_SetFontAndSize(page_, bold ? bold_ : normal_, size);
        return HPDF_Page_TextWidth(page_, text.c_str());
    }

    void put_line(const std::string &line, float size, bool bold, float indent) {
        need(size * 1.4f);
        y_ -= size * 1.4f;
        HPDF_Page_BeginText(page_);
        HPDF_Page_SetFontAndSize(page_, bold ? bold_ : normal_, size);
        HPDF_Page_TextOut(page_, kLeft + indent, y_, line.c_str());
        HPDF_Page_EndText(page_);
    }

    // Greedy wrapping at blanks; a word wider than the column is cut where it fills it.
    void wrap(const std::string &text, float size, bool bold, float indent) {
        need(size * 1.4f);
        const float room = kRight - kLeft - indent;
        std::string line;
        size_t i = 0;
        while (i < text.size()) {
            size_t j = text.find(' ', i);
            if (j == std::string::npos) j = text.size();
            std::string word = text.substr(i, j - i);
            i = j + 1;
            std::string candidate = line.empty() ? word : line + " " + word;
            if (width(candidate, size, bold) <= room) {
                // A double blank yields an empty word, so it is kept within a line, while blanks
                // at the start of a line vanish.
                line = std::move(candidate);
                continue;
            }
            if (!line.empty()) put_line(line, size, bold, indent);
            line.clear();
            // A word wider than the column is cut to three quarters until it fits, as 100, 75, 56,
            // 42 characters. The piece is at least one character long, so the loop ends even in a
            // very narrow column.
            while (!word.empty() && width(word, size, bold) > room) {
                size_t n = word.size();
                while (n > 1 && width(word.substr(0, n), size, bold) > room)
                    n = n * 3 / 4;
                put_line(word.substr(0, n), size, bold, indent);
                word.erase(0, n);
            }
            line = word;
        }
        // Runs for an empty text too, which keeps blank lines in notes.
        put_line(line, size, bold, indent);
    }

    sheet_pdf_error error_;
    HPDF_Doc doc_ = nullptr;
    HPDF_Font normal_ = nullptr, bold_ = nullptr;
    HPDF_Page page_ = nullptr;
    // Distance from the page's bottom edge to where the content so far ends.
    float y_ = kPageTop;
    int pages_ = 0;
};

// The label function has the first word; when it is unset or returns an empty string, the part
// after the first '/' is used: "a/b/c" gives "b/c".
std::string sheet_label(const vqxs_sheet_t *work, const std::string &table) {
    if (work->label) {
        std::string l = work->label(table.c_str());
        if (!l.empty()) return l;
    }
    const size_t slash = table.find('/');
    return slash == std::string::npos ? table : table.substr(slash + 1);
}

std::string sheet_value_text(const sheet_series &s, const uint8_t *cell) {
    // The "-" is also a signal: sheet_render_variable leaves out the unit when it sees it.
    if (!vqxdb_value_is_valid(cell, &s.info)) return "-";
    char buf[64];
    vqxdb_value_format(cell, &s.info, buf, sizeof buf, ',', 0, 0);
    return buf;
}

series_mkt_t sheet_mkt(const vqxs_sheet_t *work) {
    return {work->mkt_activation_energy, work->mkt_gas_constant};
}

void sheet_render_variable(sheet_pdf &pdf, const vqxs_sheet_t *work, const sheet_def &def,
                           const std::string &name, const sheet_series &s) {
    // Keeps the heading together with what follows: the gap of 6, a heading line of 15.4 and a
    // text line of 12.6 make 34 points.
    pdf.need(40);
    pdf.gap(6);
    pdf.paragraph(sheet_label(work, name), 11, true);
    if (!s.found) {
        pdf.paragraph("Brak danych", 9, false, 10);
        return;
    }
    if (def.statistics) {
        const series_mkt_t mkt = sheet_mkt(work);
        char line[1024];
        if (vqxs_chart_statistics_text(&mkt, s.info_text.c_str(), s.points.data(), s.points.size(),
                                       line, sizeof line))
            pdf.paragraph(line, 9, false, 10);
        else
            pdf.paragraph("Brak pomiarów", 9, false, 10);
    }
    if (def.db) {
        pdf.row({{10, "Czas"}, {150, "Wartość"}}, 9, true);
        for (const vqxs_chart_point_t &p : s.points) {
            std::string v = sheet_value_text(s, p.cell);
            if (v != "-" && !s.unit.empty()) v += " " + s.unit;
            pdf.row({{10, sheet_time_text(p.time)}, {150, v}}, 9, false);
        }
        if (s.points.empty()) pdf.paragraph("Brak pomiarów", 9, false, 10);
    }
}

// The graph's chart file in the images folder's "temp" folder, drawn when it is missing (charts
// of equal content share one file); empty with a log line when it cannot be made. A chart drawn
// here leaves the file's bytes in png (else png is empty and the file holds the picture).
std::string sheet_chart_file(const vqxs_sheet_t *work, const sheet_graph &graph,
                             const std::map<std::string, sheet_series> &series, int32_t from,
                             int32_t to, std::vector<uint8_t> *png) {
    png->clear();
    if (work->images_dir.empty()) return {};
    vqxs_chart_t chart;
    vqxs_chart_init(&chart, VQXS_SHEET_CHART_WIDTH, VQXS_SHEET_CHART_HEIGHT, from, to);
    int rc = 0;
    for (const std::string &n : graph.vars) {
        auto it = series.find(n);
        // Tables missing from the database are left out of the chart, and the others are still
        // drawn.
        if (it == series.end() || !it->second.found) continue;
        const sheet_series &s = it->second;
        rc = vqxs_chart_add(&chart, sheet_label(work, n).c_str(), s.info_text.c_str(),
                            s.points.data(), s.points.size(), vqxs_chart_next_color(&chart, 1, 0));
        if (rc != 0) break;
    }
    char name[VQXS_CHART_NAME_SIZE];
    // The name is taken after the series were added, since it depends on the chart's content.
    if (rc == 0) rc = vqxs_chart_file_name(&chart, name, sizeof name);
    std::string file;
    if (rc == 0) {
        file = work->images_dir + "/temp/" + name + ".png";
        std::error_code ec;
        // An existing file is not drawn again; png stays empty then, and the caller loads the
        // picture by its path.
        if (!fs::exists(file, ec)) {
            const series_mkt_t mkt = sheet_mkt(work);
            rc = vqxs_chart_save(&chart, &mkt, VQXS_CHART_PNG, file.c_str(), nullptr, png);
        }
    }
    vqxs_chart_destroy(&chart);
    if (rc != 0) {
        png->clear();
        vqxs_log(SYS_LOG_WARNING, "report sheet: a graph cannot be drawn (%d)", rc);
        return {};
    }
    return file;
}

} // namespace

// Works in two phases: all data is read under the cache hold, then the document is drawn from the
// copies. work receives the range used, the reading time and the page count. The caller must keep
// the tree from changing during the call.
int vqxs_sheet_generate(vqxs_sheet_t *work, const cfg_node_t *tree, uint32_t id, const char *path) {
    if (work == nullptr || tree == nullptr || path == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "report sheet: no sheet");
    const cfg_node_t *node = sheet_find(tree, id);
    if (node == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "report sheet %u: no such sheet", id);
    const sheet_def def = sheet_read(tree, node);
    const std::vector<std::string> tables = vqxs_sheet_tables(tree, node);

    // The stored data of every variable over the range.
    std::map<std::string, sheet_series> series;
    vqxdb_t *db = sheet_db(work);
    int32_t earliest = -1, latest = -1;
    const uint64_t read_start = sys_tick_us();
    if (db->ops != nullptr) {
        // With NOWAIT a busy cache ends the call with the hold's status instead of waiting.
        // Returning early from this block gives the hold up through its destructor.
        vqxs::db_cache_hold hold(db, VQXS_DB_LOCK_NOWAIT);
        if (hold.status() != 0) return hold.status();
        // Comes before the range, because open ends and the whole-span kinds need the stored
        // times. Tables without data give -1, replaced by 0 and now.
        sheet_span(db, tables, &earliest, &latest);
        if (earliest < 0) earliest = 0;
        if (latest < 0) latest = static_cast<int32_t>(sys_time_now());
        vqxs_sheet_range(def.span, def.time_from, def.time_to, earliest, latest, &work->from,
                         &work->to);
        for (const std::string &n : tables) {
            int rc = sheet_read_series(db, n, work->from, work->to, &series[n]);
            if (rc != 0) return rc;
        }
        // Released by hand so that its result can be returned, and before the drawing, which needs
        // the cache no longer.
        int rc = hold.release();
        if (rc != 0) return rc;
    } else {
        vqxs_sheet_range(def.span, def.time_from, def.time_to, 0,
                         static_cast<int32_t>(sys_time_now()), &work->from, &work->to);
    }
    work->read_us = sys_tick_us() - read_start;

    sheet_pdf pdf;
    if (def.logo) {
        const std::string file = sheet_logo_path(work->images_dir, def.logo_file);
        if (!file.empty()) {
            pdf.jpeg(vqxs_sheet_logo_jpeg(sheet_file_bytes(file, kSheetLogoMaxBytes),
                                          def.logo_file.c_str()),
                     200, 80);
        }
    }
    if (!def.title.empty()) {
        pdf.paragraph(def.title, 16, true);
        pdf.gap(4);
    }
    if (!def.header_notes.empty()) {
        pdf.paragraph(def.header_notes, 10, false);
        pdf.gap(4);
    }
    // An unknown span is shown as kind 0, in line with the default branch of vqxs_sheet_range.
    const int kind = def.span >= 0 && def.span < VQXS_SHEET_SPAN_KINDS ? def.span : 0;
    pdf.paragraph("Zakres czasu: " + vqxs_sheet_range_text(kind, work->from, work->to), 10, false);
    // The computed ends, unless the kind's text already gives them.
    if (kind != 1)
        pdf.paragraph(sheet_time_text(work->from) + " - " + sheet_time_text(work->to), 10, false);
    pdf.rule();
    // Without a data cache the map is empty; operator[] then adds an entry with found false, which
    // prints "Brak danych".
    for (const sheet_var &v : def.vars)
        sheet_render_variable(pdf, work, def, v.name, series[v.name]);
    for (size_t g = 0; g < def.graphs.size(); ++g) {
        // Avoids a graph heading alone at the foot of a page.
        pdf.need(60);
        pdf.gap(8);
        pdf.paragraph("Wykres " + std::to_string(g + 1), 11, true);
        std::vector<uint8_t> png;
        const std::string file =
            sheet_chart_file(work, def.graphs[g], series, work->from, work->to, &png);
        // A chart just drawn is taken from memory, one already on disk is loaded from its file.
        // When neither is there, the heading stays without a picture.
        if (!png.empty())
            pdf.png(png, kRight - kLeft, 400);
        else if (!file.empty())
            pdf.png_file(file, kRight - kLeft, 400);
    }
    if (!def.footer_notes.empty()) {
        pdf.gap(8);
        pdf.paragraph(def.footer_notes, 10, false);
    }
    work->pages = pdf.pages();
    // A partly written file is removed, so a path that exists after a failure cannot be mistaken
    // for a report.
    if (!pdf.save(path)) {
        ::unlink(path);
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE,
                              "report sheet %u: cannot write the PDF file", id);
    }
    // Counted again because save may have added the first page.
    work->pages = pdf.pages();
    return 0;
}

// ---- ready-made sheets ----

namespace {

cfg_node_t *sheet_new_item(cfg_node_t *tree) {
    cfg_node_t *section = cfg_add_node(tree, nullptr, "sheet");
    return section != nullptr ? cfg_add_node_unique(tree, section) : nullptr;
}

// The rc chain stops at the first key that cannot be set. The title is set to the name and the
// logo is off; vqxs_sheet_create_default changes both afterwards.
int sheet_defaults(cfg_node_t *tree, cfg_node_t *s, uint32_t id, const char *name, int span) {
    int rc = cfg_set_uint(tree, s, "id", id);
    if (rc == 0) rc = cfg_set_string(tree, s, "name", name);
    if (rc == 0) rc = cfg_set_string(tree, s, "title", name);
    if (rc == 0) rc = cfg_set_int(tree, s, "logo_enable", 0);
    if (rc == 0) rc = cfg_set_int(tree, s, "time_span", span);
    if (rc == 0) rc = cfg_set_int(tree, s, "time_from", 0);
    if (rc == 0) rc = cfg_set_int(tree, s, "time_to", 0);
    if (rc == 0) rc = cfg_set_int(tree, s, "var_statistics", 1);
    if (rc == 0) rc = cfg_set_int(tree, s, "var_db", 0);
    return rc != 0 ? vqxs_error_no_memory() : 0;
}

// The variables in order and one graph per six of them.
int sheet_add_tables(cfg_node_t *tree, cfg_node_t *s, const std::vector<std::string> &tables) {
    cfg_node_t *vars = cfg_add_node(tree, s, "var");
    // Without tables no empty "graph" section is made. The sheet itself then just serves to pass
    // the null test, as the loop does not run.
    cfg_node_t *graphs = tables.empty() ? s : cfg_add_node(tree, s, "graph");
    if (vars == nullptr || graphs == nullptr) return vqxs_error_no_memory();
    cfg_node_t *graph_vars = nullptr;
    for (size_t i = 0; i < tables.size(); ++i) {
        cfg_node_t *v = cfg_add_node_unique(tree, vars);
        if (v == nullptr || cfg_set_string(tree, v, "var_name", tables[i].c_str()) != 0 ||
            cfg_set_int(tree, v, "var_type", VQXDB_TYPE_DATA) != 0 ||
            cfg_set_int(tree, v, "var_pos", static_cast<int>(i)) != 0)
            return vqxs_error_no_memory();
        // A new graph starts at each multiple of six. Eight tables give graph 0 with positions 0
        // to 5 and graph 1 with 0 and 1, gapless as sheet_list needs them.
        if (i % VQXS_SHEET_GRAPH_VARS == 0) {
            cfg_node_t *g = cfg_add_node_unique(tree, graphs);
            if (g == nullptr ||
                cfg_set_int(tree, g, "graph_pos", static_cast<int>(i / VQXS_SHEET_GRAPH_VARS)) != 0)
                return vqxs_error_no_memory();
            graph_vars = cfg_add_node(tree, g, "graph_var");
            if (graph_vars == nullptr) return vqxs_error_no_memory();
        }
        cfg_node_t *gv = cfg_add_node_unique(tree, graph_vars);
        if (gv == nullptr || cfg_set_string(tree, gv, "graph_var_name", tables[i].c_str()) != 0 ||
            cfg_set_int(tree, gv, "graph_var_type", VQXDB_TYPE_DATA) != 0 ||
            cfg_set_int(tree, gv, "graph_var_pos", static_cast<int>(i % VQXS_SHEET_GRAPH_VARS)) !=
                0)
            return vqxs_error_no_memory();
    }
    return 0;
}

// The measurement tables below prefix + "/", in natural name order. The caller holds the cache
// lock.
std::vector<std::string> sheet_tables_below(vqxdb_t *db, const std::string &prefix) {
    std::vector<std::string> out;
    // The slash keeps "dev1" from also taking the tables of "dev10".
    const std::string p = prefix + "/";
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_find_prefix(db, VQXDB_TYPE_DATA, p.c_str(), &it);
         t != nullptr; t = vqxdb_table_next(db, &it)) {
        // The iterator may run on past the prefix, so the first table that does not match ends the
        // loop.
        if (t->type != VQXDB_TYPE_DATA || strncmp(t->name, p.c_str(), p.size()) != 0) break;
        out.emplace_back(t->name);
    }
    // Natural order puts "t2" before "t10", which decides the order of the variables and which
    // tables share a graph.
    std::sort(out.begin(), out.end(), [](const std::string &a, const std::string &b) {
        return string_compare_natural(a.c_str(), b.c_str(), nullptr) < 0;
    });
    return out;
}

// The tables the reader may see (asked after the cache lock is released: the question may take
// the configuration mutex, which comes before the cache lock).
std::vector<std::string> sheet_visible(const vqxs_sheet_t *work, std::vector<std::string> tables) {
    if (work->table_visible)
        std::erase_if(tables,
                      [&](const std::string &n) { return !work->table_visible(n.c_str()); });
    return tables;
}

} // namespace

int vqxs_sheet_create_default(cfg_node_t *tree) {
    cfg_node_t *s = sheet_new_item(tree);
    if (s == nullptr) return vqxs_error_no_memory();
    int rc =
        sheet_defaults(tree, s, VQXS_SHEET_NEW_ID, VQXS_SHEET_NEW_NAME, VQXS_SHEET_SPAN_DEFAULT);
    // Must follow sheet_defaults, which would overwrite both keys. sheet_read still treats the
    // logo as off until a file name is stored.
    if (rc == 0 &&
        (cfg_set_string(tree, s, "title", "") != 0 || cfg_set_int(tree, s, "logo_enable", 1) != 0))
        rc = vqxs_error_no_memory();
    return rc;
}

int vqxs_sheet_create_for_device(vqxs_sheet_t *work, uint32_t device, cfg_node_t *tree) {
    vqxs_device_t *d = vqxs_device_find(work->devices, device);
    // An unknown device is no error: 0 comes back with nothing added, so the caller has to look
    // for the sheet in the tree.
    if (d == nullptr || d->db_name == nullptr || d->name == nullptr) return 0;
    std::vector<std::string> tables;
    vqxdb_t *db = sheet_db(work);
    // Without a data cache the sheet is still made, just with no variables or graphs.
    if (db->ops != nullptr) {
        vqxs::db_cache_hold hold(db, VQXS_DB_LOCK_NOWAIT);
        if (hold.status() != 0) return hold.status();
        tables = sheet_tables_below(db, d->db_name);
        int rc = hold.release();
        if (rc != 0) return rc;
    }
    tables = sheet_visible(work, std::move(tables));
    cfg_node_t *s = sheet_new_item(tree);
    if (s == nullptr) return vqxs_error_no_memory();
    // Kind 7 is the last 86400 seconds, and the sheet's id is the device's number.
    int rc = sheet_defaults(tree, s, device, d->name, 7);
    return rc != 0 ? rc : sheet_add_tables(tree, s, tables);
}

int vqxs_sheet_create_for_info_pack(vqxs_sheet_t *work, uint32_t pack, const char *table,
                                    cfg_node_t *tree) {
    if (table == nullptr || table[0] == '\0')
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "info pack %u: no table", pack);
    vqxdb_t *db = sheet_db(work);
    if (db->ops == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "info pack %u: no data cache", pack);
    // The record is read through field descriptions looked up by name; a missing one ends the call
    // before the cache is taken.
    const vqxdb_type_row_t *row = vqxdb_type_row(VQXDB_TYPE_INFO_PACK);
    const vqxdb_field_t *f_id = vqxdb_type_field(row, "id");
    const vqxdb_field_t *f_from = vqxdb_type_field(row, "time_from");
    const vqxdb_field_t *f_to = vqxdb_type_field(row, "time_to");
    if (f_id == nullptr || f_from == nullptr || f_to == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "info pack: no record layout");

    vqxs::db_cache_hold hold(db, VQXS_DB_LOCK_NOWAIT);
    if (hold.status() != 0) return hold.status();
    vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_INFO_PACK, table);
    if (t == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "info pack %u: no table <%s>", pack,
                              table);
    list_t list;
    list_init(&list, true);
    int rc = vqxdb_table_read(db, t, 0, 0, &list, nullptr);
    bool found = false;
    int64_t from = 0, to = 0;
    // The walk goes on after a match, so of several records with this id the last one gives the
    // times.
    for (list_node_t *node = list_first(&list); rc == 0 && node != nullptr;) {
        const void *rec = list_next(&list, &node);
        if (static_cast<uint32_t>(vqxdb_field_get(f_id, rec)) != pack) continue;
        found = true;
        from = vqxdb_field_get(f_from, rec);
        to = vqxdb_field_get(f_to, rec);
    }
    list_destroy(&list);
    if (rc != 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE,
                              "info pack %u: cannot read table <%s> (%d)", pack, table, rc);
    if (!found)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "info pack %u: not in <%s>", pack,
                              table);
    // Listed under the same hold as the record, so both come from one state of the cache.
    std::vector<std::string> tables = sheet_tables_below(db, table);
    rc = hold.release();
    if (rc != 0) return rc;
    tables = sheet_visible(work, std::move(tables));

    cfg_node_t *s = sheet_new_item(tree);
    if (s == nullptr) return vqxs_error_no_memory();
    const std::string name = "Zestaw " + std::to_string(pack);
    // Kind 1 uses the two stored ends, which are set just below over the zeros written here.
    rc = sheet_defaults(tree, s, VQXS_SHEET_NEW_ID, name.c_str(), 1);
    // An open pack (no end yet) runs to the latest stored time.
    if (rc == 0 && (cfg_set_int(tree, s, "time_from", static_cast<int>(from)) != 0 ||
                    cfg_set_int(tree, s, "time_to", to > 0 ? static_cast<int>(to) : -1) != 0))
        rc = vqxs_error_no_memory();
    return rc != 0 ? rc : sheet_add_tables(tree, s, tables);
}
