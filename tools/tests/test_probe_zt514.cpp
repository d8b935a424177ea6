// drvprobe's ZT514 row: the words after the path become the driver's request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drvprobe.h"
#include "ztdp/zt514.h"

extern const drvprobe_row_t drvprobe_row_zt514;

namespace {

TEST(DrvprobeZt514, WordsBecomeTheDriversRequest) {
    struct {
        std::vector<std::string> words;
        int result;
        uint32_t code;
    } cases[] = {
        {{"update"}, 0, ZT514_REQ_UPDATE},
        {{"wait=5", "samples"}, 0, ZT514_REQ_SAMPLES},
        {{"sms", "17"}, 0, ZT514_REQ_TAKE_SMS},
        {{"clear-alarms", "17"}, 0, ZT514_REQ_CLEAR_ALARMS},
        {{"parameter", "17", "300"}, 0, ZT514_REQ_PARAMETER},
        {{"operator", "17", "*101#"}, 0, ZT514_REQ_OPERATOR},
        {{"download", "0"}, 0, ZT514_REQ_DOWNLOAD},
        {{"operator", "17", "123456789012345678901234567890"}, 87, 0}, // no room for its zero
        {{"clear-alarms"}, 87, 0},
        {{"clear-alarms", "0"}, 87, 0},
        {{"parameter", "17", "70000"}, 87, 0},
        {{"records"}, 87, 0},
    };
    for (const auto &c : cases) {
        std::vector<std::string> words = c.words;
        std::vector<char *> argv;
        for (auto &w : words) argv.push_back(w.data());
        drvprobe_request_t request;
        request.path = "udps:19514";
        std::string error;
        int rc = drvprobe_row_zt514.parse(int(argv.size()), argv.data(), &request, &error);
        EXPECT_EQ(c.result, rc) << words.front();
        if (rc == 0) {
            EXPECT_EQ(c.code, request.code) << words.front();
            EXPECT_NE(nullptr, request.code == ZT514_REQ_UPDATE ? request.param2 : request.records.get());
        } else {
            EXPECT_FALSE(error.empty()) << words.front();
        }
    }
}

} // namespace
