// The calibration certificate: its record, its model texts, the checks of the dialog's answer
// and the dialog that edits one.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <cstring>

#include "sitedlg/calibration_add_dialog.h"
#include "sitedlg/calibration_cert.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// 2026-03-10 12:00:00 UTC.
constexpr int64_t sitecal_now = 1773144000;

// Sets the four fields the checks look at; the description and the highlight keep what the record
// starts with, and a test that cares about them sets them afterwards.
site_cal_answer_t sitecal_answer(const char *type, const char *serial, int64_t date, int months)
{
    site_cal_answer_t a;
    a.type = type;
    a.serial = serial;
    a.date = date;
    a.months = months;
    return a;
}

// Puts the number together byte by byte, lowest byte first, so it works on any machine's byte
// order and at the odd offset 117, where reading through an int pointer would be misaligned. The
// bytes are joined as unsigned, because the top one may reach the sign bit: F9 FF FF FF gives
// 0xFFFFFFF9, and the cast makes it -7.
int32_t sitecal_i32(const uint8_t *at)
{
    return static_cast<int32_t>(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 |
                                uint32_t(at[3]) << 24);
}

} // namespace

TEST(SiteCalibration, AnswerChecksInTheirOrder)
{
    // One hour before "now", that is 11:00 against 12:00 of the same UTC day. A certificate
    // therefore clashes by its day and not by its exact second.
    const std::vector<site_cal_existing_t> existing = {{"ZT-652", "1234", sitecal_now - 3600}};
    struct check_case {
        const char *name;
        site_cal_answer_t answer;
        unsigned expected;
    };
    // Most limits are tested from both sides: 16 and 17 characters, 60 and 61 months, one and two
    // seconds ahead of "now". The row with no type has an empty serial, a negative date and 0
    // months as well, and still only the type is reported. Sixteen "ą" take 32 bytes and pass, so
    // the serial's limit counts characters. Serial "12345" against the existing "1234" shows that
    // serials are compared whole, not by their beginning.
    const check_case cases[] = {
        {"accepted", sitecal_answer("ZT-652", "99", sitecal_now, 12), 0},
        {"no type", sitecal_answer("", "99", sitecal_now, 12), vqxw::IDS_SITECAL_NO_TYPE},
        {"no type comes before a bad serial", sitecal_answer("", "", -5, 0), vqxw::IDS_SITECAL_NO_TYPE},
        {"empty serial", sitecal_answer("ZT-652", "", sitecal_now, 12), vqxw::IDS_SITECAL_BAD_SERIAL},
        {"16 characters", sitecal_answer("ZT-652", "0123456789abcdef", sitecal_now, 12), 0},
        {"17 characters", sitecal_answer("ZT-652", "0123456789abcdefg", sitecal_now, 12),
         vqxw::IDS_SITECAL_BAD_SERIAL},
        {"16 characters of more bytes", sitecal_answer("ZT-652", "ąąąąąąąąąąąąąąąą", sitecal_now, 12), 0},
        {"one second ahead", sitecal_answer("ZT-652", "99", sitecal_now + 1, 12), 0},
        {"in the future", sitecal_answer("ZT-652", "99", sitecal_now + 2, 12), vqxw::IDS_SITECAL_BAD_DATE},
        {"before 1970", sitecal_answer("ZT-652", "99", -1, 12), vqxw::IDS_SITECAL_BAD_DATE},
        {"60 months", sitecal_answer("ZT-652", "99", sitecal_now, 60), 0},
        {"61 months", sitecal_answer("ZT-652", "99", sitecal_now, 61), vqxw::IDS_SITECAL_BAD_MONTHS},
        {"0 months", sitecal_answer("ZT-652", "99", sitecal_now, 0), vqxw::IDS_SITECAL_BAD_MONTHS},
        {"same type, serial and day", sitecal_answer("ZT-652", "1234", sitecal_now, 24),
         vqxw::IDS_SITECAL_EXISTS},
        {"same type and serial, another day", sitecal_answer("ZT-652", "1234", sitecal_now - 86400, 24), 0},
        {"another serial the same day", sitecal_answer("ZT-652", "12345", sitecal_now, 24), 0},
        {"another type the same day", sitecal_answer("ZT-640", "1234", sitecal_now, 24), 0},
    };
    for (const check_case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SiteCalCheckAnswer(c.answer, sitecal_now, existing), c.expected);
    }
    // Changing a certificate has no list to clash with.
    EXPECT_EQ(SiteCalCheckAnswer(sitecal_answer("ZT-652", "1234", sitecal_now, 24), sitecal_now, {}), 0u);
}

