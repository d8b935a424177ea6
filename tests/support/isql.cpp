/*
 * Hands the script to isql-fb through a file and reads the answer back from another. Both names
 * are fixed, so calls that share a work_dir must not overlap.
 */
#include "isql.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/sys/file.h"
#include "vqx_test.h"

namespace vqx_test {

std::string isql(const std::string &file, const std::string &script, const std::string &work_dir,
                 const std::string &password) {
    std::string in = work_dir + "/q.sql";
    std::string out = work_dir + "/q.out";
    FILE *f = fopen(in.c_str(), "w");
    if (!f) {
        ADD_FAILURE() << "cannot write " << in;
        return std::string();
    }
    fprintf(f, "%s\n", script.c_str());
    fclose(f);
    // isql-fb appends to its output file: without this an answer would hold the earlier ones.
    std::error_code ec;
    // The error_code form does not throw, and the first call in a directory has no file to remove.
    std::filesystem::remove(out, ec);
    // An empty file name puts the terminating null one place earlier, so isql-fb gets no database
    // argument.
    const char *argv[] = {"isql-fb",
                          "-q",
                          "-user",
                          "vqx",
                          "-password",
                          password.c_str(),
                          "-i",
                          in.c_str(),
                          "-o",
                          out.c_str(),
                          file.empty() ? nullptr : file.c_str(),
                          nullptr};
    int code = -1;
    EXPECT_EQ(sys_run_program(argv, 1, &code), 0);
    std::string text = read_file(out);
    EXPECT_EQ(code, 0) << text;
    return text;
}

} // namespace vqx_test
