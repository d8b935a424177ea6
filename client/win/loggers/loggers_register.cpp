// The start-up registration of the folder (ui/registration.h): its texts, the SMS module's
// state texts the event report shows, the logger devices' classes and their views' factories.
#include "logdata/event_report.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/receiver_device.h"
#include "loggers/view_receiver_units.h"
#include "loggers/sms_module_state.h"
#include "loggers/view_wifi_logger_list.h"
#include "loggers/zt512_device.h"
#include "loggers/zt514_device.h"
#include "ui/doc_template.h"
#include "ui/registration.h"
#include "ui/template_rows.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(loggers)
{
    vqxw::add_strings("loggers", vqxw::loggers_strings());
    logdata_sms_module_state_text.set(GetSmsModuleStateText);
    // The ZT512 Wi-Fi logger panel and its logger list.
    DeviceRegisterZT512();
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { Zt512RegisterViews(templates); });
    // The ZT514 GSM loggers and their list view.
    LoggersRegisterZT514();
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { LoggersRegisterZT514Views(templates); });
    // The receivers of transport units (VQA, VOYAGE-LOGGER-B).
    LoggersRegisterReceivers();
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { LoggersRegisterReceiverViews(templates); });
}