TEST(SiteCalibration, ModelTexts)
{
    // The dash goes in only where "ZT" is followed by a digit. "ZT" alone, "ZTA1", "Z65" and
    // "AB652" come back as they went in, and so does the empty key.
    const std::pair<const char *, const char *> cases[] = {
        {"ZT652", "ZT-652"}, {"ZT5", "ZT-5"}, {"ZT", "ZT"}, {"ZTA1", "ZTA1"}, {"Z65", "Z65"}, {"AB652", "AB652"}, {"", ""},
    };
    for (const auto &[key, shown] : cases)
        EXPECT_EQ(SiteCalModelText(key), shown) << key;
}

TEST(SiteCalibration, RecordPlacesAndCutsItsFields)
{
    // The date has four different bytes, so a wrong byte order or a shifted field can't give the
    // same number by chance.
    site_cal_answer_t a = sitecal_answer("ZT-652", "A-17", 0x01020304, 24);
    a.description = std::string(63, 'x') + "ż"; // the last character does not fit whole
    a.highlighted = true;
    const auto r = SiteCalEncodeRecord(a);
    // The offsets read below add up to this size: 4 bytes of date, 32 of type, 16 of serial, 64 of
    // description, 1 of months at 116 and 4 of the highlight at 117, together 121.
    ASSERT_EQ(r.size(), 121u);
    EXPECT_EQ(sitecal_i32(r.data()), 0x01020304);
    EXPECT_STREQ(reinterpret_cast<const char *>(r.data() + 4), "ZT-652");
    EXPECT_STREQ(reinterpret_cast<const char *>(r.data() + 36), "A-17");
    // Reading stops at the first NUL. The 63 letters fill bytes 52 to 114, which leaves only byte
    // 115, and that one belongs to the NUL. The two-byte "ż" is dropped as a whole; half of it at
    // 115 would leave broken UTF-8 running on into the months.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(r.data() + 52)), std::string(63, 'x'));
    EXPECT_EQ(r[115], 0);
    EXPECT_EQ(r[116], 24);
    EXPECT_EQ(sitecal_i32(r.data() + 117), 1);
    a.highlighted = false;
    // The second record overflows the type and the serial instead. Of 40 letters 31 stay, as the
    // field's 32nd byte is the NUL.
    a.type = std::string(40, 't');
    a.serial = "ąąąąąąąąąą"; // 20 bytes: cut to 7 characters (14 bytes) and the NUL
    a.date = -7;
    const auto cut = SiteCalEncodeRecord(a);
    EXPECT_EQ(sitecal_i32(cut.data()), -7);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(cut.data() + 4)), std::string(31, 't'));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(cut.data() + 36)), "ąąąąąąą");
    EXPECT_EQ(sitecal_i32(cut.data() + 117), 0);
}

