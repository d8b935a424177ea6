/*
 * Swaps the player behind the camera control for a fake through a static factory, then checks
 * which calls get through, or what the control shows when the factory yields no player. The
 * factory is set on the class, not on one control, so each test sets it before Create and resets
 * it to null at the end.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <string>
#include <vector>

#include "controls/camera_player.h"

namespace {

// A player that notes the calls it gets.
class ctlcam_fake : public camera_player_backend {
  public:
    // The log is borrowed: it belongs to the test and has to outlive the fake.
    explicit ctlcam_fake(std::vector<std::string> *calls) : calls_(calls) {}
    void SetStream(const std::string &a, const std::string &b, const std::string &c) override {
        calls_->push_back("stream " + a + "|" + b + "|" + c);
    }
    void Play(int32_t n, const std::string &t) override {
        calls_->push_back("play " + std::to_string(n) + "|" + t);
    }
    void Stop() override { calls_->push_back("stop"); }

  private:
    std::vector<std::string> *calls_;
};

} // namespace

TEST(CtlCameraPlayer, CallsReachThePlayerInOrder) {
    std::vector<std::string> calls;
    CNetCamPlayerWeb11g::SetBackendFactory(
        [&calls](QWidget *) { return std::make_unique<ctlcam_fake>(&calls); });
    {
        // The control dies before the log is compared, so an extra call during its destruction
        // would fail the exact match.
        CNetCamPlayerWeb11g player;
        ASSERT_TRUE(player.Create());
        const uint8_t ip[4] = {192, 168, 0, 20};
        player.SetStream(CNetCamPlayerWeb11g::StreamAddress(ip), "", "");
        player.Play(0, "");
        player.Stop();
    }
    CNetCamPlayerWeb11g::SetBackendFactory(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"stream http://192.168.0.20/img/video.asf||",
                                               "play 0|", "stop"}));
}

TEST(CtlCameraPlayer, WithoutAPlayerTheControlSaysSo) {
    CNetCamPlayerWeb11g::SetBackendFactory([](QWidget *) { return nullptr; });
    CNetCamPlayerWeb11g player;
    EXPECT_FALSE(player.Create());
    EXPECT_FALSE(player.HasPlayer());
    auto *text = player.findChild<QLabel *>(QStringLiteral("unavailable"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("stream unavailable"));
    // With no player behind the control, these calls only have to return harmlessly.
    player.SetStream("http://10.0.0.1/img/video.asf", "", "");
    player.Play(0, "");
    player.Stop();
    CNetCamPlayerWeb11g::SetBackendFactory(nullptr);
}
