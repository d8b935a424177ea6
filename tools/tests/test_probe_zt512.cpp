// drvprobe's ZT512 and ZT527 rows: the words after the path become the driver's request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drvprobe.h"
#include "ztdp/zt512.h"
#include "ztdp/zt527.h"

extern const drvprobe_row_t drvprobe_row_zt512;
extern const drvprobe_row_t drvprobe_row_zt527;

namespace {

TEST(DrvprobeZt512, WordsBecomeTheDriversRequest) {
    struct {
        std::vector<std::string> words;
        int result;
        uint32_t code;
        const drvprobe_row_t *row = &drvprobe_row_zt512;
    } cases[] = {
        {{"poll"}, 0, ZT512_REQ_POLL},
        {{"wait=5", "poll"}, 0, ZT512_REQ_POLL},
        {{"records"}, 0, ZT512_REQ_RECORDS},
        {{"clear-memory", "17"}, 0, ZT512_REQ_CLEAR_MEMORY},
        {{"cancel", "17"}, 0, ZT512_REQ_CANCEL},
        {{"wakeup", "17", "300"}, 0, ZT512_REQ_WAKEUP},
        {{"auto-memory", "0"}, 0, ZT512_REQ_AUTO_MEMORY},
        {{"clear-memory"}, 87, 0},          // no serial
        {{"clear-memory", "0"}, 87, 0},     // serial 0 names no logger
        {{"wakeup", "17", "70000"}, 87, 0}, // beyond 16 bits
        {{"wait=4000", "poll"}, 87, 0},
        {{"wait=1"}, 87, 0},
        {{"reboot"}, 87, 0},
        {{"read-after-failure", "17"}, 87, 0},
        {{"read-after-failure", "17"}, 0, ZT527_REQ_READ_AFTER_FAILURE, &drvprobe_row_zt527},
        {{"poll"}, 0, ZT512_REQ_POLL, &drvprobe_row_zt527},
    };
    for (const auto &c : cases) {
        std::vector<std::string> words = c.words;
        std::vector<char *> argv;
        for (auto &w : words) argv.push_back(w.data());
        drvprobe_request_t request;
        request.path = "udps:19522";
        std::string error;
        int rc = c.row->parse(int(argv.size()), argv.data(), &request, &error);
        EXPECT_EQ(c.result, rc) << words.front();
        if (rc == 0) {
            EXPECT_EQ(c.code, request.code) << words.front();
        } else {
            EXPECT_FALSE(error.empty()) << words.front();
        }
    }
}

} // namespace
