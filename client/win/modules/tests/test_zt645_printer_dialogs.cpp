// The ZT645's external-device selection and printer options: the Mazovia letters of the header
// and their way back, the printer block's bytes, the dialogs run offscreen through their slots
// (the header's colours, the print modes, the options kept when no radio is ticked), and the
// printer command on a scripted request seam.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <string>
#include <vector>

#include "controls/print_header.h"
#include "device/zt645_device.h"
#include "modules/zt645_printer_dialogs.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "device_test_support.h"

namespace {

// Checks the printer rules first on plain values, then the dialogs, then the command that drives
// them. Byte helpers build blocks as the panel would send them. A dialog test fills a form, queues
// the user's steps in a script, calls the dialog through its slot and compares both what was seen
// at opening and what the form holds after OK or Cancel. The slots are global state: this guard
// fills them on construction and clears them on destruction, so a dialog test must hold one for as
// long as it calls a slot.
struct printer_dialogs {
    printer_dialogs() { ModulesSetZT645PrinterDialogs(); }
    ~printer_dialogs()
    {
        zt645_output_devices_dialog.clear();
        zt645_printer_dialog.clear();
    }
};

// Takes ints so that values above 0x7F can be listed without a narrowing error, and casts each one
// to char. The length comes from the list, so a zero byte would be kept: bytes({3, 0xA7}) is a
// two-byte string.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// A printer block: the five option bytes in wire order and the header, zeros after it.
QByteArray printer_block(uint8_t symbol, uint8_t type, uint8_t date, uint8_t spacing,
                         uint8_t target, const std::string &header)
{
    // Starting from zeros means that a header shorter than its field is already terminated and
    // padded.
    QByteArray b(kZt645PrinterBlock, '\0');
    b[0] = static_cast<char>(symbol);
    b[1] = static_cast<char>(type);
    b[2] = static_cast<char>(date);
    b[3] = static_cast<char>(spacing);
    b[4] = static_cast<char>(target);
    // Bounded by both lengths: a header of 60 characters fills the field and the rest is dropped,
    // which gives a field without a terminating zero. The header starts at byte 5, after the
    // option bytes.
    for (size_t i = 0; i < header.size() && i < kZt645PrinterHeader; ++i)
        b[5 + static_cast<int>(i)] = header[i];
    return b;
}

// The editor's text as (character, colour) runs: "ABC" red, then "x" black...
struct run_shown {
    QString text;
    QColor colour;
    // Needed for comparing vectors of runs. Two invalid colours compare equal, which is how the
    // line-break runs match.
    bool operator==(const run_shown &o) const { return text == o.text && colour == o.colour; }
};
std::vector<run_shown> editor_runs(const QTextEdit *edit)
{
    std::vector<run_shown> out;
    // Blocks are the document's lines. A break goes in before each block but the first, as a run
    // of its own with an invalid colour. An empty document still has one block, but without
    // fragments, so the result is an empty vector.
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
        if (b != edit->document()->begin())
            out.push_back({QStringLiteral("\n"), QColor()});
        // A fragment is a stretch of text in one character format, so a change of colour starts a
        // new run.
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out.push_back({it.fragment().text(), it.fragment().charFormat().foreground().color()});
    }
    return out;
}

} // namespace

