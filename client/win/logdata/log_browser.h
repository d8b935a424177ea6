// What the logged-data browser (CViewLogData) shows, without its widgets: the tables of a
// document's database on pages by kind, each page appended when its first table is met in the
// catalogue, one row per table with its record count and first and last time (all device
// serial-number tables, type 25, on one row), the name filter, and the status text of a page.
//
// A row keeps the table type and the record count in fields of their own (a count of 2^24 or
// more stays whole).
//
// Threads: the user-interface thread; Refresh and the status texts take the database lock.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class CSite;
struct vqxdb_t;

// Page kinds: 1 history, 2 reports, 4 alarms, 5 info packs, 6 camera pictures, 7 notes; 0 none.
int LogBrowserKind(int32_t table_type);
unsigned LogBrowserTabCaption(int kind);
// The record count column: "% 12u", for alarm periods eleven blanks and "-".
QString LogBrowserCountText(int32_t table_type, uint32_t count);
// A time column: "-" when there are no records or no time (-1; the last time also 1).
QString LogBrowserTimeText(uint32_t count, int32_t time, bool last);

struct log_browser_row_t {
    int32_t type = 0;
    std::string name; // empty for the serial-number row
    QString display;  // the name column
    uint32_t count = 0;
    int32_t first = -1;
    int32_t last = -1;
};

struct log_browser_page_t {
    int kind = 0;
    std::vector<log_browser_row_t> rows; // in the order they were added
    bool needs_sort = false;
};

class CLogDataBrowser {
public:
    // Walks the catalogue under the database lock: 0 or the database's code (nothing changed
    // then). With a site, the first refresh always gives a notes page.
    int Refresh(CSite *site, vqxdb_t *database);
    const std::vector<log_browser_page_t> &Pages() const { return pages_; }
    // The tab index of a table type's page, or -1.
    int PageIndex(int32_t table_type) const;
    // The filter: upper-cased and trimmed; true when it changed (the caller refreshes).
    bool SetFilter(const QString &text);
    const QString &Filter() const { return filter_; }
    // Whether the database holds a latitude and a longitude history.
    bool HasGps() const { return gps_; }
    // The status text of a page under the database lock; 0 or a code.
    int StatusText(size_t page, vqxdb_t *database, QString *out) const;

private:
    log_browser_page_t *PageOf(int kind, bool create);

    std::vector<log_browser_page_t> pages_;
    QString filter_;
    bool first_refresh_ = true;
    bool gps_ = false;
};
