// Instrument answers read on a thread whose locale writes a decimal comma, as the engine's
// threads run (sys_thread_set_language): the numbers of "45.6" keep their decimals.
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "common/sys/sync.h"
#include "instruments/gps.h"
#include "instruments/streams.h"

namespace {

// A sentence body with its "*hh" check (the CR LF left off, as gps_sentence takes it).
std::string comma_locale_sentence(const std::string &body) {
    uint8_t x = 0;
    for (char ch : body) x ^= uint8_t(ch);
    char hex[4];
    snprintf(hex, sizeof hex, "%02X", x);
    return "$" + body + "*" + hex;
}

// The reading a case decodes, or -1e9 when its parser refused the text.
double comma_locale_gps(const std::string &body, float gps_fix_t::*field) {
    gps_fix_t fix{};
    const std::string s = comma_locale_sentence(body);
    if (gps_sentence(s.data(), s.size(), &fix) < 0) return -1e9;
    return double(fix.*field);
}

double comma_locale_ma500(const char *line, int32_t ma500_values_t::*field) {
    ma500_values_t v{};
    if (ma500_parse(line, &v) != 0) return -1e9;
    return double(v.*field);
}

TEST(CommaLocale, InstrumentNumbersKeepTheirDecimals) {
    struct thread_locale {
        ~thread_locale() { uselocale(LC_GLOBAL_LOCALE); }
    } restore;
    if (sys_thread_set_language(1) != 0)
        GTEST_SKIP() << "locale pl_PL.UTF-8 is missing (scripts/install-deps generates it)";
    // The thread now reads "45.6" as 45 with the C library's own readers.
    ASSERT_EQ(strtod("45.6", nullptr), 45.0);
    struct Case {
        const char *what;
        std::function<double()> read;
        double expected;
    } cases[] = {
        {"GPRMC speed",
         [] {
             return comma_locale_gps("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,181226,,",
                                     &gps_fix_t::speed);
         },
         22.4},
        {"GPRMC latitude beside a decimal speed",
         [] {
             return comma_locale_gps("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,181226,,",
                                     &gps_fix_t::latitude);
         },
         48.1173},
        {"GPGGA altitude",
         [] {
             return comma_locale_gps("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                                     &gps_fix_t::altitude);
         },
         545.4},
        {"MA500 pressure in hundredths",
         [] { return comma_locale_ma500("p 12.34 Pa f 5.67 m/s b 1.013 bar\n\r", &ma500_values_t::pressure); },
         1234},
        {"MA500 velocity in tenths",
         [] { return comma_locale_ma500("p 12.34 Pa f 5.67 m/s b 1.013 bar\n\r", &ma500_values_t::velocity); },
         56},
        {"MA500 barometer in hundredths",
         [] { return comma_locale_ma500("p\t-0.05\tPa f -2.25 m/s b 0.999 bar", &ma500_values_t::barometer); },
         100},
        {"MA500 exponent form",
         [] { return comma_locale_ma500("p 1.5e1 Pa f +2.5 m/s b 1 bar", &ma500_values_t::pressure); },
         1500},
    };
    for (const Case &c : cases) EXPECT_NEAR(c.read(), c.expected, 1e-4) << c.what;
}

} // namespace
