/*
 * Tests the building of data answers for current values, stored data and set requests in JSON,
 * JSONP and XML, with no server behind them. A data_test_site plays the data source: its ops()
 * fills a table of callbacks, the answer functions pull names, values and records through it, and
 * the finished HTTP text in a string is compared with what is expected. The first test pins the
 * texts literally; later ones compare the converted and the cached answers with the plain one, so
 * they lean on it. The last tests check the helpers for time spans, XML escaping, callback names
 * and the right to set.
 */
#include "web/www2_data.h"

#include "web/www2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

// A scripted site: variables in table order, stored tables by name, the user's filter as a
// set of refused names, and the set requests it received.
struct data_test_site {
    // One current variable. When valid is false the value held here is not handed out; current()
    // passes a null value instead.
    struct var {
        std::string name, value, unit;
        bool valid;
    };
    std::vector<var> vars;
    // One stored series. An entry with no records still counts as found, unlike a name that is not
    // in the map.
    struct table {
        std::string unit;
        std::vector<vqxs_www2_data_record_t> records;
    };
    std::map<std::string, table> tables;
    std::vector<std::string> refused;
    std::vector<std::pair<std::string, double>> sets;
    // A fixed clock, so that record times and spans counted back from now come out the same on
    // every run.
    int64_t now_s = 1800000000;
    uint64_t revision = 0; // the walks' revision of the descriptions (0: none)
    int fail = 0;          // an error code every call answers
    int64_t read_from = -1, read_to = -1;

    // Undoes what ops() does: the context handed to each callback is the address of the site
    // itself.
    static data_test_site &of(void *ctx) { return *static_cast<data_test_site *>(ctx); }
    // Walks the variables in table order and passes the position as the last field. A set fail
    // code ends the call before the first variable is reported, so a failing site yields no
    // partial list.
    static int current(void *ctx, void (*each)(void *, const vqxs_www2_data_var_t *), void *e) {
        auto &s = of(ctx);
        if (s.fail) return s.fail;
        for (size_t i = 0; i < s.vars.size(); i++) {
            const var &v = s.vars[i];
            // This description lives for one turn of the loop, so a receiver has to copy what it
            // wants to keep before it returns.
            vqxs_www2_data_var_t d{v.name.c_str(), v.valid ? v.value.c_str() : nullptr,
                                   v.unit.c_str(), s.revision, static_cast<uint32_t>(i)};
            each(e, &d);
        }
        return 0;
    }
    // Finds the tables of a device by the prefix "NAME/". The slash keeps a device whose name
    // merely begins with the same letters out of the list. The map is sorted, so kotlownia/t1
    // comes before kotlownia/t3 in the answer.
    static int device_tables(void *ctx, const char *device, std::vector<std::string> *out) {
        auto &s = of(ctx);
        if (s.fail) return s.fail;
        std::string prefix = std::string(device) + "/";
        for (const auto &t : s.tables)
            if (t.first.compare(0, prefix.size(), prefix) == 0) out->push_back(t.first);
        return 0;
    }
    // An unknown name is not an error: the call returns 0 with found false and leaves unit and
    // records alone. The span asked for is only noted; records come back whole, whatever from and
    // to say.
    static int read_table(void *ctx, const char *name, int64_t from, int64_t to, bool *found,
                          std::string *unit, std::vector<vqxs_www2_data_record_t> *records) {
        auto &s = of(ctx);
        if (s.fail) return s.fail;
        s.read_from = from;
        s.read_to = to;
        auto it = s.tables.find(name);
        *found = it != s.tables.end();
        if (*found) {
            *unit = it->second.unit;
            *records = it->second.records;
        }
        return 0;
    }
    // Accepts any name except two scripted ones, "brak" (missing) and "odmowa" (refused), and does
    // not look the name up in vars. On those two, text and unit stay as the caller passed them.
    static int set_value(void *ctx, const char *name, double value, std::string *text,
                         std::string *unit) {
        auto &s = of(ctx);
        // Noted before the scripted refusals, so sets counts the requests that reached the site
        // and not those that succeeded.
        s.sets.emplace_back(name, value);
        if (std::string(name) == "brak") return VQXS_WWW2_SET_MISSING;
        if (std::string(name) == "odmowa") return VQXS_WWW2_SET_REFUSED;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", value);
        // printf writes the decimal separator of the current locale. A point becomes a comma, so
        // 21.5 gives "21,5"; where the locale already writes a comma no point is found and the
        // text stays.
        if (char *dot = std::strchr(buf, '.')) *dot = ',';
        *text = buf;
        *unit = "°C";
        return 0;
    }
    // The filter works by exact name, so refusing ukryta/t1 says nothing about other variables of
    // that device.
    static bool allowed(void *ctx, const char *name) {
        for (const auto &r : of(ctx).refused)
            if (r == name) return false;
        return true;
    }
    static int64_t now(void *ctx) { return of(ctx).now_s; }
    // The same text for any error code; the failure test looks for it in the answer.
    static const char *message(void *) { return "unable to lock mutex"; }

