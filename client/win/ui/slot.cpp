// The notice of an empty slot.
#include "ui/slot.h"

#include "common/log.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace vqxw {

void slot_missing_notice(QWidget *parent, const char *slot_name)
{
    // A null name is replaced first, because printf's %s needs a real string; the log line and the
    // box then use the same name.
    const char *name = slot_name != nullptr ? slot_name : "";
    sys_log_print(nullptr, SYS_LOG_WARNING, "vqxw", "window asked for is not in this build: %s",
                  name);
    message_box(parent, format_string(IDS_DOC_NO_VIEW, name), QString(), MB_OK | MB_ICONWARNING);
}

} // namespace vqxw
