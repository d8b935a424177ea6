// The radio network's broadcast search, logger finder and route preceding-device dialogs over
// a scripted device port: the search's rows in address order and its ends (address 0, a failed
// or cancelled request, the bound of answers, a lost site), the finder's channels and its move
// of a logger found elsewhere as it goes on the wire, and the preceding-device choices.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtEndian>

#include <memory>
#include <string>
#include <vector>

#include "loggers/config_smesh_prev.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/radio_broadcast_dialog.h"
#include "loggers/radio_finder_dialog.h"
#include "loggers/zt516_device.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "zt516_test_support.h"

namespace {

using zt516_test::network;
using scripted_zt516 = device_test::scripted<CDeviceZT516, device_test::script_mode::wire>;

// The answer in wire order, low byte first: rsd_answer(7, -60, -61) is 07 00 C4 FF C3 FF. With the
// address alone the levels are 0; rsd_answer(0) is the answer that ends a search.
vqxc_radio_search_reply_t rsd_answer(uint16_t address, int16_t logger = 0, int16_t base = 0)
{
    vqxc_radio_search_reply_t r{};
    qToLittleEndian<uint16_t>(address, r.bytes);
    qToLittleEndian<int16_t>(logger, r.bytes + 2);
    qToLittleEndian<int16_t>(base, r.bytes + 4);
    return r;
}

// A device whose search function answers from a queue (empty: address 0) and a site whose
// connection the test switches.
struct rsd_fixture {
    // s is declared first because device is built from its library and its site. The reply handler
    // and link() keep a pointer to the fixture, so it must stay in place and outlive the dialog
    // that uses it.
    device_test::offline_site<> s{{1, "ZT516"}};
    network net;
    scripted_zt516 device{s.library[1], &s.site};
    std::vector<vqxc_radio_search_reply_t> answers;
    size_t next = 0;
    // A zero-based index, while disconnect_after below is a count: fail_at = 2 fails the third
    // request, disconnect_after = 1 drops the site during the second. -1 switches either off.
    int fail_at = -1; // the search request that fails (a Cancel in the wait dialog)
    bool connected = true;
    int disconnect_after = -1; // the site goes away after this many search requests
    int searches = 0;
    rsd_fixture()
    {
        // Address 258, with two different bytes, so a request with the bytes in the wrong order
        // would show in the finder's wire checks.
        net.add(0x0102);
        net.send(s.library[1], 1);
        // The order counts. The request is numbered first, then the site may go, then the request
        // may fail. A failed request leaves before next moves on, so it uses up no answer; a
        // request that drops the site is still answered, and it is up to the dialog to notice
        // through link().
        device.replies[33] = [this](CDeviceRequest *r) {
            const int index = searches++;
            if (disconnect_after >= 0 && searches > disconnect_after)
                connected = false;
            if (index == fail_at)
                return false;
            const vqxc_radio_search_reply_t a = next < answers.size() ? answers[next++] : rsd_answer(0);
            return device_test::reply(a)(r);
        };
    }
    // Reads connected at the moment of the call, so a change made while the dialog is open is
    // seen.
    std::function<bool()> link() { return [this] { return connected; }; }
};

QStringList rsd_rows(const QTableWidget *list, int column)
{
    QStringList out;
    for (int row = 0; row < list->rowCount(); ++row)
        out << list->item(row, column)->text();
    return out;
}

TEST(RadioBroadcast, AnswersFillTheListInAddressOrderUntilTheSearchEnds)
{
    struct search_case {
        const char *what;
        std::vector<vqxc_radio_search_reply_t> answers;
        int fail_at;
        QStringList rows;
        bool button_enabled;
        // The functions up to the moment of closing: 34, which ends a search in the devices, once
        // before the search, then 33 for each request. Four answers give five 33s, the last one
        // answered with address 0.
        std::vector<int> functions;
    };
    // In the third case answers 9 and 4 arrive, request index 2 fails, and 8 is never handed out;
    // the two rows stay in the list. The first has logger 7 twice and keeps both answers.
    const search_case cases[] = {
        {"7, 3, 7, 12", {rsd_answer(7, -60, -61), rsd_answer(3, -70, -71), rsd_answer(7, -50, -51), rsd_answer(12, -1, 2)}, -1,
         {"3", "7", "7", "12"}, true, {34, 33, 33, 33, 33, 33}},
        {"a first answer 0", {}, -1, {}, true, {34, 33}},
        {"cancelled after two", {rsd_answer(9), rsd_answer(4), rsd_answer(8)}, 2, {"4", "9"}, true,
         {34, 33, 33, 33}},
    };
    for (const search_case &c : cases) {
        SCOPED_TRACE(c.what);
        rsd_fixture f;
        f.answers = c.answers;
        f.fail_at = c.fail_at;
        CDialogZT516Broadcast dialog(f.device, f.link());
        QStringList rows, levels, headers;
        bool enabled = false;
        QString title;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           // No search by itself.
                                           EXPECT_TRUE(f.device.sent.empty());
                                           title = d.windowTitle();
                                       })
                                       .press(CDialogZT516Broadcast::IDC_REFRESH)
                                       .look([&](vqxw::dialog &d) {
                                           auto *list = d.Control<QTableWidget>(2807u);
                                           rows = rsd_rows(list, 0);
                                           levels = rsd_rows(list, 1);
                                           headers << list->horizontalHeaderItem(0)->text()
                                                   << list->horizontalHeaderItem(1)->text();
                                           enabled = d.Control<QPushButton>(2341u)->isEnabled();
                                       })
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_EQ(title, QStringLiteral("PZT516 - Wyszukiwanie rejestratorów"));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(headers, (QStringList{QStringLiteral("Adres"), QStringLiteral("Rx mier./baza(dBm)")}));
        EXPECT_EQ(enabled, c.button_enabled);
        // Closing ends the search in the devices.
        std::vector<int> want = c.functions;
        want.push_back(34);
        EXPECT_EQ(f.device.functions(), want);
        // Only the first case has four rows. Its two answers of logger 7 keep the order they came
        // in, -60 before -50, so sorting by address doesn't swap equal ones.
        if (c.rows.size() == 4) {
            EXPECT_EQ(levels, (QStringList{QStringLiteral("-70/-71"), QStringLiteral("-60/-61"),
                                           QStringLiteral("-50/-51"), QStringLiteral("-1/2")}));
        }
        // Both functions go without request data.
        for (const device_test::call &call : f.device.sent)
            EXPECT_EQ(call.wire, std::string()) << call.function;
    }
}

