// A server report saved as a file: the name it is offered under, and the file written whole
// or not at all (the old file and its mode kept when anything fails).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "device/device_generic.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int write_text(int fd, const std::string &text)
{
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : errno;
}

} // namespace

TEST(DeviceReport, FileNameOfTheLocalTime)
{
    struct tm t {};
    t.tm_year = 126; // 2026
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 30;
    t.tm_sec = 7;
    EXPECT_EQ(DeviceReportFileName(t).toStdString(), "VQX_260105093007.pdf");
    t.tm_year = 100;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    EXPECT_EQ(DeviceReportFileName(t).toStdString(), "VQX_001231235959.pdf");
}

// Written: the bytes replace the old file, whose mode stays. A download that fails half-way
// and a folder that does not exist leave everything as it was.
TEST(DeviceReport, WrittenWholeOrNotAtAll)
{
    vqx_test::temp_dir dir{"device-report-"};
    const fs::path file = dir.path() / "raport.pdf";
    {
        std::ofstream(file) << "stary raport";
    }
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    const QString path = QString::fromStdString(file.string());
    int code = -1;

    EXPECT_EQ(DeviceWriteReportFile(path, [](int fd) {
                  write_text(fd, "%PDF-1.4 pol");
                  return 0x30000006;
              }, &code),
              DEVICE_REPORT_WRITE_FAILED);
    EXPECT_EQ(code, 0x30000006);
    EXPECT_EQ(read_all(file), "stary raport");

    const std::string report = "%PDF-1.4\n" + std::string(200000, 'x') + "\n%%EOF\n";
    EXPECT_EQ(DeviceWriteReportFile(path, [&](int fd) { return write_text(fd, report); }, &code),
              DEVICE_REPORT_WRITTEN);
    EXPECT_EQ(read_all(file), report);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const QString missing = QString::fromStdString((dir.path() / "brak" / "r.pdf").string());
    EXPECT_EQ(DeviceWriteReportFile(missing, [&](int fd) { return write_text(fd, report); }, &code),
              DEVICE_REPORT_NOT_REPLACED);
    EXPECT_FALSE(fs::exists(dir.path() / "brak"));
    // Nothing but the report is left in the folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}
