/*
 * Checks the JSON writer by comparing its output byte for byte with expected text. A table of
 * small writer calls pins separators, escapes, number forms and text replacement, each starting
 * from an empty string. A second test runs the two escaping functions over the same texts and
 * requires equal results. The last one compares doubles with "%f" output prepared before the
 * process switches its numeric locale, which it puts back afterwards.
 */
#include "web/json_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

struct writer_case {
    const char *name;
    // Receives an empty string and may append to it or assign it; the replacement cases assign
    // their own starting text first.
    std::function<void(std::string &)> write;
    std::string expected;
};

TEST(JsonWriter, WritesTheDocumentsCompactlyWithItsSeparatorAndEscapeRules) {
    const writer_case cases[] = {
        {"empty array",
         [](std::string &t) {
             json_begin_array(t);
             json_end_array(t);
         },
         "[]"},
        {"array of two empty objects",
         [](std::string &t) {
             json_begin_array(t);
             json_begin_object(t);
             json_end_object(t);
             // The second object gets its comma from the begin call, because a closed object
             // precedes it; the first one follows "[" and gets none.
             json_begin_object(t);
             json_end_object(t);
             json_end_array(t);
         },
         "[{},{}]"},
        {"comma before the second member only",
         [](std::string &t) {
             json_begin_object(t);
             json_add_int(t, "a", 1);
             json_add_bool(t, "b", true);
             json_end_object(t);
         },
         "{\"a\":1,\"b\":true}"},
        {"typical document",
         [](std::string &t) {
             json_begin_array(t);
             // Two rounds show both comma levels at once: one between the objects, and one between
             // "id" and "ok" inside each. The round with id 1 gives false, the one with id 2 gives
             // true.
             for (int id = 1; id <= 2; id++) {
                 json_begin_object(t);
                 json_add_int(t, "id", id);
                 json_add_bool(t, "ok", id == 2);
                 json_end_object(t);
             }
             json_end_array(t);
         },
         "[{\"id\":1,\"ok\":false},{\"id\":2,\"ok\":true}]"},
        {"array after a member and after a closed array",
         [](std::string &t) {
             json_begin_object(t);
             json_add_int(t, "n", 0);
             // The key is appended by hand, so the text ends in a colon when the array begins and
             // no comma may follow it. The second array comes after "]" and does get one.
             t += ",\"l\":";
             json_begin_array(t);
             json_end_array(t);
             json_begin_array(t);
             json_end_array(t);
             json_end_object(t);
         },
         "{\"n\":0,\"l\":[],[]}"},
        {"slash, quote and backslash", [](std::string &t) { json_add_string(t, "v", "a/\"\\b"); },
         "\"v\":\"a\\/\\\"\\\\b\""},
        {"line feed, carriage return and tab in short forms",
         [](std::string &t) { json_add_string(t, "v", "1\n2\r3\t4"); }, "\"v\":\"1\\n2\\r3\\t4\""},
        {"other control characters as \\u00XX",
         [](std::string &t) { json_add_string(t, "v", std::string("\0\x01\x08\x0c\x1f ", 6)); },
         "\"v\":\"\\u0000\\u0001\\u0008\\u000C\\u001F \""},
        {"bytes above 127 and DEL unchanged",
         [](std::string &t) { json_add_string(t, "v", "Dost\xc4\x99p \x7f\xff"); },
         "\"v\":\"Dost\xc4\x99p \x7f\xff\""},
        {"key written as passed", [](std::string &t) { json_add_string(t, "a/b", ""); },
         "\"a/b\":\"\""},
        {"integer -1 as its unsigned pattern", [](std::string &t) { json_add_int(t, "i", -1); },
         "\"i\":4294967295"},
        {"integer 4294967295 pattern",
         [](std::string &t) { json_add_int(t, "i", static_cast<int32_t>(4294967295u)); },
         "\"i\":4294967295"},
        {"smallest integer", [](std::string &t) { json_add_int(t, "i", INT32_MIN); },
         "\"i\":2147483648"},
        {"zero double", [](std::string &t) { json_add_double(t, "d", 0.0); }, "\"d\":0.000000"},
        {"negative double", [](std::string &t) { json_add_double(t, "d", -3.25); },
         "\"d\":-3.250000"},
        {"12.5", [](std::string &t) { json_add_double(t, "d", 12.5); }, "\"d\":12.500000"},
        {"NaN is null",
         [](std::string &t) { json_add_double(t, "d", std::numeric_limits<double>::quiet_NaN()); },
         "\"d\":null"},
        {"infinities are null",
         [](std::string &t) {
             json_begin_object(t);
             json_add_double(t, "p", std::numeric_limits<double>::infinity());
             // A null counts as a written value, so the next member still needs its comma.
             json_add_double(t, "m", -std::numeric_limits<double>::infinity());
             json_end_object(t);
         },
         "{\"p\":null,\"m\":null}"},
        {"replace every occurrence, never inside a replacement",
         [](std::string &t) {
             t = "aXbXX";
             // Each of the three X becomes two, giving four after the b. The search has to go on
             // behind the inserted text; looking at it again would find a new X every time and
             // never finish.
             json_replace_all(t, "X", "XX");
         },
         "aXXbXXXX"},
        {"replace a longer text",
         [](std::string &t) {
             t = "abcabc";
             json_replace_all(t, "bc", "-");
         },
         "a-a-"},
        {"replace without a match keeps the text",
         [](std::string &t) {
             t = "abc";
             json_replace_all(t, "x", "y");
         },
         "abc"},
        {"replace with an empty search keeps the text",
         [](std::string &t) {
             t = "abc";
             // An empty search text would match at every position, so the call must leave the text
             // as it is.
             json_replace_all(t, "", "y");
         },
         "abc"},
    };
    for (const auto &c : cases) {
        std::string text;
        c.write(text);
        // A mismatch is reported with the case's name and the loop goes on, so one run shows every
        // failing case.
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

// The buffer form writes what the appending form appends, within the room of 6 bytes a byte
// (a buffer of exactly that size, so the address sanitizer sees any write past it).
TEST(JsonWriter, TheBufferFormEscapesAsTheAppendingForm) {
    std::string every_byte;
    // The counter is an int because a char cannot reach 256, and the loop would not end.
    for (int c = 0; c < 256; c++)
        every_byte.push_back(static_cast<char>(c));
    const std::string texts[] = {
        "", "plain", "Kot\xc5\x82ownia/t1", "a/\"\\b\n\r\t", std::string(40, '\x01'), every_byte};
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    // Each kind of byte at each place of a text that is read eight bytes at a time.
    for (const char c :
         {'\0', '\x1f', ' ', '!', '"', '.', '/', '0', '\\', ']', '\x7f', '\x80', '\xff'})
        for (size_t at = 0; at < 17; at++) {
            // Seventeen bytes make two groups of eight and one left over, so the changed byte
            // visits every place in both groups and the tail.
            std::string text(17, 'a');
            // The list holds neighbours of the escaped characters too, such as "." and "0" around
            // "/", so a comparison that is off by one shows up.
            text[at] = c;
            all.push_back(text);
        }
    for (const std::string &text : all) {
        std::string appended = "x";
        json_escape_append(appended, text);
        std::vector<char> room(6 * text.size() + 1);
        room[0] = 'x';
        const char *begin = room.data();
        // The returned pointer marks the end of the output; there is no room for a terminating
        // zero in the worst case.
        const char *end = json_escape_to(room.data() + 1, text);
        EXPECT_EQ(std::string(begin, end), appended) << text;
    }
}

// Doubles come out as "%f" gives them in the C locale, also while the process runs in a locale
// whose decimal separator is a comma.
TEST(JsonWriter, DoublesMatchTheCLocaleFixedFormInAnyLocale) {
    const double values[] = {0.0078125,
                             0.0000005,
                             1e-7,
                             -0.0,
                             0.1,
                             2.5e-6,
                             123456789.123456789,
                             1e21,
                             -1e300,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min()};
    std::string expected[std::size(values)];
    // This must run before the locale changes, since snprintf takes its decimal separator from
    // LC_NUMERIC.
    for (size_t i = 0; i < std::size(values); i++) {
        // The largest double has 309 digits before the point, so with the point, six decimals and
        // the terminator it takes 317 bytes.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%f", values[i]);
        expected[i] = std::string("\"d\":") + buf;
    }
    // Copied into a string because a later setlocale call may overwrite the text it returned.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    // A null result leaves the locale unchanged; the comparisons below still run, and the missing
    // locale is reported at the end.
    const bool comma_locale = std::setlocale(LC_NUMERIC, "pl_PL.UTF-8") != nullptr;
    for (size_t i = 0; i < std::size(values); i++) {
        std::string text;
        json_add_double(text, "d", values[i]);
        EXPECT_EQ(text, expected[i]) << "value " << i;
    }
    // The locale belongs to the whole process, so it is restored for the tests that follow.
    std::setlocale(LC_NUMERIC, old.c_str());
    EXPECT_TRUE(comma_locale)
        << "the pl_PL.UTF-8 locale is missing (scripts/install-deps makes it)";
}

} // namespace
