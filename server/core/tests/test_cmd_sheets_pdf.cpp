// Report sheets over the client protocol on an engine of the site "Zaklad" with two devices
// ("Piec" number 12, "Kociol" number 3) and known measurements in the data cache around the
// spring daylight-saving change (Warsaw time): the PDF of command 51 as poppler's tools read it,
// its rights and temporary file, the device sheets of command 55 and the info-pack sheets of 56.
#include <gd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "alarms/chart.h"
#include "alarms/sheet.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/commands/cmd_sheets.h"
#include "core/server.h"
#include "core/site.h"
#include "core/users.h"
#include "db/record.h"
#include "db/table_types.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/registry.h"
#include "engine_home.h"
#include "local_time.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

int sheetpdf_query(vqxs_device_t *, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "SHEETPDFTEST") == 0;
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->input_count = 1;
        return 0;
    case VQXS_QUERY_CONFIG:
        return 0;
    case VQXS_QUERY_POLL:
        static_cast<vqxs_device_poll_t *>(arg)->interval_ms = 60000;
        return 0;
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

const vqxs_device_class_t g_sheetpdf_row = {"SHEETPDFTEST", sheetpdf_query};

constexpr const char *kSheetPdfTempInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
constexpr const char *kSheetPdfRhInfo = "x3.1|%|888.8|5|4|0|3e8|7fff|7fff|7";

std::string sheetpdf_u32(uint32_t v) {
    pbuf_t b;
    pbuf_init(&b);
    pbuf_put_u32(&b, v);
    std::string out(reinterpret_cast<const char *>(b.data), b.length);
    pbuf_free(&b);
    return out;
}

// A configuration text answer (command 55, 56) parsed into tree.
void sheetpdf_parse_answer(const std::string &reply, cfg_node_t *tree) {
    pbuf_t b;
    pbuf_init(&b);
    ASSERT_EQ(pbuf_assign(&b, reply.data(), static_cast<uint32_t>(reply.size())), 0);
    const char *text = nullptr;
    uint32_t len = 0;
    ASSERT_EQ(pbuf_get_string_ref(&b, &text, &len), 0);
    ASSERT_EQ(cfg_parse_text(tree, text), 0);
    pbuf_free(&b);
}

class SheetPdfCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        vqxs_user_delays_reset();
        ASSERT_EQ(vqxs_device_class_register_test(&g_sheetpdf_row), 0);
        const char *values[][3] = {
            {"site", "name", "Zaklad"},
            {"site", "alias", "Zaklad"},
            {"user/1", "login", "ola"},
            {"user/1", "id", "ola"},
            {"user/1", "rights", "r"},
            {"user/2", "login", "ala"},
            {"user/2", "id", "ala"},
            {"user/2", "rights", "a"},
            {"dev_rights/1", "user", "ola"},
            {"dev_rights/1", "device", "12"},
            {"device/1", "type", "SHEETPDFTEST"},
            {"device/1", "name", "Piec"},
            {"device/1", "id", "12"},
            {"device/1", "path", "demo:piec"},
            {"device/2", "type", "SHEETPDFTEST"},
            {"device/2", "name", "Kociol"},
            {"device/2", "id", "3"},
            {"device/2", "path", "demo:kociol"},
        };
        engine_test::write_config(home_, values, {"user/1", "user/2"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
        users_.set_port(ports_[0]);
        // The renderer's temporary files go to a folder of this test (set once the database
        // engine, which keeps its own temporary folder, has started).
        if (const char *old = std::getenv("TMPDIR")) old_tmp_ = old;
        tmp_ = home_.root() / "tmp";
        fs::create_directories(tmp_);
        setenv("TMPDIR", tmp_.c_str(), 1);
        tmp_set_ = true;
        seed();
        write_logo();
    }
    void TearDown() override {
        users_.clear();
        srv_.close(nullptr);
        vqxs_device_class_unregister_test(&g_sheetpdf_row);
        if (!tmp_set_) return;
        if (old_tmp_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", old_tmp_.c_str(), 1);
    }

    static int32_t local(int y, int m, int d, int h, int mi) {
        return static_cast<int32_t>(vqx_test::local_time(y, m, d, h, mi));
    }

    // Every 30 minutes from 00:30 to 05:00 of 29 March 2026 (the clock jumps 02:00 -> 03:00):
    // T 20.0, 20.5 ... and RH 40.0, 41.0 ...; a T of "Kociol"; two info packs of "Piec".
    void seed() {
        vqxdb_t *d = vqxs_db_main();
        ASSERT_EQ(vqxdb_lock(d, true), 0);
        vqxdb_table_t *t = nullptr, *rh = nullptr, *other = nullptr, *packs = nullptr;
        ASSERT_EQ(vqxdb_table_open(d, &t, VQXDB_TYPE_DATA, "Zaklad/Piec/T", kSheetPdfTempInfo), 0);
        ASSERT_EQ(vqxdb_table_open(d, &rh, VQXDB_TYPE_DATA, "Zaklad/Piec/RH", kSheetPdfRhInfo), 0);
        ASSERT_EQ(
            vqxdb_table_open(d, &other, VQXDB_TYPE_DATA, "Zaklad/Kociol/T", kSheetPdfTempInfo), 0);
        t0_ = local(2026, 3, 29, 0, 30);
        for (int i = 0; i < 8; ++i) {
            const int32_t at = t0_ + 1800 * i;
            ASSERT_EQ(
                vqxdb_table_append(d, t, engine_test::measurement(at, int16_t(200 + 5 * i)).data()),
                0);
            ASSERT_EQ(vqxdb_table_append(
                          d, rh, engine_test::measurement(at, int16_t(400 + 10 * i)).data()),
                      0);
            ASSERT_EQ(vqxdb_table_append(d, other, engine_test::measurement(at, 650).data()), 0);
        }
        t1_ = t0_ + 1800 * 7;
        ASSERT_EQ(vqxdb_table_open(d, &packs, VQXDB_TYPE_INFO_PACK, "Zaklad/Piec", nullptr), 0);
        for (int id : {7, 8}) {
            std::vector<uint8_t> r(static_cast<size_t>(vqxdb_type_row(VQXDB_TYPE_INFO_PACK)->size));
            ASSERT_EQ(vqxdb_record_encode(VQXDB_TYPE_INFO_PACK, r.data(), r.size(),
                                          {{"id", id},
                                           {"type", 3},
                                           {"time_from", t0_ + 1800},
                                           {"time_to", id == 7 ? t0_ + 3600 : 0}}),
                      0);
            ASSERT_EQ(vqxdb_table_append(d, packs, r.data()), 0);
        }
        ASSERT_EQ(vqxdb_unlock(d), 0);
    }
    void write_logo() {
        gdImagePtr im = gdImageCreateTrueColor(90, 30);
        int size = 0;
        void *data = gdImageJpegPtr(im, &size, 80);
        std::ofstream f(home_.path(VQXS_PATH_IMAGES) / "logo.jpg", std::ios::binary);
        f.write(static_cast<const char *>(data), size);
        gdFree(data);
        gdImageDestroy(im);
    }

    vqx_test::vqx_client &as(const std::string &user) { return users_.as(user); }
    int call(const std::string &user, uint32_t command, const std::string &data,
             std::string *out = nullptr) {
        return users_.call(user, command, data, out);
    }
    std::string sheet(const std::string &vars, int var_db = 1) const {
        return "/sheet/1\nid 70000\nname Raport\ntitle \"Raport pieca – żółty\"\n"
               "header_notes \"Na początek: ąęś\"\nfooter_notes \"Na koniec\"\n"
               "time_span 1\ntime_from " +
               std::to_string(t0_) + "\ntime_to " + std::to_string(t1_) +
               "\nvar_statistics 1\nvar_db " + std::to_string(var_db) +
               "\nlogo_enable 1\nlogo_file_name logo.jpg\n" + vars + std::string(1, '\0');
    }
    static std::string var(int pos, const char *name) {
        return "/sheet/1/var/" + std::to_string(pos) + "\nvar_name " + name + "\nvar_pos " +
               std::to_string(pos) + "\n";
    }
    // The PDF bytes as a file of the test folder.
    fs::path save(const std::string &bytes, const char *name) {
        fs::path p = home_.root() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    size_t temp_files() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto &e : fs::directory_iterator(tmp_))
            ++n;
        return n;
    }

    vqx_test::scoped_tz tz_{"Europe/Warsaw"};
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    engine_test::user_clients users_;
    fs::path tmp_;
    std::string old_tmp_;
    bool tmp_set_ = false;
    int32_t t0_ = 0, t1_ = 0;
};

// The statistics line the common function gives for the seeded values of a table.
std::string sheetpdf_statistics(const char *info, int first, int step, int32_t t0) {
    std::vector<vqxs_chart_point_t> points;
    for (int i = 0; i < 8; ++i) {
        vqxs_chart_point_t p{};
        p.time = t0 + 1800 * i;
        const int16_t v = static_cast<int16_t>(first + step * i);
        memcpy(p.cell, &v, sizeof v);
        points.push_back(p);
    }
    char line[512];
    EXPECT_EQ(
        vqxs_chart_statistics_text(nullptr, info, points.data(), points.size(), line, sizeof line),
        1);
    return line;
}

