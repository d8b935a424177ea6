// The display boards' and the C-Power50's dialogs through scripted runs: the list's wire form
// both ways and its refusals, the ZT145's checks on the whole typed number, the variable
// choice's attribute defaults and refusals, adding, editing and deleting rows, the C-Power50's
// lines with a stored name that is no variable any more; and the boards' commands through the
// dialogs with the lists they write.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device/tests/device_test_support.h"
#include "modules/display_dialogs.h"
#include "site/progress_dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using vqxw::IDCANCEL;
using vqxw::IDNO;
using vqxw::IDOK;
using vqxw::IDYES;

// The first string is the name kept in the lists, the second the text shown in the boxes. The
// order matters: the variable choice keeps it, so its index 1 is Hala/RH, while the C-Power50's
// boxes sort by the shown text and have Hala/RH at index 0.
const display_vars_t kDdtVars = {
    {"Hala/T", QStringLiteral("Hala - T")},
    {"Hala/RH", QStringLiteral("Hala - RH")},
    {"Magazyn/T1", QStringLiteral("Magazyn - T1")},
};

// Takes ints so that 193 or 0xff can be written without a cast; each is narrowed to one byte.
// Appending byte by byte keeps the zeros, which a C string would end at.
QByteArray ddt_bytes(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

// The texts in the order the boxes came up, as std::string so that gtest can print them when a
// comparison fails.
std::vector<std::string> ddt_boxes(const vqxw::message_box_script &s)
{
    std::vector<std::string> out;
    for (const auto &b : s.boxes())
        out.push_back(b.text.toStdString());
    return out;
}

// The settings dialog's list of chosen variables. Null on a dialog without it, and the callers use
// the result unchecked.
QTreeWidget *ddt_list(vqxw::dialog &d) { return d.findChild<QTreeWidget *>(QStringLiteral("id2399")); }
QComboBox *ddt_combo(vqxw::dialog &d, unsigned id) { return d.findChild<QComboBox *>(vqxw::dialog::ControlName(id)); }

// Reads the first column, which holds the stored name ("Hala/T") and not the shown text ("Hala -
// T").
std::vector<std::string> ddt_rows(QTreeWidget *list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.push_back(list->topLevelItem(i)->text(0).toStdString());
    return out;
}

} // namespace

