// The start-up registration of the folder (ui/registration.h): its texts and the SMS module's
// state texts the event report shows; the ZT514 GSM loggers' class and its list view.
#include "logdata/event_report.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/sms_module_state.h"
#include "loggers/zt514_device.h"
#include "ui/doc_template.h"
#include "ui/registration.h"
#include "ui/strings.h"
#include "ui/template_rows.h"

VQXW_FOLDER_REGISTRATION(loggers)
{
    vqxw::add_strings("loggers", vqxw::loggers_strings());
    logdata_sms_module_state_text.set(GetSmsModuleStateText);
    // The ZT514 GSM loggers and their list view.
    LoggersRegisterZT514();
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { LoggersRegisterZT514Views(templates); });
}
