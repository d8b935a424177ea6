// The ZT436 configuration sheet from its device command on a scripted device port: the pages
// filled from the current-data record, the edit limits that stand for the module's widths
// (31-character name, 15-character input names), the permitted peer kept out of the write,
// the stand-in names of unnamed inputs written back only when edited, the password page's
// refusals, and the 148-byte block; Cancel writes nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <cstring>
#include <string>

#include "device/zt436_device.h"
#include "modules/zt436_config_sheet.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "device_test_support.h"

namespace {

// Scope guard for the global dialog slot: the sheet is installed for this test's lifetime and
// removed at its end. It is declared first in the test, so it is destroyed last, after the device
// and the scripts.
struct zt436_slot {
    zt436_slot() { zt436_config_dialog.set(&RunZT436ConfigSheet); }
    ~zt436_slot() { zt436_config_dialog.clear(); }
};

zt436_data_t zt436_record()
{
    zt436_data_t d{};
    d.protocol = 3;
    d.password_set = 1;
    std::strcpy(d.name, "MODUL-436");
    std::strcpy(d.input_name[0], "Temperatura");
    // The stored value is not the combo index: 0x07 shows as index 4 and goes back as 7.
    d.eth_mode = 0x07;
    // 1 selects BOOTP, yet the record still holds a fixed address, mask and gateway, so the test
    // can see them carried through the write unchanged.
    d.ip_mode = 1;
    const uint8_t ip[4] = {172, 16, 0, 9}, mask[4] = {255, 255, 0, 0}, gw[4] = {172, 16, 0, 1};
    std::memcpy(d.ip, ip, 4);
    std::memcpy(d.mask, mask, 4);
    std::memcpy(d.gateway, gw, 4);
    d.inputs[0].kind = 3;
    d.inputs[1].kind = 7;
    d.inputs[2].kind = 4;
    d.inputs[3].kind = 6;
    return d;
}

} // namespace