    // Binds the callbacks to this object by its address. The site must outlive the returned table
    // and must not be moved, but it may be changed: later answers through the same table read the
    // new contents. The initialisers are positional and follow the field order of the C struct.
    vqxs_www2_data_site_t ops() {
        return {this, current, device_tables, read_table, set_value, allowed, now, message};
    }
};

// The head ends with the empty line that closes the HTTP headers, so whatever follows it is the
// body.
const char kJsonHead[] =
    "HTTP/1.1 200 OK\r\nCache: no-cache\r\nContent-Type: application/x-javascript\r\n\r\n";
// Takes in the XML declaration as well, so the expected XML bodies begin at their root element.
const char kXmlHead[] = "HTTP/1.1 200 OK\r\nCache: no-cache\r\nContent-Type: text/xml\r\n\r\n"
                        "<?xml version='1.0' encoding=\"windows-1250\"?>\r\n";

// Formats in the time zone of the process, so the expected texts hold wherever the test runs
// instead of assuming one zone.
std::string local(int64_t t) {
    time_t tt = static_cast<time_t>(t);
    struct tm tm {};
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Lets the router derive operation and format from the path, so these tests cover the routing too.
// A query is assumed present; the test of a missing one clears has_query itself.
vqxs_www2_data_request_t request(const char *path) {
    vqxs_www2_data_request_t r;
    vqxs_www2_data_route(path, &r.operation, &r.format);
    r.has_query = true;
    return r;
}

// The common fixture. It has a valid, an invalid and a refused variable, a name with a quote, a
// backslash, a slash and a line feed for the escaping, and one with "&", which XML must escape and
// JSON leaves as it is.
data_test_site demo_site() {
    data_test_site s;
    s.vars = {{"kotlownia/t1", "21,5", "°C", true},
              {"kotlownia/t2", "", "°C", false},
              {"ukryta/t1", "1", "", true},
              {"nazwa \"z\" \\ukośnik/\nlinia", "3", "%", true},
              {"a&b", "7", "", true}};
    // One refused name is a current variable and the other a stored table, so both kinds of answer
    // have something to filter out.
    s.refused = {"ukryta/t1", "ukryta/t9"};
    s.tables["kotlownia/t1"] = {"°C",
                                {{1800000000 - 120, "21,0", true}, {1800000000 - 60, "", false}}};
    // A table without records: the answer must list it with an empty data array, where a missing
    // table is left out altogether.
    s.tables["kotlownia/t3"] = {"°C", {}};
    s.tables["x/y"] = {"%", {{1800000000 - 30, "55", true}}};
    s.tables["ukryta/t9"] = {"", {{1800000000 - 30, "1", true}}};
    return s;
}

TEST(Www2Data, AnswersEachAddressWithItsDocument) {
    // The times of the records in demo_site(); these offsets have to change together with the ones
    // there.
    const std::string t1 = local(1800000000 - 120), t2 = local(1800000000 - 60),
                      t3 = local(1800000000 - 30);
    struct row {
        const char *name;
        vqxs_www2_data_request_t req;
        // Null lets the request proceed; otherwise it is the reason passed to the answer function,
        // which must come back in the error form.
        const char *refusal;
        std::string body;
        bool prefix = false; // the body begins so
    };
    // Takes the request by value and returns the changed copy, so that a row can adjust a request
    // inside the initialiser list.
    auto with = [](vqxs_www2_data_request_t r, auto change) {
        change(r);
        return r;
    };
    // The error of a stored-data request naming nothing, as JSON writes it ("/" as "\/").
    const std::string nothing_named =
        "{\"error\":\"db_data names nothing; db_data takes device=NAME;NAME (device names, not "
        "numbers) or var=DEVICE\\/VARIABLE;..., with time_m, time_h or time_d (the span in "
        "minutes, hours or days, default 60 minutes) or time_from and time_to (seconds since "
        "1970)\"}";
    const row rows[] = {
        {"unknown path under /json/", request("/json/nothing.json"), nullptr, "{}"},
        {"current values, filtered, invalid empty, names escaped",
         request("/json/current_data.json"), nullptr,
         "{\"current_data\":[{\"name\":\"kotlownia\\/t1\",\"value\":\"21,5\",\"unit\":\"°C\","
         "\"valid\":\"1\"},{\"name\":\"kotlownia\\/t2\",\"value\":\"\",\"unit\":\"°C\","
         "\"valid\":\"0\"},{\"name\":\"nazwa \\\"z\\\" \\\\ukośnik\\/\\nlinia\",\"value\":\"3\","
         "\"unit\":\"%\",\"valid\":\"1\"},{\"name\":\"a&b\",\"value\":\"7\",\"unit\":\"\","
         "\"valid\":\"1\"}]}"},
        {"JSONP", with(request("/json/current_data.json"), [](auto &r) { r.callback = "app.cb"; }),
         nullptr, "app.cb({\"current_data\":[{\"name\":\"kotlownia\\/t1\""},
        {"stored data of a device and a missing variable, no leading comma",
         with(request("/json/db_data.json"),
              [](auto &r) {
                  // The empty item after the trailing semicolon names no device and must not bring
                  // in anything.
                  r.devices = "kotlownia;";
                  // Four cases at once: a/b is missing and is skipped, x/y is found, kotlownia/t1
                  // was already brought in by the device and must not appear twice, ukryta/t9 is
                  // refused. What remains is t1, t3, x/y, with the device's tables first.
                  r.vars = "a/b;x/y;kotlownia/t1;ukryta/t9";
              }),
         nullptr,
         "{\"db_data\":[{\"name\":\"kotlownia\\/t1\",\"unit\":\"°C\",\"data\":[{\"time\":\"" + t1 +
             "\",\"value\":\"21,0\",\"valid\":\"1\"},{\"time\":\"" + t2 +
             "\",\"value\":\"\",\"valid\":\"0\"}]},{\"name\":\"kotlownia\\/t3\",\"unit\":\"°C\","
             "\"data\":[]},{\"name\":\"x\\/y\",\"unit\":\"%\",\"data\":[{\"time\":\"" +
             t3 + "\",\"value\":\"55\",\"valid\":\"1\"}]}]}"},
        {"stored data without a query",
         with(request("/json/db_data.json"), [](auto &r) { r.has_query = false; }), nullptr,
         nothing_named},
        {"stored data of a span only", with(request("/json/db_data.json"),
                                             [](auto &r) {
                                                 r.time_m = "5";
                                                 // A list of separators alone names nothing, and a
                                                 // span does not make up for it, so the request gets
                                                 // the same error as one without a query.
                                                 r.devices = ";";
                                             }),
         nullptr, nothing_named},
        {"stored data of device numbers", with(request("/xml/db_data.xml"),
                                                [](auto &r) { r.devices = "8;9"; }),
         nullptr,
         "<error>no stored measurements of device &#034;8&#034;, &#034;9&#034;; db&#095;data takes "
         "device&#061;NAME;NAME &#040;device names, not numbers&#041; or var&#061;DEVICE&#047;",
         true},
        {"set values up to the first missing pair, decimal comma read",
         with(request("/json/set_values.json"),
              [](auto &r) {
                  // The empty name ends the list, so "inna" is never set even though its own pair
                  // is complete.
                  r.pairs = {{"zadana", "21,5"}, {"", "3"}, {"inna", "4"}};
              }),
         nullptr,
         "{\"set_values\":[{\"name\":\"zadana\",\"value\":\"21,5\",\"unit\":\"°C\",\"error\":\"\","
         "\"valid\":\"1\"}]}"},
        {"set values: missing and refused variables",
         with(request("/json/set_values.json"),
              [](auto &r) {
                  // A failure of single variables is reported inside their items, each with its
                  // own text, while the answer as a whole still counts as a success.
                  r.pairs = {{"brak", "1"}, {"odmowa", "2"}};
              }),
         nullptr,
         "{\"set_values\":[{\"name\":\"brak\",\"value\":\"\",\"unit\":\"\",\"error\":\"variable "
         "doesn't exist\",\"valid\":\"0\"},{\"name\":\"odmowa\",\"value\":\"\",\"unit\":\"\","
         "\"error\":\"value setting error\",\"valid\":\"0\"}]}"},
        {"a refused request sets nothing",
         with(request("/json/set_values.json"),
              [](auto &r) {
                  // A complete pair that would be set if the refusal were not checked first; the
                  // loop below verifies that sets stayed empty.
                  r.pairs = {{"zadana", "1"}};
              }),
         "no right to set values", "{\"error\":\"no right to set values\"}"},
        {"XML current values", request("/xml/current_data.xml"), nullptr,
         "<current_data>\r\n<var name=\"kotlownia&#047;t1\"><value>21,5</value><unit>&#176;C"
         "</unit><valid>1</valid></var>\r\n<var name=\"kotlownia&#047;t2\"><value></value><unit>"
         "&#176;C</unit><valid>0</valid></var>\r\n<var name=\"nazwa &#034;z&#034; &#092;uko&#347;"
         "nik&#047;&#010;linia\"><value>3</value><unit>&#037;</unit><valid>1</valid></var>\r\n"
         "<var name=\"a&#038;b\"><value>7</value><unit></unit><valid>1</valid></var>\r\n"
         "</current_data>"},
        {"XML stored data", with(request("/xml/db_data.xml"), [](auto &r) { r.vars = "x/y"; }),
         nullptr,
         "<db_data><var name=\"x&#047;y\"><unit>\"&#037;\"</unit><data><time>" + t3 +
             "</time><value>55</value><valid>1</valid></data></var></db_data>"},
        {"XML set values",
         with(request("/xml/set_values.xml"),
              [](auto &r) {
                  r.pairs = {{"brak", "1"}};
              }),
         nullptr,
         "<set_values>\r\n<var name=\"brak\"><value></value><unit></unit><error>variable doesn't "
         "exist</error><valid>0</valid></var>\r\n</set_values>"},
        {"XML refusal", request("/xml/set_values.xml"), "no right to set values",
         "<error>no right to set values</error>"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh site for each row, as set requests leave their traces in it and the check for
        // "sets nothing" needs an empty start.
        data_test_site site = demo_site();
        vqxs_www2_data_site_t ops = site.ops();
        std::string out;
        int rc = vqxs_www2_data_answer(&ops, &r.req, r.refusal, &out);
        // The error form, refused or not, answers an error.
        EXPECT_EQ(rc != 0, r.body.rfind("{\"error\"", 0) == 0 || r.body.rfind("<error>", 0) == 0);
        const std::string head = r.req.format == VQXS_WWW2_FORMAT_XML ? kXmlHead : kJsonHead;
        // This has to stop the test: with an answer shorter than the head, the substr below would
        // throw.
        ASSERT_EQ(out.compare(0, head.size(), head), 0) << out;
        const std::string body = out.substr(head.size());
        // A JSONP body is compared by its beginning only, since its row spells out just the
        // callback and the first item.
        if (r.req.callback.empty() && !r.prefix) {
            EXPECT_EQ(body, r.body);
        } else {
            EXPECT_EQ(body.compare(0, r.body.size(), r.body), 0) << body;
        }
        if (r.refusal != nullptr) {
            EXPECT_TRUE(site.sets.empty());
        }
    }
}

TEST(Www2Data, SetRequestsReadTheNumbersWhateverTheLocaleAndStopAtForty) {
    data_test_site site;
    vqxs_www2_data_site_t ops = site.ops();
    auto req = request("/json/set_values.json");
    // Reading takes a comma or a point, skips leading spaces, accepts a plus sign and stops at the
    // first character that does not fit: " -3.25x" gives -3.25 and "1,5,5" gives 1.5. Text with no
    // number at all gives 0 and is still set.
    req.pairs = {{"a", "21,5"}, {"b", " -3.25x"}, {"c", "+7"}, {"d", "abc"}, {"e", "1,5,5"}};
    // With the five above this makes 50 pairs. The last ten are dropped without an error, as the
    // return code of 0 below shows.
    for (int i = 0; i < 45; i++)
        req.pairs.push_back({"v" + std::to_string(i), "1"});
    std::string out;
    EXPECT_EQ(vqxs_www2_data_answer(&ops, &req, nullptr, &out), 0);
    ASSERT_EQ(site.sets.size(), 40u);
    // These values have exact binary forms, so comparing doubles for equality is sound here.
    const double expected[] = {21.5, -3.25, 7, 0, 1.5};
    for (size_t i = 0; i < std::size(expected); i++)
        EXPECT_EQ(site.sets[i].second, expected[i]);
}

TEST(Www2Data, AFailureOrAnOverflowTurnsTheWholeAnswerIntoTheErrorForm) {
    data_test_site failing = demo_site();
    failing.fail = 0x30000003;
    vqxs_www2_data_site_t ops = failing.ops();
    std::string out;
    auto req = request("/json/current_data.json");
    // Errors have to be wrapped in the callback as well, or a JSONP page would never learn of
    // them.
    req.callback = "cb";
    EXPECT_EQ(vqxs_www2_data_answer(&ops, &req, nullptr, &out), 0x30000003);
    EXPECT_EQ(out, std::string(kJsonHead) + "cb({\"error\":\"unable to lock mutex\"})");

    data_test_site big;
    // Each item takes over 70 bytes of JSON, so 30000 of them make more than two million bytes,
    // well past the bound.
    for (int i = 0; i < 30000; i++)
        big.vars.push_back({"urzadzenie/zmienna_" + std::to_string(i), "123,45", "°C", true});
    // Points the same variable at the other site; the answers below no longer touch the failing
    // one.
    ops = big.ops();
    for (const char *path : {"/json/current_data.json", "/xml/current_data.xml"}) {
        SCOPED_TRACE(path);
        auto r = request(path);
        EXPECT_NE(vqxs_www2_data_answer(&ops, &r, nullptr, &out), 0);
        EXPECT_NE(out.find("VQX server error: too much data to send"), std::string::npos);
        // Shows that the text built before the overflow is thrown away: only the head and a short
        // message remain.
        EXPECT_LT(out.size(), 400u);
    }
    // Just below the limit the answer is whole.
    big.vars.resize(5000);
    auto r = request("/json/current_data.json");
    EXPECT_EQ(vqxs_www2_data_answer(&ops, &r, nullptr, &out), 0);
    EXPECT_EQ(out.back(), '}');
}

// The bound holds to the byte: a document whose text up to its closing brace fills the page
// buffer's size goes out whole, one byte more turns it into the error form, also when the byte
// comes from an escape.
TEST(Www2Data, AnAnswerOfExactlyTheLimitIsWholeAndOneByteMoreIsTooMuch) {
    data_test_site one;
    // The value starts empty so that the first answer measures everything around it. What is then
    // missing up to the bound is exactly the room left for the value.
    one.vars.push_back({"zmienna", "", "", true});
    vqxs_www2_data_site_t ops = one.ops();
    auto req = request("/json/current_data.json");
    std::string out;
    ASSERT_EQ(vqxs_www2_data_answer(&ops, &req, nullptr, &out), 0);
    // The closing brace comes after the bounded text.
    const size_t missing = VQXS_WWW2_DATA_ANSWER_MAX + 1 - out.size();
    // Each "/" is escaped into two bytes; an "a" makes up an odd count.
    const std::string exact = std::string(missing % 2, 'a') + std::string(missing / 2, '/');
    struct row {
        std::string value;
        bool whole;
    };
    // If 7 bytes were missing, exact would be "a///", written as 1 + 3 * 2 = 7 bytes. Another "a"
    // goes one byte over, and another "/" two bytes over, so there the bound is crossed within an
    // escape.
    const row rows[] = {{exact, true}, {exact + "a", false}, {exact + "/", false}};
    for (const row &r : rows) {
        one.vars[0].value = r.value;
        const int rc = vqxs_www2_data_answer(&ops, &req, nullptr, &out);
        if (r.whole) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(out.size(), VQXS_WWW2_DATA_ANSWER_MAX + 1);
            // The tail shows that the last escape and the closing brackets are all there, which
            // the size alone would not prove.
            const std::string end = "\\/\",\"unit\":\"\",\"valid\":\"1\"}]}";
            EXPECT_EQ(out.substr(out.size() - end.size()), end);
        } else {
            EXPECT_NE(rc, 0) << r.value.size();
            // Compared inside EXPECT_TRUE so that a failure prints the size and not an answer as
            // long as the bound.
            EXPECT_TRUE(out == std::string(kJsonHead) +
                                   "{\"error\":\"VQX server error: too much data to send\"}")
                << out.size();
        }
    }
}

// The web server sends the answer converted while it is built: byte for byte what converting the
// UTF-8 answer afterwards gives, for every address, for texts with and without a Windows-1250
// form, broken UTF-8 (also where a string ends inside a character), the error forms and JSONP.
TEST(Www2Data, TheAnswerConvertedWhileBuiltIsTheConvertedAnswer) {
    ASSERT_TRUE(vqxs_www2_convert_ready());
    data_test_site site = demo_site();
    site.vars.push_back({"Kotłownia/żółć €", "12,5", "°C", true});
    // The ideograph, the emoji and the sum sign have no Windows-1250 form. The value is a lone
    // lead byte and the unit the first two bytes of a three-byte character, so both strings end
    // inside a character.
    site.vars.push_back({"znaki 漢 \xF0\x9F\x98\x80 ∑", "\xC5", "\xE2\x82", true});
    // 0xFF can never start a character, and 0xC3 is followed by "(" instead of a continuation
    // byte. The superscript three in the unit is valid UTF-8 that Windows-1250 lacks.
    site.vars.push_back({"zły \xFF\xC3( bajt", "1", "m³", true});
    site.tables["kotlownia/t1"].records.push_back({1800000000 - 10, "ąę \xE2\x82", true});
    data_test_site failing = demo_site();
    failing.fail = 0x30000003;
    data_test_site big;
    for (int i = 0; i < 20000; i++)
        big.vars.push_back({"urządzenie/zmienna_" + std::to_string(i), "123,45", "°C", true});
    // Past the bound as UTF-8, within it in Windows-1250: the bound counts the UTF-8 text.
    data_test_site polish;
    std::string letters;
    for (int i = 0; i < 100; i++)
        letters += "ż";
    // Each name has 100 letters of two bytes in UTF-8 and one in Windows-1250, so over 5000 names
    // the two forms differ by 500000 bytes, enough for the bound to fall between them.
    for (int i = 0; i < 5000; i++)
        polish.vars.push_back({letters + std::to_string(i), "1", "", true});
    auto with = [](vqxs_www2_data_request_t r, auto change) {
        change(r);
        return r;
    };
    // One set that succeeds, one missing variable and a name with letters outside ASCII, to cover
    // both item forms in the conversion.
    auto set = [](vqxs_www2_data_request_t &r) {
        r.pairs = {{"kotlownia/t1", "21,5"}, {"brak", "1"}, {"Kotłownia/żółć €", "2"}};
    };
    // The second variable has no stored table, so it must drop out of both answers alike.
    auto db = [](vqxs_www2_data_request_t &r) {
        r.devices = "kotlownia";
        r.vars = "x/y;Kotłownia/żółć €";
    };
    // Rows point to shared sites. That is fine here: sets pile up, but they do not change what an
    // answer says, and both answers of a row see the same variables.
    struct row {
        const char *name;
        data_test_site *site;
        vqxs_www2_data_request_t req;
        const char *refusal;
    };
    const row rows[] = {
        {"JSON current", &site, request("/json/current_data.json"), nullptr},
        {"XML current", &site, request("/xml/current_data.xml"), nullptr},
        {"JSON stored", &site, with(request("/json/db_data.json"), db), nullptr},
        {"XML stored", &site, with(request("/xml/db_data.xml"), db), nullptr},
        {"JSON set", &site, with(request("/json/set_values.json"), set), nullptr},
        {"XML set", &site, with(request("/xml/set_values.xml"), set), nullptr},
        {"JSONP", &site,
         with(request("/json/current_data.json"), [](auto &r) { r.callback = "app.cb"; }), nullptr},
        {"JSON refusal", &site, request("/json/set_values.json"), "zły parametr 漢 \xC5"},
        {"XML refusal", &site, request("/xml/set_values.xml"), "zły parametr 漢 \xC5"},
        {"failure", &failing, request("/json/current_data.json"), nullptr},
        {"JSON too much", &big, request("/json/current_data.json"), nullptr},
        {"XML too much", &big, request("/xml/current_data.xml"), nullptr},
        {"too much as UTF-8 only", &polish, request("/json/current_data.json"), nullptr},
        {"other address", &site, request("/json/nothing.json"), nullptr},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        vqxs_www2_data_site_t ops = r.site->ops();
        std::string text, converted, expected;
        const int rc = vqxs_www2_data_answer(&ops, &r.req, r.refusal, &text);
        // Without this check the row would prove nothing should the bound ever grow past the size
        // of this site's answer.
        if (r.site == &polish) {
            EXPECT_NE(rc, 0);
        }
        EXPECT_EQ(vqxs_www2_data_answer_converted(&ops, &r.req, r.refusal, &converted), rc);
        // The conversion treats the two formats differently, so the reference has to be converted
        // in the form that matches the request.
        const int form =
            r.req.format == VQXS_WWW2_FORMAT_XML ? VQXS_WWW2_TEXT_XML : VQXS_WWW2_TEXT_JSON;
        ASSERT_EQ(vqxs_www2_convert(
                      text.data(), text.size(), form,
                      [](void *ctx, const char *bytes, size_t n) {
                          // Appends, so the result is right however many pieces the text arrives
                          // in.
                          static_cast<std::string *>(ctx)->append(bytes, n);
                          return 0;
                      },
                      &expected),
                  0);
        EXPECT_TRUE(converted == expected) << converted.size() << " " << expected.size();
        // JSON keeps the Windows-1250 bytes ("ł" is 0xB3), XML is ASCII.
        if (r.req.format == VQXS_WWW2_FORMAT_JSON && r.site == &site &&
            r.req.operation == VQXS_WWW2_DATA_CURRENT) {
            EXPECT_NE(converted.find('\xB3'), std::string::npos);
        }
    }
}

// The current values' texts kept between answers: an answer from them is byte for byte the
// answer built item by item, in both forms (one cache serving them in turn), with filtered
// variables and values read anew; a new revision shows its names, units and variables in the
// next answer; at the bound and one byte past it the kept form gives what the other gives.
TEST(Www2Data, KeptTextsGiveTheItemByItemAnswerAndFollowANewRevision) {
    ASSERT_TRUE(vqxs_www2_convert_ready());
    const auto req = request("/json/current_data.json");
    // A single cache serves the whole test, both sites and both forms, so leftovers of one state
    // would show up in the next.
    vqxs_www2_data_cache_t cache;
    // The answer with the cache, twice (texts written, then used), against the one without.
    auto same_answers = [&](data_test_site &site) {
        vqxs_www2_data_site_t ops = site.ops();
        // UTF-8, converted, then UTF-8 again: the last turn checks that texts kept for the
        // converted form are not reused for the plain one.
        for (const bool convert : {false, true, false}) {
            SCOPED_TRACE(convert ? "converted" : "UTF-8");
            // A function pointer carries no default arguments, so the calls below pass the cache
            // explicitly, with null for none.
            auto answer = convert ? vqxs_www2_data_answer_converted : vqxs_www2_data_answer;
            std::string expected, kept;
            const int rc = answer(&ops, &req, nullptr, &expected, nullptr);
            for (int i = 0; i < 2; i++) {
                EXPECT_EQ(answer(&ops, &req, nullptr, &kept, &cache), rc);
                EXPECT_TRUE(kept == expected) << kept.size() << " " << expected.size();
            }
        }
    };
    data_test_site site = demo_site();
    site.vars.push_back({"Kotłownia/żółć €", "12,5", "°C", true});
    site.vars.push_back({"zły \xFF\xC3( bajt", "\xC5", "m\xC2", true});
    // Has to differ from 0, which stands for no revision.
    site.revision = 7;
    struct step {
        const char *name;
        void (*change)(data_test_site &);
        const char *shows; // a text of the UTF-8 answer after the step
    };
    const step steps[] = {
        {"first answers", [](data_test_site &) {}, "\"name\":\"a&b\""},
        {"same revision: values, valid flags and the filter read anew",
         [](data_test_site &s) {
             // The revision stays at 7 on purpose: values, flags and the filter must show at once
             // even though names and units have not changed.
             s.vars[0].value = "22,0";
             s.vars[1] = {s.vars[1].name, "1", s.vars[1].unit, true};
             // The refused variable appears in the next answer, so the filter's outcome must not
             // be part of what is kept.
             s.refused.clear();
         },
         "\"name\":\"ukryta\\/t1\",\"value\":\"1\""},
        {"new revision: a name and a unit changed",
         [](data_test_site &s) {
             s.vars[0].name = "kotlownia/t1 nowa";
             s.vars[0].unit = "K";
             s.revision = 8;
         },
         "{\"name\":\"kotlownia\\/t1 nowa\",\"value\":\"22,0\",\"unit\":\"K\""},
        {"new revision: a variable fewer and one more",
         [](data_test_site &s) {
             // Removing the first variable shifts the others down by one position, and the one
             // added below keeps the count at seven. The number of variables therefore gives no
             // hint of the change; the revision has to.
             s.vars.erase(s.vars.begin());
             s.vars.push_back({"nowa/zmienna", "5", "%", true});
             s.revision = 9;
         },
         ",{\"name\":\"nowa\\/zmienna\",\"value\":\"5\",\"unit\":\"%\",\"valid\":\"1\"}]}"},
    };
    for (const step &st : steps) {
        SCOPED_TRACE(st.name);
        // Steps build on each other: the site and the cache carry over, so their order matters.
        st.change(site);
        same_answers(site);
        vqxs_www2_data_site_t ops = site.ops();
        std::string out;
        // Asked once more with the cache already filled, to see that the change itself shows and
        // not merely that both ways agree.
        ASSERT_EQ(vqxs_www2_data_answer(&ops, &req, nullptr, &out, &cache), 0);
        EXPECT_NE(out.find(st.shows), std::string::npos) << out;
    }

    // At the bound: a value or a name that fills the answer exactly, then one byte more.
    data_test_site one;
    one.revision = 1;
    one.vars.push_back({"zmienna", "", "", true});
    vqxs_www2_data_site_t ops = one.ops();
    std::string out;
    ASSERT_EQ(vqxs_www2_data_answer(&ops, &req, nullptr, &out), 0);
    const size_t missing = VQXS_WWW2_DATA_ANSWER_MAX + 1 - out.size();
    const std::string exact = std::string(missing % 2, 'a') + std::string(missing / 2, '/');
    for (const std::string &text : {exact, exact + "a", exact + "/"}) {
        // A name belongs to the kept texts and a value is read anew, so the bound is tried on
        // both. Either way the text adds the same number of bytes.
        for (const bool in_name : {false, true}) {
            SCOPED_TRACE(std::to_string(text.size()) + (in_name ? " name" : " value"));
            one.vars[0] = {in_name ? "zmienna" + text : "zmienna", in_name ? "" : text, "", true};
            // Names change here, so the revision must too. It runs from 2 to 7 after the 9 left by
            // the other site, so no two neighbouring states share a number.
            one.revision++;
            same_answers(one);
        }
    }
}

TEST(Www2Data, TimeRangeOfStoredData) {
    // Texts as they come in the query, with an empty one for a parameter not given.
    struct row {
        const char *m, *h, *d, *from, *to;
        int64_t expect_from, expect_to;
    };
    const int64_t now = 1800000000;
    // Days win over hours and hours over minutes; they are not added up, so "10" and "2" give 7200
    // seconds. The span counts back from time_to if that is given. Zero and negative numbers count
    // as not given, text after the digits is ignored, and a number too large is cut to 2147483647
    // of its unit, multiplied in 64 bits.
    const row rows[] = {
        {"", "", "", "", "", now - 3600, now},
        {"10", "", "", "", "", now - 600, now},
        {"10", "2", "", "", "", now - 7200, now},
        {"10", "2", "2", "", "", now - 2880 * 60, now},
        {"", "", "2", "", "1700000000", 1700000000 - 2880 * 60, 1700000000},
        {"-5", "", "", "", "0", now - 3600, now},
        {"", "", "", "1600000000", "-1", 1600000000, now},
        {"", "", "", "1600000000x", "1700000000;x", 1600000000, 1700000000},
        {"99999999999999999999", "", "", "", "", now - INT64_C(2147483647) * 60, now},
        {"", "", "99999999999", "", "", now - INT64_C(2147483647) * 86400, now},
    };
    for (const row &r : rows) {
        vqxs_www2_data_request_t req;
        req.time_m = r.m, req.time_h = r.h, req.time_d = r.d, req.time_from = r.from,
        req.time_to = r.to;
        int64_t from = 0, to = 0;
        vqxs_www2_data_time_range(&req, now, &from, &to);
        EXPECT_EQ(from, r.expect_from) << r.m << "|" << r.h << "|" << r.d << "|" << r.from;
        EXPECT_EQ(to, r.expect_to) << r.m << "|" << r.h << "|" << r.d << "|" << r.to;
    }
}

TEST(Www2Data, XmlEscapeWritesCodePointsAndKeepsItsBounds) {
    struct row {
        const char *in;
        size_t size;
        int rc;
        const char *out;
    };
    // Codes have at least three digits, so byte 1 becomes &#001;. Each broken byte turns into one
    // 65533, the replacement character. "&" needs six characters and the terminator: a size of 7
    // is just enough, while 6 gives the error and an empty string.
    const row rows[] = {
        {"Ab9 *+,-.:;", 64, 0, "Ab9 *+,-.:;"},
        {"a&b<c>\"'", 64, 0, "a&#038;b&#060;c&#062;&#034;&#039;"},
        {"ł ó €", 64, 0, "&#322; &#243; &#8364;"},
        {"\x01\n", 64, 0, "&#001;&#010;"},
        {"\xb3x\xc4", 64, 0, "&#65533;x&#65533;"},
        {"\xf0\x9f\x98\x80", 64, 0, "&#128512;"},
        {"&", 7, 0, "&#038;"},
        {"&", 6, 0x30000002, ""},
        {"", 1, 0, ""},
    };
    for (const row &r : rows) {
        // Starts as "x" so that an empty result proves the function wrote the terminator itself,
        // on failure too. No row may give a size above 64.
        char out[64] = "x";
        EXPECT_EQ(vqxs_www2_xml_escape(r.in, out, r.size), r.rc) << r.in;
        EXPECT_STREQ(out, r.out) << r.in;
    }
}

TEST(Www2Data, OnlyScriptNamesAreJsonpCallbacks) {
    struct row {
        std::string name;
        bool valid;
    };
    // The name goes out as script text in front of the bracket, so only letters, digits, "_", "$"
    // and inner dots pass, with no digit or dot at the start. The longest accepted name has 63
    // characters.
    const row rows[] = {
        {"cb", true},
        {"$", true},
        {"_a.b$2", true},
        {std::string(63, 'a'), true},
        {std::string(64, 'a'), false},
        {"", false},
        {"1cb", false},
        {".cb", false},
        {"cb(", false},
        {"alert(1);x", false},
        {"a b", false},
        {"a\nb", false},
        {"ł", false},
        {"a-b", false},
    };
    for (const row &r : rows)
        EXPECT_EQ(vqxs_www2_callback_valid(r.name.c_str()), r.valid) << r.name;
}

TEST(Www2Data, SettingNeedsTheOperateRightOrLoopbackAndARequestOfThisSite) {
    struct row {
        const char *name;
        bool login_required;
        uint8_t rights;
        const char *peer;
        // In order: the browser's own mark, the Origin, the Referer and the Host, null where the
        // header is absent. A row with {} is a client that sends none of them, such as a script.
        vqxs_www2_origin_t origin;
        bool refused;
    };
    // With login required the rights decide, and loopback does not replace them; without it only
    // loopback may set. Origin and Referer are matched by host name alone, ignoring case and port,
    // so SRV:8443 fits srv:8082. The host is taken from its place in the address: a matching name
    // in the path or before "@" does not count, and colons inside IPv6 brackets do not start a
    // port.
    const row rows[] = {
        {"script with the operate right", true, 0x12, "10.0.0.7", {}, false},
        {"user without the operate right", true, 0x11, "127.0.0.1", {}, true},
        {"no web users, loopback", false, 0, "127.0.0.1", {}, false},
        {"no web users, IPv6 loopback", false, 0, "::1", {}, false},
        {"no web users, another computer", false, 0, "10.0.0.7", {}, true},
        {"browser marks cross-site",
         true,
         0x12,
         "10.0.0.7",
         {"cross-site", nullptr, nullptr, "srv:8082"},
         true},
        {"browser marks same-site",
         true,
         0x12,
         "10.0.0.7",
         {"same-site", nullptr, nullptr, "srv:8082"},
         true},
        {"browser marks same-origin",
         true,
         0x12,
         "10.0.0.7",
         {"same-origin", nullptr, nullptr, "srv:8082"},
         false},
        {"origin of this host, other port",
         true,
         0x12,
         "10.0.0.7",
         {nullptr, "https://SRV:8443", nullptr, "srv:8082"},
         false},
        {"origin of another host",
         true,
         0x12,
         "10.0.0.7",
         {nullptr, "http://evil.example", nullptr, "srv:8082"},
         true},
        {"opaque origin", true, 0x12, "10.0.0.7", {nullptr, "null", nullptr, "srv:8082"}, true},
        {"referer of another host",
         true,
         0x12,
         "10.0.0.7",
         {nullptr, nullptr, "http://evil.example/srv:8082/", "srv:8082"},
         true},
        {"referer of this host",
         true,
         0x12,
         "10.0.0.7",
         {nullptr, nullptr, "http://srv:8082/index.html?a=b", "srv:8082"},
         false},
        {"referer hiding the host behind credentials",
         true,
         0x12,
         "10.0.0.7",
         {nullptr, nullptr, "http://srv@evil.example/", "srv"},
         true},
        {"origin without a Host",
         true,
         0x12,
         "10.0.0.7",
         {nullptr, "http://srv", nullptr, nullptr},
         true},
        {"IPv6 host",
         true,
         0x12,
         "10.0.0.7",
         {nullptr, "http://[::1]:8082", nullptr, "[::1]:8082"},
         false},
    };
    // Only whether a reason is returned is compared, not its wording; null means that setting is
    // allowed.
    for (const row &r : rows)
        EXPECT_EQ(vqxs_www2_set_refusal(r.login_required, r.rights, r.peer, &r.origin) != nullptr,
                  r.refused)
            << r.name;
}

} // namespace
