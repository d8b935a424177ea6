#include "support_fdb.h"

#include <cstdio>
#include <cstdlib>

#include "common/sys/file.h"
#include "db/fdb/fdb.h"

// The embedded engine stays loaded for the life of the process (it cannot be unloaded safely),
// so what it and its ICU copy allocate is still held at exit.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n";
}

// The engine's threads leave dynamic TLS blocks behind that the leak checker's thread walk at
// exit may read as garbage and crash on; thread-local roots are not scanned.
extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}

namespace fdb_test {

std::string isql_file(const std::string &file, const std::string &script,
                      const std::string &work_dir) {
    std::string in = work_dir + "/q.sql";
    std::string out = work_dir + "/q.out";
    FILE *f = fopen(in.c_str(), "w");
    if (!f) {
        ADD_FAILURE() << "cannot write " << in;
        return std::string();
    }
    fprintf(f, "%s\n", script.c_str());
    fclose(f);
    std::string pw = vqxdb_fdb_default_password();
    const char *argv[] = {"isql-fb",
                          "-q",
                          "-user",
                          "vqx",
                          "-password",
                          pw.c_str(),
                          "-i",
                          in.c_str(),
                          "-o",
                          out.c_str(),
                          file.empty() ? nullptr : file.c_str(),
                          nullptr};
    int code = -1;
    EXPECT_EQ(sys_run_program(argv, 1, &code), 0);
    EXPECT_EQ(code, 0) << vqx_test::read_file(out);
    return vqx_test::read_file(out);
}

} // namespace fdb_test

void FdbFile::SetUp() {
    vqxdb_global_init();
    vqxdb_init(&db);
    file = (dir.path() / "sub" / "deeper" / "cache.fdb").string();
}

void FdbFile::TearDown() {
    vqxdb_close(&db);
    vqxdb_global_done();
}

int FdbFile::open(uint32_t flags, uint8_t checksum_default) {
    vqxdb_open_options_t o;
    vqxdb_open_options_init(&o);
    o.checksum_default = checksum_default;
    return vqxdb_open(&db, ("fdb:" + file).c_str(), 0, &o, flags);
}

std::string FdbFile::info(const char *key) {
    char *v = nullptr;
    EXPECT_EQ(vqxdb_info_get(&db, "info", key, &v), 0);
    std::string s = v ? v : "<none>";
    free(v);
    return s;
}

std::string FdbFile::isql(const std::string &sql) {
    return fdb_test::isql_file(file, sql, dir.path().string());
}
