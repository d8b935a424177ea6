// What the climate controllers' device-object tests share: the command ids of a device's table
// in their order (0 for a separator), a current-data record published as the library device's
// with its model's version and a device state, and the run of the separate writer of the
// controllers' file layouts (tests/data/zt620_reference_files.py).
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "device/device_generic.h"
#include "device/tests/device_test_support.h"

namespace climate_device_test {

inline std::vector<int> commands_of(const CDeviceGeneric &device)
{
    std::vector<int> out;
    for (const site_command_row_t *r = device.GetCommandTable();
         r->command != SITE_COMMAND_TABLE_END; ++r)
        out.push_back(r->command);
    return out;
}

template <class T> void publish(vqxc::device *device, const T &record, int32_t state = 0)
{
    device_test::record_at(device, record, device_test::model_version(device), state);
}

// The reference files of a kind ("ovl": the program files) written into dir by the separate
// writer; a failure carries the writer's error output.
inline ::testing::AssertionResult write_reference_files(const char *kind,
                                                        const std::filesystem::path &dir)
{
    QProcess maker;
    maker.start(QStringLiteral("/usr/bin/python3"),
                {QString::fromUtf8(VQX_TEST_DATA_DIR) + QStringLiteral("/zt620_reference_files.py"),
                 QString::fromLatin1(kind), QString::fromStdString(dir.string())});
    if (maker.waitForFinished(60000) && maker.exitStatus() == QProcess::NormalExit &&
        maker.exitCode() == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << maker.readAllStandardError().toStdString();
}

} // namespace climate_device_test
