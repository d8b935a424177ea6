// The radio network's channel dialogs over a scripted device port: the signal table read and
// shown per channel for both models (the current channel marked, "brak danych" for no data and
// after a failed read), the interface moved alone, the whole network moved loggers first and
// the interface last (the loggers out of contact left alone, a failure asked about), a site gone
// closing the dialog, and under Xvfb the interface channel dialog with its signal table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

#include <string>
#include <vector>

#include "loggers/zt516_channel_dialogs.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_dialog_support.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "picture_support.h"
#include "shown_dialog_look.h"
#include "zt516_test_support.h"

namespace {

using zt516_test::network;
using wire_zt516 = device_test::scripted<CDeviceZT516, device_test::script_mode::wire>;

// A table: interface on channel `current`, logger level -40 - c and interface level -90 + c on
// channel c, but for the channels without data.
vqxc_radio_signal_table_t zt516ch_table(uint8_t current, std::vector<int> no_data = {})
{
    // The value initialiser zeroes the whole table, so byte 1, which nothing below writes, goes
    // out as zero.
    vqxc_radio_signal_table_t t{};
    t.bytes[0] = current;
    for (int c = 0; c < 16; ++c) {
        const bool none = std::find(no_data.begin(), no_data.end(), c) != no_data.end();
        // The levels are little-endian 16-bit values: sixteen for the logger from offset 2, then
        // sixteen for the interface from offset 34 (2 + 2 * 16). Channel 9 therefore has its
        // logger level, -49, at offset 20 and its interface level, -81, at offset 52. A level of
        // -1000 is what the dialogs show as "brak danych".
        qToLittleEndian<int16_t>(int16_t(none ? -1000 : -40 - c), t.bytes + 2 + 2 * c);
        qToLittleEndian<int16_t>(int16_t(none ? -1000 : -90 + c), t.bytes + 34 + 2 * c);
    }
    return t;
}

// The member order matters: the device is built from the library entry and the site inside s, so s
// must be declared before it and outlive it.
struct zt516ch_fixture {
    device_test::offline_site<> s{{{1, "ZT516"}}};
    wire_zt516 device{s.library[1], &s.site};
    network net;
    bool connected = true;
    zt516ch_fixture()
    {
        // As the sole logger in the record, 33 becomes the device's selection. The titles with
        // "adres 33" and the request bytes 21 00 expected below depend on it.
        net.add(33);
        net.send(s.library[1], 1);
    }
    // Takes the target the device gives for itself and replaces its model and its connection
    // check. The long-range cases thus run over the same scripted ZT516 port, and what differs
    // between them comes from the model alone.
    zt516_radio_target target(zt516_radio_model model)
    {
        zt516_radio_target t = Zt516RadioTarget(device);
        t.model = model;
        // Reads the member at each call instead of copying it, so a scripted reply can drop the
        // connection in the middle of a read. It captures this, so the target must not be used
        // after the fixture is gone.
        t.connected = [this] { return connected; };
        return t;
    }
};

// One row copied out of the list as plain values, so that it can be checked after the dialog has
// closed. The interface dialog has two columns, so there second stays empty.
struct zt516ch_row {
    QString channel, first, second;
    bool marked;
};
std::vector<zt516ch_row> zt516ch_rows(QTreeWidget *list)
{
    std::vector<zt516ch_row> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        rows.push_back({item->text(0), item->text(1), item->text(2),
                        item->data(0, kZt516CurrentChannelRole).toBool()});
    }
    return rows;
}

// Selects the row of that channel text in the dialog's list.
void zt516ch_choose(vqxw::dialog &d, const QString &channel)
{
    // Rows are matched by their text and not by index, because in the long-range list the two
    // differ: row 3 is channel 9. With no matching row the selection stays as it was.
    auto *list = d.Control<QTreeWidget>(2354);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == channel)
            list->setCurrentItem(list->topLevelItem(i));
}

