// The browser's pages over a data file the database layer writes in the test, with a table of
// every kind: the tabs in the order their first table is met, the rows with their counts and
// times ("-" forms, the one row of the serial-number tables), the name filter and the status
// texts of each page.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "db/table_types.h"
#include "logdata/log_browser.h"
#include "logdata/log_document.h"
#include "logdata/logdata_string_ids.h"
#include "logdata_browser_file.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace {

using namespace logdata_test;

std::vector<int> kinds(const CLogDataBrowser &b)
{
    std::vector<int> k;
    for (const auto &p : b.Pages()) k.push_back(p.kind);
    return k;
}

std::vector<std::string> names(const log_browser_page_t &p)
{
    std::vector<std::string> n;
    for (const auto &r : p.rows) n.push_back(r.display.toStdString());
    return n;
}

} // namespace

TEST_F(LogBrowserFile, PagesRowsFilterAndStatus)
{
    vqxw::message_box_script boxes;
    CDocLogDataFDB doc;
    ASSERT_TRUE(doc.on_open_document(QString::fromStdString(file)));
    CLogDataBrowser browser;
    ASSERT_EQ(browser.Refresh(nullptr, doc.GetDatabase()), 0);

    // Tabs in the order of the first table met: history (2), alarms (8), reports (13, 25), info
    // packs (23), camera pictures (26), notes (27).
    EXPECT_EQ(kinds(browser), (std::vector<int>{1, 4, 2, 5, 6, 7}));
    EXPECT_EQ(browser.PageIndex(VQXDB_TYPE_SN_LOCK), 2);
    EXPECT_EQ(browser.PageIndex(VQXDB_TYPE_INFO), -1);
    EXPECT_TRUE(browser.HasGps());
    const auto &history = browser.Pages()[0];
    EXPECT_EQ(names(history),
              (std::vector<std::string>{"Auto/lat", "Auto/lon", "Piec/T", "Piec/T", "Piec/T"}));
    EXPECT_EQ(history.rows[2].count, 2u);
    EXPECT_EQ(history.rows[2].first, kT0);
    EXPECT_EQ(history.rows[2].last, kT0 + 600);
    EXPECT_EQ(history.rows[3].type, VQXDB_TYPE_ALARM_PERIOD);
    EXPECT_EQ(LogBrowserCountText(history.rows[3].type, history.rows[3].count), "           -");
    EXPECT_EQ(LogBrowserCountText(VQXDB_TYPE_DATA, 2), "           2");

    // The serial-number tables are one row that sums them.
    const auto &reports = browser.Pages()[2];
    ASSERT_EQ(reports.rows.size(), 2u);
    const auto &sn = reports.rows[1].type == VQXDB_TYPE_SN_LOCK ? reports.rows[1] : reports.rows[0];
    EXPECT_EQ(sn.display, vqxw::load_string(vqxw::IDS_LOGDATA_SN_LOCKS));
    EXPECT_EQ(sn.count, 5u);
    EXPECT_EQ(sn.first, kT0);

    // Status texts of each page.
    QString text;
    ASSERT_EQ(browser.StatusText(1, doc.GetDatabase(), &text), 0);
    EXPECT_EQ(text, vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_STATUS_ALARMS), 1, 3));
    ASSERT_EQ(browser.StatusText(2, doc.GetDatabase(), &text), 0);
    EXPECT_EQ(text, vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_STATUS_REPORTS), 2, 2));
    ASSERT_EQ(browser.StatusText(3, doc.GetDatabase(), &text), 0);
    EXPECT_EQ(text, vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_STATUS_INFO_PACKS), 1, 2));
    ASSERT_EQ(browser.StatusText(4, doc.GetDatabase(), &text), 0);
    EXPECT_EQ(text, vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_STATUS_REPORTS), 1, 4));
    ASSERT_EQ(browser.StatusText(5, doc.GetDatabase(), &text), 0);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Ilość zmiennych: 1, ilość rekordów: 1, dane od ")))
        << text.toStdString();
    ASSERT_EQ(browser.StatusText(0, doc.GetDatabase(), &text), 0);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Ilość zmiennych: 3, ilość rekordów: 5, dane od ")))
        << text.toStdString();

    // The filter in lower case hides history rows only; clearing it brings them back.
    EXPECT_TRUE(browser.SetFilter("  piec "));
    EXPECT_FALSE(browser.SetFilter("PIEC"));
    ASSERT_EQ(browser.Refresh(nullptr, doc.GetDatabase()), 0);
    EXPECT_EQ(names(browser.Pages()[0]), (std::vector<std::string>{"Piec/T", "Piec/T", "Piec/T"}));
    EXPECT_EQ(browser.Pages()[1].rows.size(), 1u);
    EXPECT_EQ(browser.Pages()[2].rows.size(), 2u);
    EXPECT_TRUE(browser.SetFilter(""));
    ASSERT_EQ(browser.Refresh(nullptr, doc.GetDatabase()), 0);
    EXPECT_EQ(browser.Pages()[0].rows.size(), 5u);
    EXPECT_TRUE(boxes.boxes().empty());
}

// A site's cache always shows the notes page, empty, with no status text; a data file shows
// none without notes. Only type-7 and type-12 tables give no tab.
TEST(LogBrowser, ASiteCacheAlwaysHasItsNotesPage)
{
    vqx_test::temp_dir dir("browser-");
    const std::string file = (dir.path() / "bare.fdb").string();
    vqxdb_t db;
    ASSERT_TRUE(open_file(&db, file));
    ASSERT_TRUE(append(&db, VQXDB_TYPE_INFO, "info_only", nullptr, {browser_record(VQXDB_TYPE_INFO, kT0)}));
    for (const bool with_site : {false, true}) {
        CLogDataBrowser browser;
        CSite *site = with_site ? reinterpret_cast<CSite *>(uintptr_t{1}) : nullptr;
        ASSERT_EQ(browser.Refresh(site, &db), 0);
        EXPECT_EQ(kinds(browser), with_site ? std::vector<int>{7} : std::vector<int>{});
        if (with_site) {
            QString text = "x";
            EXPECT_EQ(browser.StatusText(0, &db, &text), 0);
            EXPECT_TRUE(text.isEmpty());
            EXPECT_TRUE(browser.Pages()[0].rows.empty());
        }
    }
    EXPECT_EQ(vqxdb_close(&db), 0);
}

TEST(LogBrowser, ColumnTextsAndKinds)
{
    EXPECT_EQ(LogBrowserTimeText(0, kT0, false), "-");
    EXPECT_EQ(LogBrowserTimeText(3, -1, false), "-");
    EXPECT_EQ(LogBrowserTimeText(3, 1, true), "-");
    EXPECT_NE(LogBrowserTimeText(3, 1, false), "-");
    // A count above 24 bits stays whole.
    EXPECT_EQ(LogBrowserCountText(VQXDB_TYPE_DATA, 20000000u), "    20000000");
    struct {
        int type, kind;
    } const kinds_of[] = {{2, 1}, {15, 1}, {17, 1}, {9, 2}, {25, 2}, {30, 2}, {8, 4},
                          {23, 5}, {26, 6}, {27, 7}, {7, 0}, {12, 0}, {24, 0}, {28, 0}};
    for (const auto &k : kinds_of) EXPECT_EQ(LogBrowserKind(k.type), k.kind) << k.type;
}