TEST(RadioBroadcast, StopsAtItsBoundAndCloseWithoutASite)
{
    // A server that never answers 0: the search stops at 255 answers and is ended in the
    // devices.
    {
        rsd_fixture f;
        // 400 answers are more than the bound, so the queue can't run dry and end the search with
        // a 0. 1 + i % 50 gives addresses 1 to 50 and never 0, which would do the same. With
        // repeats kept, the rows are as many as the answers taken.
        for (int i = 0; i < 400; ++i)
            f.answers.push_back(rsd_answer(static_cast<uint16_t>(1 + i % 50)));
        CDialogZT516Broadcast dialog(f.device, f.link());
        int rows = -1;
        bool enabled = false;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .press(CDialogZT516Broadcast::IDC_REFRESH)
                                       .look([&](vqxw::dialog &d) {
                                           rows = d.Control<QTableWidget>(2807u)->rowCount();
                                           enabled = d.Control<QPushButton>(2341u)->isEnabled();
                                       })
                                       .press(vqxw::IDCANCEL)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        EXPECT_EQ(rows, kRadioSearchMaxAnswers);
        EXPECT_TRUE(enabled);
        EXPECT_EQ(f.searches, kRadioSearchMaxAnswers);
        const std::vector<int> sent = f.device.functions();
        // Keeps the index size() - 2 below from wrapping round, as the size is unsigned.
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[sent.size() - 2], 34); // the bound's end of the search
        EXPECT_EQ(sent.back(), 34);           // the close's
    }
    // The site lost during the search: the dialog closes, without a request.
    {
        rsd_fixture f;
        f.answers = {rsd_answer(5), rsd_answer(6)};
        f.disconnect_after = 1; // the site goes during the second request
        CDialogZT516Broadcast dialog(f.device, f.link());
        // No closing step: the dialog has to close itself. The first request is answered with 5;
        // during the second connected turns false, and the dialog leaves with IDCANCEL and without
        // the final 34 that a close with a site sends.
        vqxw::dialog_script script{vqxw::dialog_script::run().press(CDialogZT516Broadcast::IDC_REFRESH)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        EXPECT_FALSE(script.dialogs()[0].unanswered);
        EXPECT_EQ(f.device.functions(), (std::vector<int>{34, 33, 33}));
    }
    // Closed while the site is not connected: at once, nothing sent.
    {
        rsd_fixture f;
        // With no site from the start the dialog still opens and takes OK, unlike the finder,
        // which closes itself with IDCANCEL.
        f.connected = false;
        CDialogZT516Broadcast dialog(f.device, f.link());
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_TRUE(f.device.sent.empty());
    }
    // The long-range system's form and functions.
    {
        rsd_fixture f;
        // 28 and 29 are the long-range counterparts of 33 and 34. The copied handler points at the
        // same fixture, so it draws on the same queue: address 2, then 0, hence two 28s between
        // the 29s.
        f.device.replies[28] = f.device.replies[33];
        f.answers = {rsd_answer(2)};
        CDialogZT516LRBroadcast dialog(f.device, f.link());
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .press(CDialogZT516Broadcast::IDC_REFRESH)
                                       .press(vqxw::IDOK)};
        dialog.DoModal();
        EXPECT_EQ(script.dialogs()[0].template_id, 941u);
        EXPECT_EQ(f.device.functions(), (std::vector<int>{29, 28, 28, 29}));
    }
}

