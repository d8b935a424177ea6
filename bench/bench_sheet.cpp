// The PDF of a report sheet: 8 variables over 7 days of 1-minute data (10,080 measurements
// each, in an "fdb:" store), with the statistics lines and two graphs of four variables, side
// by side with libharu writing the same text lines and embedding the same two PNG pictures
// without our layout (no data read, no statistics computed, no chart drawn). Ours draws its
// charts anew in every iteration (the chart files are removed outside the timing). Counter
// bytes: the size of the PDF file (chart_bytes: of ours' two chart files). The goal: ours at least 0.5x the peer's speed.
// BM_SheetDataRead times the part of ours that is the read of the stored data alone (the same
// vqxdb_table_read of the eight tables the renderer makes), so BM_SheetPdf minus it is the part
// after the read. BM_SheetDataReadFirebirdFloor reads the same records of the same file with the
// least the engine can do: an attachment of its own through Firebird's object API, one read-only
// read-committed transaction, per table the same SELECT of the time and the value, and every row
// fetched into the statement's own message buffer (no conversion, no copy, nothing kept).
// BM_SheetDataReadFirebirdFloorIsc is that floor through the older calls our store makes. BM_SheetPdfLibharuPeerWithRead is the peer that reads those records too
// before it writes its lines and pictures: ours against it compares the whole sheet.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <firebird/Interface.h>
#include <hpdf.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "alarms/sheet.h"
#include "common/cfg.h"
#include "common/list.h"
#include "db/buffered.h"
#include "db/fdb/fdb_internal.h"
#include "db/fdb/fdb_types.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSheetVars = 8;
constexpr int kSheetSamples = 7 * 24 * 60;
constexpr int32_t kSheetStart = 1767225600; // 2026-01-01 00:00 UTC
constexpr const char *kSheetInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

std::string bench_sheet_table(int i) {
    return "Zaklad/Piec/T" + std::to_string(i + 1);
}

// The store with the eight tables, the images folder and the sheet's text.
class bench_sheet_home {
  public:
    bench_sheet_home() {
        std::string pattern = (fs::temp_directory_path() / "vqx_bench_sheet_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        dir_ = pattern;
        fs::create_directories(dir_ / "images");
        vqxdb_global_init();
        vqxdb_init(&db);
        const std::string location = "fdb:" + (dir_ / "bench.fdb").string();
        if (vqxdb_open(&db, location.c_str(), 0, nullptr, 0) != 0) return;
        if (vqxdb_lock(&db, true) != 0) return;
        bool ok = true;
        for (int v = 0; v < kSheetVars && ok; ++v) {
            vqxdb_table_t *t = nullptr;
            ok = vqxdb_table_open(&db, &t, VQXDB_TYPE_DATA, bench_sheet_table(v).c_str(),
                                  kSheetInfo) == 0;
            list_t records;
            list_init(&records, true);
            for (int i = 0; ok && i < kSheetSamples; ++i) {
                auto *rec = static_cast<uint8_t *>(calloc(1, VQXDB_DATA_RECORD_SIZE));
                vqxdb_record_set_time(rec, kSheetStart + 60 * i);
                const int16_t tenths = static_cast<int16_t>(200 + (i * 7 + v * 13) % 150);
                memcpy(rec + 4, &tenths, sizeof tenths);
                list_append(&records, rec);
            }
            if (ok) ok = vqxdb_table_append_list_raw(&db, t, &records, nullptr) == 0;
            list_destroy(&records);
        }
        vqxdb_unlock(&db);
        ready_ = ok;
        text_ = "/sheet/1\nid 70000\nname Tydzien\ntitle \"Raport tygodniowy pieca\"\n"
                "header_notes \"Pomiary temperatur z ostatnich 7 dni\"\nfooter_notes Koniec\n"
                "time_span 1\ntime_from " +
                std::to_string(kSheetStart) + "\ntime_to " +
                std::to_string(kSheetStart + 60 * (kSheetSamples - 1)) +
                "\nvar_statistics 1\nvar_db 0\nlogo_enable 0\n";
        for (int v = 0; v < kSheetVars; ++v)
            text_ += "/sheet/1/var/" + std::to_string(v) + "\nvar_name " + bench_sheet_table(v) +
                     "\nvar_pos " + std::to_string(v) + "\n";
        for (int g = 0; g < 2; ++g) {
            text_ +=
                "/sheet/1/graph/" + std::to_string(g) + "\ngraph_pos " + std::to_string(g) + "\n";
            for (int k = 0; k < 4; ++k)
                text_ += "/sheet/1/graph/" + std::to_string(g) + "/graph_var/" + std::to_string(k) +
                         "\ngraph_var_name " + bench_sheet_table(g * 4 + k) + "\ngraph_var_pos " +
                         std::to_string(k) + "\n";
        }
    }
    ~bench_sheet_home() {
        if (db.ops != nullptr) vqxdb_close(&db);
        vqxdb_global_done();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    bench_sheet_home(const bench_sheet_home &) = delete;
    bench_sheet_home &operator=(const bench_sheet_home &) = delete;

    bool ready() const { return ready_; }
    fs::path dir() const { return dir_; }
    const std::string &text() const { return text_; }
    vqxdb_t db{};

  private:
    fs::path dir_;
    std::string text_;
    bool ready_ = false;
};

bench_sheet_home &bench_sheet_shared() {
    static bench_sheet_home home;
    return home;
}

// Renders the sheet once into out; the charts it drew stay in the images folder.
int bench_sheet_render(bench_sheet_home &home, const fs::path &out, int *pages = nullptr,
                       uint64_t *read_us = nullptr) {
    cfg_node_t tree;
    cfg_init(&tree);
    int rc = cfg_parse_text(&tree, home.text().c_str());
    vqxs_sheet_t work;
    vqxs_sheet_init(&work);
    work.db = &home.db;
    work.images_dir = (home.dir() / "images").string();
    if (rc == 0) rc = vqxs_sheet_generate(&work, &tree, 70000, out.c_str());
    if (pages != nullptr) *pages = work.pages;
    if (read_us != nullptr) *read_us = work.read_us;
    vqxs_sheet_free(&work);
    cfg_destroy(&tree);
    return rc;
}

std::vector<fs::path> bench_sheet_charts(const fs::path &images) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(images / "temp", ec))
        out.push_back(e.path());
    return out;
}