TEST(SiteCalibrationDialog, AddsFromTheChosenSensor)
{
    CDialogSiteCalAdd dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Świadectwo wzorcowania"));
    // The keys come without a dash and the list shows them with one. The list checked below also
    // holds three types that are not among these keys, is sorted, and has "ZT-652" once.
    dialog.SetModelKeys({QStringLiteral("ZT652"), QStringLiteral("AB100")});
    dialog.SetSensor(QStringLiteral("ZT-652"), 4021);
    dialog.SetNow(sitecal_now);
    // Ten minutes before "now", so the first OK, pressed with the proposed date, runs into the
    // duplicate check.
    dialog.SetExisting({{"ZT-652", "4021", sitecal_now - 600}});
    QStringList entries;
    QString chosen, serial, months;
    vqxw::dialog_script::run user;
    // The steps are only queued here and run inside DoModal. The variables they fill are captured
    // by reference, so they are declared before the script and read after the dialog has closed.
    user.look([&](vqxw::dialog &d) {
            auto *type = d.Control<QComboBox>(CDialogSiteCalAdd::IDC_TYPE);
            for (int i = 0; i < type->count(); ++i) entries << type->itemText(i);
            chosen = type->currentText();
            serial = d.Control<QLineEdit>(CDialogSiteCalAdd::IDC_SERIAL)->text();
            months = d.Control<QLineEdit>(CDialogSiteCalAdd::IDC_MONTHS)->text();
            // Today's certificate of this sensor exists already.
        })
        .press(vqxw::IDOK)
        .look([](vqxw::dialog &d) {
            // Going back one day removes the clash, so the next refusal can only come from the 61
            // months.
            d.Control<QDateEdit>(CDialogSiteCalAdd::IDC_DATE)
                ->setDate(QDateTime::fromSecsSinceEpoch(sitecal_now - 86400).date());
        })
        .fill(CDialogSiteCalAdd::IDC_MONTHS, QStringLiteral("61"))
        .press(vqxw::IDOK)
        .fill(CDialogSiteCalAdd::IDC_MONTHS, QStringLiteral(" 24 "))
        .fill(CDialogSiteCalAdd::IDC_SERIAL, QStringLiteral("  4021 "))
        .fill(CDialogSiteCalAdd::IDC_DESCRIPTION, QStringLiteral("Laboratorium Ł"))
        .check(CDialogSiteCalAdd::IDC_HIGHLIGHTED, true)
        .press(vqxw::IDOK);
    // Both scripts have to exist before DoModal, which would otherwise wait for a user. The two
    // answers are for the two messages of the refused presses.
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes{vqxw::IDOK, vqxw::IDOK};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    ASSERT_EQ(script.dialogs().size(), 1u);
    // Three presses of OK: the first meets the duplicate, the second the 61 months, and the third
    // closes the dialog.
    EXPECT_EQ(script.dialogs()[0].refused, 2);
    EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, vqxw::load_string(vqxw::IDS_SITECAL_EXISTS));
    EXPECT_EQ(shown[1].text, vqxw::load_string(vqxw::IDS_SITECAL_BAD_MONTHS));
    EXPECT_EQ(entries, (QStringList{"AB100", "ZT-505", "ZT-640", "ZT-652", "ZT-693"}));
    EXPECT_EQ(chosen, QStringLiteral("ZT-652"));
    EXPECT_EQ(serial, QStringLiteral("4021"));
    EXPECT_EQ(months, QStringLiteral("12"));
    const site_cal_answer_t &a = dialog.Answer();
    // The serial and the months were typed with spaces around them, so the answer holds the
    // trimmed texts.
    EXPECT_EQ(a.type, "ZT-652");
    EXPECT_EQ(a.serial, "4021");
    EXPECT_EQ(a.months, 24);
    // Compared by day, since the picker was given only a date and the time of day in the answer is
    // not what this test settles.
    EXPECT_EQ(a.date / 86400, (sitecal_now - 86400) / 86400);
    EXPECT_EQ(a.description, "Laboratorium Ł");
    EXPECT_TRUE(a.highlighted);
}

TEST(SiteCalibrationDialog, ChangingKeepsWhatNamesTheCertificate)
{
    site_cal_answer_t cert = sitecal_answer("ZT-640", "77", sitecal_now - 10 * 86400, 12);
    cert.description = "stare";
    struct edit_case {
        const char *name;
        bool without_type; // no kind offers the certificate's type: nothing is chosen
    };
    // The second round overwrites the type in the shared certificate and nothing restores it, so
    // the round without an offered type has to stay last.
    for (const edit_case c : {edit_case{"offered type", false}, edit_case{"type no longer offered", true}}) {
        SCOPED_TRACE(c.name);
        if (c.without_type) cert.type = "XX-1";
        CDialogSiteCalAdd dialog;
        dialog.SetNow(sitecal_now);
        dialog.SetCertificate(cert);
        // The list holds the very certificate being changed. If the duplicate check ran here, OK
        // would be refused with the "exists" message.
        dialog.SetExisting({{cert.type, cert.serial, cert.date}}); // not used when changing
        bool locked = false;
        QString chosen;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                // Type, serial and date together tell which certificate is meant, so all three
                // have to be disabled; changing one would point at another certificate.
                locked = !d.Control<QComboBox>(CDialogSiteCalAdd::IDC_TYPE)->isEnabled() &&
                         !d.Control<QLineEdit>(CDialogSiteCalAdd::IDC_SERIAL)->isEnabled() &&
                         !d.Control<QDateEdit>(CDialogSiteCalAdd::IDC_DATE)->isEnabled();
                chosen = d.Control<QComboBox>(CDialogSiteCalAdd::IDC_TYPE)->currentText();
            })
            .fill(CDialogSiteCalAdd::IDC_MONTHS, QStringLiteral("36"))
            .fill(CDialogSiteCalAdd::IDC_DESCRIPTION, QStringLiteral("nowe"))
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_TRUE(locked);
        // With "XX-1" the box shows nothing, yet the answer below still has to carry "XX-1". The
        // type therefore can't be taken from the box's text when a certificate is changed.
        EXPECT_EQ(chosen, c.without_type ? QString() : QStringLiteral("ZT-640"));
        const site_cal_answer_t &a = dialog.Answer();
        EXPECT_EQ(a.type, cert.type);
        EXPECT_EQ(a.serial, "77");
        // Equal to the second and not just to the day: a write that looks the certificate up by
        // its date would miss it if the time of day were lost.
        EXPECT_EQ(a.date, cert.date);
        EXPECT_EQ(a.months, 36);
        EXPECT_EQ(a.description, "nowe");
    }
}
