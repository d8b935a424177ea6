// Every test program of the client's windows runs without a display: Qt's offscreen platform,
// and one QApplication for the whole run (made before the first test, ended after the last).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

namespace {

class qapp_environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "vqxcwin_tests";
        static char *argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

const bool qapp_registered = [] {
    // A display given by the caller (xvfb-run) is used for the picture tests only.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::AddGlobalTestEnvironment(new qapp_environment);
    return true;
}();

} // namespace
