// The client's settings keys, each declared once with its type and default: those of its own
// configuration file "vqxc.cfg" (read and written by CClientConfig, the site list and the
// application through CConfigTree's Get and Set) and those of its settings file "vqxcwin.ini"
// (QSettings: the values the system would keep in its registry). No Qt here.
#pragma once

#include "ui/setting_key.h"

namespace client_cfg {

using vqxw::int_setting;
using vqxw::text_setting;

// The layout revision of the file.
constexpr int_setting kRevision{"version", "rev", 0};

// The options (CClientConfig's members).
constexpr int_setting kOrfe{"options", "orfe", 0};
constexpr int_setting kZt681Opt2{"options", "view-data-zt681-opt2", 0};
constexpr int_setting kClientLog{"options", "vqxc-log", 0};
constexpr int_setting kSystemReportShow{"options", "system-report-show", 1};
constexpr int_setting kProfileViewInterval{"options", "profile-view-interval", 5};
constexpr int_setting kProfileViewStart{"options", "profile-view-start", 0};
constexpr int_setting kShowModeStart{"options", "show-mode-start", 0};
constexpr int_setting kShowSignature{"options", "show-signature", 1};
constexpr int_setting kShowVersion{"options", "show-version", 1};
// A separator option: 0 for the user locale's, else the character.
constexpr int_setting kDecSeparator{"options/format", "dec-separator", 0};
constexpr int_setting kListSeparator{"options/format", "list-separator", 0};
constexpr int_setting kDateFormat{"options/format", "date-format", 0};
constexpr int_setting kTimeFormat{"options/format", "time-format", 0};
constexpr int_setting kAutoRangeMargin{"options/graph", "auto-range-margin", 50};
constexpr int_setting kGraphBkColor{"options/graph", "bk-color", 0};
constexpr int_setting kGraphFgColor{"options/graph", "fg-color", 16777215};
constexpr int_setting kGraphLegend{"options/graph", "legend", 1};
constexpr int_setting kGraphMinMax{"options/graph", "min-max", 1};
constexpr int_setting kGraphGridX{"options/graph", "grid-x", 1};
constexpr int_setting kGraphGridY{"options/graph", "grid-y", 1};
constexpr int_setting kDrawPointInterval{"options/graph", "draw-point-interval", 60};
constexpr int_setting kGraphLineWidth{"options/graph", "line-width", 2};
constexpr int_setting kTempUnit{"options/units", "temp-unit", 0};
constexpr int_setting kPressUnit{"options/units", "press-unit", 0};
constexpr int_setting kDistUnit{"options/units", "dist-unit", 0};
constexpr int_setting kRadUnit{"options/units", "rad-unit", 0};
constexpr int_setting kSpeedUnit{"options/units", "speed-unit", 0};

// The administrator password: on or off, and its digest.
constexpr int_setting kPasswordEnable{"password", "password_enable", 1};
constexpr text_setting kAdminDigest{"password", "admin", ""};

// The map tile server.
constexpr int_setting kMapServerEnable{"map", "server_enable", 0};
constexpr text_setting kMapServerAddress{"map", "server_address", ""};
constexpr int_setting kMapServerPort{"map", "server_port", 80};
constexpr int_setting kMapValid{"map", "valid", 0};
// The map data provider's attribution and licence page (the map's attribution box opens it).
constexpr text_setting kMapAttributionUrl{"map", "attribution_url", "https://www.openstreetmap.org/copyright"};

// tool-bar choice: the keys of each numbered child of the chart's section (kind 0), one item's
// choice each.
constexpr int_setting kCustomizeId{"customize_options/graph", "id", 0};
constexpr int_setting kCustomizeEnable{"customize_options/graph", "enable", 0};

// The view profile applied at start.
constexpr text_setting kDefaultProfile{"profiles", "default_view", ""};

// The local service's mode (1: the server runs in the client's process).
constexpr int_setting kLocalMode{"mode", "local", 0};

// The keys of each configured site, in the children of "site".
constexpr text_setting kSitePath{"site", "path", ""};
constexpr text_setting kSiteName{"site", "name", ""};
constexpr text_setting kSiteAlias{"site", "alias", ""};
constexpr text_setting kSiteLogin{"site", "login", ""};
constexpr text_setting kSitePassword{"site", "password", ""}; // the digest
constexpr int_setting kSiteEmptyLogin{"site", "empty_login", 1};
// When the site connects (SITE_CONNECT_*; 0: by hand).
constexpr int_setting kSiteConnect{"site", "connect", 0};

// diagnostic package: the support's mail address the package goes to (none: no mail program)
constexpr text_setting kSupportAddress{"support", "mail", ""};

} // namespace client_cfg

namespace client_ini {

using vqxw::int_setting;
using vqxw::text_setting;

// The main frame's placement: the show command and the normal-position rectangle (right and
// bottom exclusive); -1 when missing.
constexpr int_setting kFrameStatus{"Frame", "Status", -1};
constexpr int_setting kFrameTop{"Frame", "Top", -1};
constexpr int_setting kFrameLeft{"Frame", "Left", -1};
constexpr int_setting kFrameBottom{"Frame", "Bottom", -1};
constexpr int_setting kFrameRight{"Frame", "Right", -1};
// The bars' state (QMainWindow::saveState, base64).
constexpr text_setting kBarState{"BarState", "State", ""};
// The language chosen at installation ("en", "ru", "cn"; empty: Polish).
constexpr text_setting kLanguage{"Install", "Language", ""};
// Application commands and the about box: the maker's web page and support e-mail address
// (the installation's; empty: no link), and the two remote-support tools, each a program named
// by its absolute path with the name its menu item shows after "Zdalna pomoc".
constexpr text_setting kWebAddress{"Product", "WebPage", ""};
constexpr text_setting kSupportAddress{"Product", "SupportMail", ""};
constexpr text_setting kRemoteSupportProgramA{"RemoteSupport", "ProgramA", ""};
constexpr text_setting kRemoteSupportNameA{"RemoteSupport", "NameA", ""};
constexpr text_setting kRemoteSupportProgramB{"RemoteSupport", "ProgramB", ""};
constexpr text_setting kRemoteSupportNameB{"RemoteSupport", "NameB", ""};

// The program the ODBC page of the advanced server sheet starts to set up the data sources of
// this computer (a full path; none by default).
constexpr text_setting kOdbcAdminProgram{"Odbc", "AdminProgram", ""};

} // namespace client_ini
