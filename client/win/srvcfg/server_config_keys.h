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

// ---- Alarm outputs: the keys of each output, in the children of "alarm/out".
constexpr vqxw::text_setting kAlarmOutType{"alarm/out", "type", ""};
constexpr vqxw::text_setting kAlarmOutName{"alarm/out", "name", ""};
constexpr vqxw::int_setting kAlarmOutId{"alarm/out", "id", 0};
constexpr vqxw::int_setting kAlarmOutDeviceId{"alarm/out", "device_id", 0};
// Minutes between repeated notifications while the alarm lasts (1 to 1440; missing: none).
constexpr vqxw::int_setting kAlarmOutRepeat{"alarm/out", "repeat", 0};
// E-mail: the transport ("sendmail" or "smtp") with the SMTP server's settings, the sender, the
// default recipient and subject; "sender" is the older spelling of "from_email".
constexpr vqxw::text_setting kAlarmOutMode{"alarm/out", "mode", ""};
constexpr vqxw::text_setting kAlarmOutSmtpHost{"alarm/out", "smtp_host", ""};
constexpr vqxw::text_setting kAlarmOutSmtpUser{"alarm/out", "smtp_user", ""};
constexpr vqxw::text_setting kAlarmOutSmtpPassword{"alarm/out", "smtp_password", ""};
// "no_enctryption" (spelt so by every version), "starttls" or "ssl".
constexpr vqxw::text_setting kAlarmOutSmtpConnection{"alarm/out", "smtp_connection", ""};
constexpr vqxw::int_setting kAlarmOutSmtpPort{"alarm/out", "smtp_port", 25};
constexpr vqxw::text_setting kAlarmOutFromName{"alarm/out", "from_name", ""};
constexpr vqxw::text_setting kAlarmOutFromEmail{"alarm/out", "from_email", ""};
constexpr vqxw::text_setting kAlarmOutSender{"alarm/out", "sender", ""};
constexpr vqxw::text_setting kAlarmOutDefaultRecipient{"alarm/out", "default_recipient", ""};
constexpr vqxw::text_setting kAlarmOutDefaultSubject{"alarm/out", "default_subject", ""};
// SMS: "sms:" and the numbers; the most messages in two minutes (1 to 20).
constexpr vqxw::text_setting kAlarmOutDefaultAction{"alarm/out", "default_action", ""};
constexpr vqxw::int_setting kAlarmOutSendMaxCount{"alarm/out", "send_max_count", 0};
// Telephone and sound.
constexpr vqxw::text_setting kAlarmOutModem{"alarm/out", "modem", ""};
constexpr vqxw::text_setting kAlarmOutDefaultNumber{"alarm/out", "default_number", ""};
constexpr vqxw::text_setting kAlarmOutDefaultSound{"alarm/out", "default_sound", ""};
constexpr vqxw::text_setting kAlarmOutPlayDelay{"alarm/out", "play_delay", ""};
constexpr vqxw::text_setting kAlarmOutPlayTime{"alarm/out", "play_time", ""};
constexpr vqxw::text_setting kAlarmOutDevice{"alarm/out", "device", ""};
// Program: the command line as typed.
constexpr vqxw::text_setting kAlarmOutCmd{"alarm/out", "cmd", ""};
// Device outputs: the action keyword, pulsing, the ZT420's switches and postponements (units
// of 10 seconds), the ZT821's relay (1 to 8).
constexpr vqxw::text_setting kAlarmOutAction{"alarm/out", "action", ""};
constexpr vqxw::int_setting kAlarmOutPulseMode{"alarm/out", "pulse_mode", 0};
constexpr vqxw::int_setting kAlarmOutPulseInterval{"alarm/out", "pulse_interval", 0};
constexpr vqxw::int_setting kAlarmOutBuzzer{"alarm/out", "buzzer", 1};
constexpr vqxw::int_setting kAlarmOutBuzzerPostpone{"alarm/out", "buzzer_postpone", 0};
constexpr vqxw::int_setting kAlarmOutRelay{"alarm/out", "relay", 1};
constexpr vqxw::int_setting kAlarmOutRelayPostpone{"alarm/out", "relay_postpone", 0};
constexpr vqxw::int_setting kAlarmOutOutput{"alarm/out", "output", 0};