// Each Polish letter of the Mazovia code page and its Windows-1250 byte, both ways; every other
// byte passes unchanged.
TEST(Zt645PrinterRules, MazoviaLettersRoundTrip)
{
    // The byte values are ints because the bytes helper takes ints; they are cast when they are
    // joined to the strings below.
    const struct {
        const char *letter;
        int cp1250, mazovia;
    } letters[] = {
        {"ą", 0xB9, 0x86}, {"Ą", 0xA5, 0x8F}, {"ć", 0xE6, 0x8D}, {"Ć", 0xC6, 0x95},
        {"ę", 0xEA, 0x91}, {"Ę", 0xCA, 0x90}, {"ł", 0xB3, 0x92}, {"Ł", 0xA3, 0x9C},
        {"ń", 0xF1, 0xA4}, {"Ń", 0xD1, 0xA5}, {"ó", 0xF3, 0xA2}, {"Ó", 0xD3, 0xA3},
        {"ś", 0x9C, 0x9E}, {"Ś", 0x8C, 0x98}, {"ź", 0x9F, 0xA6}, {"Ź", 0x8F, 0xA0},
        {"ż", 0xBF, 0xA7}, {"Ż", 0xAF, 0xA1},
    };
    std::string all_cp, all_maz;
    for (const auto &l : letters) {
        SCOPED_TRACE(l.letter);
        // The two tables overlap, so the direction matters and a text must not be converted twice:
        // 0x9C is Ł in Mazovia but ś in Windows-1250, and 0xA5 is Ń in the one and Ą in the other.
        EXPECT_EQ(PanelMazoviaToCp1250(bytes({l.mazovia})), bytes({l.cp1250}));
        EXPECT_EQ(PanelCp1250ToMazovia(bytes({l.cp1250})), bytes({l.mazovia}));
        all_cp += static_cast<char>(l.cp1250);
        all_maz += static_cast<char>(l.mazovia);
    }
    // All 18 letters in one string, there and back. A letter that shared its target byte with
    // another would come back wrong here.
    EXPECT_EQ(PanelCp1250ToMazovia(PanelMazoviaToCp1250(all_maz)), all_maz);
    EXPECT_EQ(PanelMazoviaToCp1250(PanelCp1250ToMazovia(all_cp)), all_cp);
    // Mode bytes, line breaks, ASCII and bytes of neither table stay.
    const std::string plain = bytes({1, 2, 3, 16, 'A', 'z', 0x7F, 0x80, 0xB0, 0xFF});
    // The header's mode bytes 1, 2 and 3 and its line break 16 travel in the same string as the
    // letters, so a conversion that touched them would change the printout's layout.
    EXPECT_EQ(PanelMazoviaToCp1250(plain), plain);
    EXPECT_EQ(PanelCp1250ToMazovia(plain), plain);
    // The letters of the editor's coded text reach the device in Mazovia.
    EXPECT_EQ(PanelCp1250ToMazovia(print_header_encode({{"ż", PRINT_NORMAL}, {"ó", PRINT_WIDE}})),
              bytes({3, 0xA7, 1, 0xA2}));
}

TEST(Zt645PrinterRules, BlockInWireOrder)
{
    const QByteArray block = printer_block(1, 1, 3, 2, 2, "abc");
    const zt645_printer_t r = Zt645PrinterFromBlock(block);
    EXPECT_EQ(r.add_sensor_symbol, 1);
    EXPECT_EQ(r.printer_type, 1);
    EXPECT_EQ(r.date_format, 3);
    EXPECT_EQ(r.line_spacing, 2);
    EXPECT_EQ(r.log_target, 2);
    EXPECT_EQ(Zt645HeaderForEditor(r), "abc");
    // Compares the whole block, so the zeros after the header have to come back too.
    EXPECT_EQ(Zt645PrinterToBlock(r), block);
    // A short answer reads as zeros where it ends and goes back whole.
    const zt645_printer_t s = Zt645PrinterFromBlock(QByteArray("\x01\x01", 2));
    EXPECT_EQ(s.printer_type, 1);
    EXPECT_EQ(s.date_format, 0);
    // Two bytes were read, yet the full block size is written, with zeros for the fields that the
    // answer did not reach.
    EXPECT_EQ(Zt645PrinterToBlock(s).size(), kZt645PrinterBlock);
    // A header of 49 bytes without a zero stops at the field's end.
    zt645_printer_t full = Zt645PrinterFromBlock(printer_block(0, 0, 0, 0, 0, std::string(60, 'x')));
    EXPECT_EQ(Zt645HeaderForEditor(full), std::string(49, 'x'));
    // 70 characters are cut to the 49 of the field, which leaves no room for a terminator; that is
    // why the next check builds its string with an explicit length.
    Zt645HeaderFromEditor(std::string(70, 'y'), full);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(full.header), 49), std::string(49, 'y'));
    // Written over 49 letters y: the 47 bytes after "ab" must be cleared, or the old header would
    // show through behind the new one.
    Zt645HeaderFromEditor("ab", full);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(full.header), 49), "ab" + std::string(47, '\0'));
}

