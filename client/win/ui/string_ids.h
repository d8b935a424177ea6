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

// shell: main frame
constexpr unsigned IDS_MAINFRM_PROBLEMS_1 = 620;
constexpr unsigned IDS_MAINFRM_PROBLEMS_2_4 = 624;
constexpr unsigned IDS_MAINFRM_PROBLEMS_MANY = 625;
constexpr unsigned IDS_MAINFRM_PANEL = 1002;
constexpr unsigned IDS_MAINFRM_TB_OPEN = 1003;
constexpr unsigned IDS_MAINFRM_TB_SAVE = 1004;
constexpr unsigned IDS_MAINFRM_TB_PRINT = 1005;
constexpr unsigned IDS_MAINFRM_TB_INFO = 1006;
constexpr unsigned IDS_MAINFRM_TB_OPTIONS = 1007;
constexpr unsigned IDS_MAINFRM_EXIT_IN_PROCESS = 1180;
constexpr unsigned IDS_MAINFRM_SITE_LOST = 1399;
constexpr unsigned IDS_MAINFRM_STATUS_BAR_FAILED = 1633;
constexpr unsigned IDS_MAINFRM_EXIT_VIEW_ONLY = 2710;
constexpr unsigned IDS_MAINFRM_PREVIEW_ON = 4677;
constexpr unsigned IDS_MAINFRM_HELP_F1 = 57345;
// Help on a system without the help viewer of the original platform.
constexpr unsigned IDS_MAINFRM_NO_HELP_FILE = 61720;

} // namespace vqxw
