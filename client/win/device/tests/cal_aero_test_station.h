// The calibration station with its device port scripted, for the tests of its view and of its
// calibration pages.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>

#include <vector>

#include "device/cal_aero_device.h"
#include "device/io_module_device.h"

// A request the station's port saw: the function and the record without its frame.
struct cal_aero_sent_t {
    int function;
    QByteArray bytes;
    bool operator==(const cal_aero_sent_t &o) const
    {
        return function == o.function && bytes == o.bytes;
    }
};

// Every request answers done with the answer the test sets (six zero bytes unless it sets one),
// and is kept.
class cal_aero_scripted_station : public CDeviceCalAero {
public:
    using CDeviceCalAero::CDeviceCalAero;
    int SendBytes(unsigned, int function, const QByteArray &request, QByteArray *reply) override
    {
        QByteArray record;
        EXPECT_TRUE(request.isEmpty() || DeviceRecordOf(request, &record)) << function;
        sent.push_back({function, record});
        if (reply != nullptr)
            *reply = DeviceRecordBytes(answer);
        return 1;
    }
    std::vector<cal_aero_sent_t> sent;
    QByteArray answer = QByteArray(6, '\0');
};