// The external device: one radio per value (any other value is "none"), the value of the radio.
TEST(Zt645PrinterDialogs, ExternalDeviceChoice)
{
    printer_dialogs set;
    // A clicked value of 0 means that OK is pressed without touching a radio. The value 5 has no
    // radio of its own: it shows 1110 and goes back as 2, so OK alone changes such a record, while
    // clicking 1112 sends 0.
    const struct {
        uint8_t read;
        unsigned shown;
        unsigned clicked;
        uint8_t sent;
    } cases[] = {{0, 1112, 0, 0}, {1, 1109, 0, 1}, {2, 1110, 0, 2}, {5, 1110, 0, 2},
                 {5, 1110, 1112, 0}, {0, 1112, 1109, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int{c.read});
        panel_settings_form_t<zt645_byte_t> form;
        form.title = QStringLiteral("P5");
        form.record.value = c.read;
        unsigned shown = 0;
        QString title;
        vqxw::dialog_script::run user;
        // The look is queued before the click, so it sees the radio chosen by the record and not
        // the one chosen by the user.
        user.look([&](vqxw::dialog &d) {
            for (unsigned id : {1112u, 1109u, 1110u})
                if (d.Control<QAbstractButton>(id)->isChecked())
                    shown = id;
            title = d.windowTitle();
        });
        if (c.clicked != 0)
            user.check(c.clicked, true);
        user.press(vqxw::IDOK);
        // The script has to exist before the slot is called, because the call returns only after
        // the dialog has been closed by the scripted button.
        vqxw::dialog_script script{user};
        EXPECT_TRUE(zt645_output_devices_dialog(nullptr, form));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(title, QStringLiteral("P5 - Obsługa urządzeń zewnętrznych"));
        EXPECT_EQ(form.record.value, c.sent);
    }
}

