// The data interface's readers of outside text: the browser's origin headers (Sec-Fetch-Site,
// Origin, Referer, Host) in the set check, the JSONP callback name, and names and values of the
// site written into the JSON and XML answers. The JSON answer parses and gives every name back;
// the XML escape writes only its kept characters and numeric references; the answer converted
// while it is built is the conversion of the UTF-8 answer; the current values from texts kept
// between answers are the answer built item by item.
//
// Input: texts separated by NUL: sec-fetch-site, origin, referer, host, callback, then the
// variable names and values in pairs until the end.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "fuzz.h"
#include "web/www2.h"
#include "web/www2_data.h"

namespace {

struct fuzz_site {
    std::vector<std::pair<std::string, std::string>> vars;
    uint64_t revision = 0;
    static fuzz_site &of(void *ctx) { return *static_cast<fuzz_site *>(ctx); }
    static int current(void *ctx, void (*each)(void *, const vqxs_www2_data_var_t *), void *e) {
        const fuzz_site &s = of(ctx);
        for (size_t i = 0; i < s.vars.size(); i++) {
            const auto &v = s.vars[i];
            vqxs_www2_data_var_t d{v.first.c_str(), v.second.c_str(), v.second.c_str(),
                                   s.revision, static_cast<uint32_t>(i)};
            each(e, &d);
        }
        return 0;
    }
    static int device_tables(void *, const char *, std::vector<std::string> *) { return 0; }
    static int read_table(void *, const char *, int64_t, int64_t, bool *found, std::string *,
                          std::vector<vqxs_www2_data_record_t> *) {
        *found = false;
        return 0;
    }
    static int set_value(void *, const char *, double, std::string *, std::string *) {
        return VQXS_WWW2_SET_MISSING;
    }
    static bool allowed(void *, const char *) { return true; }
    static int64_t now(void *) { return 1800000000; }
    static const char *message(void *) { return ""; }
};

const char *or_null(const std::string &s) {
    return s.empty() ? nullptr : s.c_str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const std::string fetch = in.text(), origin = in.text(), referer = in.text(), host = in.text(),
                      callback = in.text();
    fuzz_site site;
    while (in.left() > 0 && site.vars.size() < 64) {
        std::string name = in.text();
        std::string value = in.text();
        site.vars.emplace_back(std::move(name), std::move(value));
    }

    const vqxs_www2_origin_t o{or_null(fetch), or_null(origin), or_null(referer), or_null(host)};
    const char *refusal = vqxs_www2_set_refusal(true, 0x02, "127.0.0.1", &o);
    // Without any header a script is never refused; a cross-site mark always is.
    if (fetch.empty() && origin.empty() && referer.empty()) FUZZ_CHECK(refusal == nullptr);
    if (fetch == "cross-site") FUZZ_CHECK(refusal != nullptr);

    const bool valid = vqxs_www2_callback_valid(callback.c_str());
    if (valid) {
        FUZZ_CHECK(callback.size() <= 63);
        for (char c : callback)
            FUZZ_CHECK(std::strchr("()\"'<>;&=\\/ \r\n", c) == nullptr);
    }

    const vqxs_www2_data_site_t ops{&site,
                                    fuzz_site::current,
                                    fuzz_site::device_tables,
                                    fuzz_site::read_table,
                                    fuzz_site::set_value,
                                    fuzz_site::allowed,
                                    fuzz_site::now,
                                    fuzz_site::message};
    vqxs_www2_data_request_t req;
    vqxs_www2_data_route("/json/current_data.json", &req.operation, &req.format);
    std::string out;
    FUZZ_CHECK(vqxs_www2_data_answer(&ops, &req, nullptr, &out) == 0);
    const size_t body = out.find("\r\n\r\n");
    FUZZ_CHECK(body != std::string::npos);
    rapidjson::Document doc;
    doc.Parse(out.data() + body + 4, out.size() - body - 4);
    FUZZ_CHECK(!doc.HasParseError());
    const auto &items = doc["current_data"];
    FUZZ_CHECK(items.IsArray() && items.Size() == site.vars.size());
    for (rapidjson::SizeType i = 0; i < items.Size(); i++) {
        const auto &name = items[i]["name"];
        FUZZ_CHECK(std::string(name.GetString(), name.GetStringLength()) == site.vars[i].first);
    }

    // The answer converted while it is built is the conversion of the UTF-8 answer, in both
    // formats, with the callback when it is a script name.
    if (vqxs_www2_convert_ready()) {
        for (const char *path : {"/json/current_data.json", "/xml/current_data.xml"}) {
            vqxs_www2_data_request_t r;
            vqxs_www2_data_route(path, &r.operation, &r.format);
            if (valid && r.format == VQXS_WWW2_FORMAT_JSON) r.callback = callback;
            std::string text, converted, expected;
            const int rc = vqxs_www2_data_answer(&ops, &r, nullptr, &text);
            FUZZ_CHECK(vqxs_www2_data_answer_converted(&ops, &r, nullptr, &converted) == rc);
            const int form =
                r.format == VQXS_WWW2_FORMAT_XML ? VQXS_WWW2_TEXT_XML : VQXS_WWW2_TEXT_JSON;
            auto sink = [](void *ctx, const char *bytes, size_t n) {
                static_cast<std::string *>(ctx)->append(bytes, n);
                return 0;
            };
            FUZZ_CHECK(vqxs_www2_convert(text.data(), text.size(), form, sink, &expected) == 0);
            FUZZ_CHECK(converted == expected);
        }
    }

    // The current values from texts kept between answers (written, then used) are the answer
    // built item by item, UTF-8 and converted, one cache serving both in turn.
    vqxs_www2_data_cache_t cache;
    for (const bool convert : {false, true, false}) {
        if (convert && !vqxs_www2_convert_ready()) continue;
        auto answer = convert ? vqxs_www2_data_answer_converted : vqxs_www2_data_answer;
        std::string expected, kept;
        site.revision = 0;
        const int rc = answer(&ops, &req, nullptr, &expected, nullptr);
        site.revision = 1;
        for (int i = 0; i < 2; i++) {
            FUZZ_CHECK(answer(&ops, &req, nullptr, &kept, &cache) == rc);
            FUZZ_CHECK(kept == expected);
        }
    }

    // XML: only letters, digits, the kept punctuation and "&#<digits>;" references.
    for (const auto &v : site.vars) {
        char xml[256];
        if (vqxs_www2_xml_escape(v.first.c_str(), xml, sizeof xml) != 0) {
            FUZZ_CHECK(xml[0] == '\0');
            continue;
        }
        for (const char *p = xml; *p != '\0'; p++) {
            if (*p == '&') {
                FUZZ_CHECK(p[1] == '#');
                p += 2;
                FUZZ_CHECK(*p >= '0' && *p <= '9');
                while (*p >= '0' && *p <= '9')
                    p++;
                FUZZ_CHECK(*p == ';');
            } else {
                FUZZ_CHECK((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                           (*p >= '0' && *p <= '9') || std::strchr(" *+,-.:;", *p) != nullptr);
            }
        }
    }
    return 0;
}
