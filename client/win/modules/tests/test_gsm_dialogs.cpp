// The GSM modem's, the gateway's and the converter's dialogs through scripted runs: the rules
// beneath them (validity texts, number and text forms, coding indices, the collision text, the
// converter's texts), the PUK dialog's questions and refusals, the SMS sheet's pages; and the
// modem's commands through the real dialogs with the request records they send (functions 12
// and 13).
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device/tests/device_test_support.h"
#include "modules/gsm_dialogs.h"
#include "site/progress_dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using vqxw::IDCANCEL;
using vqxw::IDNO;
using vqxw::IDOK;
using vqxw::IDYES;

// Keeps a progress frame link registered for as long as the object lives. The first callback
// captures this and hands out the address of the member window, so the object must stay where it
// was built; the destructor puts an empty link in place before the widget goes away.
struct gdt_progress_window {
    gdt_progress_window() { SetProgressFrameLink({[this] { return &window; }, [](bool) {}, [] {}}); }
    ~gdt_progress_window() { SetProgressFrameLink({}); }
    QWidget window;
};

// Flattens the boxes a script has recorded into UTF-8 texts in the order they appeared. Comparing
// the whole vector therefore checks the number and the sequence of messages as well as their
// wording.
std::vector<std::string> gdt_boxes(const vqxw::message_box_script &s)
{
    std::vector<std::string> out;
    for (const auto &b : s.boxes())
        out.push_back(b.text.toStdString());
    return out;
}

// The expected texts are compared whole, so a changed space or line break in the dialog's message
// fails the tests, including the space before the question mark here.
const std::string kPukShort = "Podany kod PUK jest zbyt krótki.\n\nCzy na pewno chcesz spróbować "
                              "odblokować kartę przy pomocy tego kodu ?";
const std::string kPinLength = "Kod PIN musi składać się z 4 cyfr !";
const std::string kDigits = "Kody PUK i PIN mogą składać się tylko z cyfr!";
// One message serves two fields: the sheet's tests expect it for a malformed recipient and for a
// malformed centre number.
const std::string kNumberForm =
    "Numer może składać się tylko ze znaku \"+\" i cyfr (najwyżej 20 znaków)!";
const std::string kTextForm =
    "Treść SMS może mieć najwyżej 160 znaków i nie może zawierać znaków Ctrl-Z ani ESC!";

// Writes the value in the host's byte order through memcpy, which also works at offsets that are
// not aligned. The offset is not checked: the caller must leave four bytes of the record after it.
void gdt_put_i32(vqxc_viv2udo_collisions_t &r, size_t at, int32_t v) { std::memcpy(r.bytes + at, &v, 4); }
// Copies the characters without their terminating zero. The field ends properly only because the
// tests that call this start from a zeroed record.
void gdt_put_text(vqxc_viv2udo_collisions_t &r, size_t at, const char *text)
{
    std::memcpy(r.bytes + at, text, std::strlen(text));
}

} // namespace

