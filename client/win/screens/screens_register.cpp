// The start-up registration of the folder (ui/registration.h).
#include "screens/analog_meter.h"
#include "screens/screen_label.h"
#include "screens/gauge_controls.h"
#include "screens/collective_graph.h"
#include "screens/collective_wind.h"
#include "screens/collective_edit.h"
#include "screens/collective_view.h"
#include "screens/collective_editor.h"
#include "screens/screens_string_ids.h"
#include "screens/screen_dialogs.h"
#include "ui/command_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
#include "ui/template_rows.h"

VQXW_FOLDER_REGISTRATION(screens)
{
    vqxw::add_strings("screens", vqxw::screens_strings());
    // The text label and the screen link.
    RegisterScreenLabelControls();
    // The analog meter.
    RegisterScreenMeterControl();
    RegisterGaugeControls();
    // The chart and the wind rose.
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_GRAPH, [] { return std::make_unique<CCollectiveControlGraph>(); });
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_WIND, [] { return std::make_unique<CCollectiveControlWind>(); });
    // The value field.
    ScreensRegisterEdit();
    // The runtime screen window.
    vqxw::add_template_factories(ScreensSetRuntimeViewTemplate);
    // The name, size, users and import dialogs and the variable choices.
    ScreenDialogsRegister();
    // The screen editor: its commands, tool bars and window.
    vqxw::add_command_ids("screens", ScreenEditorCommandIds());
    ScreensRegisterEditorResources();
    vqxw::add_template_factories(ScreensSetEditorViewTemplate);
}