// --- finder -----------------------------------------------------------------------------------

vqxc_radio_interface_settings_t rsd_interface(uint8_t channel)
{
    return vqxc_radio_interface_settings_t{channel, 0x0A0B, 96};
}

TEST(RadioFinder, ShowsTheChannelsAndMovesALoggerFoundElsewhere)
{
    struct finder_case {
        const char *what;
        // 1 means that the logger answers on the interface's channel, so no search is sent; with 2
        // and 0 the finder looks for it.
        int16_t state;          // the selected logger's entry
        bool interface_ok;
        bool found;
        uint8_t found_channel;
        bool press_change;
        const char *logger_text, *interface_text;
        unsigned boxes;
        // 22 reads the interface, 20 searches for the logger and 21 moves it. The found logger
        // that isn't moved ends after 22, 20; the four further calls 22, 21, 22, 1003 come from
        // the press on the change.
        std::vector<int> functions;
    };
    const finder_case cases[] = {
        {"answering: not searched", 1, true, false, 0, true, "5", "5", 0, {22}},
        {"answering, the interface not read", 1, false, false, 0, false, "?", "?", 0, {22}},
        {"not found: the message, the change does nothing", 2, true, false, 0, true, "?", "5", 1,
         {22, 20}},
        {"found on 11 and moved to 5", 2, true, true, 11, true, "5", "5", 0,
         {22, 20, 22, 21, 22, 1003}},
        {"found on 11, not moved", 0, true, true, 11, false, "11", "5", 0, {22, 20}},
    };
    for (const finder_case &c : cases) {
        SCOPED_TRACE(c.what);
        rsd_fixture f;
        // A handler that returns false is a failed request; the interface's channel is then
        // unknown and both fields show a question mark, even though the logger answers.
        if (c.interface_ok)
            f.device.replies[22] = device_test::reply(rsd_interface(5));
        else
            f.device.replies[22] = [](CDeviceRequest *) { return false; };
        f.device.replies[20] = device_test::reply(vqxc_radio_channel_found_t{c.found_channel, uint8_t(c.found ? 1 : 0)});
        const int16_t state = c.state;
        CDialogZT516Finder dialog(f.device, 0x0102, f.link(), [state] { return std::optional<int>(state); });
        QString logger_text, interface_text, title;
        vqxw::dialog_script::run user;
        if (c.press_change)
            user.press(CDialogZT516Finder::IDC_CHANGE);
        user.look([&](vqxw::dialog &d) {
            logger_text = d.Control<QLineEdit>(2355u)->text();
            interface_text = d.Control<QLineEdit>(2356u)->text();
            title = d.windowTitle();
        });
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_EQ(logger_text, QString::fromUtf8(c.logger_text));
        EXPECT_EQ(interface_text, QString::fromUtf8(c.interface_text));
        EXPECT_EQ(title, QStringLiteral("PZT516 adres 258 - Wyszukiwanie rejestratora"));
        ASSERT_EQ(boxes.boxes().size(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_RADIO_CHANNEL_NOT_FOUND));
        }
        EXPECT_EQ(f.device.functions(), c.functions);
        // last(20) is null in the cases that don't search. The request's six bytes end in 02 01,
        // address 0x0102 low byte first; the explicit length 6 keeps the string from ending at its
        // first zero byte.
        if (const device_test::call *search = f.device.last(20)) {
            EXPECT_EQ(search->wire, std::string("\x06\x00\x00\x00\x02\x01", 6));
        }
        // The move: the interface's channel, the address, not the interface itself, the logger
        // elsewhere, on the channel it was found on.
        if (const device_test::call *change = f.device.last(21)) {
            // In order: channel 5, address 02 01, the flags 00 and 01, and channel 11 as 0B.
            EXPECT_EQ(change->wire, device_test::framed(std::string("\x05\x02\x01\x00\x01\x0b", 6)));
        }
    }
    // No site: the dialog closes before any request.
    rsd_fixture f;
    f.connected = false;
    CDialogZT516Finder dialog(f.device, 0x0102, f.link(), [] { return std::optional<int>(); });
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    EXPECT_TRUE(f.device.sent.empty());
}

