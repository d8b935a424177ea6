// The K480 frame a driver's "K480-" sub-channel hands out, read the way a sensor line is: one
// byte a read up to the frame's CR.
#pragma once

#include <cstdint>
#include <vector>

#include "common/driver_object.h"
#include "k480/k480_frame.h"

// 0 with the whole frame in *frame, the first failing read's result, or -1 when no CR came
// within a frame's length.
inline int k480_frame_read(const dev_subdriver_t &row, void *ctx, void *sub,
                           std::vector<uint8_t> *frame) {
    frame->clear();
    for (int i = 0; i < K480_FRAME_MAX; ++i) {
        uint32_t one = 1;
        uint8_t b = 0;
        const int rc = row.read(ctx, sub, &one, &b, 0);
        if (rc != 0) return rc;
        frame->push_back(b);
        if (b == K480_CR) return 0;
    }
    return -1;
}