TEST(DisplayListWire, BothWaysAndRefusals)
{
    std::vector<display_entry_t> asc{{"Hala/T", {193, 176, 166}}, {"", {192, 183, 160}}};
    const QByteArray a = DisplayListEncode(display_board_t::asc105, asc);
    // The count takes two bytes, low byte first, then comes each entry: a four-byte length that
    // includes the ending zero, the name, the zero and the attributes. "Hala/T" has 6 letters, so
    // its length is 7, and the empty name's is 1. The ASC105's three attributes take four bytes
    // each.
    EXPECT_EQ(a, ddt_bytes({2, 0, 7, 0, 0, 0, 'H', 'a', 'l', 'a', '/', 'T', 0, 193, 0, 0, 0, 176, 0, 0, 0,
                            166, 0, 0, 0, 1, 0, 0, 0, 0, 192, 0, 0, 0, 183, 0, 0, 0, 160, 0, 0, 0}));
    const auto back = DisplayListDecode(display_board_t::asc105, a);
    ASSERT_TRUE(back);
    // Fatal, as the next lines index both entries.
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].name, "Hala/T");
    EXPECT_EQ((*back)[1].attr[1], 183u);

    std::vector<display_entry_t> dwk{{"Hala/RH", {6, 10, 0}}};
    const QByteArray d = DisplayListEncode(display_board_t::dwk, dwk);
    // The DWK board's form differs after the name: two attributes of one byte each, 6 and 10, and
    // the third is not sent. "Hala/RH" is 7 letters plus the zero, so the length is 8.
    EXPECT_EQ(d, ddt_bytes({1, 0, 8, 0, 0, 0, 'H', 'a', 'l', 'a', '/', 'R', 'H', 0, 6, 10}));
    // An empty list is still its two-byte count, which is why the decoder may refuse input of no
    // bytes at all.
    EXPECT_EQ(DisplayListEncode(display_board_t::dwk, {}), ddt_bytes({0, 0}));

    // Each input breaks one rule of the form. A length must cover at least the ending zero, and
    // that zero must be the name's last byte and its first zero. The length 0xffffffff would turn
    // negative or wrap if added to an offset in 32 bits, so it has to be compared with the bytes
    // that are left.
    const struct {
        const char *what;
        QByteArray bytes;
    } refused[] = {
        {"empty", QByteArray()},
        {"count beyond the bytes", ddt_bytes({1, 0})},
        {"name without its zero", ddt_bytes({1, 0, 2, 0, 0, 0, 'a', 'b', 6, 1})},
        {"zero length", ddt_bytes({1, 0, 0, 0, 0, 0, 6, 1})},
        {"length beyond the bytes", ddt_bytes({1, 0, 0xff, 0xff, 0xff, 0xff, 'a', 0})},
        {"a zero inside the name", ddt_bytes({1, 0, 3, 0, 0, 0, 'a', 0, 0, 6, 1})},
        {"attributes cut", ddt_bytes({1, 0, 2, 0, 0, 0, 'a', 0, 6})},
        {"bytes after the list", ddt_bytes({0, 0, 1})},
    };
    for (const auto &c : refused)
        EXPECT_FALSE(DisplayListDecode(display_board_t::dwk, c.bytes)) << c.what;
    // A name longer than an entry holds.
    QByteArray long_name = ddt_bytes({1, 0, 1, 1, 0, 0});
    // The length bytes 1, 1, 0, 0 make 257: 256 letters and the zero. The list is otherwise whole,
    // with both attributes, so the limit on the name's size is the one reason to refuse it.
    long_name += QByteArray(256, 'x');
    long_name += ddt_bytes({0, 6, 1});
    EXPECT_FALSE(DisplayListDecode(display_board_t::dwk, long_name));
}

TEST(DisplayZt145, PeriodAndBrightnessAreCheckedWhole)
{
    // What the check returns to tell which of the two values it refused; 0 means that both were
    // accepted.
    const unsigned period = 3773, brightness = 3987;
    // Accepted are 5 to 30 for the period and 1 to 49 for the brightness, limits included. Each
    // refused case has one bad value beside a good one, so the answer does not depend on which is
    // checked first. Spaces around a number are allowed: " 12 " gives 12.
    const struct {
        const char *period, *brightness;
        unsigned refused;
        uint16_t p;
        uint8_t b;
    } cases[] = {
        {"5", "1", 0, 5, 1},       {"30", "49", 0, 30, 49},   {"4", "10", period, 0, 0},
        {"31", "10", period, 0, 0}, {"10", "0", brightness, 0, 0}, {"10", "50", brightness, 0, 0},
        {"65541", "10", period, 0, 0}, // 65541 would be 5 in 16 bits
        {"10", "257", brightness, 0, 0}, // 257 would be 1 in a byte
        {"", "10", period, 0, 0},  {"10", "x", brightness, 0, 0}, {" 12 ", "7", 0, 12, 7},
    };
    for (const auto &c : cases) {
        uint16_t p = 0;
        uint8_t b = 0;
        EXPECT_EQ(Zt145SettingsCheck(QString::fromLatin1(c.period), QString::fromLatin1(c.brightness), &p, &b),
                  c.refused)
            << c.period << " " << c.brightness;
        // After a refusal the outputs are not compared, so callers should not count on what they
        // hold.
        if (c.refused == 0) {
            EXPECT_EQ(p, c.p);
            EXPECT_EQ(b, c.b);
        }
    }
}