TEST(RadioFinder, TheLongRangeFormUsesItsOwnFunctions)
{
    rsd_fixture f;
    f.device.replies[19] = device_test::reply(rsd_interface(3));
    f.device.replies[17] = device_test::reply(vqxc_radio_channel_found_t{9, 1});
    // No entry for the logger counts as not answering, so the search goes out. 19, 17 and 18 stand
    // where the other form has 22, 20 and 21, and the move has the same layout: channel 3, address
    // 07 00, 00, 01, channel 9.
    CDialogZT516LRFinder dialog(f.device, 7, f.link(), [] { return std::optional<int>(); });
    vqxw::dialog_script script{
        vqxw::dialog_script::run().press(CDialogZT516Finder::IDC_CHANGE).press(vqxw::IDOK)};
    dialog.DoModal();
    EXPECT_EQ(script.dialogs()[0].template_id, 939u);
    EXPECT_EQ(f.device.functions(), (std::vector<int>{19, 17, 19, 18, 19, 1003}));
    EXPECT_EQ(f.device.last(18)->wire, device_test::framed(std::string("\x03\x07\x00\x00\x01\x09", 6)));
}

// --- the network's commands ---------------------------------------------------------------------

TEST(RadioSearchCommands, TheNetworksCommandsOpenTheirDialogs)
{
    rsd_fixture f;
    // Registered as the program does; the commands then run the dialogs.
    const zt516_dialogs_t before = Zt516Dialogs();
    LoggersRegisterRadioSearchDialogs();
    f.device.replies[22] = device_test::reply(rsd_interface(4));
    struct command_case {
        int command;
        unsigned template_id;
    };
    const command_case cases[] = {
        {ZT516_CMD_BROADCAST, 683},
        {ZT516_CMD_FINDER, 614},
        {ZT516_CMD_SETTINGS, 618},
        {ZT516_CMD_LOG_SETTINGS, 611},
    };
    for (const command_case &c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(f.device.IsCommandEnabled(c.command, 0));
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
        // Answers No to a question a command may ask, so that its dialog isn't held up by it.
        vqxw::message_box_script boxes({vqxw::IDNO});
        // The settings and log settings read the logger first; the zero-filled replies let them
        // open. They are set for all four commands, which need not use them.
        f.device.replies[1] = device_test::reply(vqxc_zt516_settings_t{});
        f.device.replies[16] = device_test::reply(vqxc_zt516_name_text_t{});
        f.device.replies[4] = device_test::reply(vqxc_zt516_time_t{0, 0});
        f.device.ExecuteCommand(c.command, 0, 0);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, c.template_id);
    }
    LoggersUnregisterRadioSearchDialogs();
    EXPECT_FALSE(f.device.IsCommandEnabled(ZT516_CMD_SETTINGS, 0));
    Zt516SetDialogs(before);
}

