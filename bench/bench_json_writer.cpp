// The compact JSON writer beside RapidJSON's Writer on the same document: an array of 10,000
// objects (a name with a slash, an id, a value, a flag and a comment with a quote and a line
// feed), as the cloud documents build them. Both outputs are checked to read back alike before
// timing. Goal: the writer at least half RapidJSON's rate.
#include "web/json_writer.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

namespace {

struct item {
    std::string name;
    int32_t id;
    double value;
    bool ok;
    std::string comment;
};

const std::vector<item> &items() {
    // Built once, on the first call, and shared by both writers; each benchmark makes an untimed
    // pass before its loop, so the building is never timed.
    static const std::vector<item> v = [] {
        std::vector<item> out;
        out.reserve(10000);
        // Row 0 has value -1000.0, ok false and the comment that needs escapes; row 1 has -999.63,
        // ok true and the plain one.
        for (int i = 0; i < 10000; i++)
            out.push_back({"ZT652-" + std::to_string(i) + "/temperatura", i, i * 0.37 - 1000.0,
                           i % 3 != 0, i % 10 == 0 ? "okno \"pó\xc5\x82noc\"\nsala" : "czujnik"});
        return out;
    }();
    return v;
}

void write_ours(std::string &text) {
    // Clearing keeps the string's storage in practice, so passes after the first append without
    // growing it again.
    text.clear();
    json_begin_array(text);
    for (const auto &it : items()) {
        json_begin_object(text);
        json_add_string(text, "name", it.name);
        json_add_int(text, "id", it.id);
        json_add_double(text, "v", it.value);
        json_add_bool(text, "ok", it.ok);
        json_add_string(text, "comment", it.comment);
        json_end_object(text);
    }
    json_end_array(text);
}

void write_rapidjson(rapidjson::StringBuffer &buf) {
    buf.Clear();
    // A new writer for each pass, since one writer takes a single root value; the buffer's storage
    // is reused.
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.StartArray();
    for (const auto &it : items()) {
        w.StartObject();
        w.Key("name", 4);
        w.String(it.name.data(), static_cast<rapidjson::SizeType>(it.name.size()));
        w.Key("id", 2);
        // The ids run from 0 to 9999, so the unsigned call gives the same digits as the signed
        // one; a negative id would not.
        w.Uint(static_cast<uint32_t>(it.id));
        w.Key("v", 1);
        w.Double(it.value);
        w.Key("ok", 2);
        w.Bool(it.ok);
        w.Key("comment", 7);
        w.String(it.comment.data(), static_cast<rapidjson::SizeType>(it.comment.size()));
        w.EndObject();
    }
    w.EndArray();
}

bool same_document(const char *a, const char *b) {
    rapidjson::Document da, db;
    da.Parse(a);
    db.Parse(b);
    // Parse errors are tested first, because Size() may only be asked of an array and a failed
    // parse leaves none.
    if (da.HasParseError() || db.HasParseError() || da.Size() != db.Size()) return false;
    for (rapidjson::SizeType i = 0; i < da.Size(); i++) {
        if (da[i]["name"] != db[i]["name"] || da[i]["comment"] != db[i]["comment"] ||
            da[i]["id"] != db[i]["id"] || da[i]["ok"] != db[i]["ok"])
            return false;
        // Numbers are compared with a tolerance of half a unit in the sixth decimal, as the
        // writers may print different digits. GetDouble also accepts a value written as an
        // integer, such as -1000.
        const double d = da[i]["v"].GetDouble() - db[i]["v"].GetDouble();
        if (d > 5e-7 || d < -5e-7) return false;
    }
    return true;
}

void BM_JsonWriter_Ours(benchmark::State &state) {
    std::string text;
    rapidjson::StringBuffer ref;
    // This untimed pass also grows the string to its full size.
    write_ours(text);
    write_rapidjson(ref);
    if (!same_document(text.c_str(), ref.GetString())) {
        state.SkipWithError("documents differ");
        return;
    }
    for (auto _ : state) {
        write_ours(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
    // Every pass writes the same text, so the last size stands for all; items per second compare
    // the writers even where their texts differ in length.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_JsonWriter_RapidJson(benchmark::State &state) {
    rapidjson::StringBuffer buf;
    write_rapidjson(buf);
    for (auto _ : state) {
        write_rapidjson(buf);
        benchmark::DoNotOptimize(buf.GetString());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.GetSize()));
}

} // namespace

BENCHMARK(BM_JsonWriter_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonWriter_RapidJson)->Unit(benchmark::kMicrosecond);