void BM_SheetPdf(benchmark::State &state) {
    bench_sheet_home &home = bench_sheet_shared();
    if (!home.ready()) {
        state.SkipWithError("cannot make the fdb: store");
        return;
    }
    const fs::path out = home.dir() / "ours.pdf";
    const fs::path temp = home.dir() / "images" / "temp";
    int pages = 0;
    uint64_t read_us = 0, read_total_us = 0;
    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration paused{};
    for (auto _ : state) {
        state.PauseTiming();
        const auto pause = std::chrono::steady_clock::now();
        std::error_code ec;
        fs::remove_all(temp, ec);
        paused += std::chrono::steady_clock::now() - pause;
        state.ResumeTiming();
        if (bench_sheet_render(home, out, &pages, &read_us) != 0) {
            state.SkipWithError("the sheet did not render");
            return;
        }
        read_total_us += read_us;
    }
    // The part of each sheet that is the read of the stored data, and the rest, in the same
    // iterations.
    const double n = static_cast<double>(state.iterations());
    const double total_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started -
                                                  paused)
            .count();
    state.counters["read_ms"] = static_cast<double>(read_total_us) / 1000.0 / n;
    state.counters["after_read_ms"] = total_ms / n - static_cast<double>(read_total_us) / 1000.0 / n;
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
    double chart_bytes = 0;
    for (const fs::path &c : bench_sheet_charts(home.dir() / "images"))
        chart_bytes += static_cast<double>(fs::file_size(c));
    state.counters["chart_bytes"] = chart_bytes;
    state.counters["pages"] = pages;
    state.counters["samples"] = kSheetVars * kSheetSamples;
}
BENCHMARK(BM_SheetPdf)->Unit(benchmark::kMillisecond);