TEST(Zt516ChannelDialogs, SignalTableIsShownPerChannelOfTheModel)
{
    // Function numbers depend on the model: 18 reads the signal table of a ZT516 network, while a
    // long-range one reads it with 15 and uses 18 to move a channel, as the later tests show.
    const struct {
        const char *what;
        zt516_radio_model model;
        bool network; // the whole network's dialog (levels at the logger too)
        int function;
        unsigned idd;
        size_t rows;
        const char *title;
    } cases[] = {
        {"ZT516 interface", zt516_radio_model::zt516, false, 18, 612, 16,
         "PZT516 - Interfejs: Zmiana kanału"},
        {"long-range interface", zt516_radio_model::long_range, false, 15, 938, 6,
         "PZT516 - Interfejs: Zmiana kanału"},
        {"ZT516 network", zt516_radio_model::zt516, true, 18, 610, 16,
         "PZT516 adres 33 - Zmiana kanału rejestratorów"},
        {"long-range network", zt516_radio_model::long_range, true, 15, 937, 6,
         "PZT516 adres 33 - Zmiana kanału rejestratorów"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt516ch_fixture f;
        // Channel 6 is the current one and channel 9 has no data. Both are present in the
        // sixteen-row list and in the six-row long-range list, so the same checks serve all four
        // cases.
        f.device.replies[c.function] = device_test::reply(zt516ch_table(6, {9}));
        std::vector<zt516ch_row> rows;
        QStringList headers;
        QString title;
        // Starts as true, the opposite of what is expected, so the check below fails if the look
        // step does not run.
        bool change_enabled = true;
        // The dialog is modal and is answered from inside the Run call, so the script has to exist
        // before that call. The look step copies everything into locals because the dialog is gone
        // when the call returns.
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           auto *list = d.Control<QTreeWidget>(2354);
                                           rows = zt516ch_rows(list);
                                           for (int i = 0; i < list->columnCount(); ++i)
                                               headers << list->headerItem()->text(i);
                                           title = d.windowTitle();
                                           change_enabled = d.Control<QPushButton>(2342)->isEnabled();
                                       })
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(c.network ? Zt516RunNoise(f.target(c.model)) : Zt516RunInterfaceChannel(f.target(c.model)), 1);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, c.idd);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        ASSERT_EQ(f.device.sent.size(), 1u);
        EXPECT_EQ(f.device.sent[0].function, c.function);
        // The selected logger, and whether the server measures at the interface only.
        EXPECT_EQ(f.device.sent[0].wire, device_test::framed(std::string("\x21\x00", 2) +
                                                             char(c.network ? 0 : 1)));
        EXPECT_FALSE(change_enabled);
        EXPECT_EQ(headers, c.network ? QStringList({"Kanał", "VA-516 (dBm)", "Interfejs (dBm)"})
                                     : QStringList({"Kanał", "Interfejs (dBm)"}));
        ASSERT_EQ(rows.size(), c.rows);
        // Each row's expected levels are worked out from its own channel text. Channel 6 gives -46
        // at the logger and -84 at the interface; channel 9 gives "brak danych" in both places.
        for (const zt516ch_row &r : rows) {
            const int channel = r.channel.toInt();
            SCOPED_TRACE(channel);
            EXPECT_EQ(r.marked, channel == 6);
            const QString at_logger = channel == 9 ? QStringLiteral("brak danych") : QString::number(-40 - channel);
            const QString at_interface = channel == 9 ? QStringLiteral("brak danych") : QString::number(-90 + channel);
            // The interface dialog has no logger column, so its first level column already holds
            // the interface's level.
            EXPECT_EQ(r.first, c.network ? at_logger : at_interface);
            if (c.network) {
                EXPECT_EQ(r.second, at_interface);
            }
        }
        if (c.model == zt516_radio_model::long_range) {
            EXPECT_EQ(rows[3].channel, QStringLiteral("9"));
        }
    }
}

