// The start-up registration of the folder (ui/registration.h).
#include "screens/collective_edit.h"
#include "screens/collective_view.h"
#include "screens/screens_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
#include "ui/template_rows.h"

VQXW_FOLDER_REGISTRATION(screens)
{
    vqxw::add_strings("screens", vqxw::screens_strings());
    // The value field.
    ScreensRegisterEdit();
    // The runtime screen window.
    vqxw::add_template_factories(ScreensSetRuntimeViewTemplate);
}