// The eight tables' records of the range from the store, as the renderer reads them; their
// count.
size_t bench_sheet_read(bench_sheet_home &home) {
    size_t records = 0;
    vqxdb_lock(&home.db, true);
    for (int v = 0; v < kSheetVars; ++v) {
        vqxdb_table_t *t = vqxdb_table_find(&home.db, VQXDB_TYPE_DATA, bench_sheet_table(v).c_str());
        list_t list;
        list_init(&list, true);
        if (t != nullptr)
            vqxdb_table_read(&home.db, t, kSheetStart, kSheetStart + 60 * kSheetSamples, &list,
                             nullptr);
        records += list_count(&list);
        list_destroy(&list);
    }
    vqxdb_unlock(&home.db);
    return records;
}

// Runs read (the count of the records it read from the store) once an iteration and shows the
// count; stops with an error when a read misses records.
template <typename F> void bench_sheet_reads(benchmark::State &state, F &&read) {
    bench_sheet_home &home = bench_sheet_shared();
    if (!home.ready()) {
        state.SkipWithError("cannot make the fdb: store");
        return;
    }
    size_t records = 0;
    for (auto _ : state) {
        records = read(home);
        if (records != static_cast<size_t>(kSheetVars * kSheetSamples)) {
            state.SkipWithError("the records were not read");
            return;
        }
    }
    state.counters["records"] = static_cast<double>(records);
}

// What of ours is the read of the stored data alone.
void BM_SheetDataRead(benchmark::State &state) {
    bench_sheet_reads(state, bench_sheet_read);
}
BENCHMARK(BM_SheetDataRead)->Unit(benchmark::kMillisecond);

// The floor of the read: the same records of the same file fetched through Firebird's object
// API with nothing done to them but counting.
class bench_sheet_floor {
  public:
    explicit bench_sheet_floor(bench_sheet_home &home) {
        void *lib = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
        if (lib == nullptr) return;
        using master_fn = Firebird::IMaster *(*)();
        auto get_master = reinterpret_cast<master_fn>(dlsym(lib, "fb_get_master_interface"));
        if (get_master == nullptr) return;
        master_ = get_master();
        Firebird::CheckStatusWrapper st(master_->getStatus());
        vqxdb_fdb_t *c = vqx::fdb::ctx(&home.db);
        provider_ = master_->getDispatcher();
        Firebird::IXpbBuilder *dpb =
            master_->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, c->user);
        dpb->insertString(&st, isc_dpb_password, c->password);
        dpb->insertString(&st, isc_dpb_config, "Providers = Engine12");
        attachment_ = provider_->attachDatabase(&st, c->path, dpb->getBufferLength(&st),
                                                dpb->getBuffer(&st));
        dpb->dispose();
        if (failed(st)) attachment_ = nullptr;
        // The statements of ours: the catalogue's table numbers and the range select.
        for (int v = 0; v < kSheetVars && attachment_ != nullptr; ++v) {
            vqxdb_fdb_table_entry_t *e =
                vqx::fdb::entry_find(c, bench_sheet_table(v).c_str(), VQXDB_TYPE_DATA);
            std::string sql;
            if (e == nullptr ||
                vqxdb_fdb_read_sql(VQXDB_TYPE_DATA, vqx::fdb::sql_table_name(*e).c_str(),
                                   kSheetStart, kSheetStart + 60 * kSheetSamples, &sql) != 0)
                return;
            sql_.push_back(sql);
        }
    }
    ~bench_sheet_floor() {
        if (attachment_ != nullptr) {
            Firebird::CheckStatusWrapper st(master_->getStatus());
            attachment_->detach(&st);
            if (failed(st)) attachment_->release();
        }
        if (provider_ != nullptr) provider_->release();
    }
    bench_sheet_floor(const bench_sheet_floor &) = delete;
    bench_sheet_floor &operator=(const bench_sheet_floor &) = delete;

    bool ready() const { return attachment_ != nullptr && sql_.size() == kSheetVars; }

    // The records of the eight tables (0 on a failure) and a sum of their times of day (time_sum).
    size_t read(int64_t *time_sum) {
        static const unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_read,
                                             isc_tpb_read_committed, isc_tpb_rec_version,
                                             isc_tpb_nowait};
        Firebird::CheckStatusWrapper st(master_->getStatus());
        Firebird::ITransaction *tr = attachment_->startTransaction(&st, sizeof kTpb, kTpb);
        if (failed(st)) return 0;
        size_t records = 0;
        int64_t sum = 0;
        std::vector<unsigned char> row;
        for (const std::string &sql : sql_) {
            Firebird::IStatement *stmt =
                attachment_->prepare(&st, tr, 0, sql.c_str(), 1,
                                     Firebird::IStatement::PREPARE_PREFETCH_METADATA);
            if (failed(st)) break;
            Firebird::IMessageMetadata *meta = stmt->getOutputMetadata(&st);
            row.resize(meta->getMessageLength(&st));
            const unsigned t_at = meta->getOffset(&st, 0);
            Firebird::IResultSet *rs = stmt->openCursor(&st, tr, nullptr, nullptr, meta, 0);
            while (!failed(st) && rs->fetchNext(&st, row.data()) == Firebird::IStatus::RESULT_OK) {
                ++records;
                ISC_TIMESTAMP ts;
                memcpy(&ts, row.data() + t_at, sizeof ts);
                sum += ts.timestamp_time;
            }
            if (rs != nullptr) rs->close(&st);
            meta->release();
            stmt->free(&st);
        }
        tr->commit(&st);
        if (failed(st)) tr->release();
        *time_sum = sum;
        return records;
    }

  private:
    static bool failed(Firebird::CheckStatusWrapper &st) {
        return (st.getState() & Firebird::IStatus::STATE_ERRORS) != 0;
    }

    Firebird::IMaster *master_ = nullptr;
    Firebird::IProvider *provider_ = nullptr;
    Firebird::IAttachment *attachment_ = nullptr;
    std::vector<std::string> sql_;
};

