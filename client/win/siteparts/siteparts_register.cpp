// The start-up registration of the folder (ui/registration.h).
#include "ui/registration.h"

VQXW_FOLDER_REGISTRATION(siteparts) {}