// --- preceding device -----------------------------------------------------------------------------

TEST(ConfigSmeshPrev, OffersTheInterfaceAndTheOtherLoggers)
{
    struct prev_case {
        const char *what;
        int configured, preceding;
        std::vector<int> loggers;
        int choose; // the index the user chooses, -1 none
        QStringList items;
        int preselected;
        int result, answer;
    };
    // Item 0 is the interface, stored as preceding 0, and the configured logger is left out. With
    // 7 configured and loggers 3, 7 and 12, number 12 is therefore item 2, not 3.
    const prev_case cases[] = {
        {"the current relay preselected and kept", 7, 3, {3, 7, 12}, -1,
         {"Interfejs DO-519", "Rejestrator nr 3", "Rejestrator nr 12"}, 1, vqxw::IDOK, 3},
        {"the interface chosen", 7, 12, {3, 7, 12}, 0,
         {"Interfejs DO-519", "Rejestrator nr 3", "Rejestrator nr 12"}, 2, vqxw::IDOK, 0},
        {"an empty list: only the interface", 7, 0, {}, -1, {"Interfejs DO-519"}, 0, vqxw::IDOK,
         0},
        {"a relay not in the list: no choice, OK waits", 7, 44, {3, 7}, -1,
         {"Interfejs DO-519", "Rejestrator nr 3"}, -1, vqxw::IDCANCEL, 44},
        {"a relay not in the list, then one chosen", 7, 44, {3, 7}, 1,
         {"Interfejs DO-519", "Rejestrator nr 3"}, -1, vqxw::IDOK, 3},
    };
    for (const prev_case &c : cases) {
        SCOPED_TRACE(c.what);
        CConfigSmeshPrev dialog;
        dialog.m_configured = c.configured;
        dialog.m_preceding = c.preceding;
        dialog.m_loggers = c.loggers;
        QStringList items;
        // -2 because -1 is a real result, a combo box with nothing chosen.
        int preselected = -2;
        QString configured;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            auto *combo = d.Control<QComboBox>(2667u);
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            preselected = combo->currentIndex();
            configured = d.Control<QLabel>(2649u)->text();
        });
        // With nothing preselected the first OK is refused and the dialog stays open. If the case
        // then chooses an item, the second OK is taken; otherwise it is refused too, and Cancel
        // has to close the dialog.
        if (c.preselected < 0)
            user.press(vqxw::IDOK); // refused: nothing chosen
        if (c.choose >= 0)
            user.look([&](vqxw::dialog &d) { d.Control<QComboBox>(2667u)->setCurrentIndex(c.choose); });
        user.press(vqxw::IDOK);
        if (c.choose < 0 && c.preselected < 0)
            user.press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(preselected, c.preselected);
        EXPECT_EQ(configured, QStringLiteral("Adres konfigurowanego urządzenia: 7"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Konfiguracja połączenia"));
        // The member is both input and answer: a cancelled dialog leaves the 44 it was given, and
        // choosing item 1 gives 3.
        EXPECT_EQ(dialog.m_preceding, c.answer);
        EXPECT_EQ(script.dialogs()[0].refused, c.preselected < 0 ? (c.choose < 0 ? 2 : 1) : 0);
    }
}

} // namespace
