// Runs isql-fb, the Firebird command-line tool, on a database file from outside the process
// under test, as a person checking the file would.
#pragma once

#include <string>

namespace vqx_test {

// Runs the script on the file as user "vqx" with the password (an empty file: the script makes
// its own connection, e.g. CREATE DATABASE). The script and its output go to work_dir. Answers
// the output text; fails the test when isql-fb cannot run or exits with a code other than 0.
std::string isql(const std::string &file, const std::string &script, const std::string &work_dir,
                 const std::string &password);

} // namespace vqx_test
