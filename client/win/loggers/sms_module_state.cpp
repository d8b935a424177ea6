/*
 * Turns a state code into its text by offsetting into a run of string ids.
 */
#include "loggers/sms_module_state.h"

#include "loggers/loggers_string_ids.h"
#include "ui/strings.h"

QString GetSmsModuleStateText(uint32_t state)
{
    // The ids from first to last must stay consecutive and in code order: state 3 loads first + 3.
    constexpr uint32_t last = vqxw::IDS_SMS_STATE_SENDING - vqxw::IDS_SMS_STATE_QUEUE_EMPTY;
    return vqxw::load_string(state <= last ? vqxw::IDS_SMS_STATE_QUEUE_EMPTY + state : vqxw::IDS_SMS_STATE_UNKNOWN);
}
