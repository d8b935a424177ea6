// The serial settings text and the two serial path forms: parse and build back, the kinds'
// default classes.
#include <gtest/gtest.h>

#include <string>

#include "devcfg/serial_settings.h"

TEST(SerialSettings, ParseAndFormat)
{
    struct settings_case {
        const char *text;
        serial_settings_t want;
        const char *formatted; // "" for incomplete settings
    };
    const settings_case cases[] = {
        {"19200/8/N/1/N", {{8, 3, 0, 0, 0}}, "19200/8/N/1/N"},
        {"115200/8/e/1/rtscts", {{11, 3, 1, 0, 1}}, "115200/8/E/1/RTSCTS"}, // case does not count
        {"300/7/N/1/N", {{1, 2, 0, 0, 0}}, "300/7/N/1/N"},
        {"9600/8/X/1/N", {{6, 3, -1, 0, 0}}, ""},   // an unknown parity: unset
        {"9600/8", {{6, 3, -1, -1, -1}}, ""},       // missing parts
        {"", {{-1, -1, -1, -1, -1}}, ""},
        {"/8//1/N", {{-1, 3, -1, 0, 0}}, ""},        // empty parts
        {"9600/8/N/1/N/extra", {{6, 3, 0, 0, 0}}, "9600/8/N/1/N"},
        {"96000/8/N/1/N", {{-1, 3, 0, 0, 0}}, ""},
    };
    for (const settings_case &c : cases) {
        SCOPED_TRACE(c.text);
        const serial_settings_t got = SerialSettingsParse(c.text);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(SerialSettingsFormat(got), c.formatted);
        EXPECT_EQ(SerialSettingsComplete(got), *c.formatted != '\0');
    }
    // Only the first 79 characters of a part count.
    EXPECT_EQ(SerialSettingsParse(std::string(79, '0') + "9600").part[0], -1);
}

TEST(SerialSettings, DefaultClassesOfTheKinds)
{
    struct class_case {
        const char *kind;
        const char *modem_type;
        int settings_class;
        const char *settings; // "" for none
    };
    const class_case cases[] = {
        {"ZT424", nullptr, 6, "19200/8/E/1/N"},  {"K480", nullptr, 7, "300/7/N/1/N"},
        {"ZT548SER", nullptr, 4, "9600/8/O/1/N"}, {"ZT416", nullptr, 5, "19200/8/N/1/N"},
        {"PCC50", nullptr, 8, "4800/8/N/1/N"},    {"ASC105", nullptr, 9, "2400/8/N/1/N"},
        {"ZT702SER", nullptr, 11, "9600/7/N/1/N"}, {"MA500", nullptr, 12, "9600/7/E/1/N"},
        {"ZT529", nullptr, 13, "115200/8/E/1/N"}, {"WSH", nullptr, 2, "9600/8/N/1/N"},
        {"GSM", "other", 3, "9600/8/N/1/RTSCTS"}, {"GSM", "telit", 10, "115200/8/N/1/RTSCTS"},
        {"GSM", nullptr, 10, "115200/8/N/1/RTSCTS"}, // before the modem page: its first choice
        {"I7188E", nullptr, 0, ""},               {"DOV2IDI", nullptr, 0, ""},
        {"UNKNOWN", nullptr, 0, ""},
    };
    for (const class_case &c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(SerialDefaultSettingsClass(c.kind, c.modem_type), c.settings_class);
        EXPECT_EQ(SerialSettingsFormat(SerialClassSettings(c.settings_class)), c.settings);
    }
}

TEST(SerialSettings, PathsSplitIntoTheirParts)
{
    struct serial_case {
        const char *path;
        bool serial;
        const char *port, *settings;
    };
    const serial_case serial_cases[] = {
        {"serial:/dev/ttyUSB0", true, "/dev/ttyUSB0", ""},
        {"serial:/dev/ttyS1:9600/8/N/1/N", true, "/dev/ttyS1", "9600/8/N/1/N"},
        {"serial:", true, "", ""},
        {"device:A/1", false, "", ""},
    };
    for (const serial_case &c : serial_cases) {
        SCOPED_TRACE(c.path);
        std::string port, settings;
        EXPECT_EQ(SerialPathSplit(c.path, &port, &settings), c.serial);
        if (c.serial) {
            EXPECT_EQ(port, c.port);
            EXPECT_EQ(settings, c.settings);
        }
    }
    struct tunnel_case {
        const char *path;
        bool tunnel;
        const char *parent, *input, *settings, *base;
    };
    const tunnel_case tunnel_cases[] = {
        {"device:Konw/COM2:19200/8/N/1/N", true, "Konw", "COM2", "19200/8/N/1/N", "device:Konw/COM2"},
        {"device:Konw/COM2", true, "Konw", "COM2", "", "device:Konw/COM2"},
        {"device:Konw", true, "Konw", "", "", "device:Konw"},
        {"device:A:2", true, "A:2", "", "", "device:A:2"},
        {"serial:/dev/ttyS0", false, "", "", "", "serial:/dev/ttyS0"},
    };
    for (const tunnel_case &c : tunnel_cases) {
        SCOPED_TRACE(c.path);
        std::string parent, input, settings;
        EXPECT_EQ(SerialTunnelPathSplit(c.path, &parent, &input, &settings), c.tunnel);
        if (c.tunnel) {
            EXPECT_EQ(parent, c.parent);
            EXPECT_EQ(input, c.input);
            EXPECT_EQ(settings, c.settings);
        }
        if (c.tunnel) {
            EXPECT_EQ(SerialTunnelBasePath(c.path), c.base);
        }
    }
}
