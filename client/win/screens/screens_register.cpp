// The start-up registration of the folder (ui/registration.h).
#include "screens/collective_edit.h"
#include "screens/screens_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(screens)
{
    vqxw::add_strings("screens", vqxw::screens_strings());
    // The value field.
    ScreensRegisterEdit();
}
