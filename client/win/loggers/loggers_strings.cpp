// The texts of the logger devices' folder, one row per string id, each text exactly as the user
// sees it; the ids are in loggers_string_ids.h.
#include "loggers/loggers_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row loggers_rows[] = {
    // The SMS module's states.
    {IDS_SMS_STATE_QUEUE_EMPTY, u8"Kolejka pusta"},
    {IDS_SMS_STATE_QUEUED, u8"SMS w kolejce"},
    {IDS_SMS_STATE_RETRY, u8"Powtórka"},
    {IDS_SMS_STATE_OK, u8"OK"},
    {IDS_SMS_STATE_SEND_ERROR, u8"Błąd wysłania SMS"},
    {IDS_SMS_STATE_TIMEOUT, u8"Minął czas oczekiwania"},
    {IDS_SMS_STATE_NO_MODEM, u8"Brak modemu"},
    {IDS_SMS_STATE_NO_RECIPIENT, u8"Brak odbiorcy"},
    {IDS_SMS_STATE_NO_REPORT, u8"Brak informacji o wysłaniu SMS"},
    {IDS_SMS_STATE_QUEUE_FULL, u8"Przepełnienie kolejki"},
    {IDS_SMS_STATE_SENDING, u8"Wysyłanie"},
    {IDS_SMS_STATE_UNKNOWN, u8"Nieznany błąd wysłania SMS"},
};

} // namespace

std::span<const string_row> loggers_strings() { return loggers_rows; }

} // namespace vqxw
