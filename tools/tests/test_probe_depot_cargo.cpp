// drvprobe's DEPOT-LOGGER and CARGO-LOGGER rows: the words after the path become the request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drvprobe.h"
#include "ztdp/cargo_logger.h"
#include "ztdp/depot_logger.h"

extern const drvprobe_row_t drvprobe_row_depot_logger;
extern const drvprobe_row_t drvprobe_row_cargo_logger;

namespace {

TEST(DrvprobeDepotCargo, WordsBecomeTheDriversRequest) {
    struct {
        std::vector<std::string> words;
        int result;
        uint32_t code;
        const drvprobe_row_t *row;
    } cases[] = {
        {{"data"}, 0, DEPOT_REQ_DATA, &drvprobe_row_depot_logger},
        {{"wait=30", "logs"}, 0, DEPOT_REQ_LOGS, &drvprobe_row_depot_logger},
        {{"wait=4000", "data"}, 87, 0, &drvprobe_row_depot_logger},
        {{"wait=1"}, 87, 0, &drvprobe_row_depot_logger},
        {{"data", "more"}, 87, 0, &drvprobe_row_depot_logger},
        {{"erase"}, 87, 0, &drvprobe_row_depot_logger},
        {{"data"}, 0, CARGO_REQ_DATA, &drvprobe_row_cargo_logger},
        {{"wait=2", "logs"}, 0, CARGO_REQ_LOGS, &drvprobe_row_cargo_logger},
        {{"hide"}, 87, 0, &drvprobe_row_cargo_logger},
    };
    for (const auto &c : cases) {
        std::vector<std::string> words = c.words;
        std::vector<char *> argv;
        for (auto &w : words) argv.push_back(w.data());
        drvprobe_request_t request;
        request.path = "udps:19522";
        std::string error;
        int rc = c.row->parse(int(argv.size()), argv.data(), &request, &error);
        EXPECT_EQ(c.result, rc) << c.row->name << " " << words.front();
        if (rc == 0) {
            EXPECT_EQ(c.code, request.code) << words.front();
            EXPECT_TRUE(request.param1 || request.param2) << words.front();
        } else {
            EXPECT_FALSE(error.empty()) << words.front();
        }
    }
}

} // namespace