// Three ways for the first read to go wrong: it fails with the site still there, it fails because
// the site is gone, or there is no connection to begin with. Run returns 1 in all three, so the
// rows, the dialog's result and the sent requests have to tell them apart.
TEST(Zt516ChannelDialogs, FailedReadMarksNothingAndSiteGoneCloses)
{
    zt516ch_fixture f;
    f.device.replies[18] = [](CDeviceRequest *) { return false; };
    std::vector<zt516ch_row> rows;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &d) { rows = zt516ch_rows(d.Control<QTreeWidget>(2354)); })
                                   .press(vqxw::IDOK)};
    EXPECT_EQ(Zt516RunInterfaceChannel(f.target(zt516_radio_model::zt516)), 1);
    // The list is filled from the model's channels and not from the reply, so a failed read still
    // leaves sixteen rows.
    ASSERT_EQ(rows.size(), 16u);
    for (const zt516ch_row &r : rows) {
        EXPECT_FALSE(r.marked);
        EXPECT_EQ(r.first, QStringLiteral("brak danych"));
    }
    // The read fails because the site went away: the dialog closes at once.
    zt516ch_fixture g;
    // The connection drops inside the reply handler, so the dialog finds it gone when it deals
    // with the failed read. The fixture is captured by reference, because the flag to change is
    // the one its target reads.
    g.device.replies[18] = [&g](CDeviceRequest *) {
        g.connected = false;
        return false;
    };
    vqxw::dialog_script closed{vqxw::dialog_script::run().press(2341)};
    EXPECT_EQ(Zt516RunNoise(g.target(zt516_radio_model::zt516)), 1);
    ASSERT_EQ(closed.dialogs().size(), 1u);
    // The result is Cancel though no step of the script presses it: the dialog closed itself. The
    // single function 18 below shows that the read was not tried again.
    EXPECT_EQ(closed.dialogs()[0].result, vqxw::IDCANCEL);
    EXPECT_FALSE(closed.dialogs()[0].unanswered);
    EXPECT_EQ(g.device.functions(), std::vector<int>{18});
    // Not connected from the start: nothing is sent.
    zt516ch_fixture h;
    h.connected = false;
    vqxw::dialog_script none{vqxw::dialog_script::run()};
    EXPECT_EQ(Zt516RunInterfaceChannel(h.target(zt516_radio_model::zt516)), 1);
    EXPECT_TRUE(h.device.sent.empty());
}

// Runs the interface dialog through a read, a choice and a move for both models. The long-range
// case picks channel 9 because its row index is 3, so sending the index in place of the channel
// would be noticed.
TEST(Zt516ChannelDialogs, InterfaceMovesAloneToTheChosenRowsChannel)
{
    const struct {
        const char *what;
        zt516_radio_model model;
        const char *row;
        int read, change;
        int channel;
    } cases[] = {
        {"ZT516: the row's index", zt516_radio_model::zt516, "5", 18, 21, 5},
        {"long range: the row of channel 9 sends 9", zt516_radio_model::long_range, "9", 15, 18, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt516ch_fixture f;
        f.device.replies[c.read] = device_test::reply(zt516ch_table(3));
        std::vector<zt516ch_row> before, after;
        bool enabled_on_choice = false;
        // The rows are copied before the choice and again after the change button 2342. Comparing
        // the two copies shows what the move altered in the list.
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           before = zt516ch_rows(d.Control<QTreeWidget>(2354));
                                           zt516ch_choose(d, QString::fromUtf8(c.row));
                                           enabled_on_choice = d.Control<QPushButton>(2342)->isEnabled();
                                       })
                                       .press(2342)
                                       .look([&](vqxw::dialog &d) { after = zt516ch_rows(d.Control<QTreeWidget>(2354)); })
                                       .press(vqxw::IDOK)};
        Zt516RunInterfaceChannel(f.target(c.model));
        EXPECT_TRUE(enabled_on_choice);
        // The read, the move of the interface alone, then the server's list refreshed.
        ASSERT_EQ(f.device.functions(), (std::vector<int>{c.read, c.change, ZT516_FN_POLL_NOW}));
        // The request is the channel, a two-byte address of 0, a 1 for the interface itself and
        // two zero bytes. For channel 5, with the length of 10 in front, that is 0A 00 00 00 05 00
        // 00 01 00 00.
        EXPECT_EQ(f.device.sent[1].wire,
                  device_test::framed(std::string{char(c.channel), 0, 0, 1, 0, 0}));
        // Stops the test on unequal sizes, because the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            // The mark moved; the levels are those of the last read.
            EXPECT_EQ(after[i].marked, after[i].channel == QString::fromUtf8(c.row));
            EXPECT_EQ(after[i].first, before[i].first);
        }
    }
}

