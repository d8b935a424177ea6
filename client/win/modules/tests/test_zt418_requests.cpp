// The ZT418 device routines through this folder's dialogs over a scripted device port (the
// replies coded by the functions' codecs): what reaches the device after OK, nothing after
// Cancel — the regulator's single values of track B that the engine does not serve yet, and the
// manual output of one track sent with the other track's values as the record had them.
#include <gtest/gtest.h>

#include "device/zt416_device.h"
#include "modules/zt418_dialogs.h"
#include "records/zt418_record.h"
#include "site/site.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "device_test_support.h"

namespace {

using run = vqxw::dialog_script::run;

zt418_data_t zt418_regulator_record()
{
    zt418_data_t r{};
    r.ident[12] = 2;
    const int32_t firmware = 105;
    std::memcpy(r.ident + 16, &firmware, sizeof firmware);
    r.param[0][ZT418_P_CV_LOCK] = 1;
    r.pid[0][ZT418_PID_CV] = -12.5;
    r.pid[1][ZT418_PID_CV] = 40;
    return r;
}

} // namespace

TEST(Zt418Requests, RegulatorRowsAndManualOutput)
{
    device_test::offline_site<> s({{2, "ZT418"}});
    device_test::scripted<CDeviceZT418> zt418(s.library[2], &s.site);
    device_test::record(s.library[2], zt418_regulator_record());
    zt418_control_t control{};
    control.single[ZT418_S_TM_PER] = 30;
    control.single[ZT418_S_ALARM_THR] = 55;
    zt418.replies[ZT418_FN_CONTROL_READ] = device_test::reply(control);
    vqxw::message_box_script boxes;
    using T = CDialogZT418ParamT;
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        zt418.sent.clear();
        vqxw::dialog_script script{run().check(CDialogZT418Canal::IDC_TRACK_B, true).press(vqxw::IDOK),
                                   run().fill(T::IDC_TM_PER, "9999").fill(T::IDC_TM_PULSE, "255")
                                       .press(ok ? vqxw::IDOK : vqxw::IDCANCEL)};
        EXPECT_EQ(zt418.EditParameters(), ok);
        ASSERT_EQ(zt418.sent.size(), ok ? 2u : 1u);
        EXPECT_EQ(zt418.sent[0].function, ZT418_FN_CONTROL_READ);
        if (!ok)
            continue;
        EXPECT_EQ(zt418.sent[1].function, ZT418_FN_CONTROL_WRITE);
        const auto written = zt418.sent[1].as<zt418_control_t>();
        EXPECT_EQ(written.single[ZT418_S_TM_PER], 9999);
        EXPECT_EQ(written.single[ZT418_S_TM_PULSE], 255);
        EXPECT_EQ(written.single[ZT418_S_ALARM_THR], 55) << "track A's row as read";
    }

    // The output of track B; track A's lock and output go as the record had them.
    zt418.sent.clear();
    {
        vqxw::dialog_script script{run().check(CDialogZT418Canal::IDC_TRACK_B, true).press(vqxw::IDOK),
                                   run().fill(CDialogZT418CV::IDC_CV, "55,5").press(vqxw::IDOK)};
        EXPECT_TRUE(zt418.EditManualOutput());
    }
    ASSERT_EQ(zt418.sent.size(), 1u);
    EXPECT_EQ(zt418.sent[0].function, ZT418_FN_CV);
    const auto cv = zt418.sent[0].as<zt418_cv_request_t>();
    EXPECT_EQ(cv.cv_lock[0], 1);
    EXPECT_EQ(cv.cv[0], -12.5);
    EXPECT_EQ(cv.cv_lock[1], 0);
    EXPECT_EQ(cv.cv[1], 55.5);
    EXPECT_EQ(cv.apply[0], 1);
    EXPECT_EQ(cv.apply[1], 1);
    // Cancelling the track choice ends the command before any dialog or request.
    zt418.sent.clear();
    vqxw::dialog_script cancelled{run().press(vqxw::IDCANCEL)};
    EXPECT_FALSE(zt418.EditManualOutput());
    EXPECT_TRUE(zt418.sent.empty());
    EXPECT_EQ(cancelled.dialogs().size(), 1u);
    EXPECT_TRUE(boxes.boxes().empty());
}
