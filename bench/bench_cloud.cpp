// One step of the cloud link with every document due, on a large site: 10,000 exported
// variables (current values and descriptions), 1,000 active alarms and 500 configured devices
// with their status. Reported as time per step and as its share of the one-second period
// (counter pct_of_1s). The documents are built as the link builds them (the store into the
// database is replaced by keeping the text), and built again with RapidJSON's Writer from the
// same tables as the reference for the building part.
#include <benchmark/benchmark.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "alarms/active.h"
#include "base/config.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "core/vars.h"
#include "db/infostr.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "web/cloud.h"
#include "web/odbc_export.h"

namespace {

// Times the building of the cloud link's JSON documents for one large synthetic site, once through
// the link's own step and once with RapidJSON as the reference. Each benchmark constructs its own
// site, which fills a configuration tree, a variables table, an active alarm list and device
// records with matching ids and names in a temporary folder. The first points a link at those
// tables and has its output counted by a callback; the second walks the same tables under their
// locks. Both keep their own clock beside the library's, and derive the share of a second and the
// bytes per iteration from totals gathered over the loop.
constexpr int kCloudVars = 10000, kCloudAlarms = 1000, kCloudDevices = 500;
const char *const kCloudBenchInfo = "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7";

// The site the documents describe.
struct cloud_site {
    // Owned by the site: created in the constructor and removed with its contents in the
    // destructor.
    std::filesystem::path dir;
    std::unique_ptr<vqxs::config> config;
    std::string path_texts[VQXS_PATH_COUNT];
    // Points into the strings of path_texts, so those must not change once the pointers are taken,
    // and a copied site would still point into the original.
    const char *paths[VQXS_PATH_COUNT];
    vqxs_odbc_t odbc;
    vqxs_vars_t vars;
    vqxs_alarm_active_list_t active;
    std::vector<vqxs_device_t> device_records;
    std::vector<vqxs_device_t *> devices;
    // Running total over all steps, added to by cloud_bench_store and divided by the iterations at
    // the end.
    size_t bytes = 0;