// The order of moves is what matters here: the loggers are told first and the interface last, so a
// No after a failure leaves the interface, and with it the mark in the list, on the old channel.
TEST(Zt516ChannelDialogs, NetworkMovesTheLoggersInContactThenTheInterface)
{
    const struct {
        const char *what;
        // States 1, 2 and 3 count as in contact; 0 and 4 do not. In the first case 7 (state 0) and
        // 3 (state 4) are skipped, which leaves 12, 40, 9 in list order and not sorted by address.
        std::vector<std::pair<uint16_t, int16_t>> loggers; // address, state
        // The addresses whose move the scripted reply turns down. A case with an answer needs at
        // least one here, since the expected question names failing[0].
        std::vector<uint16_t> failing;
        std::vector<int> answers; // to question 213
        std::vector<uint16_t> moved; // the loggers told, in order
        bool interface_moved;
        bool site_gone = false; // the site goes with the first failure: the dialog closes
    } cases[] = {
        {"loggers in contact in list order, then the interface",
         {{12, 1}, {7, 0}, {40, 2}, {3, 4}, {9, 3}}, {}, {}, {12, 40, 9}, true},
        {"no logger in contact: the interface alone", {{7, 0}, {3, 4}}, {}, {}, {}, true},
        {"a failure, go on", {{12, 1}, {40, 1}}, {12}, {vqxw::IDYES}, {12, 40}, true},
        {"a failure, stop: the interface stays, the moved stay moved", {{12, 1}, {40, 1}, {41, 1}},
         {40}, {vqxw::IDNO}, {12, 40}, false},
        {"the site gone with a failure: closed, nothing asked, the interface stays",
         {{12, 1}, {40, 1}}, {12}, {}, {12}, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt516ch_fixture f;
        f.device.replies[18] = device_test::reply(zt516ch_table(3));
        std::vector<uint16_t> told;
        bool interface = false;
        // Function 21 moves loggers and interface alike, so the handler tells them apart by
        // interface_itself. It checks the fields common to every request and keeps the loggers in
        // the order they were told.
        f.device.replies[21] = [&](CDeviceRequest *r) {
            const auto *q = static_cast<const vqxc_radio_channel_request_t *>(r->request);
            EXPECT_EQ(q->channel, 11);
            EXPECT_EQ(q->logger_elsewhere, 0);
            if (q->interface_itself != 0) {
                EXPECT_EQ(q->address, 0);
                interface = true;
                return true;
            }
            // The address is noted before the failure is decided, so moved also lists a logger
            // whose move failed. When 40 fails and the answer is No, the list is 12, 40, and 41 is
            // not reached.
            told.push_back(q->address);
            const bool fails =
                std::find(c.failing.begin(), c.failing.end(), q->address) != c.failing.end();
            // The connection is dropped within the failing answer itself, so it is already gone
            // when the dialog handles the failure. That is why this case has no question to
            // answer.
            if (fails && c.site_gone)
                f.connected = false;
            return !fails;
        };
        zt516_radio_target t = f.target(zt516_radio_model::zt516);
        // Replaces the list from the device's record, which holds logger 33 alone, with the
        // loggers of the case.
        t.loggers = [&] { return c.loggers; };
        std::vector<zt516ch_row> after;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) { zt516ch_choose(d, QStringLiteral("11")); })
                                       .press(2342)
                                       .look([&](vqxw::dialog &d) { after = zt516ch_rows(d.Control<QTreeWidget>(2354)); })
                                       .press(vqxw::IDOK)};
        // Starts without answers and gets those of the case pushed one by one. It must stand
        // before the Run call, because the question appears inside it.
        vqxw::message_box_script boxes(std::initializer_list<int>{});
        for (int a : c.answers)
            boxes.push(a);
        Zt516RunNoise(t);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].result, c.site_gone ? vqxw::IDCANCEL : vqxw::IDOK);
        EXPECT_EQ(told, c.moved);
        EXPECT_EQ(interface, c.interface_moved);
        ASSERT_EQ(boxes.boxes().size(), c.answers.size());
        if (!c.answers.empty()) {
            EXPECT_EQ(boxes.boxes()[0].text,
                      QStringLiteral("W trakcie ustawiania kanału dla urządzenia nr %1 wystąpił błąd. "
                                     "Kontynuować zmianę kanału dla innych urządzeń?")
                          .arg(c.failing[0]));
        }
        // Here the dialog closed itself instead of reaching the script's OK, so there are no rows
        // from after the change to check.
        if (c.site_gone)
            continue;
        ASSERT_EQ(after.size(), 16u);
        // The index can stand for the channel because a ZT516 list has one row for each of its
        // sixteen channels in order. The mark follows the interface: it stays on 3 when only
        // loggers were moved.
        EXPECT_EQ(after[11].marked, c.interface_moved);
        EXPECT_EQ(after[3].marked, !c.interface_moved);
        EXPECT_EQ(f.device.last(ZT516_FN_POLL_NOW) != nullptr, c.interface_moved);
    }
}

