// When periodical reports are due: intervals from the load or the last report, the daily,
// first-of-month and Monday times in Warsaw time across the daylight-saving changes, a time
// missed while stopped and a clock set back.
#include "alarms/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include "alarms/sheet.h"
#include "common/cfg.h"
#include "common/email_message.h"

#include "local_time.h"
#include "vqx_test.h"

namespace {

// Gives epoch seconds for a wall-clock time in the zone that tz_ sets, so it belongs inside
// ReportSchedule tests, where tz_ exists before the body builds its tables.
int64_t report_local(int y, int m, int d, int h, int mi) {
    return vqx_test::local_time(y, m, d, h, mi);
}

class ReportSchedule : public ::testing::Test {
  protected:
    vqx_test::scoped_tz tz_{"Europe/Warsaw"};
};

TEST_F(ReportSchedule, NextSendingTimes) {
    // The four schedule numbers are an interval in hours, the hour, the minute and the mode: 0
    // daily, 1 first of the month, 2 Monday. A non-zero interval replaces the clock time.
    struct row {
        const char *what;
        vqxs_report_schedule_t s;
        int64_t after, next;
    };
    // Intervals count elapsed seconds, so 01:30 plus 3600 on 29 March reads 03:30. The other modes
    // count calendar days: 09:00 to 09:00 is 82800 seconds across the spring change and 90000
    // across the autumn one, and adding a fixed 86400 would land at 10:00 and at 08:00. The answer
    // lies strictly after the start: asked at 09:15 for 09:15, it is the next day's.
    const row rows[] = {
        {"hourly",
         {1, 0, 0, 0},
         report_local(2026, 3, 29, 1, 30),
         report_local(2026, 3, 29, 1, 30) + 3600},
        {"every 168 h", {168, 0, 0, 0}, 1000, 1000 + 168 * 3600},
        {"daily, later today",
         {0, 9, 15, 0},
         report_local(2026, 1, 15, 8, 0),
         report_local(2026, 1, 15, 9, 15)},
        {"daily, at the time itself",
         {0, 9, 15, 0},
         report_local(2026, 1, 15, 9, 15),
         report_local(2026, 1, 16, 9, 15)},
        // 29 March 2026 has 23 hours and 25 October 25: still 09:00 local.
        {"daily across the spring change",
         {0, 9, 0, 0},
         report_local(2026, 3, 28, 9, 0),
         report_local(2026, 3, 29, 9, 0)},
        {"daily across the autumn change",
         {0, 9, 0, 0},
         report_local(2026, 10, 24, 9, 0),
         report_local(2026, 10, 25, 9, 0)},
        // 02:30 does not exist on the spring change day: an hour later, as mktime places it.
        {"daily in the skipped hour",
         {0, 2, 30, 0},
         report_local(2026, 3, 28, 12, 0),
         report_local(2026, 3, 29, 3, 30)},
        {"monthly", {0, 6, 0, 1}, report_local(2026, 1, 1, 6, 0), report_local(2026, 2, 1, 6, 0)},
        {"monthly across the year",
         {0, 0, 0, 1},
         report_local(2026, 12, 15, 0, 0),
         report_local(2027, 1, 1, 0, 0)},
        {"monthly into the summer time",
         {0, 8, 0, 1},
         report_local(2026, 3, 10, 8, 0),
         report_local(2026, 4, 1, 8, 0)},
        {"Monday from a Sunday",
         {0, 7, 0, 2},
         report_local(2026, 3, 29, 7, 0),
         report_local(2026, 3, 30, 7, 0)},
        {"Monday from a Monday after the time",
         {0, 7, 0, 2},
         report_local(2026, 3, 30, 7, 1),
         report_local(2026, 4, 6, 7, 0)},
        {"Monday across the autumn change",
         {0, 7, 0, 2},
         report_local(2026, 10, 21, 7, 0),
         report_local(2026, 10, 26, 7, 0)},
        {"unknown mode", {0, 7, 0, 3}, 1000, -1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(vqxs_report_next(&r.s, r.after), r.next);
    }
}

TEST_F(ReportSchedule, DueFromTheLoadOrTheLastReport) {
    const vqxs_report_schedule_t hourly{1, 0, 0, 0}, daily{0, 9, 0, 0};
    const int64_t loaded = report_local(2026, 3, 2, 8, 0);
    struct row {
        const char *what;
        const vqxs_report_schedule_t *s;
        // A last of 0 means that no report has been sent yet; the load time then takes its place.
        int64_t last, now;
        bool due;
    };
    // The moment itself counts as due: with last at loaded + 5000 the next time is loaded + 8600,
    // and one second earlier is too soon. The load is at 08:00, so the first daily report falls at
    // 09:00 the same day. The catch-up sent at 12:00 on 5 March moves the next one to 09:00 on 6
    // March.
    const row rows[] = {
        {"hourly, before the first hour", &hourly, 0, loaded + 3599, false},
        {"hourly, the first hour after the load", &hourly, 0, loaded + 3600, true},
        {"hourly, an hour after the last", &hourly, loaded + 5000, loaded + 8600, true},
        {"hourly, sooner than an hour after the last", &hourly, loaded + 5000, loaded + 8599,
         false},
        // Stopped for three days: one report is due; once sent (last = now), none until the next.
        {"daily, missed while stopped", &daily, report_local(2026, 3, 2, 9, 0),
         report_local(2026, 3, 5, 12, 0), true},
        {"daily, after the catch-up", &daily, report_local(2026, 3, 5, 12, 0),
         report_local(2026, 3, 5, 23, 0), false},
        // The clock set back below the last report's time: nothing until the next time after it.
        {"daily, clock set back", &daily, report_local(2026, 3, 3, 9, 0),
         report_local(2026, 3, 3, 8, 30), false},
        {"daily, clock set back an hour after sending", &daily, report_local(2026, 3, 3, 9, 0),
         report_local(2026, 3, 3, 9, 0), false},
        {"daily, the first one after the load", &daily, 0, report_local(2026, 3, 2, 9, 0), true},
        {"daily, before the first one", &daily, 0, report_local(2026, 3, 2, 8, 59), false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(vqxs_report_due(r.s, loaded, r.last, r.now), r.due);
    }
}

} // namespace

namespace {

TEST_F(ReportSchedule, TextPartsAndTheirForms) {
    const std::vector<std::string> alarms = {"Piec: T > 80, aktywny"};
    const std::vector<std::string> warnings = {"Brak miejsca", "Zegar przestawiony"};
    // The part bits leave sections out: 0 prints both, the ALARMS bit drops the alarms even though
    // they are passed in, and both bits leave only the title line. A section that is kept but
    // empty says "brak".
    EXPECT_EQ(vqxs_report_text("Dzienny", 0, alarms, warnings),
              "Raport okresowy: Dzienny\n\nAlarmy:\nPiec: T > 80, aktywny\n\n"
              "Uwagi z serwera:\nBrak miejsca\nZegar przestawiony\n");
    EXPECT_EQ(vqxs_report_text("D", VQXS_REPORT_PART_ALARMS, alarms, {}),
              "Raport okresowy: D\n\nUwagi z serwera:\nbrak\n");
    EXPECT_EQ(vqxs_report_text("D", VQXS_REPORT_PART_ALARMS | VQXS_REPORT_PART_WARNINGS, alarms,
                               warnings),
              "Raport okresowy: D\n");

    // 160 characters, not bytes; a two-byte letter is never split.
    const std::string polish(200, 'x');
    EXPECT_EQ(vqxs_report_sms_text(polish).size(), 160u);
    std::string letters;
    for (int i = 0; i < 100; ++i)
        letters += "ż";
    // One hundred two-byte letters are 200 bytes but only 100 characters, so nothing is cut; a
    // limit of 160 bytes would have kept just 80 letters.
    EXPECT_EQ(vqxs_report_sms_text(letters).size(), 200u);
    EXPECT_EQ(vqxs_report_sms_text("krótki"), "krótki");

    // The stamp is local time, two digits each from the year to the second; the added 5 becomes
    // the final 05.
    EXPECT_EQ(vqxs_report_attachment_name("Raport", report_local(2026, 1, 2, 3, 4) + 5),
              "Raport_260102030405.pdf");
    // CR, LF and the slash each become one underscore, hence the two after "a". The name goes into
    // a mail header, where a line break would end the line.
    EXPECT_EQ(vqxs_report_attachment_name("a\r\nb/c", report_local(2026, 7, 1, 0, 0)),
              "a__b_c_260701000000.pdf");

    // State 9 lies outside 1 to 6 and gets the same words as state 2.
    struct {
        uint8_t state;
        const char *words;
    } states[] = {{1, "aktywny"},
                  {2, "zakończony"},
                  {3, "odroczony"},
                  {4, "odraczanie zakończone"},
                  {5, "aktywny, odroczony"},
                  {6, "wyłączony"},
                  {9, "zakończony"}};
    for (const auto &s : states)
        EXPECT_STREQ(vqxs_report_state_text(s.state), s.words);
}

TEST_F(ReportSchedule, MultipartBodyCarriesTheTextAndThePdf) {
    // Steps of 7 modulo 256 pass through all 256 byte values, and 1000 leaves a remainder of 1
    // when divided by 3, so the Base64 text also ends in padding.
    std::vector<uint8_t> pdf(1000);
    for (size_t i = 0; i < pdf.size(); ++i)
        pdf[i] = static_cast<uint8_t>(i * 7);
    const std::string body =
        vqxs_report_mime("Raport okresowy: Dzienny\n", pdf, "Dzienny żółty_260102030405.pdf", "b0");
    EXPECT_EQ(body.rfind("Content-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n--b0\r\n", 0), 0u);
    EXPECT_NE(body.find("Content-Disposition: attachment; filename*=UTF-8''"
                        "Dzienny%20%C5%BC%C3%B3%C5%82ty_260102030405.pdf\r\n"),
              std::string::npos);
    EXPECT_NE(body.find("UmFwb3J0IG9rcmVzb3d5OiBEemllbm55Cg==\r\n"), std::string::npos);
    EXPECT_EQ(body.substr(body.size() - 8), "--b0--\r\n");
    // Every line within 76 characters (SMTP's limit is 998); the PDF's Base64 decodes back.
    size_t start = 0, longest = 0;
    std::string pdf64;
    bool in_pdf = false;
    while (start < body.size()) {
        size_t end = body.find("\r\n", start);
        // Stops at a line without CRLF; otherwise npos + 2 would wrap to 1 and the loop would
        // start over without end.
        ASSERT_NE(end, std::string::npos);
        const std::string line = body.substr(start, end - start);
        // Header lines are exempt, as the Content-Disposition line with the encoded file name has
        // 97 characters.
        if (line.rfind("Content-", 0) != 0) longest = std::max(longest, line.size());
        // The order of these steps matters: a boundary ends the PDF part before its own line could
        // be added, and the blank line after the part's headers starts collecting from the next
        // line. The pdf64.empty() test keeps a later blank line from starting it again.
        if (line.rfind("--b0", 0) == 0) in_pdf = false;
        if (in_pdf) pdf64 += line;
        if (line.empty() && body.substr(0, start).find("application/pdf") != std::string::npos &&
            pdf64.empty())
            in_pdf = true;
        start = end + 2;
    }
    EXPECT_LE(longest, 76u);
    std::string expected(base64_encoded_size(static_cast<long>(pdf.size())), '\0');
    expected.resize(base64_encode(pdf.data(), static_cast<long>(pdf.size()), expected.data()));
    EXPECT_EQ(pdf64, expected);
}

} // namespace

namespace {

TEST_F(ReportSchedule, PdfOfTheSheetNumber) {
    const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                      ("vqx_report_" + std::to_string(getpid()) + ".pdf");
    cfg_node_t tree;
    cfg_init(&tree);
    ASSERT_EQ(cfg_parse_text(&tree, "/sheet/1\nid 70000\nname Dzienny\ntitle Dzienny\n"), 0);
    vqxs_sheet_t work;
    vqxs_sheet_init(&work);
    struct {
        int32_t id;
        bool made;
    } rows[] = {{70000, true}, {70001, false}, {0, false}, {-5, false}, {12, false}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.id);
        // Starts as the opposite of the expected value, so a call that leaves it unwritten fails
        // the row.
        bool made = !r.made;
        // An unknown sheet number is not an error here: the call still returns 0, and only made
        // and the absent file tell that there is no PDF.
        ASSERT_EQ(vqxs_report_pdf(&work, &tree, r.id, out.c_str(), &made), 0);
        EXPECT_EQ(made, r.made);
        EXPECT_EQ(std::filesystem::exists(out), r.made);
        // A PDF left from the 70000 row would make the next row's exists check fail.
        std::filesystem::remove(out);
    }
    vqxs_sheet_free(&work);
    cfg_destroy(&tree);
}

} // namespace