// The same floor through the client's older calls that our store uses (isc_dsql_fetch into an
// XSQLDA of the columns' own types), on our attachment, in one read-only read-committed
// transaction: what of BM_SheetDataRead is those calls and what is ours.
size_t bench_sheet_floor_isc(bench_sheet_home &home, int64_t *time_sum) {
    vqxdb_fdb_t *c = vqx::fdb::ctx(&home.db);
    ISC_STATUS_ARRAY st;
    isc_tr_handle tr = 0;
    if (vqxdb_fdb_read_transaction_start(c, st, &tr) != 0) return 0;
    size_t records = 0;
    int64_t sum = 0;
    for (int v = 0; v < kSheetVars; ++v) {
        vqxdb_fdb_table_entry_t *e =
            vqx::fdb::entry_find(c, bench_sheet_table(v).c_str(), VQXDB_TYPE_DATA);
        std::string sql;
        if (e == nullptr ||
            vqxdb_fdb_read_sql(VQXDB_TYPE_DATA, vqx::fdb::sql_table_name(*e).c_str(), kSheetStart,
                               kSheetStart + 60 * kSheetSamples, &sql) != 0)
            break;
        alignas(8) char da_room[XSQLDA_LENGTH(2)] = {};
        XSQLDA *da = reinterpret_cast<XSQLDA *>(da_room);
        da->version = SQLDA_VERSION1;
        da->sqln = 2;
        isc_stmt_handle stmt = 0;
        if (c->api->dsql_allocate_statement(st, &c->database, &stmt) != 0) break;
        if (c->api->dsql_prepare(st, &tr, &stmt, 0, sql.c_str(), 1, da) != 0) {
            c->api->dsql_free_statement(st, &stmt, DSQL_drop);
            break;
        }
        // The columns as the statement describes them: nothing to convert.
        alignas(8) char data[2][16];
        short nulls[2];
        for (int i = 0; i < 2; ++i) {
            da->sqlvar[i].sqldata = data[i];
            da->sqlvar[i].sqlind = &nulls[i];
        }
        if (c->api->dsql_execute(st, &tr, &stmt, 1, nullptr) == 0)
            while (c->api->dsql_fetch(st, &stmt, 1, da) == 0) {
                ++records;
                ISC_TIMESTAMP ts;
                memcpy(&ts, data[0], sizeof ts);
                sum += ts.timestamp_time;
            }
        c->api->dsql_free_statement(st, &stmt, DSQL_drop);
    }
    c->api->commit_transaction(st, &tr);
    *time_sum = sum;
    return records;
}

