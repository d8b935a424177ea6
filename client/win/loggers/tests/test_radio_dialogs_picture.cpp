// On a virtual X display, the radio network's other dialogs as an operator sees them (pictures
// beside the test program): the logger configuration of a temperature and humidity logger
// ("radio_settings_picture.png"), its log settings ("radio_log_settings_picture.png"), the
// route's preceding device ("radio_smesh_prev_picture.png"), and the long-range name and log
// settings ("radio_lr_name_picture.png", "radio_lr_log_picture.png"). In each, the fields the
// dialog filled are drawn with their texts, and a disabled or hidden field is not.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtEndian>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "../../devcfg/tests/devcfg_picture_support.h"
#include "logger_picture_support.h"
#include "loggers/config_smesh_prev.h"
#include "loggers/zt516_log_settings_dialog.h"
#include "loggers/zt516_settings_dialog.h"
#include "loggers/zt529_dialogs.h"
#include "ui/dialog.h"

namespace {

using RadioDialogsPicture = logger_picture_test;

struct rdp_case {
    const char *png;
    // A factory, called when the loop reaches the case, so the dialogs are built and destroyed one
    // at a time and not all together with the table.
    std::function<std::unique_ptr<vqxw::dialog>()> make;
    std::vector<unsigned> inked; // controls with text drawn
    std::vector<unsigned> blank; // controls drawn without text (disabled, empty) or hidden
};

TEST_F(RadioDialogsPicture, DialogsShowTheirFields)
{
    const rdp_case cases[] = {
        {"radio_settings_picture.png",
         [] {
             auto d = std::make_unique<CDialogZT516Settings>();
             d->m_hasTemperature = true;
             d->m_hasHumidity = true;
             d->m_address = 33;
             d->m_deviceName = QStringLiteral("Radio");
             d->m_name = QStringLiteral("Chłodnia 1");
             // The settings go straight into the record's bytes, low byte first: signed values at
             // 0 and 2, unsigned at 4 and 6, a single byte at 9. -125 is stored as 83 FF, 805 as
             // 25 03.
             qToLittleEndian<int16_t>(-125, d->m_settings.bytes);
             qToLittleEndian<int16_t>(305, d->m_settings.bytes + 2);
             qToLittleEndian<uint16_t>(200, d->m_settings.bytes + 4);
             qToLittleEndian<uint16_t>(805, d->m_settings.bytes + 6);
             d->m_settings.bytes[9] = 60;
             return d;
         },
         {CDialogZT516Settings::IDC_NAME, 1820, 1821, 1822, 1823, 1824, CDialogZT516Settings::IDC_NAME_LEFT},
         {}},
        {"radio_settings_input_picture.png",
         [] {
             auto d = std::make_unique<CDialogZT516Settings>();
             // An input logger: neither m_hasTemperature nor m_hasHumidity is set here, and the
             // case expects no text in 1822 and 1823, which the first case wants filled.
             d->m_hasInput = true;
             d->m_minutesMode = true;
             d->m_address = 12;
             d->m_deviceName = QStringLiteral("Radio");
             d->m_nameLimit = CDialogZT516Settings::kNameLimitInput;
             qToLittleEndian<int16_t>(100, d->m_settings.bytes);
             qToLittleEndian<int16_t>(900, d->m_settings.bytes + 2);
             // Two 32-bit values, 0 and 1000000, the second stored as 40 42 0F 00. The unit text
             // follows at byte 22 as three letters without a terminator, and IDC_MIN_UNIT must
             // show text.
             qToLittleEndian<int32_t>(0, d->m_settings.bytes + 12);
             qToLittleEndian<int32_t>(1000000, d->m_settings.bytes + 16);
             std::memcpy(d->m_settings.bytes + 22, "kPa", 3);
             d->m_settings.bytes[21] = d->m_settings.bytes[30] = 1;
             d->m_settings.bytes[9] = 5;
             return d;
         },
         {1820, 1821, 1824, CDialogZT516Settings::IDC_MIN_UNIT},
         {1822, 1823}},
        {"radio_log_settings_picture.png",
         [] {
             auto d = std::make_unique<CDialogZT516LogSettings>();
             d->m_loggingOn = true;
             d->m_period = 15;
             d->m_address = 33;
             d->m_deviceName = QStringLiteral("Radio");
             return d;
         },
         {CDialogZT516LogSettings::IDC_PERIOD, CDialogZT516LogSettings::IDC_LOGGING},
         {}},
        {"radio_smesh_prev_picture.png",
         [] {
             auto d = std::make_unique<CConfigSmeshPrev>();
             // m_loggers holds the configured logger too; the dialog leaves it out of the choices.
             // The preceding device must be one of the others, here 3, or nothing is preselected
             // and the field would have no text to find.
             d->m_configured = 7;
             d->m_preceding = 3;
             d->m_loggers = {3, 7, 12};
             return d;
         },
         {CConfigSmeshPrev::IDC_CONFIGURED, CConfigSmeshPrev::IDC_PRECEDING},
         {}},
        {"radio_lr_name_picture.png",
         [] {
             auto d = std::make_unique<CDialogZT516LRSettings>();
             d->m_address = 61;
             d->m_deviceName = QStringLiteral("Daleki");
             std::memcpy(d->m_name.bytes, "Komora", 6);
             return d;
         },
         {CDialogZT516LRSettings::IDC_NAME},
         {}},
        {"radio_lr_log_picture.png",
         [] {
             auto d = std::make_unique<CDialogZT516LRLogSettings>();
             // Without humidity the case expects IDC_STORE_GROUP to show no text, while the period
             // and the measurement are drawn.
             d->m_hasHumidity = false;
             d->m_deviceName = QStringLiteral("Daleki");
             qToLittleEndian<uint16_t>(61, d->m_settings.bytes);
             d->m_settings.bytes[2] = 1, d->m_settings.bytes[3] = 10, d->m_settings.bytes[4] = 2;
             return d;
         },
         {CDialogZT516LRLogSettings::IDC_PERIOD, CDialogZT516LRLogSettings::IDC_MEASUREMENT},
         {CDialogZT516LRLogSettings::IDC_STORE_GROUP}},
    };
    for (const rdp_case &c : cases) {
        // The cases share the same checks, so the picture's name has to mark which one failed.
        SCOPED_TRACE(c.png);
        std::unique_ptr<vqxw::dialog> dialog = c.make();
        std::vector<int> inked, blank;
        bool shown = false;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           if (!devpic_shown(d))
                                               return;
                                           shown = true;
                                           const QImage shot = devpic_settled_grab(c.png);
                                           // A control that is missing or hidden counts 0, which
                                           // satisfies the blank list and fails the inked one. The
                                           // 2 pixels cut from each side keep a field's frame from
                                           // being taken for text.
                                           const auto ink = [&](unsigned id) {
                                               QWidget *w = d.Control<QWidget>(id);
                                               if (w == nullptr || !w->isVisible())
                                                   return 0;
                                               return vqxc_test::picture_count(
                                                   shot, devpic_global(w).adjusted(2, 2, -2, -2), devpic_dark);
                                           };
                                           // Pushed in the order of the case's list, so that index
                                           // i in the checks below names the control it belongs
                                           // to.
                                           for (unsigned id : c.inked)
                                               inked.push_back(ink(id));
                                           for (unsigned id : c.blank)
                                               blank.push_back(ink(id));
                                           d.hide();
                                       })
                                       .press(vqxw::IDCANCEL)};
        dialog->DoModal();
        // Without this stop, a look that left early would leave both vectors empty, and the two
        // loops below would pass without having compared anything.
        ASSERT_TRUE(shown);
        // More than 5 dark pixels count as text, but a blank control must have none at all.
        for (size_t i = 0; i < inked.size(); ++i)
            EXPECT_GT(inked[i], 5) << "control " << c.inked[i];
        for (size_t i = 0; i < blank.size(); ++i)
            EXPECT_EQ(blank[i], 0) << "control " << c.blank[i];
    }
}

} // namespace
