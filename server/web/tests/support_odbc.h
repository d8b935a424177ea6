// The ODBC setup the web tests share: one throwaway PostgreSQL server for the whole program
// and a scratch odbcinst.ini / odbc.ini (ODBCSYSINI, ODBCINI) with the data sources "vqxpg"
// (that server's database) and "vqxlite" (a SQLite file). The driver manager reads its files
// once per process, so every suite of the program uses this one setup.
#pragma once

#include <string>

#include "pg_cluster.h"

namespace odbc_test {

// The database role the engine logs in as (not a superuser, so that privileges bind it); its
// password needs braces in a connection text. The server's own user is a member, so psql as
// that user reads and drops what the role made.
inline const char *const kLogin = "exporter";
inline const char *const kPassword = "se;cr}et-7Qx";

// Makes the setup at the first call. The server is NULL when PostgreSQL 15 is not installed
// or did not start; "vqxlite" works without it.
vqx_test::pg_cluster *postgres();
// The folder of the ini files (the SQLite file "lite.db" is there too).
const std::string &ini_dir();

} // namespace odbc_test
