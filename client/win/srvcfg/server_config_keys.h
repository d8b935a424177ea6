// The keys of a server's configuration that the client reads (the site's copy of it) and that
// its configuration windows write, each declared once.
#pragma once

#include "ui/setting_key.h"

namespace server_cfg {

// Minutes without the user's activity after which a site disconnects (0: never). The
// configuration has always spelt the key so; files of every version carry it.
constexpr vqxw::int_setting kUserActivityInterval{"site", "user_activity_inteval", 0};

// The keys of each user, in the children of "user".
constexpr vqxw::text_setting kUserId{"user", "id", ""};
constexpr vqxw::text_setting kUserLogin{"user", "login", ""};
constexpr vqxw::text_setting kUserName{"user", "name", ""};
constexpr vqxw::text_setting kUserRights{"user", "rights", ""};
// The stored password: the salted form or an older plain digest.
constexpr vqxw::text_setting kUserPassword{"user", "password", ""};
// A user whom the inactivity rule leaves connected (> 0), and one the general alarms do not
// concern (> 0).
constexpr vqxw::int_setting kUserIgnoreActivityInterval{"user", "ignore_activity_interval", 0};
constexpr vqxw::int_setting kUserIgnoreAlarmGeneral{"user", "ignore_alarm_general", 0};

// The mean kinetic temperature constants ("mkt") and the map server ("map"); a missing port is
// 80.
constexpr vqxw::text_setting kMktGasConstant{"mkt", "gas_constant", "8.3144621"};
constexpr vqxw::text_setting kMktActivationEnergy{"mkt", "activation_energy", "83.144621"};
constexpr vqxw::int_setting kMapServerEnable{"map", "server_enable", 0};
constexpr vqxw::text_setting kMapServerAddress{"map", "server_address", ""};
constexpr vqxw::int_setting kMapServerPort{"map", "server_port", 80};

// The calibration certificates are in use (not 0).
constexpr vqxw::int_setting kCalibrationEnable{"calibration", "enable", 1};

// The configuration's format revision; the client takes only this one.
constexpr vqxw::int_setting kVersionRevision{"version", "revision", 0};
constexpr int kSupportedRevision = 8;

// The folder of the server's archive files (the data-file dialog starts there).
constexpr vqxw::text_setting kArchiveDir{"archive", "dir", ""};

// The server configuration object (site_config_tree.h).
// Days after which a user's password must be changed (0 or less: never).
constexpr vqxw::int_setting kChangePasswordPeriod{"site", "change_password_period", 0};
// When a user's password was set, seconds since 1970.
constexpr vqxw::text_setting kUserCreated{"user", "created", ""};
// The server's log: a file path, or a value beginning '@'.
constexpr vqxw::text_setting kLogOut{"log", "out", ""};

} // namespace server_cfg