// ---- The basic sheet's pages, the users, the server page and the log page (basic) ----------
// The name page ("site"): the server's name and its language (1 Polish, 2 English).
constexpr vqxw::text_setting kSiteAlias{"site", "alias", ""};
constexpr vqxw::int_setting kSiteLanguage{"site", "language", 1};
// The options page: the background reading of the devices' memories, its saving at a reading
// by hand, and the clock synchronisation (0 none, 1 this computer's time, 2 a GPS receiver).
constexpr vqxw::int_setting kSiteAutoLogRead{"site", "auto_log_read", 1};
constexpr vqxw::int_setting kSiteAutoLogArchive{"site", "auto_log_archive", 1};
constexpr vqxw::int_setting kSiteAutoSyncClock{"site", "auto_sync_clock", 1};
// The archive page: the period letter ("d", "w", "m"), the days kept in the current database,
// the minutes left for the readings to finish, and the second copy of the archive.
constexpr vqxw::text_setting kArchivePeriod{"archive", "period", "m"};
constexpr vqxw::text_setting kArchivePurgeTime{"archive", "purge_time", "365"};
constexpr vqxw::int_setting kArchiveDelay{"archive", "delay", 60};
constexpr vqxw::int_setting kArchiveBackupEnable{"archive", "archive_backup_enable", 0};
constexpr vqxw::text_setting kArchiveBackupDir{"archive", "archive_backup_dir", ""};
// The users page's lock after three failed logins (its period is kChangePasswordPeriod).
constexpr vqxw::int_setting kSitePasswordLock{"site", "password_lock", 0};
// The failed login counter the server keeps of each user.
constexpr vqxw::int_setting kUserInvalidPassword{"user", "invalid_password", 0};
// The device rights of the users, in the children of "dev_rights": the user's id, the device's
// id, the input (0 the whole device) and the kind (0 the whole device, 1 one input).
constexpr vqxw::text_setting kDevRightsUser{"dev_rights", "user", ""};
constexpr vqxw::int_setting kDevRightsDevice{"dev_rights", "device", 0};
constexpr vqxw::int_setting kDevRightsInput{"dev_rights", "input", 0};
constexpr vqxw::int_setting kDevRightsType{"dev_rights", "type", 0};
// The server page: the client endpoint is a key of "server" with an empty value ("inet:tcp" on
// the default port 2800, "inet:tcp//<port>" on its own); TLS on it; the announcement to relay
// servers with its password, the kind of address (1 public), the gateway's port and the relays
// as the keys "1", "2", ...
constexpr const char *kServerSection = "server";
constexpr const char *kServerTcpKey = "inet:tcp";
constexpr const char *kServerTcpPortPrefix = "inet:tcp//";
constexpr int kServerDefaultPort = 2800;
constexpr vqxw::int_setting kSslEnable{"ssl", "enable", 0};
constexpr vqxw::int_setting kProxyEnable{"proxy", "enable", 0};
constexpr vqxw::text_setting kProxyPassword{"proxy", "password", ""};
constexpr vqxw::int_setting kProxyDirect{"proxy", "direct", 1};
constexpr vqxw::text_setting kProxyPort{"proxy", "port", ""};
// The log page ("log"): the file name in the server's log folder (or "@off", "@syslog"), the
// size limit in MB (the older "limit" in kB, read only), the level word and the modules logged
// at the debug level.
constexpr vqxw::text_setting kLogLimitMb{"log", "limit_mb", ""};
constexpr vqxw::text_setting kLogLimit{"log", "limit", ""};
constexpr vqxw::text_setting kLogLevel{"log", "level", "notice"};
constexpr vqxw::text_setting kLogDebug{"log", "debug", ""};
constexpr const char *kLogDefaultFile = "vqxs.log";
constexpr const char *kLogDebugFile = "vqxs_debug.log";

// The bindings of writable variables, in the children of "modified_var": the variable written
// (the buddy beside it is read through CSiteConfig).
constexpr vqxw::text_setting kModifiedVarName{"modified_var", "modified_name", ""};
// ---- The Modbus/TCP, ODBC and PostgreSQL pages of the advanced sheet ----------------------
// The Modbus/TCP slave ("mbs"): on, its port, and the bindings "<register>:<type>" = variable.
constexpr const char *kMbsSection = "mbs";
constexpr vqxw::int_setting kMbsEnable{"mbs", "enable", 0};
constexpr vqxw::int_setting kMbsPort{"mbs", "port", 502};
// The export to another database through ODBC ("odbc"); the chosen variables are the children
// "0", "1", ... of "odbc_var", each with its "name".
constexpr vqxw::int_setting kOdbcEnable{"odbc", "enable", 0};
constexpr vqxw::text_setting kOdbcDsn{"odbc", "dsn", ""};
constexpr vqxw::text_setting kOdbcHost{"odbc", "host", ""};
constexpr vqxw::text_setting kOdbcDb{"odbc", "db", ""};
constexpr vqxw::text_setting kOdbcLogin{"odbc", "login", ""};
constexpr vqxw::text_setting kOdbcPassword{"odbc", "password", ""};
constexpr vqxw::text_setting kOdbcConnection{"odbc", "connection_string", ""};
constexpr vqxw::int_setting kOdbcPrefixEnable{"odbc", "prefix_enable", 0};
constexpr vqxw::int_setting kOdbcCloudMode{"odbc", "cloud_mode", 0};
constexpr vqxw::int_setting kOdbcSingleInsert{"odbc", "single_insert", 0};
constexpr vqxw::int_setting kOdbcDecSep{"odbc", "dec_sep", 0};
constexpr vqxw::int_setting kOdbcTimeFormat{"odbc", "time_format", 0};
constexpr vqxw::int_setting kOdbcCurrentInterval{"odbc", "current_interval", 0};
constexpr vqxw::int_setting kOdbcAllVars{"odbc", "all_vars", 0};
constexpr const char *kOdbcVarSection = "odbc_var";
constexpr const char *kOdbcVarName = "name";
// The export to PostgreSQL ("sql").
constexpr vqxw::int_setting kSqlEnable{"sql", "enable", 0};
constexpr vqxw::text_setting kSqlHost{"sql", "host", ""};
constexpr vqxw::int_setting kSqlPort{"sql", "port", 5432};
constexpr vqxw::text_setting kSqlDb{"sql", "db", ""};
constexpr vqxw::text_setting kSqlLogin{"sql", "login", ""};
constexpr vqxw::text_setting kSqlPassword{"sql", "password", ""};
// The web server page ("www2"): on, SSL connections and their two ports.
constexpr vqxw::int_setting kWwwEnable{"www2", "enable", 0};
constexpr vqxw::int_setting kWwwSsl{"www2", "ssl", 0};
constexpr vqxw::int_setting kWwwPort{"www2", "port", 80};
constexpr vqxw::int_setting kWwwPortSsl{"www2", "port_ssl", 443};
// The special settings page: the heliograph's computation on a variable (its full name); the
// mean kinetic temperature and map keys are above.
constexpr vqxw::int_setting kHeliographEnable{"heliograph", "enable", 0};
constexpr vqxw::text_setting kHeliographVar{"heliograph", "var_name", ""};

} // namespace server_cfg