TEST(ModulesZT436Config, PagesLimitsAndTheBlock)
{
    using P = CDialogZT436ConfigPassword;
    using G = CDialogZT436ConfigGeneric;
    using N = CDialogZT436ConfigNet;
    using I = CDialogZT436ConfigInputs;
    zt436_slot installed;
    device_test::offline_site<'G'> s({{1, "ZT436"}});
    device_test::scripted<CDeviceZT436> device(s.library[1], &s.site);
    device_test::record_at(s.library[1], zt436_record(), 2);
    device.replies[VQXC_ZT436_FUNC_CONFIG] = device_test::reply(uint8_t(1));

    vqxw::message_box_script boxes;
    // The steps run in order on one open sheet. A refused OK leaves it open, so the steps after it
    // continue with what was typed so far.
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look([](vqxw::dialog &d) {
                auto &sheet = static_cast<vqxw::property_sheet &>(d);
                EXPECT_EQ(sheet.GetPageCount(), 4);
                EXPECT_EQ(d.windowTitle().toStdString(), "GZT436 - konfiguracja");
                EXPECT_TRUE(d.Control(P::IDC_PASSWORD)->isEnabled());
                // The new-password edit starts disabled; the script ticks IDC_SET_NEW before
                // filling it.
                EXPECT_FALSE(d.Control(P::IDC_NEW)->isEnabled());
            })
            .press(vqxw::IDOK) // no password typed
            .fill(P::IDC_PASSWORD, QStringLiteral("stare436"))
            .check(P::IDC_SET_NEW, true)
            .fill(P::IDC_NEW, QStringLiteral("nowe"))
            .fill(P::IDC_REPEAT, QStringLiteral("Nowe"))
            .press(vqxw::IDOK) // not repeated (case counts)
            .check(P::IDC_SET_NEW, false)
            .look([](vqxw::dialog &d) {
                auto &sheet = static_cast<vqxw::property_sheet &>(d);
                // Page 0 is already there, as its controls were used above. The other three are
                // made explicitly so that their controls can be looked up without turning to those
                // pages.
                for (int i = 1; i < 4; ++i)
                    sheet.MakePage(i);
                EXPECT_EQ(d.Control<QLineEdit>(G::IDC_NAME)->text().toStdString(), "MODUL-436");
                EXPECT_EQ(d.Control<QComboBox>(N::IDC_ETHERNET)->currentIndex(), 4);
                EXPECT_TRUE(d.Control<QAbstractButton>(N::IDC_BOOTP)->isChecked());
                EXPECT_FALSE(d.Control(N::IDC_ADDRESS)->isEnabled());
                EXPECT_FALSE(d.Control<QAbstractButton>(N::IDC_RESTRICT)->isChecked());
                EXPECT_EQ(d.Control<QComboBox>(I::IDC_MODE[0])->currentText().toStdString(),
                          "termistor typ TK");
                EXPECT_EQ(d.Control<QComboBox>(I::IDC_MODE[1])->currentText().toStdString(),
                          "termistor typ TN");
                EXPECT_EQ(d.Control<QComboBox>(I::IDC_MODE[3])->currentText().toStdString(), "stanowe");
                // The unnamed inputs show the server's name, here none: "?".
                EXPECT_EQ(d.Control<QLineEdit>(I::IDC_NAME[1])->text().toStdString(), "?");
                d.Control<QComboBox>(I::IDC_MODE[2])->setCurrentIndex(5);
            })
            .fill(G::IDC_NAME, QString(35, QLatin1Char('n')))
            .fill(I::IDC_NAME[2], QStringLiteral("sixteen-chars-16"))
            .check(N::IDC_RESTRICT, true)
            .fill(N::IDC_PEER, QStringLiteral("10.1.2.3"))
            .press(vqxw::IDOK)};
    // Runs the whole script before returning, so the boxes and the sent calls are complete when
    // checked below. The one-byte reply of 1 set above answers the write.
    EXPECT_TRUE(device.ExecuteCommand(ZT436_CMD_CONFIG, 0, 0));
    // An ASSERT, because the next lines index both boxes.
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Podaj hasło !");
    EXPECT_EQ(boxes.boxes()[1].text.toStdString(), "Nowe hasło nie zostało poprawnie powtórzone !");
    ASSERT_NE(device.last(VQXC_ZT436_FUNC_CONFIG), nullptr);
    // A copy of the block, so it does not depend on device.sent, which is cleared further down.
    const zt436_config_write_t w = device.last(VQXC_ZT436_FUNC_CONFIG)->as<zt436_config_write_t>();
    EXPECT_STREQ(w.password, "stare436");
    // IDC_SET_NEW was unticked before the last OK, so "nowe" and "Nowe" left in the edits are
    // ignored and the old password fills both fields.
    EXPECT_STREQ(w.new_password, "stare436");
    // 35 characters were typed and 31 are kept. strnlen bounds the read to the field, so the check
    // does not rely on a terminator.
    EXPECT_EQ(std::string(w.name, strnlen(w.name, sizeof w.name)), std::string(31, 'n'));
    EXPECT_STREQ(w.input_name[0], "Temperatura");
    EXPECT_STREQ(w.input_name[1], ""); // the stand-in not edited: still no name
    // 16 characters typed, 15 kept: the final "6" is cut.
    EXPECT_STREQ(w.input_name[2], "sixteen-chars-1");
    EXPECT_EQ(w.kinds[0], 3);
    EXPECT_EQ(w.kinds[2], 5);
    EXPECT_EQ(w.kinds[3], 6);
    EXPECT_EQ(w.eth_mode, 7);
    EXPECT_EQ(w.ip_mode, 1);
    EXPECT_EQ(w.ip[0], 172);
    EXPECT_EQ(w.gateway[3], 1);
    // No byte of the block holds the peer typed.
    const std::string bytes(reinterpret_cast<const char *>(&w), sizeof w);
    EXPECT_EQ(bytes.find(std::string("\x0A\x01\x02\x03", 4)), std::string::npos);

    // Drops the first run's calls so that the emptiness check below speaks for the cancelled run
    // alone.
    device.sent.clear();
    vqxw::dialog_script cancelled{vqxw::dialog_script::run()
                                      .fill(P::IDC_PASSWORD, QStringLiteral("x"))
                                      .press(vqxw::IDCANCEL)};
    // A password is typed first, so a missing one cannot be why nothing goes out. The empty list
    // also shows that opening the sheet sends no request: its pages come from the record already
    // in the library.
    EXPECT_FALSE(device.ExecuteCommand(ZT436_CMD_CONFIG, 0, 0));
    EXPECT_TRUE(device.sent.empty());
}