// With no row chosen, the press on the disabled change button is counted as refused and the script
// goes on to OK.
TEST(Zt516ChannelDialogs, ClickOutsideAnyRowLeavesNothingToChange)
{
    zt516ch_fixture f;
    f.device.replies[18] = device_test::reply(zt516ch_table(3));
    vqxw::dialog_script script{vqxw::dialog_script::run().press(2342).press(vqxw::IDOK)};
    Zt516RunInterfaceChannel(f.target(zt516_radio_model::zt516));
    // The change button stays disabled without a chosen row: only the read was sent.
    EXPECT_EQ(f.device.functions(), std::vector<int>{18});
    EXPECT_EQ(script.dialogs()[0].refused, 1);
}

class Zt516ChannelPicture : public ::testing::Test {};

// Under Xvfb: the interface channel dialog with its signal table, the interface's channel marked
// by the green arrow and the levels in their column.
TEST_F(Zt516ChannelPicture, InterfaceChannelDialogShowsTheSignalTable)
{
    // GTEST_SKIP returns from the test body, so none of the screen code below runs when pictures
    // cannot be taken.
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    zt516ch_fixture f;
    // Channel 4 is marked and channel 12 has no data. In the ZT516 list these are also the row
    // indexes 4 and 12 used below.
    f.device.replies[18] = device_test::reply(zt516ch_table(4, {12}));
    QImage shot;
    QRect marked, plain, level_cell;
    QString level;
    vqxc_test::picture_look_at_dialog(
        [&] { Zt516RunInterfaceChannel(f.target(zt516_radio_model::zt516)); },
        [&](vqxw::dialog &d) {
            auto *list = d.Control<QTreeWidget>(2354);
            shot = vqxc_test::picture_grab_screen("zt516_interface_channel.png");
            // Turns one cell into a screen rectangle. visualItemRect gives the row in viewport
            // coordinates, so the header supplies the column's position and width, and the
            // viewport, not the list, does the mapping. The width must be set after the left edge,
            // because setLeft keeps the right edge and so changes the width.
            const auto global = [&](QTreeWidgetItem *item, int column) {
                QRect r = list->visualItemRect(item);
                r.setLeft(list->header()->sectionPosition(column));
                r.setWidth(list->header()->sectionSize(column));
                return QRect(list->viewport()->mapToGlobal(r.topLeft()), r.size());
            };
            marked = global(list->topLevelItem(4), 0);
            // The same column one row below serves as the control: it must hold no green at all.
            plain = global(list->topLevelItem(5), 0);
            level_cell = global(list->topLevelItem(12), 1);
            level = list->topLevelItem(12)->text(1);
        });
    ASSERT_FALSE(shot.isNull());
    // The limits leave room for smoothed edges: a colour such as (20, 160, 20) counts as green,
    // while white and grey do not, having too much red and blue.
    const auto green = [](QColor c) { return c.green() > 120 && c.red() < 80 && c.blue() < 80; };
    const auto dark = [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    EXPECT_GT(vqxc_test::picture_count(shot, marked, green), 20);
    EXPECT_EQ(vqxc_test::picture_count(shot, plain, green), 0);
    EXPECT_EQ(level, QStringLiteral("brak danych"));
    // The text above is read from the item; the dark pixels show that it was really painted in its
    // cell.
    EXPECT_GT(vqxc_test::picture_count(shot, level_cell, dark), 10);
}

} // namespace
