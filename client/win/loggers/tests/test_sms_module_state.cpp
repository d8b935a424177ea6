// The SMS module's state texts, and the sent-SMS status of the event report that shows them
// once the folder's registration has set them.
#include <gtest/gtest.h>

#include <QString>

#include "logdata/event_report.h"
#include "loggers/sms_module_state.h"

namespace {

TEST(SmsModuleState, TextOfEveryCode)
{
    const std::pair<uint32_t, const char *> cases[] = {
        {0, "Kolejka pusta"},
        {1, "SMS w kolejce"},
        {2, "Powtórka"},
        {3, "OK"},
        {4, "Błąd wysłania SMS"},
        {5, "Minął czas oczekiwania"},
        {6, "Brak modemu"},
        {7, "Brak odbiorcy"},
        {8, "Brak informacji o wysłaniu SMS"},
        {9, "Przepełnienie kolejki"},
        {10, "Wysyłanie"},
        {11, "Nieznany błąd wysłania SMS"},
        {0x0FFFFFFF, "Nieznany błąd wysłania SMS"},
        {0xFFFFFFFF, "Nieznany błąd wysłania SMS"},
    };
    for (const auto &[code, text] : cases) EXPECT_EQ(GetSmsModuleStateText(code), QString::fromUtf8(text)) << code;
    // The event report's status of class 0x40000000 through the registered texts.
    ASSERT_TRUE(logdata_sms_module_state_text.available());
    EXPECT_EQ(EventReportSmsStatusText(0x40000006), QString::fromUtf8("błąd: Brak modemu"));
    EXPECT_EQ(EventReportSmsStatusText(0x4000000B), QString::fromUtf8("błąd: Nieznany błąd wysłania SMS"));
}

} // namespace
