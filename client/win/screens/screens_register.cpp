// The start-up registration of the folder (ui/registration.h).
#include "screens/analog_meter.h"
#include "screens/screen_label.h"
#include "screens/gauge_controls.h"
#include "screens/screens_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(screens)
{
    vqxw::add_strings("screens", vqxw::screens_strings());
    // The text label and the screen link.
    RegisterScreenLabelControls();
    // The analog meter.
    RegisterScreenMeterControl();
    RegisterGaugeControls();
}