// The variable choice: what each box shows for the stored codes, and OK's refusals.
TEST(DisplayVarSelect, AttributeDefaultsAndRefusals)
{
    const struct {
        const char *what;
        display_board_t board;
        display_entry_t entry;
        std::function<void(vqxw::dialog &)> shown;
        std::function<void(vqxw::dialog_script::run &)> user;
        bool ok;
        // The exact boxes expected, in order; an empty list means that none may appear.
        std::vector<std::string> boxes;
        display_entry_t out;
    } cases[] = {
        {"ASC105 speed 200: no speed, OK does nothing until one is chosen", display_board_t::asc105,
         {"Hala/RH", {200, 999, 999}},
         [](vqxw::dialog &d) {
             // Index 1 is the place of Hala/RH in kDdtVars. The unknown codes are not treated
             // alike: speed 200 leaves its box without a choice, while 999 falls back to a default
             // for the colour and the font.
             EXPECT_EQ(ddt_combo(d, 2397)->currentIndex(), 1);
             EXPECT_EQ(ddt_combo(d, 2676)->currentIndex(), -1);
             EXPECT_EQ(ddt_combo(d, 2677)->currentText(), QStringLiteral("Kolor pomarańczowy"));
             EXPECT_EQ(ddt_combo(d, 2678)->currentText(), QStringLiteral("Czcionka 6x7"));
         },
         [](auto &u) {
             // The first OK neither closes the dialog nor raises a box. Index 7 then gives speed
             // 192 + 7 = 199, and the loop's OK is accepted. The defaults shown for colour and
             // font are stored as 178 and 162.
             u.press(IDOK).look([](vqxw::dialog &d) { ddt_combo(d, 2676)->setCurrentIndex(7); });
         },
         true, {}, {"Hala/RH", {199, 178, 162}}},
        {"DWK effect 0 opens with Scroller, font 9 with Typ 3", display_board_t::dwk, {"Hala/T", {9, 0, 0}},
         [](vqxw::dialog &d) {
             // Here the first attribute is the font and the second the effect. The replaced values
             // are what OK stores, so 9 and 0 become 3 and 1 although the user touched nothing.
             EXPECT_EQ(ddt_combo(d, 2679)->currentText(), QStringLiteral("Scroller"));
             EXPECT_EQ(ddt_combo(d, 2678)->currentText(), QStringLiteral("Typ 3"));
             // isVisibleTo asks whether the box would be shown along with its dialog, so the
             // answer does not depend on the dialog being on the screen.
             EXPECT_FALSE(ddt_combo(d, 2676)->isVisibleTo(&d));
         },
         [](auto &) {}, true, {}, {"Hala/T", {3, 1, 0}}},
        {"a variable that is gone: no selection, OK refused", display_board_t::zt140, {"Stara/T", {}},
         [](vqxw::dialog &d) { EXPECT_EQ(ddt_combo(d, 2397)->currentIndex(), -1); },
         [](auto &u) { u.press(IDOK); }, false,
         {"Należy wybrać zmienną z listy", "Należy wybrać zmienną z listy"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CDialogDisplayVarSelect select(c.board, kDdtVars);
        // Set before DoModal, which fills the boxes from it; after OK the same member holds the
        // result.
        select.m_entry = c.entry;
        vqxw::dialog_script::run user;
        // The look comes before the user's steps here, so it sees the dialog as it opened.
        user.look(c.shown);
        c.user(user);
        // In the case of the missing variable this is the second OK, hence the same box twice in
        // its list.
        user.press(IDOK);
        if (!c.ok)
            user.press(IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(select.DoModal(), c.ok ? IDOK : IDCANCEL);
        EXPECT_EQ(ddt_boxes(boxes), c.boxes);
        if (c.ok) {
            EXPECT_EQ(select.m_entry.name, c.out.name);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(select.m_entry.attr[i], c.out.attr[i]) << i;
        }
    }
}

// The settings dialog: add (the defaults, the chosen variable at the end), edit the first
// selected row, delete with the question; the ZT145's fields refused until both hold.
TEST(DisplaySettings, AddEditDeleteAndTheZt145Fields)
{
    // The dialog is given this list by reference and OK changes it in place, so it must outlive
    // the dialog.
    std::vector<display_entry_t> list{{"Hala/T", {195, 178, 162}}, {"Magazyn/T1", {192, 176, 160}}};
    CDialogASC105Settings dialog(nullptr, QStringLiteral("Tablica"), list, kDdtVars);
    // Makes a step for a script. The row is captured by value because the step runs long after
    // this lambda has returned.
    const auto select_row = [](int row) {
        return [row](vqxw::dialog &d) { ddt_list(d)->topLevelItem(row)->setSelected(true); };
    };
    vqxw::dialog_script::run main, add, edit;
    std::vector<std::string> first_rows, after;
    QString title;
    // 1702 opens the variable choice for a new row, 1703 opens it for the selected one and 1704
    // asks before deleting. After the add the rows are Hala/T, Magazyn/T1 and Hala/RH, so row 1 is
    // Magazyn/T1 and its removal leaves the first and the last.
    main.look([&](vqxw::dialog &d) {
            title = d.windowTitle();
            first_rows = ddt_rows(ddt_list(d));
            EXPECT_FALSE(d.findChild<QWidget *>(QStringLiteral("zt145_box"))->isVisibleTo(&d));
        })
        .press(1702)
        .look(select_row(0))
        .press(1703)
        .look(select_row(1))
        .press(1704) // answered No
        .press(1704) // answered Yes
        .look([&](vqxw::dialog &d) { after = ddt_rows(ddt_list(d)); })
        .press(IDOK);
    // A new row opens without a variable but with the default attributes: "Prędkość 4" is index 3,
    // stored as 192 + 3 = 195.
    add.look([](vqxw::dialog &d) {
           EXPECT_EQ(d.windowTitle(), QStringLiteral("Wybór zmiennej"));
           EXPECT_EQ(ddt_combo(d, 2397)->currentIndex(), -1);
           EXPECT_EQ(ddt_combo(d, 2676)->currentText(), QStringLiteral("Prędkość 4"));
           ddt_combo(d, 2397)->setCurrentIndex(1);
       })
        .press(IDOK);
    edit.look([](vqxw::dialog &d) {
            EXPECT_EQ(ddt_combo(d, 2397)->currentText(), QStringLiteral("Hala - T"));
            // Colour index 6 is stored as 176 + 6 = 182; the row's speed and font are left as they
            // were.
            ddt_combo(d, 2677)->setCurrentIndex(6);
        })
        .press(IDOK);
    // The runs are given in the order in which the dialogs open: the settings, then the add, then
    // the edit.
    vqxw::dialog_script script{main, add, edit};
    // One answer for each press of 1704. After No the row must still be there and selected, or the
    // second press would not ask about the same variable.
    vqxw::message_box_script boxes({IDNO, IDYES});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(title, QStringLiteral("Tablica - Ustawienia wyświetlania"));
    EXPECT_EQ(first_rows, (std::vector<std::string>{"Hala/T", "Magazyn/T1"}));
    EXPECT_EQ(ddt_boxes(boxes), (std::vector<std::string>{"Usunąć zmienną Magazyn/T1?", "Usunąć zmienną Magazyn/T1?"}));
    EXPECT_EQ(after, (std::vector<std::string>{"Hala/T", "Hala/RH"}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].attr[1], 182u); // "Kolor zielony"
    EXPECT_EQ(list[1].name, "Hala/RH");
    EXPECT_EQ(list[1].attr[0], 195u);
    EXPECT_EQ(list[1].attr[1], 178u);
    EXPECT_EQ(list[1].attr[2], 162u);

    display_board_form_t form;
    form.title = QStringLiteral("Tablica");
    form.items = {QStringLiteral("Hala/T")};
    form.period = 10;
    form.brightness = 20;
    vqxw::dialog_script::run zt145;
    // A refused OK keeps what was typed, so each round changes just the field that needs it: 65541
    // fails on the period, 30 with 50 fails on the brightness, and 30 with 49 is accepted.
    zt145.look([](vqxw::dialog &d) {
             EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("id3596"))->text(), QStringLiteral("10"));
             EXPECT_EQ(d.windowTitle(), QStringLiteral("Tablica - Ustawienia wyświetlania"));
         })
        .fill(3596, QStringLiteral("65541")).press(IDOK)
        .fill(3596, QStringLiteral("30")).fill(3597, QStringLiteral("50")).press(IDOK)
        .fill(3597, QStringLiteral("49")).press(IDOK);
    // The first script and its boxes are still in scope; this run is answered and recorded by the
    // new pair.
    vqxw::dialog_script script145{zt145};
    vqxw::message_box_script boxes145;
    EXPECT_TRUE(RunZt145SettingsDialog(nullptr, nullptr, form));
    EXPECT_EQ(ddt_boxes(boxes145),
              (std::vector<std::string>{"Okres zmiany zmiennej powinien zawierać się w przedziale od 5 do 30 sekund",
                                        "Jasność wyświetlacza powinna zawierać się w przedziale od 1 do 49"}));
    // The accepted numbers are written back into the form that was passed in, and the items the
    // user left alone stay as they were.
    EXPECT_EQ(form.period, 30);
    EXPECT_EQ(form.brightness, 49);
    EXPECT_EQ(form.items, std::vector<QString>{QStringLiteral("Hala/T")});
}

TEST(DisplayCPower50, LinesStoredNamesAndRefusals)
{
    // Zeroed, so the fifth name stays an empty string; that is what makes the first OK fail.
    vqxc_cpower50_settings_t settings{};
    std::strcpy(settings.names[0], "Hala/T");
    // Not in kDdtVars, so it stands for a variable that was deleted after the settings were
    // stored.
    std::strcpy(settings.names[1], "Droga/Stara");
    std::strcpy(settings.names[2], "Hala/T");
    std::strcpy(settings.names[3], "Magazyn/T1");
    {
        CDialogCPower50Cfg dialog(settings, kDdtVars);
        vqxw::dialog_script::run user;
        user.look([](vqxw::dialog &d) {
                EXPECT_EQ(ddt_combo(d, 3902)->currentText(), QStringLiteral("Hala - T"));
                EXPECT_EQ(ddt_combo(d, 3903)->currentText(), QStringLiteral("Droga/Stara"));
                // The three variables and the stored name that is gone, which is added to its own
                // line's box; the first line's box keeps three items.
                EXPECT_EQ(ddt_combo(d, 3903)->count(), 4);
                EXPECT_EQ(ddt_combo(d, 3902)->count(), 3);
                EXPECT_EQ(ddt_combo(d, 3906)->currentIndex(), -1);
                // Sorted by the shown text.
                EXPECT_EQ(ddt_combo(d, 3902)->itemText(0), QStringLiteral("Hala - RH"));
            })
            .press(IDOK)
            .look([](vqxw::dialog &d) { ddt_combo(d, 3906)->setCurrentIndex(0); })
            .press(IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(ddt_boxes(boxes), std::vector<std::string>{"Nie wybrano wszystkich zmiennych"});
        // The same variable may stand on two lines, and the name that is no variable any more is
        // stored again as it was. The fifth line got index 0, which after sorting is Hala/RH.
        EXPECT_STREQ(dialog.m_settings.names[0], "Hala/T");
        EXPECT_STREQ(dialog.m_settings.names[1], "Droga/Stara");
        EXPECT_STREQ(dialog.m_settings.names[2], "Hala/T");
        EXPECT_STREQ(dialog.m_settings.names[3], "Magazyn/T1");
        EXPECT_STREQ(dialog.m_settings.names[4], "Hala/RH");
    }
    // Five empty names: nothing selected, OK refused; text typed that names no item too.
    vqxc_cpower50_settings_t empty{};
    CDialogCPower50Cfg dialog(empty, kDdtVars);
    vqxw::dialog_script::run user;
    user.look([](vqxw::dialog &d) {
            for (unsigned id = 3902; id <= 3906; ++id)
                EXPECT_EQ(ddt_combo(d, id)->currentIndex(), -1);
        })
        .press(IDOK)
        .look([](vqxw::dialog &d) {
            for (unsigned id = 3902; id <= 3906; ++id)
                ddt_combo(d, id)->setCurrentIndex(0);
            // setEditText changes the text and leaves the current index at 0, so a check of the
            // index alone would accept this line. "Hala" is the start of two items but the whole
            // text of none.
            ddt_combo(d, 3904)->setEditText(QStringLiteral("Hala"));
        })
        .press(IDOK)
        .press(IDCANCEL);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // One box for the five empty lines and one for the typed text; Cancel adds none.
    EXPECT_EQ(boxes.boxes().size(), 2u);
}

namespace {

struct ddt_progress_window {
    // The captured `this` ties the link to this object, which must not be moved or destroyed while
    // linked.
    ddt_progress_window() { SetProgressFrameLink({[this] { return &window; }, [](bool) {}, [] {}}); }
    // Unlinks first; the window is destroyed after this body has run.
    ~ddt_progress_window() { SetProgressFrameLink({}); }
    QWidget window;
};

} // namespace

// The DWK board's command through the dialog: the list read (1002) decoded and shown, the list
// written (1001) in the same form after OK; Cancel writes nothing; a reply that is no whole list
// opens nothing.
TEST(DisplayCommands, DwkListReadEditedWritten)
{
    ddt_progress_window progress;
    dwk_settings_dialog.set(&RunDwkSettingsDialog);
    vqxc::device library(nullptr, nullptr, nullptr, "1", 4, "Tablica", "DWK");
    device_test::scripted<CDeviceDWK> board(&library, nullptr);
    device_test::record_at(&library, int16_t(0), device_test::model_version(&library));
    // Made with the encoder, whose bytes DisplayListWire checks against literals, so this test
    // need not spell them out again.
    const QByteArray stored = DisplayListEncode(display_board_t::dwk, {{"Hala/T", {2, 5, 0}}});
    board.replies[DISPLAY_LIST_READ_FUNCTION] = device_test::raw(device_test::framed(stored.toStdString()));
    {
        vqxw::dialog_script::run user;
        // Deletes the list's only row. The dialog accepts OK on an empty list, and that is still
        // written.
        user.look([](vqxw::dialog &d) { ddt_list(d)->topLevelItem(0)->setSelected(true); })
            .press(1704)
            .press(IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes({IDYES});
        EXPECT_TRUE(board.EditSettings()) << device_test::boxes(boxes);
        // Fatal, because the next line uses the write request, which exists only if the command
        // got that far.
        ASSERT_EQ(board.functions(), (std::vector<int>{DISPLAY_LIST_READ_FUNCTION, DISPLAY_LIST_WRITE_FUNCTION}));
        const std::string written = board.last(DISPLAY_LIST_WRITE_FUNCTION)->request;
        // The length 2 is needed: without it the string would end at its first zero and be empty,
        // and find would succeed on any request.
        EXPECT_NE(written.find(std::string("\0\0", 2)), std::string::npos); // the count 0
        EXPECT_EQ(written.find("Hala/T"), std::string::npos);
    }
    // Forgets the requests of the first run, so that functions() shows the next one alone.
    board.sent.clear();
    {
        vqxw::dialog_script::run user;
        user.press(IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_FALSE(board.EditSettings());
        EXPECT_EQ(board.functions(), std::vector<int>{DISPLAY_LIST_READ_FUNCTION});
    }
    board.sent.clear();
    // A count of 1 with no entry behind it, which the decoder refuses.
    board.replies[DISPLAY_LIST_READ_FUNCTION] = device_test::raw(device_test::framed(std::string("\1\0", 2)));
    // Holds no runs; it is here to record whether a dialog opened at all.
    vqxw::dialog_script none;
    EXPECT_FALSE(board.EditSettings());
    EXPECT_TRUE(none.dialogs().empty());
    dwk_settings_dialog.clear();
}