TEST_F(SheetPdfCommands, RenderedPdfShowsTextsMeasurementsInLocalTimeAndTheLogo) {
    std::string pdf;
    const std::string graphs = "/sheet/1/graph/1\ngraph_pos 0\n/sheet/1/graph/1/graph_var/1\n"
                               "graph_var_name Zaklad/Piec/T\ngraph_var_pos 0\n"
                               "/sheet/1/graph/1/graph_var/2\ngraph_var_name Zaklad/Piec/RH\n"
                               "graph_var_pos 1\n/sheet/1/graph/2\ngraph_pos 1\n"
                               "/sheet/1/graph/2/graph_var/1\ngraph_var_name Zaklad/Piec/T\n"
                               "graph_var_pos 0\n";
    ASSERT_EQ(
        call("ola", 51, sheet(var(0, "Zaklad/Piec/T") + var(1, "Zaklad/Piec/RH") + graphs), &pdf),
        0);
    ASSERT_GT(pdf.size(), 4u);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    const fs::path file = save(pdf, "r.pdf");
    const std::string info = vqx_test::command_output("pdfinfo '" + file.string() + "' 2>&1");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +2\n"))) << info;
    const std::string text =
        vqx_test::command_output("pdftotext -layout '" + file.string() + "' -");
    for (const char *want :
         {"Raport pieca – żółty", "Na początek: ąęś", "Na koniec",
          "Zakres czasu: 2026.03.29 00:30:00 - 2026.03.29 05:00:00", "Piec/T", "Piec/RH",
          // Before and after the change: 01:30 CET, then 03:00 CEST.
          "2026.03.29 01:30:00", "21,0 °C", "2026.03.29 03:00:00", "21,5 °C", "2026.03.29 05:00:00",
          "23,5 °C", "47,0 %"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    // No local 02:xx exists that day.
    EXPECT_EQ(text.find("2026.03.29 02:"), std::string::npos) << text;
    // The statistics lines are the common function's (MKT for the temperature only).
    const std::string t_line = sheetpdf_statistics(kSheetPdfTempInfo, 200, 5, t0_);
    const std::string rh_line = sheetpdf_statistics(kSheetPdfRhInfo, 400, 10, t0_);
    EXPECT_NE(t_line.find("MKT:"), std::string::npos);
    EXPECT_EQ(rh_line.find("MKT:"), std::string::npos);
    const std::string plain = vqx_test::command_output("pdftotext '" + file.string() + "' -");
    EXPECT_NE(plain.find(t_line), std::string::npos) << t_line << "\n" << plain;
    EXPECT_NE(plain.find(rh_line), std::string::npos) << rh_line << "\n" << plain;
    // The logo as a JPEG and one picture per graph.
    const std::string images = vqx_test::command_output("pdfimages -list '" + file.string() + "'");
    EXPECT_NE(images.find("jpeg"), std::string::npos) << images;
    std::vector<std::string> rows;
    std::istringstream lines(images);
    for (std::string l; std::getline(lines, l);)
        if (l.find(" image ") != std::string::npos) rows.push_back(l);
    EXPECT_EQ(rows.size(), 3u) << images;
    EXPECT_EQ(std::count_if(
                  rows.begin(), rows.end(),
                  [](const std::string &l) { return l.find("1000   500") != std::string::npos; }),
              2)
        << images;
    // The charts stay in the images folder's "temp" folder for the next sheet of equal content.
    size_t charts = 0;
    for (const auto &e : fs::directory_iterator(home_.path(VQXS_PATH_IMAGES) / "temp"))
        charts += e.path().extension() == ".png" ? 1 : 0;
    EXPECT_EQ(charts, 2u);
    // The temporary file is gone.
    EXPECT_EQ(temp_files(), 0u);
}

TEST_F(SheetPdfCommands, SheetNamingATableTheUserMayNotSeeIsRefused) {
    std::string pdf;
    EXPECT_EQ(call("ola", 51, sheet(var(0, "Zaklad/Piec/T") + var(1, "Zaklad/Kociol/T")), &pdf),
              VQXS_E_INTERNAL);
    EXPECT_TRUE(pdf.empty());
    // A graph's variable counts the same.
    const std::string graph = "/sheet/1/graph/1\ngraph_pos 0\n/sheet/1/graph/1/graph_var/1\n"
                              "graph_var_name Zaklad/Kociol/T\ngraph_var_pos 0\n";
    EXPECT_EQ(call("ola", 51, sheet(var(0, "Zaklad/Piec/T") + graph)), VQXS_E_INTERNAL);
    // The administrator may.
    EXPECT_EQ(call("ala", 51, sheet(var(0, "Zaklad/Kociol/T")), &pdf), 0);
    EXPECT_NE(vqx_test::command_output("pdftotext '" + save(pdf, "k.pdf").string() + "' -")
                  .find("Kociol/T"),
              std::string::npos);
    EXPECT_EQ(temp_files(), 0u);
}

TEST_F(SheetPdfCommands, DeviceSheetsListTheDeviceTablesForThoseWhoMayReadIt) {
    std::string reply;
    ASSERT_EQ(call("ola", 55, sheetpdf_u32(12), &reply), 0);
    cfg_node_t tree;
    cfg_init(&tree);
    sheetpdf_parse_answer(reply, &tree);
    cfg_iter_t it;
    ASSERT_TRUE(cfg_children_begin(&tree, "sheet", &it));
    auto *s = static_cast<cfg_node_t *>(cfg_iter_next_item(&it));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cfg_get_uint(&tree, s, "id", 0), 12u);
    EXPECT_STREQ(cfg_get_value(&tree, s, "name"), "Piec");
    EXPECT_EQ(vqxs_sheet_tables(&tree, s),
              (std::vector<std::string>{"Zaklad/Piec/RH", "Zaklad/Piec/T"}));
    EXPECT_EQ(cfg_get_int(&tree, s, "var_statistics", 0), 1);
    cfg_destroy(&tree);
    // A device she may not read: an empty text; the administrator gets it.
    ASSERT_EQ(call("ola", 55, sheetpdf_u32(3), &reply), 0);
    EXPECT_EQ(reply, sheetpdf_u32(1) + std::string(1, '\0'));
    ASSERT_EQ(call("ala", 55, sheetpdf_u32(3), &reply), 0);
    EXPECT_NE(reply.find("Zaklad/Kociol/T"), std::string::npos);
    // The device sheet renders as it came.
    ASSERT_EQ(call("ola", 55, sheetpdf_u32(12), &reply), 0);
    std::string text = reply.substr(4);
    std::string pdf;
    ASSERT_EQ(call("ola", 51, text, &pdf), 0);
    EXPECT_NE(vqx_test::command_output("pdftotext '" + save(pdf, "d.pdf").string() + "' -")
                  .find("Piec/RH"),
              std::string::npos);
}

TEST_F(SheetPdfCommands, InfoPackSheetsTakeThePackRangeAndItsTables) {
    struct row {
        uint32_t pack;
        int answer;
        int32_t from, to; // of the sheet
    } rows[] = {
        {7, 0, 0, 0},
        {8, 0, 0, -1}, // still open: up to the latest stored time
        {9, VQXS_E_INTERNAL, 0, 0},
    };
    rows[0].from = rows[1].from = t0_ + 1800;
    rows[0].to = t0_ + 3600;
    const std::string table = "Zaklad/Piec";
    for (const row &r : rows) {
        SCOPED_TRACE(r.pack);
        std::string reply;
        ASSERT_EQ(call("ola", 56,
                       sheetpdf_u32(r.pack) + sheetpdf_u32(uint32_t(table.size() + 1)) + table +
                           std::string(1, '\0'),
                       &reply),
                  r.answer);
        if (r.answer != 0) continue;
        cfg_node_t tree;
        cfg_init(&tree);
        sheetpdf_parse_answer(reply, &tree);
        cfg_iter_t it;
        ASSERT_TRUE(cfg_children_begin(&tree, "sheet", &it));
        auto *s = static_cast<cfg_node_t *>(cfg_iter_next_item(&it));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(cfg_get_int(&tree, s, "time_span", -5), 1);
        EXPECT_EQ(cfg_get_int(&tree, s, "time_from", -5), r.from);
        EXPECT_EQ(cfg_get_int(&tree, s, "time_to", -5), r.to);
        EXPECT_EQ(vqxs_sheet_tables(&tree, s),
                  (std::vector<std::string>{"Zaklad/Piec/RH", "Zaklad/Piec/T"}));
        cfg_destroy(&tree);
    }
    // The info-pack table of a device she may not read.
    const std::string other = "Zaklad/Kociol";
    EXPECT_EQ(call("ola", 56,
                   sheetpdf_u32(7) + sheetpdf_u32(uint32_t(other.size() + 1)) + other +
                       std::string(1, '\0')),
              VQXS_E_INTERNAL);
}

} // namespace