TEST(GsmDialogRules, ValidityTextsOfTheSliderPositions)
{
    // Each range has its own step. Up to 143 it is (position + 1) * 5 minutes, so 11 gives 60
    // minutes; up to 167 it is 12 h plus (position - 143) * 30 minutes, so 144 gives 12 h 30 min;
    // up to 196 it is position - 166 days, and above that position - 192 weeks, so 255 gives 63.
    // The cases sit on both sides of each border.
    const struct {
        int position;
        const char *text;
    } cases[] = {
        {0, "0 h 05 min"},  {11, "1 h 00 min"}, {143, "12 h 00 min"}, {144, "12 h 30 min"},
        {167, "24 h 00 min"}, {168, "2 dni"},   {196, "30 dni"},      {197, "5 tygodni"},
        {255, "63 tygodni"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GsmValidityText(c.position).toStdString(), c.text) << c.position;
    // The four ranges join without a gap or an overlap and cover 0 to 255, so a position belongs
    // to exactly one range and the validity fits in one byte of the request.
    const std::pair<int, int> ranges[] = {{0, 143}, {144, 167}, {168, 196}, {197, 255}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GsmValidityRange(i), ranges[i]);
}

TEST(GsmDialogRules, NumbersTextsCodesAndCodings)
{
    // The limit of 20 counts the plus sign: "+" with 19 digits passes and one more digit fails. A
    // plus is accepted only in front and needs digits after it. The line break case matters
    // because a modem takes AT commands line by line, so text after a break could be read as
    // another command.
    const struct {
        QString number;
        bool valid;
    } numbers[] = {
        {QStringLiteral("+48500100200"), true}, {QStringLiteral("500100200"), true},
        {QStringLiteral("+"), false},           {QString(), false},
        {QStringLiteral("+4850010020012345678"), true}, // 20 characters
        {QStringLiteral("+48500100200123456789"), false},
        {QStringLiteral("48+500"), false},      {QStringLiteral("500 100"), false},
        {QStringLiteral("500\r\nAT"), false},  {QStringLiteral("*100#"), false},
    };
    for (const auto &c : numbers)
        EXPECT_EQ(GsmNumberValid(c.number), c.valid) << c.number.toStdString();
    // While a modem is taking the text of an SMS, Ctrl-Z ends the input and ESC abandons it, so
    // either character inside the text would cut the message short. Plain letters are tried at
    // exactly 160 and at 161.
    const struct {
        QString text;
        bool valid;
    } texts[] = {
        {QStringLiteral("Alarm: Hala T 31.5"), true},
        {QString(160, QLatin1Char('a')), true},
        {QString(161, QLatin1Char('a')), false},
        {QStringLiteral("stop") + QChar(0x1a) + QStringLiteral("AT+CMGS"), false},
        {QStringLiteral("esc") + QChar(0x1b), false},
        {QString(100, QChar(0x0105)), false}, // 200 bytes: more than the request carries
    };
    for (const auto &c : texts)
        EXPECT_EQ(GsmSmsTextValid(c.text), c.valid) << c.text.size();
    EXPECT_TRUE(GsmDigitsOnly(QStringLiteral("0123")));
    EXPECT_FALSE(GsmDigitsOnly(QStringLiteral("12a4")));
    // Codes 240 to 243 map to indices 1 to 4. Any other value tried here, such as 7 or 244, falls
    // back to index 0, the same as code 0.
    const std::pair<uint8_t, int> codings[] = {{0, 0}, {240, 1}, {241, 2}, {242, 3}, {243, 4}, {7, 0}, {244, 0}};
    for (const auto &[dcs, index] : codings)
        EXPECT_EQ(GsmCodingIndex(dcs), index) << int(dcs);
    // The round trip starts from the index because the other direction loses information: code 7
    // becomes index 0, and index 0 cannot lead back to 7.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GsmCodingIndex(GsmCodingOfIndex(i)), i);
}

TEST(GsmDialogRules, CollisionTexts)
{
    // The offsets used below: two 32-bit times at 0 and 4, two counts at 8 and 9, then address
    // entries from 10 in steps of 68, each with 3 bytes of info before the address. Four such
    // entries end at 10 + 4 * 68 = 282, where the modem entries begin, again with a 3-byte field
    // first.
    vqxc_viv2udo_collisions_t both{};
    gdt_put_i32(both, 0, 1700000000);
    gdt_put_i32(both, 4, 1700000100);
    both.bytes[8] = 2;
    both.bytes[9] = 1;
    gdt_put_text(both, 10, "A1");
    gdt_put_text(both, 13, "192.168.1.20");
    gdt_put_text(both, 13 + 68, "192.168.1.21"); // the second without info
    gdt_put_text(both, 282, "7");
    gdt_put_text(both, 285, "SN0042");
    const QString text = Viv2udoCollisionText(true, both);
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("Kolizja ustawień VQX:"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Czas: ")));
    EXPECT_EQ(lines[2], QStringLiteral("1. Adres: 192.168.1.20, informacje: A1"));
    EXPECT_EQ(lines[3], QStringLiteral("2. Adres: 192.168.1.21"));
    EXPECT_EQ(lines[4], QStringLiteral("Kolizja ustawień modemów"));
    EXPECT_EQ(lines[6], QStringLiteral("1. SN: SN0042, nr: 7"));

    // Only the first time is cleared; the address count is still 2. The text must then start with
    // the modem part, so it is the time and not the count that decides whether the first part
    // appears.
    vqxc_viv2udo_collisions_t modems = both;
    gdt_put_i32(modems, 0, 0);
    EXPECT_TRUE(Viv2udoCollisionText(true, modems).startsWith(QStringLiteral("Kolizja ustawień modemów\n")));
    vqxc_viv2udo_collisions_t none{};
    // With no collision recorded, the flag decides between silence and an answer: true gives an
    // empty string, false gives a sentence saying that there is none.
    EXPECT_EQ(Viv2udoCollisionText(true, none), QString());
    EXPECT_EQ(Viv2udoCollisionText(false, none), QStringLiteral("Brak kolizji ustawień"));
    // Counts beyond four and fields without their zero stay inside the record.
    vqxc_viv2udo_collisions_t full;
    // After the two times no byte of this record is zero, so a reader looking for a terminator
    // would find none. Each field has to be cut at its own width, and the counts of 200 have to be
    // held to the four entries that fit.
    std::memset(full.bytes, 'x', sizeof full.bytes);
    gdt_put_i32(full, 0, 1);
    gdt_put_i32(full, 4, 1);
    full.bytes[8] = full.bytes[9] = 200;
    const QString cut = Viv2udoCollisionText(true, full);
    EXPECT_EQ(cut.count(QStringLiteral("Adres: ")), 4);
    EXPECT_EQ(cut.count(QStringLiteral("SN: ")), 4);
}

TEST(GsmDialogRules, ConverterTexts)
{
    vqxs_i7188e_info_t info{};
    std::strcpy(info.name, "7188E2");
    std::strcpy(info.version, "1.12 [Mar 1 2021]");
    std::strcpy(info.os_version, "MiniOS7 2.01");
    // The gateway stays zero on purpose: an address of four zero bytes is expected as "-", both in
    // the seventh text and in the dialog's label.
    vqxs_i7188e_net_t net{};
    const uint8_t mac[6] = {0x00, 0x0d, 0xe0, 0x12, 0x34, 0x56};
    std::memcpy(net.mac, mac, 6);
    const uint8_t ip[4] = {192, 168, 255, 1}, mask[4] = {255, 255, 255, 0};
    std::memcpy(net.ip, ip, 4);
    std::memcpy(net.netmask, mask, 4);
    const std::array<QString, 7> texts = I7188eInfoTexts(info, net);
    const char *const expected[7] = {"7188E2", "1.12 [Mar 1 2021]", "MiniOS7 2.01", "00:0d:e0:12:34:56",
                                     "192.168.255.1", "255.255.255.0", "-"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(texts[static_cast<size_t>(i)].toStdString(), expected[i]) << i;

    i7188e_info_form_t form;
    form.title = QStringLiteral("Konwerter");
    form.info = info;
    form.net = net;
    QString shown_gateway, title;
    vqxw::dialog_script::run user;
    // The steps are only queued here and run once the dialog is open, which is why the script has
    // to exist before the call. Values to be checked later are copied out through references,
    // since the controls may not outlive the dialog.
    user.look([&](vqxw::dialog &d) {
            title = d.windowTitle();
            shown_gateway = d.Control<QLabel>(1652)->text();
        })
        .press(IDCANCEL);
    vqxw::dialog_script script{user};
    // The result is true although the dialog was left with IDCANCEL: for this form the return
    // value does not tell which button closed it.
    EXPECT_TRUE(RunI7188eInfoDialog(nullptr, form));
    EXPECT_EQ(title, QStringLiteral("Konwerter - I7188E - informacje"));
    EXPECT_EQ(shown_gateway, QStringLiteral("-"));
}

// The PUK dialog: the short-PUK question, the PIN's length, digits only; the codes come back
// NUL-terminated and the fields are empty once the dialog has ended.
TEST(GsmPukDialog, QuestionsAndRefusals)
{
    // The order of the checks shows in the boxes: the short PUK is asked about first, and only
    // after Yes is the PIN's length refused. The two cases with a letter have the full 8 and 4
    // characters, so just the digits check can stop them. The null pointers mark cases in which no
    // codes are sent.
    const struct {
        const char *what;
        const char *puk, *pin;
        std::vector<int> answers;
        bool ok;
        std::vector<std::string> boxes;
        const char *sent_puk, *sent_pin;
    } cases[] = {
        {"8 and 4 digits", "87654321", "2468", {}, true, {}, "87654321", "2468"},
        {"7 digits asked, Yes, 3-digit PIN refused", "8765432", "246", {IDYES}, false,
         {kPukShort, kPinLength}, nullptr, nullptr},
        {"7 digits asked, No", "8765432", "2468", {IDNO}, false, {kPukShort}, nullptr, nullptr},
        {"7 digits asked, Yes", "8765432", "2468", {IDYES}, true, {kPukShort}, "8765432", "2468"},
        {"letters refused", "8765432a", "2468", {}, false, {kDigits}, nullptr, nullptr},
        {"a PIN with a letter refused", "87654321", "24x8", {}, false, {kDigits}, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        gsm_puk_form_t form;
        form.title = QStringLiteral("Modem");
        QString title, echo;
        QLineEdit *puk_edit = nullptr;
        vqxw::dialog_script::run user;
        user.fill(1957, QString::fromLatin1(c.puk)).fill(1958, QString::fromLatin1(c.pin))
            .look([&](vqxw::dialog &d) {
                title = d.windowTitle();
                puk_edit = d.Control<QLineEdit>(1957);
                EXPECT_EQ(puk_edit->echoMode(), QLineEdit::Password);
                EXPECT_EQ(d.Control<QLineEdit>(1958)->echoMode(), QLineEdit::Password);
            })
            .press(IDOK);
        // A refused OK, or No to the question, leaves the dialog open, so the script needs a
        // further step to end it.
        if (!c.ok)
            user.press(IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        // Replies are queued before the dialog runs and only for the question; the plain refusals
        // get no queued answer.
        for (int a : c.answers)
            boxes.push(a);
        EXPECT_EQ(RunGsmPukDialog(nullptr, form), c.ok);
        EXPECT_EQ(title, QStringLiteral("Modem - Odblokowanie karty SIM"));
        EXPECT_EQ(gdt_boxes(boxes), c.boxes);
        if (c.ok) {
            EXPECT_STREQ(form.codes.puk, c.sent_puk);
            EXPECT_STREQ(form.codes.pin, c.sent_pin);
        } else {
            // After a refusal and a cancel the form must hold no PUK, even though one was typed.
            EXPECT_STREQ(form.codes.puk, "");
        }
    }
}

// The SMS sheet: the validity radios set the slider's range and put it at the top, the text
// follows the slider; the centre page's "Inne" needs a number of the right form; the data page
// says what is missing and lets the sheet close, and keeps it open for a number or a text the
// modem could not take; the options map the coding both ways.
TEST(GsmSmsSheet, PagesAndTheirChecks)
{
    gsm_sms_form_t in;
    in.title = QStringLiteral("Modem");
    in.current_centre = QStringLiteral("+48601000310");
    in.coding = 241;
    in.protocol_id = 0;

    const auto show = [](int page) {
        // Returns a step that turns the sheet to a page. The cast to a reference throws if the
        // open dialog is not a property sheet, and the assertion fails if the page being left
        // refuses to let go.
        return [page](vqxw::dialog &d) { ASSERT_TRUE(dynamic_cast<vqxw::property_sheet &>(d).SetActivePage(page)); };
    };
    const auto slider = [](vqxw::dialog &d) { return d.findChild<QSlider *>(QStringLiteral("id1944")); };
    // One run of the sheet: user queues the steps up to, but not including, the last OK, which the
    // loop below adds for each case; boxes lists the expected messages in order, and check looks
    // at the form afterwards.
    struct sms_case {
        const char *what;
        std::function<void(vqxw::dialog_script::run &)> user;
        bool ok;
        std::vector<std::string> boxes;
        std::function<void(const gsm_sms_form_t &)> check;
    };
    // Fills the data page with values that pass its checks, so that a case about another page gets
    // no messages from this one.
    const auto fill_data = [](vqxw::dialog_script::run &u) {
        u.fill(1931, QStringLiteral("+48500100200")).fill(1932, QStringLiteral("Alarm: Hala"));
    };
    const std::vector<sms_case> cases = {
        {"a fresh sheet sends 30 days through the SIM's centre",
         [&](auto &u) { fill_data(u); },
         true, {},
         [](const gsm_sms_form_t &f) {
             // The input form sets no validity, so 196 is the default, the top of the range in
             // days. The centre comes from current_centre, as the user never touched that page.
             EXPECT_EQ(f.validity, 196);
             EXPECT_EQ(f.centre.toStdString(), "+48601000310");
             EXPECT_EQ(f.recipient.toStdString(), "+48500100200");
             EXPECT_EQ(f.text.toStdString(), "Alarm: Hala");
             EXPECT_EQ(f.coding, 241);
         }},
        {"each range puts the slider at its top; the slider moved shows its text",
         [&](auto &u) {
             fill_data(u);
             u.look(show(2));
             const std::pair<unsigned, int> tops[] = {{1943, 143}, {1945, 167}, {1947, 255}, {1946, 196}};
             // The steps run after this loop has ended, so top is captured by value. Going from
             // 1947 to 1946 makes the slider come down from 255 to 196, which an upward order
             // alone would not try.
             for (const auto &[radio, top] : tops)
                 u.check(radio, true).look([&, top](vqxw::dialog &d) {
                     EXPECT_EQ(slider(d)->value(), top);
                     EXPECT_EQ(slider(d)->maximum(), top);
                 });
             u.check(1943, true).look([&](vqxw::dialog &d) {
                 EXPECT_EQ(slider(d)->minimum(), 0);
                 slider(d)->setValue(0);
                 EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("id1949"))->text(), QStringLiteral("0 h 05 min"));
                 // Leaves the slider on 11, that is 1 h 00 min, so the form returned at the end
                 // must carry a position set by hand and not the top of the range.
                 slider(d)->setValue(11);
             });
         },
         true, {}, [](const gsm_sms_form_t &f) { EXPECT_EQ(f.validity, 11); }},
        {"\"Inne\" without a number stays on the centre page",
         [&](auto &u) {
             fill_data(u);
             // An empty number is caught when the page is left: the switch fails with the first
             // box and page 1 stays active. The malformed "+48 601" is then caught by OK with the
             // second box, and only the corrected number lets the final OK through.
             u.look(show(1)).check(1934, true).fill(1005, QString()).look([](vqxw::dialog &d) {
                 auto &sheet = dynamic_cast<vqxw::property_sheet &>(d);
                 EXPECT_FALSE(d.findChild<QLabel *>(QStringLiteral("id1951"))->isEnabled());
                 EXPECT_FALSE(sheet.SetActivePage(0));
                 EXPECT_EQ(sheet.GetActiveIndex(), 1);
             });
             u.fill(1005, QStringLiteral("+48 601")).press(IDOK).fill(1005, QStringLiteral("+48601000999"));
         },
         true, {"Nie podano numeru SMSC!", kNumberForm},
         [](const gsm_sms_form_t &f) { EXPECT_EQ(f.centre.toStdString(), "+48601000999"); }},
        {"no recipient and no text: both said, the sheet closes", [](auto &) {}, true,
         {"Brak numeru odbiorcy!", "Brak treści SMS!"},
         [](const gsm_sms_form_t &f) {
             // Missing data brings warnings but no refusal: the sheet still returns true with both
             // fields empty. Holding back the request is then up to the command, as the last test
             // checks.
             EXPECT_TRUE(f.recipient.isEmpty());
             EXPECT_TRUE(f.text.isEmpty());
         }},
        {"a number with a command and a text with Ctrl-Z are refused",
         [](auto &u) {
             // Every refused OK brings one box and leaves the sheet open for the next correction.
             // The first attempt has a good text and the second a good number, so each message has
             // a single cause.
             u.fill(1931, QStringLiteral("500;AT")).fill(1932, QStringLiteral("ok")).press(IDOK)
                 .fill(1931, QStringLiteral("500100200")).fill(1932, QStringLiteral("a") + QChar(0x1a))
                 .press(IDOK).fill(1932, QStringLiteral("ok"));
         },
         true, {kNumberForm, kTextForm},
         [](const gsm_sms_form_t &f) { EXPECT_EQ(f.text.toStdString(), "ok"); }},
        {"options: coding, MR and PID",
         [&](auto &u) {
             fill_data(u);
             // 256 is one more than a byte can hold, so the first OK is refused by the edit's
             // range check; 17 then passes. Radio 1941 stands for code 243.
             u.look(show(3)).check(1941, true).fill(1937, QStringLiteral("256")).press(IDOK)
                 .fill(1937, QStringLiteral("17")).fill(1942, QStringLiteral("65"));
         },
         true, {},
         [](const gsm_sms_form_t &f) {
             EXPECT_EQ(f.coding, 243);
             EXPECT_EQ(f.message_ref, 17);
             EXPECT_EQ(f.protocol_id, 65);
         }},
    };
    for (const sms_case &c : cases) {
        SCOPED_TRACE(c.what);
        vqxw::dialog_script::run user;
        c.user(user);
        user.press(IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        // Each case starts from a fresh copy, so values returned by one run cannot leak into the
        // next.
        gsm_sms_form_t form = in;
        EXPECT_EQ(RunGsmSendSmsSheet(nullptr, form), c.ok);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        std::vector<std::string> seen = gdt_boxes(boxes);
        // The case is recognised by the start of its title, so renaming it would break this
        // branch. Only the number of boxes is checked here, not the wording; the list is then
        // emptied to match the case's empty expectation.
        if (std::string(c.what).rfind("options", 0) == 0) {
            ASSERT_EQ(seen.size(), 1u); // the edit's range box
            seen.clear();
        }
        EXPECT_EQ(seen, c.boxes);
        if (c.check)
            c.check(form);
    }
}

namespace {

template <class Base> using gdt_scripted = device_test::wire_scripted<Base>;

// The request record of a call decoded by the codec (the wire's total in front skipped).
template <class T> T gdt_decoded(const device_test::call &c, int (*codec)(pbuf_t *, int, void *, int32_t, uint32_t *))
{
    // Starts zeroed, so a field the codec does not fill shows up as 0 or an empty string in the
    // comparisons.
    T out{};
    EXPECT_GE(c.wire.size(), 4u);
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, c.wire.data() + 4, uint32_t(c.wire.size() - 4));
    EXPECT_EQ(codec(&pb, PBUF_MODE_DECODE, &out, 1, nullptr), 0);
    pbuf_free(&pb);
    return out;
}

} // namespace

// The modem's commands through the real dialogs: the SMS (function 13) with the sheet's
// centre, recipient, options, validity and text, the record flag set; the PUK (function 12)
// with both codes; a sheet left without a recipient sends nothing.
TEST(GsmDialogCommands, RequestsOfTheSheetAndThePukDialog)
{
    // Declared before the device and the scripts, and so destroyed after them: the link stays
    // valid while they still exist.
    gdt_progress_window progress;
    // The device opens its dialogs through these slots, so they have to be filled before the first
    // command.
    gsm_send_sms_sheet.set(&RunGsmSendSmsSheet);
    gsm_puk_dialog.set(&RunGsmPukDialog);
    vqxc::device library(nullptr, nullptr, nullptr, "1", 3, "Modem", "GSM");
    gdt_scripted<CDeviceGSM> gsm(&library, nullptr);
    // The centre number stored in the modem's record is the one expected in the request, although
    // no step below types it: it travels from the record through the sheet.
    vqxc_gsm_data_t data{};
    std::strcpy(data.smsc.number, "+48601000310");
    device_test::record_at(&library, data, device_test::model_version(&library));

    const struct {
        unsigned radio;
        int slider;
    } ranges[] = {{1943, 143}, {1945, 167}, {1946, 196}, {1947, 255}};
    for (const auto &r : ranges) {
        SCOPED_TRACE(r.radio);
        // The same device serves all four rounds, and the check of functions() expects exactly one
        // request, so the earlier ones have to go first.
        gsm.sent.clear();
        vqxw::dialog_script::run user;
        user.fill(1931, QStringLiteral("+48500100200")).fill(1932, QStringLiteral("Alarm: Hala T 31.5"))
            .look([](vqxw::dialog &d) { dynamic_cast<vqxw::property_sheet &>(d).SetActivePage(2); })
            .check(r.radio, true)
            .look([](vqxw::dialog &d) { dynamic_cast<vqxw::property_sheet &>(d).SetActivePage(3); })
            .check(1938, true).fill(1942, QStringLiteral("64")).press(IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(gsm.ExecuteCommand(GSM_CMD_SEND_SMS, 0, 0), 1) << device_test::boxes(boxes);
        ASSERT_EQ(gsm.functions(), std::vector<int>{VQXC_GSM_FUNC_SMS});
        const auto sms = gdt_decoded<vqxc_gsm_sms_t>(gsm.sent[0], &vqxc_gsm_sms_serialize);
        EXPECT_STREQ(sms.smsc, "+48601000310");
        EXPECT_STREQ(sms.recipient, "+48500100200");
        EXPECT_STREQ(sms.text, "Alarm: Hala T 31.5");
        // The slider's position goes into the request unchanged, as one byte; 255 is the largest
        // and still fits.
        EXPECT_EQ(sms.param_byte, r.slider);
        // Radio 1938 is sent as 240, the code and not its index 1, and the number typed in 1942
        // arrives in parameter.
        EXPECT_EQ(sms.flags, 240u);
        EXPECT_EQ(sms.parameter, 64u);
        EXPECT_EQ(sms.record, 1);
    }
    {
        gsm.sent.clear();
        vqxw::dialog_script::run user;
        // OK on an untouched sheet: the command must return 0 and leave sent empty, although the
        // sheet itself closes as accepted.
        user.press(IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(gsm.ExecuteCommand(GSM_CMD_SEND_SMS, 0, 0), 0);
        EXPECT_TRUE(gsm.sent.empty());
    }

    // The rounds above ran with a status of zero; the unlock command runs on a record that says
    // the card is waiting for its PUK.
    data.status = GSM_STATUS_PUK_REQUIRED;
    device_test::record_at(&library, data, device_test::model_version(&library));
    gsm.sent.clear();
    vqxw::dialog_script::run user;
    user.fill(1957, QStringLiteral("87654321")).fill(1958, QStringLiteral("2468")).press(IDOK);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    EXPECT_EQ(gsm.ExecuteCommand(GSM_CMD_UNLOCK_PUK, 0, 0), 1) << device_test::boxes(boxes);
    ASSERT_EQ(gsm.functions(), std::vector<int>{VQXC_GSM_FUNC_PUK});
    const auto puk = gdt_decoded<vqxc_gsm_puk_t>(gsm.sent[0], &vqxc_gsm_puk_serialize);
    EXPECT_STREQ(puk.puk, "87654321");
    EXPECT_STREQ(puk.pin, "2468");
    // The slots outlive this test, so they are emptied to keep the real dialogs out of tests that
    // run later in the same process.
    gsm_send_sms_sheet.clear();
    gsm_puk_dialog.clear();
}