    cloud_site() {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X characters.
        char tmpl[] = "/tmp/vqx_bench_cloud_XXXXXX";
        dir = mkdtemp(tmpl);
        for (int i = 0; i < VQXS_PATH_COUNT; i++) {
            std::string leaf = "d";
            leaf += std::to_string(i);
            path_texts[i] = (dir / leaf).string();
            // The configuration entry names a file, so no folder is made for it; its placeholder
            // leaf is replaced after the loop.
            if (i != VQXS_PATH_CONFIG) std::filesystem::create_directories(path_texts[i]);
            paths[i] = path_texts[i].c_str();
        }
        path_texts[VQXS_PATH_CONFIG] = (dir / "vqxs.cfg").string();
        // The pointer is taken again because assigning the new text may have moved the string's
        // buffer.
        paths[VQXS_PATH_CONFIG] = path_texts[VQXS_PATH_CONFIG].c_str();
        vqxs_config_create_t args{};
        args.paths = paths;
        config = std::make_unique<vqxs::config>(args);
        // The data folder's path is read from the settings of the config object, so it can be
        // created only after that object exists.
        std::filesystem::create_directories(config->settings.dir_data);
        cfg_node_t *tree = vqxs_config_lock(config.get());
        for (int i = 0; i < kCloudDevices; i++) {
            // Sections and ids count from 1: i = 2 gives device/3 with id 3, the same id the third
            // device record gets below.
            std::string section = "device/" + std::to_string(i + 1);
            cfg_set_string_at(tree, section.c_str(), "type", i % 2 ? "ZT622" : "ZT416");
            cfg_set_string_at(tree, section.c_str(), "name",
                              ("Rejestrator " + std::to_string(i)).c_str());
            cfg_set_string_at(tree, section.c_str(), "path", "inet:tcp/10.0.0.1/4001");
            cfg_set_int_at(tree, section.c_str(), "id", i + 1);
        }
        vqxs_config_unlock(config.get());

        vqxs_odbc_init(&odbc);
        odbc.all_vars = 1;
        odbc.config = config.get();
        odbc.open = 1;

        vqxs_vars_init(&vars, nullptr);
        for (int i = 0; i < kCloudVars; i++) {
            uint8_t cell[5] = {};
            vqx::put_le16(cell, static_cast<uint16_t>(i % 1000));
            // Twenty variables go to each device, so 10,000 fill all 500. Variable 45 becomes
            // 0000/dev2/in5 and is set with 3, the id of the third device.
            std::string name = "0000/dev" + std::to_string(i / 20) + "/in" + std::to_string(i % 20);
            vqxs_var_set(&vars, nullptr, uint32_t(i / 20 + 1), name.c_str(), nullptr, 0,
                         kCloudBenchInfo, cell, true, VQXS_VAR_KIND_DEVICE);
        }
        vqxs_alarm_active_list_zero(&active);
        vqxs_alarm_active_list_init(&active, config.get());
        for (int i = 0; i < kCloudAlarms; i++) {
            vqxs_alarm_active_t a{};
            a.type = VQXS_ALARM_TYPE_VARIABLE;
            a.state = VQXS_ALARM_STATE_ACTIVE;
            a.active = 1;
            // Start times step back one second per alarm, from 1790000000 for the first to
            // 1789999001 for the last, so no two are equal.
            a.begin = 1790000000 - i;
            a.condition = 4;
            a.value = 20.5;
            std::snprintf(a.name, sizeof a.name, "Alarm %d", i);
            // Built by the same rule as the variable names, so alarm 45 names variable 45 as its
            // source; the 1,000 alarms cover the first 50 devices.
            std::snprintf(a.source, sizeof a.source, "0000/dev%d/in%d", i / 20, i % 20);
            vqxs_alarm_active_add(&active, &a, nullptr);
        }
        // Sized in full before any address is taken; growing the vector later would leave the
        // pointers in devices dangling.
        device_records.resize(kCloudDevices);
        for (int i = 0; i < kCloudDevices; i++) {
            vqxs_device_t &d = device_records[i];
            d.id = uint32_t(i + 1);
            d.type = i % 2 ? "ZT622" : "ZT416";
            // Every third record, 167 of the 500, gets -1 in place of a serial number, so the
            // status document has to handle both cases.
            d.serial = i % 3 ? 100000 + i : -1;
            d.firmware_ok = 1;
            // Every seventh record, 72 of the 500, has a non-zero status, which the reference
            // below writes as not connected.
            d.status = i % 7 ? 0 : 3;
            devices.push_back(&d);
        }
    }
    ~cloud_site() {
        // The alarm list was initialised with the config pointer, so it goes before the config;
        // the folder goes last, after the objects set up on its paths.
        vqxs_alarm_active_list_destroy(&active);
        vqxs_vars_destroy(&vars);
        config.reset();
        std::filesystem::remove_all(dir);
    }
};

// Stands in for the database store. It only adds up text lengths, ignores a null text, and returns
// 0 on every call; ctx must be the cloud_site given as store_ctx.
int cloud_bench_store(void *ctx, int32_t, const char *text) {
    if (text != nullptr) static_cast<cloud_site *>(ctx)->bytes += std::strlen(text);
    return 0;
}

void BM_CloudStepEveryDocument(benchmark::State &state) {
    cloud_site site;
    // Declared after the site, so it is destroyed first, while the tables its sources point to
    // still exist.
    vqxs::cloud::thread link(&site.odbc);
    link.sources.vars = &site.vars;
    link.sources.active = &site.active;
    link.sources.devices = &site.devices;
    link.sources.store = cloud_bench_store;
    link.sources.store_ctx = &site;
    double total = 0;
    for (auto _ : state) {
        // The reset and the two counter changes come before the clock starts, so pct_of_1s covers
        // the step alone, while the library's own time per iteration includes them.
        vqxs_cloud_reset(&link);
        site.vars.change_counter++; // the variables and their aliases are due too
        site.active.changes++;
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(vqxs_cloud_step(&link));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The total is in seconds, so an average step of 0.02 s gives 2 percent.
    state.counters["pct_of_1s"] = total / double(state.iterations()) * 100.0;
    state.counters["bytes"] = double(site.bytes) / double(state.iterations());
}
BENCHMARK(BM_CloudStepEveryDocument)->Unit(benchmark::kMillisecond);

// The same documents with RapidJSON's Writer, read from the same tables.
void BM_CloudDocumentsRapidjson(benchmark::State &state) {
    cloud_site site;
    size_t bytes = 0;
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        using W = rapidjson::Writer<rapidjson::StringBuffer>;
        auto done = [&](rapidjson::StringBuffer &b) { bytes += b.GetSize(); };
        { // devices
            // Each document gets a new buffer and writer, so growing and freeing the buffer is
            // part of the measured time.
            rapidjson::StringBuffer b;
            W w(b);
            w.StartArray();
            // Lives to the end of this block, so it covers the whole walk over the tree.
            vqxs::config_hold hold(site.config.get());
            cfg_iter_t it;
            if (cfg_children_begin(hold.tree(), "device", &it)) {
                while (auto *d = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                    w.StartObject();
                    w.Key("type");
                    // The type goes through the cloud module's own conversion. The temporary
                    // string lasts until the end of the statement, by which time the writer has
                    // copied it.
                    w.String(vqxs_cloud_type_text(cfg_get_value(hold.tree(), d, "type")).c_str());
                    w.Key("id");
                    w.Uint(unsigned(cfg_get_int(hold.tree(), d, "id", 0)));
                    w.Key("name");
                    w.String(cfg_get_value(hold.tree(), d, "name"));
                    w.Key("path");
                    w.String(cfg_get_value(hold.tree(), d, "path"));
                    w.Key("hub");
                    w.Bool(false);
                    w.EndObject();
                }
            }
            w.EndArray();
            done(b);
        }
        { // device status
            rapidjson::StringBuffer b;
            W w(b);
            w.StartArray();
            for (const vqxs_device_t *d : site.devices) {
                w.StartObject();
                w.Key("id");
                w.Uint(d->id);
                w.Key("firm");
                w.Bool(d->firmware_ok != 0);
                w.Key("conn");
                w.Bool(d->status == 0);
                // With -1 the key is left out; cast to uint32_t it would appear as serial number
                // 4294967295.
                if (vqxs_device_serial(d) != -1) {
                    w.Key("sn");
                    w.Uint(uint32_t(vqxs_device_serial(d)));
                }
                w.EndObject();
            }
            w.EndArray();
            done(b);
        }
        // Held across the next two documents, so both describe the same state of the table. It is
        // released before the alarm list is locked, so the two locks are not held together here.
        vqxs_var_lock(&site.vars);
        { // variables
            rapidjson::StringBuffer b;
            W w(b);
            w.StartArray();
            for (auto &[key, vp] : site.vars.vars) {
                const vqxs_var_t *v = vp.get();
                w.StartObject();
                w.Key("id");
                w.Uint(v->number);
                w.Key("name");
                w.String(v->name.c_str());
                w.Key("nm_l");
                w.String(v->description.c_str());
                w.Key("g_id");
                w.Uint(v->group_type);
                w.Key("type");
                w.Uint(v->kind);
                vqxdb_info_t info;
                // The unit is read only after a successful parse, since info starts uninitialised;
                // an empty unit leaves the key out.
                if (vqxdb_info_parse(&info, v->info.c_str()) == 0 && info.unit[0] != '\0') {
                    w.Key("unit");
                    w.String(info.unit);
                }
                w.Key("p_id");
                w.Uint(v->owner);
                w.EndObject();
            }
            w.EndArray();
            done(b);
        }
        { // current data
            rapidjson::StringBuffer b;
            W w(b);
            w.StartArray();
            for (auto &[key, vp] : site.vars.vars) {
                const vqxs_var_t *v = vp.get();
                w.StartObject();
                w.Key("id");
                w.Uint(v->number);
                vqxdb_info_t info;
                // The order matters: a variable marked invalid is not parsed at all, and the value
                // check uses info only once the parse has filled it. When any test fails, the
                // entry carries ok as false and no v.
                bool ok = v->valid && vqxdb_info_parse(&info, v->info.c_str()) == 0 &&
                          vqxdb_value_is_valid(v->value, &info);
                if (ok) {
                    char value[64];
                    vqxdb_value_format(v->value, &info, value, sizeof value, '.', 0, 0);
                    w.Key("v");
                    w.String(value);
                }
                w.Key("ok");
                w.Bool(ok);
                w.EndObject();
            }
            w.EndArray();
            done(b);
        }
        vqxs_var_unlock(&site.vars);
        { // active alarms
            rapidjson::StringBuffer b;
            W w(b);
            w.StartArray();
            // Locked only around the walk over the entries; the brackets of the array need no
            // lock.
            vqxs_alarm_active_lock(&site.active);
            for (const auto &[id, a] : *site.active.entries) {
                w.StartObject();
                w.Key("id");
                w.Uint(a.id);
                w.Key("name");
                w.String(a.name);
                w.Key("d_co");
                w.String(a.comment);
                w.Key("d_us");
                w.String(a.user);
                char text[256];
                // The one buffer serves both texts in turn: the writer has copied the source
                // before the condition text overwrites it.
                vqxs_alarm_active_source_text(&a, text, 128);
                w.Key("src");
                w.String(text);
                vqxs_alarm_active_text(&a, text, sizeof text);
                w.Key("cond");
                w.String(text);
                w.Key("de_t");
                w.Uint(uint32_t(a.begin));
                w.Key("fi_t");
                w.Uint(uint32_t(a.end));
                w.Key("d_t");
                w.Uint(0);
                w.Key("stat");
                w.Uint(a.state);
                w.Key("type");
                w.Uint(a.type);
                w.Key("ab");
                w.Bool(vqxs_alarm_active_is_running(&a));
                w.EndObject();
            }
            vqxs_alarm_active_unlock(&site.active);
            w.EndArray();
            done(b);
        }
        benchmark::DoNotOptimize(bytes);
        // Covers all five documents, including taking the locks and parsing each variable's info
        // twice, once per variable document.
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["pct_of_1s"] = total / double(state.iterations()) * 100.0;
    state.counters["bytes"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_CloudDocumentsRapidjson)->Unit(benchmark::kMillisecond);

} // namespace
