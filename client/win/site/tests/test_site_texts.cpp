/*
 * Pins the Polish texts shown for a site's address, caption and errors by comparing whole strings,
 * line separators included. Most tests run a table through one function: a row goes straight into
 * the call or through a site_text_info_t, and the result is compared as UTF-8 with the row's text.
 * An error text is put together from pieces (heading, extra line, message, detail), so changing
 * one piece breaks several rows. site_show_error takes its error from the thread's last error
 * instead of arguments, so its test sets and resets that state with vqxc_error.
 */
#include <gtest/gtest.h>

#include "client/last_error.h"
#include "common/sys/error.h"
#include "site/site_texts.h"
#include "ui/message_box.h"

namespace {

struct address_case {
    // May be null; a null path has to read the same as an empty one.
    const char *path;
    const char *text;
};

TEST(SiteTextsAddress, ReadableTextOfEveryPathKind)
{
    // The rows fix how a path is cut. A leading "tcp/" is dropped after "inet:" and "proxy:" but
    // not after "tcp:", so "tcp:tcp/x/1" has the host "tcp", and as just the first slash turns
    // into " port " the result is "tcp port x/1". For "proxy:relay.example/7/site/secret"
    // everything after the port is left out, which keeps the last two parts off the screen. An
    // unknown prefix such as "ftp:" comes back unchanged.
    const address_case cases[] = {
        {nullptr, "serwer wewnętrzny"},
        {"", "serwer wewnętrzny"},
        {"local_internal:", "serwer wewnętrzny"},
        {"local:", "serwer lokalny"},
        {"inet:udps/10.0.0.5/4000", "Serwer UDP:10.0.0.5/4000"},
        {"udps:box", "Serwer UDP:box"},
        {"inet:tcp/example.org/5000", "example.org port 5000"},
        {"inet:udp/10.1.1.1/2800", "10.1.1.1 port 2800"},
        {"inet:host.only", "host.only"},
        {"tcp:tcp/x/1", "tcp port x/1"},
        {"tcp:server/2800", "server port 2800"},
        {"proxy:relay.example/7/site/secret", "relay.example port 7"},
        {"proxy:tcp/relay/2801", "relay port 2801"},
        {"serial:/dev/ttyS0:9600,8N1", "/dev/ttyS0 [9600,8N1]"},
        {"serial:/dev/ttyUSB1", "/dev/ttyUSB1"},
        {"usb:", "USB"},
        {"usb:A1B2", "USB (SN A1B2)"},
        {"shm:", "pamięć dzielona"},
        {"shm:vqx", "pamięć dzielona: vqx"},
        {"pipe:", "potok lokalny"},
        {"pipe:vqxs", "potok: vqxs"},
        {"device:ZTDM9/3", "ZTDM9 wejście 3"},
        {"device:ZTDM9", "ZTDM9"},
        {"demo:k480", "demonstracja"},
        {"gprs_zt647:10.0.0.1//4001", "GPRS 10.0.0.1 port 4001"},
        {"gprs_viv2udo:modem", "GPRS modem"},
        {"gprs_viv2udo_proxy:udp/relay/9/x", "GPRS Proxy relay port 9/x"},
        {"gprs_viv2udo_proxy:relay", "GPRS Proxy relay"},
        {"ble:", "Bluetooth"},
        {"ble:AA:BB", "Bluetooth (AA:BB)"},
        {"ftp:somewhere", "ftp:somewhere"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetAddressText(c.path).toStdString(), c.text) << (c.path ? c.path : "(null)");
}

struct caption_case {
    const char *name;
    const char *path;
    bool connected;
    bool with_address;
    const char *caption;
};

TEST(SiteTextsCaption, ByConnectionAndKind)
{
    // With a name, the address is added when with_address is set, except for a connected
    // "local_internal:" site, which shows its name alone. Without a name the address stands in
    // even though with_address is false, and it then has spaces inside the brackets: "< h port
    // 2800 >" against "Hala <h port 2800>".
    const caption_case cases[] = {
        {"Hala", "inet:tcp/h/2800", true, true, "Hala <h port 2800>"},
        {"Hala", "inet:tcp/h/2800", true, false, "Hala"},
        {"Hala", "local:", true, true, "Hala <serwer lokalny>"},
        {"Hala", "local_internal:", true, true, "Hala"},
        {"", "inet:tcp/h/2800", false, false, "< h port 2800 >"},
        {"Hala", "inet:tcp/h/2800", false, false, "Hala"},
        {"Hala", "local_internal:", false, true, "Hala <serwer wewnętrzny>"},
        {"Hala", "local:", false, true, "Hala <serwer lokalny>"},
        {"Hala", "inet:tcp/h/2800", false, true, "Hala <h port 2800>"},
    };
    for (const auto &c : cases) {
        site_text_info_t site{QString::fromUtf8(c.name), c.path, c.connected, false};
        EXPECT_EQ(site_caption(site, c.with_address).toStdString(), c.caption)
            << c.name << " " << c.path << " " << c.connected << c.with_address;
    }
}

struct error_case {
    const char *label;
    const char *path;
    bool versions_differ;
    int code;
    // For code 0x30000001 this is the server's status, looked up in its own table (14 gives
    // "Odmowa dostępu - brak uprawnień"); with other codes a nonzero value is a system error.
    int system_code;
    // The detail recorded with the error. The two login codes, 0x3000001c and 0x3000000c, read it
    // as "user@path" and print the parts ahead of the message.
    const char *text;
    // A line placed between the heading and the message; null leaves it out.
    const char *extra;
    const char *box;
};

TEST(SiteTextsError, BoxTextForRecordedErrors)
{
    // An empty detail still leaves the separator after the message, hence the rows ending in
    // "\r\n\r\n". The unlisted code prints in decimal (0x30000017 is 805306391) and gets no
    // version warning although versions_differ is set. Without an "@" the whole detail "jan"
    // serves as both server and user, and an empty one drops both lines.
    const error_case cases[] = {
        {"client code with its own text", "inet:tcp/h/2800", false, 0x30000012, 0, "relay gone",
         nullptr,
         "Serwer: Hala (inet:tcp/h/2800)\r\n\r\nSerwer proxy nie został odnaleziony\r\n\r\nrelay gone"},
        {"unlisted code: decimal, no version prefix", "inet:tcp/h/2800", true, 0x30000017, 0, "",
         nullptr, "Serwer: Hala (inet:tcp/h/2800)\r\n\r\nBłąd nieznany (kod 805306391)\r\n\r\n"},
        {"version prefix before a table hit", "local_internal:", true, 0x3000001a, 0, "x", nullptr,
         "Serwer: lokalny\r\n\r\nUwaga! Wersje klienta i serwera są różne. Poniższy komunikat może "
         "być spowodowany tą niezgodnością.\n\nSerwer zajęty\r\n\r\nx"},
        {"relay path cut at its first slash, extra line", "proxy:relay/7/site", false, 0x3000001d,
         0, "handshake", "Połączenie",
         "Serwer: Hala (proxy:relay)\r\n\r\nPołączenie\r\nBłąd protokołu TLS\r\n\r\nhandshake"},
        {"server status", "local:", false, 0x30000001, 14, "cmd 12", nullptr,
         "Serwer: Hala (local:)\r\n\r\nBłąd vqxs\r\n\r\nOdmowa dostępu - brak uprawnień\r\ncmd 12"},
        {"server status internal error keeps its placeholders", "local:", false, 0x30000001, 2, "",
         nullptr, "Serwer: Hala (local:)\r\n\r\nBłąd vqxs\r\n\r\nBłąd wewnętrzny @ %s:%u\r\n"},
        {"server status without a text", "local:", false, 0x30000001, 12, "", nullptr,
         "Serwer: Hala (local:)\r\n\r\nBłąd vqxs\r\n\r\nNieoczekiwany status: 12\r\n"},
        {"server status above the table", "local:", false, 0x30000001, 46, "", nullptr,
         "Serwer: Hala (local:)\r\n\r\nBłąd vqxs\r\n\r\nBłąd nieznany (kod 46)\r\n"},
        {"refused login: path and login", "inet:tcp/h/2800", false, 0x3000001c, 0,
         "jan@inet:tcp/srv/2800", nullptr,
         "Serwer: Hala (inet:tcp/h/2800)\r\n\r\nSerwer: srv port 2800\r\nUżytkownik: jan\r\n\r\n"
         "Błąd logowania - nieprawidłowa nazwa użytkownika lub hasło"},
        {"access denied without @", "inet:tcp/h/2800", false, 0x3000000c, 0, "jan", nullptr,
         "Serwer: Hala (inet:tcp/h/2800)\r\n\r\nSerwer: jan\r\nUżytkownik: jan\r\n\r\nBrak uprawnień !"},
        {"access denied, no text", "inet:tcp/h/2800", false, 0x3000000c, 0, "", nullptr,
         "Serwer: Hala (inet:tcp/h/2800)\r\n\r\nBrak uprawnień !"},
    };
    for (const auto &c : cases) {
        site_text_info_t site{QStringLiteral("Hala"), c.path, true, c.versions_differ};
        EXPECT_EQ(site_error_text(&site, c.code, c.system_code, c.text, c.extra).toStdString(),
                  c.box)
            << c.label;
    }
}

TEST(SiteTextsError, SystemCodeAddsItsNumberAndText)
{
    site_text_info_t site{QStringLiteral("Hala"), "inet:tcp/h/2800", true, false};
    // The system's wording for 104 is not fixed here, so the comparison stops after "Błąd #104: ".
    QString box = site_error_text(&site, 0x3000000b, 104, "recv", nullptr);
    EXPECT_TRUE(box.startsWith(QStringLiteral(
        "Serwer: Hala (inet:tcp/h/2800)\r\n\r\nWystąpił błąd w czasie połączenia z serwerem\r\n\r\n"
        "recv\r\nBłąd #104: ")))
        << box.toStdString();
    EXPECT_GT(box.size(), 0);
}

// Failed connections: the advice names what is checked on Linux (the service, the access
// point's address and port, the firewall), and the system error closes the box as
// "Błąd #<code>: <the common library's text of the code>".
TEST(SiteTextsError, ConnectionFailuresGiveTheAdviceAndTheSystemError)
{
    const QString advice = QString::fromUtf8(
        u8"Otwarcie połączenia z serwerem się nie powiodło.\n\nNależy sprawdzić czy:\n"
        u8"- serwer VQX jest uruchomiony (usługa vqxd: systemctl status vqxd, albo vqxdnt console)\n"
        u8"- adres i port serwera podane w kliencie są adresem i portem punktu dostępu TCP/IP "
        u8"serwera (sekcja \"server\" pliku vqxs.cfg)\n"
        u8"- zapora sieciowa na tym komputerze i na serwerze przepuszcza połączenia TCP na ten port");
    // The first four rows share one code and must give the same advice whatever the system code
    // is; the last shows that another code keeps its own message.
    const struct {
        const char *label;
        int code;
        int system_code;
        QString table;
    } cases[] = {
        {"refused", 0x3000001b, 10061, advice},
        {"timed out", 0x3000001b, 10060, advice},
        {"unreachable", 0x3000001b, 10065, advice},
        {"no system code", 0x3000001b, 0, advice},
        {"broken", 0x3000000b, 10054,
         QString::fromUtf8(u8"Wystąpił błąd w czasie połączenia z serwerem")},
    };
    site_text_info_t site{QStringLiteral("Demo"), "inet:tcp/demo.example", false, false};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QString want = QStringLiteral("Serwer: Demo (inet:tcp/demo.example)\r\n\r\n") + c.table +
                       QStringLiteral("\r\n\r\nconnect 127.0.0.1:9060");
        // A system code of 0 means there was no system error, so the box must end with the detail
        // line.
        if (c.system_code != 0) {
            char system_text[256];
            // The expected wording comes from the library at run time, so the test does not depend
            // on the language or phrasing of the system's messages.
            sys_error_text(0, c.system_code, system_text, sizeof system_text);
            // With an empty text the comparison could pass on a box that ends in a bare "Błąd
            // #10061: ".
            ASSERT_NE(system_text[0], '\0');
            // The number fills %1 first and the system text goes in last, so a percent sign inside
            // that text is not taken for a marker.
            want += QStringLiteral("\r\nBłąd #%1: %2").arg(c.system_code).arg(QString::fromUtf8(system_text));
        }
        EXPECT_EQ(site_error_text(&site, c.code, c.system_code, "connect 127.0.0.1:9060", nullptr)
                      .toStdString(),
                  want.toStdString());
    }
}

TEST(SiteTextsError, ShowErrorReadsTheThreadsLastErrorAndShowsNothingWithoutOne)
{
    site_text_info_t site{QStringLiteral("Hala"), "local:", true, false};
    vqxw::message_box_script script;
    // An error left on this thread by an earlier test would open a box here, so the state is
    // cleared first.
    vqxc_error(0, 0, nullptr);
    site_show_error(&site, nullptr);
    EXPECT_TRUE(script.boxes().empty());

    vqxc_error(0x3000001a, 0, "busy");
    site_show_error(&site, nullptr);
    auto boxes = script.boxes();
    // The script has been recording since before the first call, so a count of one also confirms
    // that the call without an error added nothing.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.toStdString(), "Serwer: Hala (local:)\r\n\r\nSerwer zajęty\r\n\r\nbusy");
    EXPECT_EQ(boxes[0].type, vqxw::MB_OK | vqxw::MB_ICONERROR);
    // Later tests on this thread start without a last error.
    vqxc_error(0, 0, nullptr);
}

TEST(SiteTextsError, WithoutASiteNoHeading)
{
    // A null site drops the heading together with its separator, while the separator after the
    // message stays although the detail is empty.
    EXPECT_EQ(site_error_text(nullptr, 0x3000001a, 0, "", nullptr).toStdString(),
              "Serwer zajęty\r\n\r\n");
}

} // namespace