// The printer options: the header in colour by its mode bytes, the options by their radios, and
// what OK sends back.
TEST(Zt645PrinterDialogs, PrinterOptionsAndTheColouredHeader)
{
    printer_dialogs set;
    const QColor red(255, 0, 0), black(0, 0, 0), blue(0, 0, 255);
    // Mode 1 gives red "ABC", mode 3 black "x", 16 a line break. No mode byte follows the break,
    // so the normal mode carries over to the last two letters, 0xA7 and 0xA2, shown as "żó".
    const std::string header = bytes({1, 'A', 'B', 'C', 3, 'x', 16, 0xA7, 0xA2});
    const struct {
        const char *what;
        QByteArray block;
        int32_t version;
        std::function<void(vqxw::dialog &)> edit; // null: nothing changed
        std::vector<run_shown> runs;
        // The buttons ticked at opening, in the order in which the look below visits them, which
        // is not numeric: 1108 comes before 1104.
        std::vector<unsigned> ticked;
        bool header_enabled;
        // What OK stores is not always what was read. "Hala" without a mode byte comes back with a
        // 3 in front. In the case without matching radios the date 7 and the target 4 are kept,
        // but the line spacing 9 goes back as 3.
        QByteArray sent;
    } cases[] = {
        {"modes and Polish letters", printer_block(1, 1, 1, 3, 2, header), 206, nullptr,
         {{QStringLiteral("ABC"), red}, {QStringLiteral("x"), black}, {QStringLiteral("\n"), QColor()},
          {QStringLiteral("żó"), black}},
         {1094, 1098, 1099, 1108, 1104, 1140}, true, printer_block(1, 1, 1, 3, 2, header)},
        {"no mode byte at the start", printer_block(0, 0, 0, 0, 0, "Hala"), 300, nullptr,
         {{QStringLiteral("Hala"), black}}, {1093, 1095, 1107, 1106, 1140}, true,
         printer_block(0, 0, 0, 0, 0, bytes({3, 'H', 'a', 'l', 'a'}))},
        {"empty header", printer_block(0, 0, 2, 1, 1, ""), 206, nullptr, {},
         {1093, 1096, 1109, 1105, 1140}, true, printer_block(0, 0, 2, 1, 1, "")},
        {"old panel: header disabled", printer_block(0, 0, 3, 0, 0, bytes({2, 'n'})), 205, nullptr,
         {{QStringLiteral("n"), blue}}, {1093, 1095, 1107, 1103, 1140}, false,
         printer_block(0, 0, 3, 0, 0, bytes({2, 'n'}))},
        {"values without a radio stay", printer_block(0, 0, 7, 9, 4, ""), 206, nullptr, {},
         {1093, 1140}, true, printer_block(0, 0, 7, 3, 4, "")},
        {"a radio chosen", printer_block(0, 0, 7, 9, 4, ""), 206,
         [](vqxw::dialog &d) {
             // One radio from each of four groups. They set type 1, spacing 2, date 2 and target 0
             // in the block sent, replacing values that had no radio.
             for (unsigned id : {1094u, 1097u, 1105u, 1107u})
                 d.Control<QAbstractButton>(id)->setChecked(true);
             d.Control<QAbstractButton>(1099)->setChecked(true);
         },
         {}, {1093, 1140}, true, printer_block(1, 1, 2, 2, 0, "")},
        {"typed in the wide mode", printer_block(0, 0, 0, 0, 0, "a"), 206,
         [](vqxw::dialog &d) {
             // The mode is chosen before the key is sent, so that the new letter is wide while the
             // "a" already there stays normal. The coded result is 3, 'a', 1, 0x92.
             d.Control<QAbstractButton>(1142)->setChecked(true);
             auto *e = d.Control<CPrintHeaderEdit>(1145);
             QTextCursor cursor(e->document());
             cursor.movePosition(QTextCursor::End);
             // The cursor made above is a separate object; moving it has no effect on the editor
             // until it is set back.
             e->setTextCursor(cursor);
             QKeyEvent key(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, QStringLiteral("ł"));
             // sendEvent delivers the key before it returns, so the letter is in the text when the
             // script goes on to press OK.
             QCoreApplication::sendEvent(e, &key);
         },
         {{QStringLiteral("a"), black}}, {1093, 1095, 1107, 1106, 1140}, true,
         printer_block(0, 0, 0, 0, 0, bytes({3, 'a', 1, 0x92}))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        panel_block_form_t form;
        form.title = QStringLiteral("Drukarka 1");
        form.block = c.block;
        form.first_word = c.version;
        std::vector<run_shown> runs;
        std::vector<unsigned> shown;
        bool enabled = false, modes_enabled = false;
        QString title;
        vqxw::dialog_script::run user;
        // Queued ahead of the case's own edit, so everything captured here describes the dialog as
        // opened. The captured variables are filled while the dialog runs and compared after it
        // has closed.
        user.look([&](vqxw::dialog &d) {
            auto *editor = d.Control<CPrintHeaderEdit>(1145);
            runs = editor_runs(editor);
            enabled = editor->isEnabled();
            modes_enabled = d.Control(1142)->isEnabled();
            for (unsigned id : {1093u, 1094u, 1095u, 1096u, 1097u, 1098u, 1099u, 1107u, 1109u,
                                1108u, 1106u, 1104u, 1105u, 1103u, 1140u, 1141u, 1142u})
                if (d.Control<QAbstractButton>(id)->isChecked())
                    shown.push_back(id);
            title = d.windowTitle();
        });
        // An empty std::function would throw when called, so a case without an edit adds no step.
        if (c.edit)
            user.look(c.edit);
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        EXPECT_TRUE(zt645_printer_dialog(nullptr, form));
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(shown, c.ticked);
        EXPECT_EQ(enabled, c.header_enabled);
        EXPECT_EQ(modes_enabled, c.header_enabled);
        EXPECT_EQ(title, QStringLiteral("Drukarka 1 - Opcje drukowania"));
        // Compared as hex text so that a failure prints readable bytes.
        EXPECT_EQ(form.block.toHex().toStdString(), c.sent.toHex().toStdString());
    }
    // Cancel hands the block back as it came.
    panel_block_form_t form;
    form.block = printer_block(1, 1, 1, 1, 1, "abc");
    // The block has type 1, and ticking 1093 would make it 0; after Cancel the form must still
    // hold the 1.
    vqxw::dialog_script script{vqxw::dialog_script::run().check(1093, true).press(vqxw::IDCANCEL)};
    EXPECT_FALSE(zt645_printer_dialog(nullptr, form));
    EXPECT_EQ(form.block, printer_block(1, 1, 1, 1, 1, "abc"));
}

// The printer command on the scripted seam: the option byte must be 1 (else the error box and no
// dialog), then the block read by 27 is edited and written by 28; Cancel writes nothing.
TEST(Zt645PrinterCommands, OptionByteThenTheBlock)
{
    printer_dialogs set;
    device_test::offline_site<> s{{{4, "ZT645"}}};
    device_test::wire_scripted<CDeviceZT645> zt645(s.library[4], &s.site);
    zt645_data_t data{};
    data.version = 210;
    device_test::record(s.library[4], data);
    const QByteArray block = printer_block(0, 1, 0, 0, 0, bytes({3, 0x86, 0x8F}));
    zt645.replies[ZT645_FN_PRINTER_READ] = device_test::raw(block.toStdString());
    {
        // With the option byte 0 the command returns 0 after its message. The dialog script is
        // left empty and must have recorded no dialog.
        zt645.replies[ZT645_FN_OPTION_READ] = device_test::reply(zt645_byte_t{0});
        vqxw::message_box_script boxes({vqxw::IDOK});
        vqxw::dialog_script script;
        EXPECT_EQ(zt645.ExecuteCommand(2215, 0, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Brak włączonej obsługi drukarki"));
        EXPECT_TRUE(script.dialogs().empty());
    }
    zt645.replies[ZT645_FN_OPTION_READ] = device_test::reply(zt645_byte_t{1});
    for (const bool ok : {true, false}) {
        // Without this the write of the OK pass would still be in the list during the Cancel pass,
        // and the check that nothing was written would fail.
        zt645.sent.clear();
        std::vector<run_shown> runs;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           runs = editor_runs(d.Control<CPrintHeaderEdit>(1145));
                                       })
                                       .check(1109, true)
                                       .press(ok ? vqxw::IDOK : vqxw::IDCANCEL)};
        vqxw::message_box_script boxes;
        EXPECT_EQ(zt645.ExecuteCommand(2215, 0, 0), ok ? 1 : 0);
        EXPECT_EQ(runs, (std::vector<run_shown>{{QStringLiteral("ąĄ"), QColor(0, 0, 0)}}));
        const device_test::call *write = zt645.last(ZT645_FN_PRINTER_WRITE);
        if (!ok) {
            EXPECT_EQ(write, nullptr);
            continue;
        }
        // Stops the test here when nothing was written, since the next line reads through the
        // pointer.
        ASSERT_NE(write, nullptr);
        EXPECT_EQ(QByteArray::fromStdString(write->request).toHex().toStdString(),
                  printer_block(0, 1, 0, 0, 1, bytes({3, 0x86, 0x8F})).toHex().toStdString());
    }
}
