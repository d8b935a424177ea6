// The start-up registration of the folder (ui/registration.h): its texts and the SMS module's
// state texts the event report shows.
#include "logdata/event_report.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/sms_module_state.h"
#include "ui/registration.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(loggers)
{
    vqxw::add_strings("loggers", vqxw::loggers_strings());
    logdata_sms_module_state_text.set(GetSmsModuleStateText);
}
