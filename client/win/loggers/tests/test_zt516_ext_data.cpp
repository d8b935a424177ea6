// The extended-data window of a ZT516 logger: what each cell shows of the logger's entry (the
// texts, alarms and enabling of every cell by the entry's flags), and the window itself over a
// library device: a modeless window that looks its logger up by address at each refresh, keeps
// the remarks' text (and the reader's scroll) while they do not change, keeps its last texts
// disabled for a logger out of contact and closes once when the logger leaves the list.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>

#include "controls/format.h"
#include "controls/value_cell.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_ext_data_dialog.h"
#include "ui/strings.h"
#include "zt516_test_support.h"

namespace {

using zt516_test::network;

// Expected texts in this file are written with a decimal comma and converted here to the separator
// the formatter uses, so the tests hold under either. Every comma is replaced, so an expected text
// cannot carry a comma meant as punctuation.
QString zt516ext_sep(const char *text)
{
    QString t = QString::fromUtf8(text);
    t.replace(QLatin1Char(','), QLatin1Char(FormatDecimalSeparator()));
    return t;
}

// Expected times go through the same formatting functions as the product code, which keeps the
// tests independent of the machine's time zone. They therefore check which stamp a cell shows and
// whether it has seconds, not the date format itself.
QString zt516ext_time(uint32_t t, bool seconds)
{
    std::string s;
    if (seconds)
        FormatDateTime(s, t);
    else
        FormatDateTimeNoSeconds(s, t);
    return QString::fromStdString(s);
}

// A logger with temperature, humidity and the derived values, answering.
void zt516ext_full(uint8_t *l)
{
    l[8] = 1;
    l[ZT516_L_VERSION] = 5;
    network::u16(l, 10, 4567);
    // Below the firmware 7 case this byte is a voltage in tenths, so 36 is expected as "3,6 V";
    // the firmware 7 case reads the same byte as a status number.
    l[13] = 36;
    // The link quality is in tenths of a percent. With the two signals below it makes one cell:
    // 875, -61 and -70 give "87,5% (-61/-70 dBm)".
    network::u16(l, ZT516_L_LINK, 875);
    network::i16(l, ZT516_L_SIGNAL, -61);
    network::i16(l, ZT516_L_BASE_SIGNAL, -70);
    l[ZT516_L_HAS_T] = 1;
    l[ZT516_L_HAS_RH] = 1;
    network::i16(l, ZT516_L_T, 215);
    network::u16(l, ZT516_L_RH, 456);
    network::i32(l, ZT516_L_DEW, 102);
    // The derived values differ in scale: the -1234 here is expected as "12,34 g/kg", two decimals
    // and no sign, while the 456 after it is expected as "45,6 kJ/kg".
    network::i32(l, 44, -1234);
    network::i32(l, 48, 456);
    network::i32(l, ZT516_L_CLOCK, 1700000000);
    // The settings begin with four 16-bit thresholds in tenths: temperature low and high, then
    // humidity low and high. -100, 300, 200 and 800 are expected as -10,0 °C, 30,0 °C, 20,0 % and
    // 80,0 %.
    network::i16(l, ZT516_L_SETTINGS, -100);
    network::i16(l, ZT516_L_SETTINGS + 2, 300);
    network::u16(l, ZT516_L_SETTINGS + 4, 200);
    network::u16(l, ZT516_L_SETTINGS + 6, 800);
    network::i32(l, 96, 1690000000);
    network::i32(l, 100, 1700000000);
    l[ZT516_L_MODE] = 2;
    // The text is 12 bytes because "ł" takes two in UTF-8. Its terminator is not copied, so the
    // name ends only because the bytes after it are already zero.
    std::memcpy(l + ZT516_L_NAME, "Chłodnia\r\n2", 12);
}

TEST(Zt516ExtData, CellsFollowTheLoggersEntry)
{
    network net;
    // The case table keeps only this string's c_str(), so the string has to be declared before the
    // table and stay unchanged while the cases run.
    const std::string clock_text = zt516ext_time(1700000000, false).toStdString();
    struct cell_want {
        zt516_ext_cell_t cell;
        const char *text; // null: not filled (the cell keeps what it showed)
        bool alarm;
        bool enabled;
    };
    // Each case fills an entry, then names just the cells that matter to it; cells left out are
    // not checked. An empty text means the cell is cleared, which is different from null, where
    // the old text stays.
    const struct {
        const char *what;
        std::function<void(uint8_t *)> set;
        bool ok;
        const char *value_label;
        const char *battery_label;
        std::vector<cell_want> cells;
    } cases[] = {
        {"every value", [](uint8_t *l) { zt516ext_full(l); }, true, "Temperatura:", "",
         {{ZT516_EXT_ADDRESS, "33", false, true},
          {ZT516_EXT_SERIAL, "4567 ", false, true},
          {ZT516_EXT_VERSION, "1.5 ", false, true},
          {ZT516_EXT_NAME, "Chłodnia\r\n2", false, true},
          {ZT516_EXT_T, "21,5 °C", false, true},
          {ZT516_EXT_T_LOW, "-10,0 °C", false, true},
          {ZT516_EXT_T_HIGH, "30,0 °C", false, true},
          {ZT516_EXT_RH, "45,6 %", false, true},
          {ZT516_EXT_RH_LOW, "20,0 %", false, true},
          {ZT516_EXT_RH_HIGH, "80,0 %", false, true},
          {ZT516_EXT_DEW, "10,2 °C", false, true},
          {ZT516_EXT_MOISTURE, "12,34 g/kg", false, true},
          {ZT516_EXT_ENTHALPY, "45,6 kJ/kg", false, true},
          {ZT516_EXT_BATTERY, "3,6 V", false, true},
          {ZT516_EXT_WOR, "2 - włączanie co 100ms", false, true},
          {ZT516_EXT_LINK, "87,5% (-61/-70 dBm)", false, true}}},
        {"out of contact: the address only, the rest disabled and kept",
         [](uint8_t *l) {
             zt516ext_full(l);
             // The state is cleared after the full fill, so every value is still present in the
             // entry; the cells stay unfilled because of the state alone.
             network::i16(l, ZT516_L_STATE, 0);
         },
         true, "Temperatura:", "",
         {{ZT516_EXT_ADDRESS, "33", false, true},
          {ZT516_EXT_T, nullptr, false, false},
          {ZT516_EXT_RH, nullptr, false, false},
          {ZT516_EXT_FROM, nullptr, false, false},
          {ZT516_EXT_LINK, nullptr, false, false}}},
        {"the device not working: as out of contact", [](uint8_t *l) { zt516ext_full(l); }, false,
         "Temperatura:", "", {{ZT516_EXT_NAME, nullptr, false, false}}},
        {"an external probe: no humidity whatever byte 22 says",
         [](uint8_t *l) {
             zt516ext_full(l);
             // The humidity flag from the full entry is still set and the low humidity alarm is
             // raised as well. The probe flag must win over both: the humidity cells and the
             // values derived from humidity come out empty, disabled and without alarm.
             l[ZT516_L_PROBE] = 1;
             l[ZT516_L_RH_LOW] = 1;
         },
         true, "Temperatura:", "",
         {{ZT516_EXT_RH, "", false, false},
          {ZT516_EXT_RH_LOW, "", false, false},
          {ZT516_EXT_DEW, "", false, false},
          {ZT516_EXT_ENTHALPY, "", false, false},
          {ZT516_EXT_T, "21,5 °C", false, true}}},
        {"firmware 7: the battery's status number",
         [](uint8_t *l) {
             zt516ext_full(l);
             l[ZT516_L_VERSION] = 7;
             l[13] = 3;
         },
         true, "Temperatura:", "Status baterii:", {{ZT516_EXT_BATTERY, "3", false, true}}},
        {"measurement errors",
         [](uint8_t *l) {
             zt516ext_full(l);
             // A temperature error keeps the measured text and only marks it as an alarm, but the
             // values computed from temperature are replaced by the error text. Humidity is
             // measured on its own, so it stays normal.
             l[ZT516_L_T_ERROR] = 1;
             l[ZT516_L_T_LOW] = 1;
             l[ZT516_L_CLOCK_ERROR] = 1;
         },
         true, "Temperatura:", "",
         {{ZT516_EXT_T, "21,5 °C", true, true},
          {ZT516_EXT_T_LOW, "-10,0 °C", true, true},
          {ZT516_EXT_RH, "45,6 %", false, true},
          {ZT516_EXT_DEW, "BŁ.POM.", true, true},
          {ZT516_EXT_MOISTURE, "BŁ.POM.", true, true},
          {ZT516_EXT_ENTHALPY, "BŁ.POM.", true, true},
          {ZT516_EXT_CLOCK, clock_text.c_str(), true, true}}},
        {"an input: its unit and the thresholds through its scaling",
         [](uint8_t *l) {
             zt516ext_full(l);
             l[ZT516_L_HAS_T] = 0;
             l[ZT516_L_HAS_RH] = 0;
             l[ZT516_L_HAS_IN] = 1;
             network::i32(l, ZT516_L_IN, -2550);
             // Input thresholds are stored raw and mapped onto the range given by the two 32-bit
             // settings below. Raw 0 lands on the lower end, -1000, shown as -10,00, and raw 1000
             // on the upper end, 5000, shown as 50,00.
             network::i16(l, ZT516_L_SETTINGS, 0);
             network::i16(l, ZT516_L_SETTINGS + 2, 1000);
             network::i32(l, ZT516_L_SETTINGS + 12, -1000);
             network::i32(l, ZT516_L_SETTINGS + 16, 5000);
             l[ZT516_L_SETTINGS + 21] = 1;
             l[ZT516_L_SETTINGS + 30] = 1;
             // All eight bytes of the unit are used, so the reader has to stop at the field's
             // length; looking for a zero would run on into whatever follows.
             std::memcpy(l + ZT516_L_UNIT, "barXXXXX", 8); // no terminator in its field
         },
         true, "Wejście 1:", "",
         {{ZT516_EXT_T, "-25,50 barXXXXX", false, true},
          {ZT516_EXT_T_LOW, "-10,00 barXXXXX", false, true},
          {ZT516_EXT_T_HIGH, "50,00 barXXXXX", false, true},
          {ZT516_EXT_DEW, "", false, false}}},
        {"neither temperature nor input: empty value and thresholds",
         [](uint8_t *l) {
             zt516ext_full(l);
             l[ZT516_L_HAS_T] = 0;
             // The error flag is set for a value the logger does not have. The cell must stay
             // empty and without alarm, so the flag counts only together with the value.
             l[ZT516_L_T_ERROR] = 1;
         },
         true, "Temperatura:", "",
         {{ZT516_EXT_T, "", false, true}, {ZT516_EXT_T_LOW, "", false, true}}},
        {"link not measured, an unknown mode, an empty memory",
         [](uint8_t *l) {
             zt516ext_full(l);
             // 0xFFFF marks a link that was not measured: dashes replace the percentage, while
             // both signal levels are still shown.
             network::u16(l, ZT516_L_LINK, 0xFFFF);
             l[ZT516_L_MODE] = 9;
             // The two range stamps from the full entry remain set, so this shows that the empty
             // flag alone blanks and disables the range cells.
             l[ZT516_L_EMPTY] = 1;
         },
         true, "Temperatura:", "",
         {{ZT516_EXT_LINK, "--- (-61/-70 dBm)", false, true},
          {ZT516_EXT_WOR, "9", false, true},
          {ZT516_EXT_FROM, "", false, false},
          {ZT516_EXT_TO, "", false, false}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new zeroed entry for each case keeps flags from one case out of the next. State and
        // address are written before the case's own function, so that a case can override them, as
        // the out of contact one does.
        std::vector<uint8_t> entry(VQXC_ZT516_LOGGER_SIZE, 0);
        network::i16(entry.data(), ZT516_L_STATE, 1);
        network::u16(entry.data(), ZT516_L_ADDRESS, 33);
        c.set(entry.data());
        const zt516_ext_view v = Zt516ExtDataView(entry.data(), c.ok, QStringLiteral("uwaga"));
        EXPECT_EQ(v.value_label, QString::fromUtf8(c.value_label));
        EXPECT_EQ(v.battery_label, QString::fromUtf8(c.battery_label));
        for (const cell_want &w : c.cells) {
            SCOPED_TRACE(int(w.cell));
            const zt516_ext_cell &cell = v.cells[w.cell];
            EXPECT_EQ(cell.enabled, w.enabled);
            EXPECT_EQ(cell.filled, w.text != nullptr);
            // An unfilled cell has no text of its own to compare. Its alarm is not checked either,
            // so the alarm value in such a row of the table has no effect.
            if (w.text == nullptr)
                continue;
            EXPECT_EQ(cell.text, zt516ext_sep(w.text));
            EXPECT_EQ(cell.alarm, w.alarm);
        }
    }
    // The data range and the name's tip of the full logger.
    std::vector<uint8_t> entry(VQXC_ZT516_LOGGER_SIZE, 0);
    network::i16(entry.data(), ZT516_L_STATE, 1);
    zt516ext_full(entry.data());
    const zt516_ext_view v = Zt516ExtDataView(entry.data(), true, QString());
    EXPECT_EQ(v.cells[ZT516_EXT_FROM].text, zt516ext_time(1690000000, true) + QLatin1Char(' '));
    EXPECT_EQ(v.cells[ZT516_EXT_TO].text, zt516ext_time(1700000000, true) + QLatin1Char(' '));
    // The line break in the name becomes three spaces, which keeps the tip on one line.
    EXPECT_EQ(v.name_tip, QStringLiteral("Nazwa: Chłodnia   2"));
    EXPECT_EQ(v.cells[ZT516_EXT_CLOCK].text, zt516ext_time(1700000000, false));
}

// An offline device with loggers 33 and 40, and the window under test. Edits through the logger
// pointer reach the device only after net.send. The pointer is used after a second add, so add
// must not move earlier entries. The window is declared last and so destroyed first, while the
// device it refers to and the counter its callback raises still exist.
struct zt516ext_fixture {
    device_test::offline_site<> s{{{1, "ZT516"}}};
    CDeviceZT516 device{s.library[1], &s.site};
    network net;
    uint8_t *logger = net.add(33);
    int closings = 0;
    std::unique_ptr<CDialogZT516DataExt> window;
    zt516ext_fixture()
    {
        zt516ext_full(logger);
        net.add(40);
        net.send(s.library[1], 1);
    }
    void open()
    {
        // The callback captures this, so the fixture must not be copied or moved once the window
        // is open.
        window = std::make_unique<CDialogZT516DataExt>(device, 33, [this] { ++closings; });
        window->Open();
    }
    // Calls ShowLogger between Lock and Unlock, so the record is held while the window looks up
    // and reads its logger. A closing caused by the refresh runs the callback inside that lock.
    void refresh(bool ok = true)
    {
        device.Lock();
        window->ShowLogger(ok);
        device.Unlock();
    }
    QString text(zt516_ext_cell_t cell) const
    {
        return QString::fromStdString(window->Cell(cell)->State().Text());
    }
};

TEST(Zt516ExtData, WindowFollowsItsLoggerByAddress)
{
    zt516ext_fixture f;
    f.open();
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_FALSE(f.window->isModal());
    EXPECT_EQ(f.window->windowTitle(), QStringLiteral("VA-516 - dodatkowe dane"));
    // No refresh has run yet, so this text and the single write of the remarks come from Open
    // itself.
    EXPECT_EQ(f.text(ZT516_EXT_T), zt516ext_sep("21,5 °C"));
    EXPECT_EQ(f.window->RemarksWrites(), 1);
    EXPECT_EQ(f.window->Cell(ZT516_EXT_T)->State().CurrentTip(), QStringLiteral("Aktualna temperatura"));
    EXPECT_EQ(f.window->Cell(ZT516_EXT_NAME)->State().CurrentTip(), QStringLiteral("Nazwa: Chłodnia   2"));

    // The same remarks again: the edit is not written (its scroll stays); new ones are.
    f.refresh();
    EXPECT_EQ(f.window->RemarksWrites(), 1);
    // The clock error adds a remark, which changes the remarks' text and causes the second write.
    // The new temperature, -35 or "-3,5 °C", shows that the values are refreshed in the same pass.
    f.logger[ZT516_L_CLOCK_ERROR] = 1;
    network::i16(f.logger, ZT516_L_T, -35);
    f.net.send(f.s.library[1], 2);
    f.refresh();
    EXPECT_EQ(f.window->RemarksWrites(), 2);
    EXPECT_TRUE(f.window->findChild<QPlainTextEdit *>(QStringLiteral("id2376"))->toPlainText().contains(
        vqxw::load_string(vqxw::IDS_ZT516_REMARK_CLOCK)));
    EXPECT_EQ(f.text(ZT516_EXT_T), zt516ext_sep("-3,5 °C"));
    EXPECT_TRUE(f.window->Cell(ZT516_EXT_CLOCK)->State().Alarm());
    EXPECT_EQ(f.window->Cell(ZT516_EXT_CLOCK)->State().CurrentTip(), QStringLiteral("Błąd ustawienia zegara!"));

    // Out of contact: the last texts stay, disabled.
    network::i16(f.logger, ZT516_L_STATE, 0);
    f.net.send(f.s.library[1], 3);
    f.refresh();
    EXPECT_EQ(f.text(ZT516_EXT_T), zt516ext_sep("-3,5 °C"));
    EXPECT_TRUE(f.window->Cell(ZT516_EXT_T)->State().Disabled());
    EXPECT_FALSE(f.window->Cell(ZT516_EXT_ADDRESS)->State().Disabled());

    // The list built again in another order: the window finds its logger by its address.
    network other;
    // Logger 33 now stands second, where 40 was. A window that remembered a position would show
    // the wrong logger; the temperature 99, shown as "9,9 °C", appears in no earlier record, so it
    // proves the entry was found again.
    other.add(40);
    uint8_t *moved = other.add(33);
    zt516ext_full(moved);
    network::i16(moved, ZT516_L_T, 99);
    other.send(f.s.library[1], 4);
    f.refresh();
    EXPECT_EQ(f.text(ZT516_EXT_T), zt516ext_sep("9,9 °C"));
    EXPECT_EQ(f.text(ZT516_EXT_ADDRESS), QStringLiteral("33"));
    EXPECT_EQ(f.closings, 0);

    // The logger gone from the list: the window closes, told once.
    network gone;
    gone.add(40);
    gone.send(f.s.library[1], 5);
    f.refresh();
    EXPECT_EQ(f.closings, 1);
    EXPECT_FALSE(f.window->isVisible());
    // The view may refresh a window that has already closed. Neither this nor a click on the
    // hidden window's button may report the closing again.
    f.refresh();
    f.window->findChild<QPushButton *>(QStringLiteral("id1"))->click();
    EXPECT_EQ(f.closings, 1);
}

TEST(Zt516ExtData, ClosingIsToldOnceWhicheverWayItCloses)
{
    const struct {
        const char *what;
        std::function<void(CDialogZT516DataExt &)> close;
    } ways[] = {
        {"Zamknij", [](CDialogZT516DataExt &w) { w.findChild<QPushButton *>(QStringLiteral("id1"))->click(); }},
        {"the window's close", [](CDialogZT516DataExt &w) { w.close(); }},
        {"Escape", [](CDialogZT516DataExt &w) { w.reject(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        // Closing is final for a window, so each way gets its own fixture and a count starting
        // from zero.
        zt516ext_fixture f;
        f.open();
        way.close(*f.window);
        // The second call acts on a window already closed and must leave the count at 1. No events
        // are processed in between, so the callback has to run within the close itself.
        way.close(*f.window);
        EXPECT_EQ(f.closings, 1);
        EXPECT_TRUE(f.window->IsClosed());
        EXPECT_FALSE(f.window->isVisible());
    }
}

} // namespace