void BM_SheetDataReadFirebirdFloorIsc(benchmark::State &state) {
    int64_t sum = 0;
    bench_sheet_reads(state, [&sum](bench_sheet_home &home) {
        vqxdb_lock(&home.db, true);
        const size_t records = bench_sheet_floor_isc(home, &sum);
        vqxdb_unlock(&home.db);
        benchmark::DoNotOptimize(sum);
        return records;
    });
}
BENCHMARK(BM_SheetDataReadFirebirdFloorIsc)->Unit(benchmark::kMillisecond);

// The least the engine can do to read the sheet's records, beside BM_SheetDataRead.
void BM_SheetDataReadFirebirdFloor(benchmark::State &state) {
    bench_sheet_home &home = bench_sheet_shared();
    if (!home.ready()) {
        state.SkipWithError("cannot make the fdb: store");
        return;
    }
    bench_sheet_floor floor(home);
    if (!floor.ready()) {
        state.SkipWithError("cannot attach the store through the object API");
        return;
    }
    int64_t sum = 0;
    bench_sheet_reads(state, [&](bench_sheet_home &) {
        const size_t records = floor.read(&sum);
        benchmark::DoNotOptimize(sum);
        return records;
    });
}
BENCHMARK(BM_SheetDataReadFirebirdFloor)->Unit(benchmark::kMillisecond);

void bench_sheet_on_error(HPDF_STATUS, HPDF_STATUS, void *) {}

// The peer, with the read of the records first when read is set.
void bench_sheet_peer(benchmark::State &state, bool read) {
    bench_sheet_home &home = bench_sheet_shared();
    if (!home.ready()) {
        state.SkipWithError("cannot make the fdb: store");
        return;
    }
    // The same pictures, made once by a render of ours.
    const fs::path out = home.dir() / "peer.pdf";
    if (bench_sheet_render(home, home.dir() / "first.pdf") != 0) {
        state.SkipWithError("the sheet did not render");
        return;
    }
    const std::vector<fs::path> charts = bench_sheet_charts(home.dir() / "images");
    const std::vector<std::string> lines = [] {
        std::vector<std::string> l = {"Zakres czasu: 2026.01.01 01:00:00 - 2026.01.08 00:59:00",
                                      "2026.01.01 01:00:00 - 2026.01.08 00:59:00"};
        for (int v = 0; v < kSheetVars; ++v) {
            l.push_back("Piec/T" + std::to_string(v + 1));
            l.push_back("Min:20,0 Maks:34,9 Sr:27,4 MKT:28,1 C");
        }
        return l;
    }();
    for (auto _ : state) {
        if (read && bench_sheet_read(home) != static_cast<size_t>(kSheetVars * kSheetSamples)) {
            state.SkipWithError("the records were not read");
            return;
        }
        HPDF_Doc doc = HPDF_New(bench_sheet_on_error, nullptr);
        HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
        HPDF_Font font = HPDF_GetFont(doc, "Helvetica", "CP1250");
        HPDF_Font bold = HPDF_GetFont(doc, "Helvetica-Bold", "CP1250");
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        float y = 800;
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, bold, 16);
        HPDF_Page_TextOut(page, 40, y -= 22, "Raport tygodniowy pieca");
        HPDF_Page_SetFontAndSize(page, font, 10);
        HPDF_Page_TextOut(page, 40, y -= 14, "Pomiary temperatur z ostatnich 7 dni");
        for (const std::string &l : lines)
            HPDF_Page_TextOut(page, 40, y -= 14, l.c_str());
        HPDF_Page_EndText(page);
        for (const fs::path &c : charts) {
            HPDF_Image im = HPDF_LoadPngImageFromFile(doc, c.c_str());
            if (y < 320) {
                page = HPDF_AddPage(doc);
                HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
                y = 800;
            }
            y -= 260;
            HPDF_Page_DrawImage(page, im, 40, y, 515, 257);
        }
        HPDF_SaveToFile(doc, out.c_str());
        HPDF_Free(doc);
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}

void BM_SheetPdfLibharuPeer(benchmark::State &state) {
    bench_sheet_peer(state, false);
}
BENCHMARK(BM_SheetPdfLibharuPeer)->Unit(benchmark::kMillisecond);

void BM_SheetPdfLibharuPeerWithRead(benchmark::State &state) {
    bench_sheet_peer(state, true);
}
BENCHMARK(BM_SheetPdfLibharuPeerWithRead)->Unit(benchmark::kMillisecond);

} // namespace
