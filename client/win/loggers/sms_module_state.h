// The texts of the SMS module's state codes, which the engine stores in the status of a sent
// SMS (the event report shows them through the logged-data folder's slot
// logdata_sms_module_state_text, which this folder's registration sets).
#pragma once

#include <QString>

#include <cstdint>

// Codes 0 to 10 their own texts, any higher code "Nieznany błąd wysłania SMS".
QString GetSmsModuleStateText(uint32_t state);
