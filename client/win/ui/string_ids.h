// String ids of the client's string table (ui/strings.cpp). Each module names its own ids
// in its own section; the texts are in strings.cpp.
#pragma once

namespace vqxw {

// ui: dialog data exchange and documents
constexpr unsigned IDS_DDX_NO_VALUE = 1175;
constexpr unsigned IDS_DDX_OUT_OF_RANGE = 5134;
// The layer's own texts (no id of the client's resources uses this range).
constexpr unsigned IDS_DDX_NOT_INTEGER = 61700;
constexpr unsigned IDS_DDX_NOT_NUMBER = 61701;
constexpr unsigned IDS_DDX_TOO_LONG = 61702;
constexpr unsigned IDS_DOC_NO_VIEW = 61703;

// shell: application and local service
constexpr unsigned IDS_APP_TITLE = 57344;
constexpr unsigned IDS_APP_DATE_ERROR = 2822;
constexpr unsigned IDS_APP_DATE_2038 = 473;
constexpr unsigned IDS_APP_RUNNING = 294;
constexpr unsigned IDS_APP_TITLE_VERSION = 5126;
constexpr unsigned IDS_APP_TITLE_YEAR = 5265;
constexpr unsigned IDS_SERVICE_START_ERROR = 286;
constexpr unsigned IDS_SERVICE_STOP_ERROR = 288;

} // namespace vqxw
