// The panels' logging memory: the record parser on images built bit by bit, and request 8's
// window and sweep over the scripted fake channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ahex/panel.h"
#include "ahex/zt645.h"
#include "ahex/zt647.h"
#include "ahex_test.h"

namespace {

// Checks how the logging memory becomes records, in two layers. The PanelLogParse tests build page
// images in memory and give them to the parser, with no driver involved. The PanelLog tests run
// the ZT645 driver over a scripted channel on which each page state and page read must be expected
// in order, and look at the page window, the reported progress and the list handed out. This
// constant is the parser's default "now", late enough that its limit on future records drops none
// of the small times used here.
constexpr uint32_t k_far_future = 4000000000u;

using bytes_t = std::vector<uint8_t>;

// An image of `pages` erased pages with the given page contents from byte 0 (marker first).
bytes_t image(size_t pages, const std::vector<std::pair<size_t, bytes_t>> &contents) {
    // 0xFF is the erased state, so whatever a test leaves out reads as empty memory. Contents have
    // to fit their page of 256 bytes, since the copy does not stop at the page's end.
    bytes_t img(pages * 256, 0xFF);
    for (const auto &c : contents) std::copy(c.second.begin(), c.second.end(), img.begin() + long(c.first * 256));
    return img;
}

// Joins marker, headers and records into one page's bytes. Order is the caller's concern: the
// marker comes first and each header precedes its records.
bytes_t cat(std::initializer_list<bytes_t> parts) {
    bytes_t out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Calls the parser twice, as a caller with a buffer has to: without an output it returns the count
// to allocate, with one it returns the number stored. The second number can be smaller because
// records too far ahead are dropped then, hence the final resize.
std::vector<panel_log_record_t> parse(const bytes_t &img, bool zt647, uint32_t now = k_far_future) {
    const auto variant = zt647 ? panel_log_variant::zt647 : panel_log_variant::zt645;
    const uint32_t count = panel_log_parse(img.data(), img.size(), variant, false, now, nullptr, nullptr);
    std::vector<panel_log_record_t> out(count);
    const uint32_t kept =
        panel_log_parse(img.data(), img.size(), variant, false, now, out.data(), nullptr);
    out.resize(kept);
    return out;
}

// Flags: bit 5 T2, bit 4 clear P, bit 3 clear RH, bit 2 clear T1, bits 2-1 = 01 wide, bit 0 fine.
constexpr uint8_t k_t1_tenths = 0x98, k_t1_wide = 0x9A, k_t1_fine = 0x99, k_all_wide_fine = 0xA3;

TEST(PanelLogParse, RecordsOfEveryEncoding) {
    using ahex_test::log_header;
    using ahex_test::log_record;
    // Fields in the order of the short rows below. T1 has no flags here, because the loop expects
    // it logged and valid in each record.
    struct expect_t {
        uint32_t seconds;
        int32_t t1;
        uint8_t t2_logged, t2_invalid, p_logged, rh_logged, fine;
        int32_t t2, p;
        uint16_t rh;
    };
    // T1 is expected in hundredths whatever its encoding: 215 tenths give 2150, while 6000 in the
    // fine form gives 6000 - 4000 = 2000 directly. Channels follow each other as RH, P, T1, T2,
    // each with an invalid bit before its value. In the full row T2 has that bit set and its 2345
    // is still handed out.
    struct row {
        const char *name;
        bytes_t img;
        bool zt647;
        std::vector<expect_t> records;
    } rows[] = {
        {"the two records of the example bytes",
         image(2, {{0, {0, 0x98, 0, 0, 0x0E, 0x10, 0, 0x0A, 0x06, 0xB8, 0x3E, 0x70}}}), false,
         {{3600, 2150, 0, 0, 0, 0, 0, 0, 0, 0}, {4200, -500, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"the same on the other panel",
         image(2, {{0, {1, 0x98, 0, 0, 0x0E, 0x10, 0, 0x0A, 0x06, 0xB8, 0x3E, 0x70}}}), true,
         {{3600, 2150, 0, 0, 0, 0, 0, 0, 0, 0}, {4200, -500, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"a second header of the same time continues the series",
         image(1, {{0, cat({{0}, log_header(k_t1_tenths, 3600, 10), log_record({{0, 1}, {215, 11}}),
                            log_header(k_t1_tenths, 3600, 10),
                            log_record({{0, 1}, {0x7FF & uint32_t(-50), 11}})})}}),
         false,
         {{3600, 2150, 0, 0, 0, 0, 0, 0, 0, 0}, {4200, -500, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"wide and fine, every channel",
         image(1, {{0, cat({{0}, log_header(k_all_wide_fine, 60, 1),
                            log_record({{0, 1}, {456, 10}, {0, 1}, {10132, 14}, {0, 1},
                                        {0x1FFFF & uint32_t(-1234), 17}, {1, 1}, {2345, 17}})})}}),
         false, {{60, -1234, 1, 1, 1, 1, 1, 2345, 10132, 456}}},
        {"wide only: 14-bit tenths",
         image(1, {{0, cat({{0}, log_header(k_t1_wide, 0, 1),
                            log_record({{0, 1}, {0x3FFF & uint32_t(-50), 14}})})}}),
         false, {{0, -500, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"fine only: 14 bits less 4000",
         image(1, {{0, cat({{0}, log_header(k_t1_fine, 0, 1), log_record({{0, 1}, {6000, 14}})})}}),
         false, {{0, 2000, 0, 0, 0, 0, 1, 0, 0, 0}}},
        {"a page marked 5 is skipped whole",
         image(3, {{0, {0, 0x98, 0, 0, 0x0E, 0x10, 0, 0x0A, 0x06, 0xB8}},
                   {1, {5, 0x98, 0, 0, 0x0E, 0x10, 0, 0x0A, 0x06, 0xB8}}}),
         false, {{3600, 2150, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"later pages in order of time",
         image(3, {{2, cat({{1}, log_header(k_t1_tenths, 60, 1), log_record({{0, 1}, {1, 11}})})},
                   {0, cat({{1}, log_header(k_t1_tenths, 120, 1), log_record({{0, 1}, {2, 11}})})}}),
         false,
         {{60, 10, 0, 0, 0, 0, 0, 0, 0, 0}, {120, 20, 0, 0, 0, 0, 0, 0, 0, 0}}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        const auto out = parse(r.img, r.zt647);
        ASSERT_EQ(r.records.size(), out.size());
        // The size was asserted equal above, so indexing both lists is in range.
        for (size_t i = 0; i < out.size(); i++) {
            const expect_t &e = r.records[i];
            const panel_log_record_t &o = out[i];
            EXPECT_EQ(ahex_test::k_panel_epoch + e.seconds, o.time) << i;
            EXPECT_EQ(1, o.t1_logged) << i;
            EXPECT_EQ(0, o.t1_invalid) << i;
            EXPECT_EQ(e.t1, o.t1) << i;
            EXPECT_EQ(e.t2_logged, o.t2_logged) << i;
            EXPECT_EQ(e.t2_invalid, o.t2_invalid) << i;
            EXPECT_EQ(e.t2, o.t2) << i; // unlogged values read 0
            EXPECT_EQ(e.p_logged, o.p_logged) << i;
            EXPECT_EQ(e.p, o.p) << i;
            EXPECT_EQ(e.rh_logged, o.rh_logged) << i;
            EXPECT_EQ(e.rh, o.rh) << i;
            EXPECT_EQ(e.fine, o.fine) << i;
        }
    }
}

// The ZT643v3 logs T1 and RH only: bit 4 of a header, P on the twin panels, means nothing there.
TEST(PanelLogParse, Zt643v3WideHighResolutionAndRepeatedHeader) {
    using ahex_test::log_header;
    // 28, 119, 236, 184 are the bits 0, 0, 455 in 10 bits, 0, -1234 in 17 bits and two bits of
    // padding. In the second record the bit before RH is set, which makes RH invalid while T1
    // still reads 2000.
    const bytes_t img = image(
        2, {{0, cat({{1}, log_header(0x83, 60, 1), {28, 119, 236, 184}, log_header(0x83, 60, 1),
                     {64, 0, 31, 64}})}});
    // Room for four records where two are expected. The count pass is skipped here and the parser
    // is not told the size, so the buffer must be large enough from the start.
    std::vector<panel_log_record_t> out(4);
    const uint32_t n = panel_log_parse(img.data(), img.size(), panel_log_variant::zt643v3, false,
                                       k_far_future, out.data(), nullptr);
    ASSERT_EQ(2u, n);
    EXPECT_EQ(ahex_test::k_panel_epoch + 60, out[0].time);
    EXPECT_EQ(-1234, out[0].t1);
    EXPECT_EQ(1, out[0].fine);
    EXPECT_EQ(455, out[0].rh);
    EXPECT_EQ(0, out[0].p_logged);
    EXPECT_EQ(ahex_test::k_panel_epoch + 120, out[1].time); // the repeated header continues
    EXPECT_EQ(1, out[1].rh_invalid);
    EXPECT_EQ(2000, out[1].t1);
    // The twin panels read the same bytes with a pressure field.
    const uint32_t twin = panel_log_parse(img.data(), img.size(), panel_log_variant::zt645, false,
                                          k_far_future, out.data(), nullptr);
    // The buffer still holds the records of the first parse, with p_logged 0. The test for 0
    // therefore comes first, so that a parse that stored nothing is not judged by old contents.
    EXPECT_TRUE(twin == 0 || out[0].p_logged == 1);
}

// A header time past what 32 bits of server time hold: the page's records are not handed out,
// the next page's are.
TEST(PanelLogParse, HeaderTheCalendarRejectsEndsItsPage) {
    using ahex_test::log_header;
    using ahex_test::log_record;
    // 0xFFFFFF00 seconds on top of the panel's epoch overflow 32 bits. The second record on that
    // page has no header of its own, so it must go with the first.
    const bytes_t img = image(
        2, {{0, cat({{1}, log_header(k_t1_tenths, 0xFFFFFF00, 1), log_record({{0, 1}, {1, 11}}),
                     log_record({{0, 1}, {2, 11}})})},
            {1, cat({{1}, log_header(k_t1_tenths, 60, 1), log_record({{0, 1}, {3, 11}})})}});
    const auto out = parse(img, false);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(ahex_test::k_panel_epoch + 60, out[0].time);
    EXPECT_EQ(30, out[0].t1);
}

// More than 30 minutes ahead of now: dropped from the output (the count pass still counts it).
TEST(PanelLogParse, RecordsFarAheadAreDropped) {
    const bytes_t img = image(1, {{0, {0, 0x98, 0, 0, 0x0E, 0x10, 0, 0x0A, 0x06, 0xB8, 0x3E, 0x70}}});
    // The records lie at 3600 and 4200. Exactly 1800 s ahead is still kept, 1801 s is dropped: at
    // 4200 - 1801 the later one goes, and at 3600 - 1801 both do.
    struct row {
        uint32_t now;
        size_t kept;
    } rows[] = {
        {ahex_test::k_panel_epoch + 4200, 2},
        {ahex_test::k_panel_epoch + 4200 - 1800, 2},
        {ahex_test::k_panel_epoch + 4200 - 1801, 1},
        {ahex_test::k_panel_epoch + 3600 - 1801, 0},
    };
    for (const row &r : rows) {
        EXPECT_EQ(2u, panel_log_parse(img.data(), img.size(), panel_log_variant::zt645, false, r.now,
                                      nullptr, nullptr));
        EXPECT_EQ(r.kept, parse(img, false, r.now).size()) << r.now - ahex_test::k_panel_epoch;
    }
}

// The list is a member because the driver allocates its records and the release request takes it
// back. progress_ gathers the callback's values over the reads of one test.
class PanelLog : public ahex_test::channel_fixture {
  protected:
    void SetUp() override {
        channel_fixture::SetUp();
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt645_driver));
        dev_driver_open_t args{&dev_, "fake:ahex", nullptr};
        ASSERT_EQ(0, dev_zt645_driver.open(ctx_, &args));
        // Set by hand so that no identification goes out, which the script does not expect. The
        // page count stays unset too, and each test that needs one sets it.
        ctx()->link.identified = true;
    }
    // Releases through the driver after every test, including those whose read failed or handed
    // out nothing, so an empty list has to be accepted and left empty.
    void TearDown() override {
        dev_driver_request_t request = ahex_test::sized_request(ZT645_REQ_LOG_FREE, nullptr, &list_);
        EXPECT_EQ(0, dev_zt645_driver.call(ctx_, &request));
        EXPECT_EQ(0u, list_.count);
        EXPECT_EQ(nullptr, list_.records);
        dev_zt645_driver.close(ctx_);
        driver_object_destroy(&ctx_, &dev_zt645_driver);
        channel_fixture::TearDown();
    }
    panel_ctx_t *ctx() { return static_cast<panel_ctx_t *>(ctx_); }
    int read(panel_log_read_t in) {
        // Records of an earlier read are freed first, or the next read would overwrite the one
        // pointer to them.
        if (list_.records != nullptr) {
            free(list_.records);
            list_ = {};
        }
        dev_driver_request_t request = ahex_test::sized_request(PANEL_REQ_LOG_READ, &in, &list_);
        // The lambda captures nothing, so it can serve as a plain function pointer; the fixture
        // reaches it through user.
        request.callback = [](void *user, int, int value, int, int) {
            static_cast<PanelLog *>(user)->progress_.push_back(value);
            return 0;
        };
        request.user = this;
        return dev_zt645_driver.call(ctx_, &request);
    }
    // The page's state asked and, unless erased, the page read.
    void page(unsigned number, const bytes_t &bytes) {
        char data[8];
        snprintf(data, sizeof data, "%02X00", number);
        script_->expect(ahex_test::request("0410", data))
            .answer(ahex_test::line(ahex_test::page_state_text(number, bytes[0])));
        // For an erased page the state answer is enough. A driver that read it all the same would
        // send a request the script does not have.
        if (bytes[0] == 0xFF) return;
        snprintf(data, sizeof data, "%02X", number);
        script_->expect(ahex_test::request("0411", data))
            .answer(ahex_test::line(ahex_test::page_text(number, bytes.data())));
    }
    // One page with one T1 record, so a record in the result tells which page it came from.
    // page_bytes(0, 600, 15) yields time 600 and T1 150.
    static bytes_t page_bytes(uint8_t marker, uint32_t seconds, uint32_t tenths) {
        bytes_t b = cat({{marker}, ahex_test::log_header(k_t1_tenths, seconds, 1),
                         ahex_test::log_record({{0, 1}, {tenths, 11}})});
        b.resize(256, 0xFF);
        return b;
    }

    void *ctx_ = nullptr;
    panel_log_list_t list_{};
    std::vector<int> progress_;
};

TEST_F(PanelLog, NeedsThePageCount) {
    // Without a page count the window cannot wrap, so the read is refused before a byte is
    // written.
    EXPECT_EQ(87, read({0, 1, 0, 0}));
    EXPECT_EQ("", script_->written());
}

TEST_F(PanelLog, WindowWrapsAtTheLastPage) {
    ctx()->page_count = 16;
    // The script expects 15, then 0, then 1: three pages from the start page, modulo 16. The
    // erased page in the middle does not end the window.
    page(15, page_bytes(0, 600, 15));
    page(0, bytes_t(256, 0xFF));
    page(1, page_bytes(1, 60, 1));
    ASSERT_EQ(0, read({0, 1, 15, 0}));
    EXPECT_TRUE(script_->done()) << script_->report();
    ASSERT_EQ(2u, list_.count);
    // Page 15 was read first but holds the later time, so its record comes second: the list is in
    // order of time, not of reading.
    EXPECT_EQ(ahex_test::k_panel_epoch + 60, list_.records[0].time);
    EXPECT_EQ(10, list_.records[0].t1);
    EXPECT_EQ(ahex_test::k_panel_epoch + 600, list_.records[1].time);
    EXPECT_EQ(150, list_.records[1].t1);
    EXPECT_EQ(15, list_.next_page); // the page being written
    // One report of 0, then one for each page before it is counted: 0, 100 / 3 = 33 and 200 / 3 =
    // 66 in whole numbers. The erased page counts as well.
    EXPECT_EQ((std::vector<int>{0, 0, 33, 66}), progress_);
}

// A sweep of two pages a poll: nothing is handed out until the last page is in; pages already
// in the image are not asked again.
TEST_F(PanelLog, SweepSpreadOverPolls) {
    ctx()->page_count = 4;
    page(0, page_bytes(1, 60, 1));
    page(1, page_bytes(1, 120, 2));
    // The last number is the pages for one poll, the third the page to begin with. This call
    // succeeds with an empty list, so a caller must not take 0 records for an empty memory.
    ASSERT_EQ(0, read({1, 1, 0, 2}));
    EXPECT_EQ(0u, list_.count);
    EXPECT_EQ(nullptr, list_.records);
    EXPECT_EQ(0, list_.next_page);
    page(2, bytes_t(256, 0xFF));
    page(3, page_bytes(0, 180, 3));
    // The second number is 0 in the continuing call, and pages 0 and 1 are kept from the call
    // before. The three records span both polls, which shows that the image lives in the driver's
    // context between them.
    ASSERT_EQ(0, read({1, 0, 2, 2}));
    EXPECT_TRUE(script_->done()) << script_->report();
    ASSERT_EQ(3u, list_.count);
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(ahex_test::k_panel_epoch + 60 * (i + 1), list_.records[i].time);
        EXPECT_EQ(int32_t(10 * (i + 1)), list_.records[i].t1);
    }
    EXPECT_EQ(3, list_.next_page);
    // A page read that fails ends the request with its error; the image keeps what it has.
    script_->expect(ahex_test::request("0410", "0000")).time_out();
    script_->expect(ahex_test::request("0410", "0000")).time_out();
    script_->expect(ahex_test::request("0410", "0000")).time_out();
    script_->expect(ahex_test::request("0410", "0000")).time_out();
    EXPECT_EQ(1460, read({0, 1, 0, 0}));
}

} // namespace
