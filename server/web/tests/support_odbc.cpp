/*
 * The first call of either accessor builds the one static setup: it writes both ini files into a
 * scratch folder, points the process's environment at them and pins the installer library. The
 * PostgreSQL section is added only when the cluster came up. Later calls just read the finished
 * object.
 */
#include "support_odbc.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "vqx_test.h"

namespace odbc_test {

namespace {

struct setup {
    vqx_test::temp_dir dir{"vqx_web_odbc_"};
    // Declared after dir, so it is destroyed first: the server goes before the folder.
    std::unique_ptr<vqx_test::pg_cluster> pg;

    setup() {
        const std::string d = dir.path().string();
        std::string sources = "[vqxlite]\nDriver=SQLite3\nDatabase=" + d + "/lite.db\n";
        if (vqx_test::pg_cluster::available()) {
            pg = std::make_unique<vqx_test::pg_cluster>();
            if (pg->ok()) {
                pg->exec(std::string("CREATE ROLE ") + kLogin + " LOGIN PASSWORD '" + kPassword +
                         "'; GRANT ALL ON SCHEMA public TO " + kLogin + "; GRANT " + kLogin +
                         " TO " + pg->user() + ";");
                sources += "[vqxpg]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" +
                           std::to_string(pg->port()) + "\nDatabase=" + pg->database() + "\n";
            } else
                pg.reset();
        }
        // Each temporary stream closes at the end of its statement, so both files are fully
        // written before the environment names them.
        std::ofstream(d + "/odbcinst.ini")
            << "[SQLite3]\nDriver=libsqlite3odbc.so\n\n[PostgreSQL Unicode]\nDriver=psqlodbcw.so\n";
        std::ofstream(d + "/odbc.ini") << sources;
        setenv("ODBCSYSINI", d.c_str(), 1);
        setenv("ODBCINI", (d + "/odbc.ini").c_str(), 1);
        // The driver manager unloads its installer library with the last handle and forgets
        // the files it read; kept loaded, they stay read.
        static void *installer = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
        (void)installer;
    }
};

setup &the_setup() {
    static setup s;
    return s;
}

} // namespace

vqx_test::pg_cluster *postgres() {
    return the_setup().pg.get();
}

const std::string &ini_dir() {
    static const std::string d = the_setup().dir.path().string();
    return d;
}

} // namespace odbc_test
