/*
 * Hands the player calls to a back end that Create obtains from a replaceable factory, so the
 * widget itself holds no playback code. A replacement factory has to be set before Create, and
 * Create has to succeed before stream, play and stop calls have an effect. The layout made in the
 * constructor receives either the video or the fallback text.
 */
#include "controls/camera_player.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>

#ifdef VQX_HAVE_QT_MULTIMEDIA
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>
#endif

namespace {

#ifdef VQX_HAVE_QT_MULTIMEDIA
// Qt Multimedia: a media player showing into a video widget that fills the control.
class camera_qt_backend : public camera_player_backend {
  public:
    // Both objects get the host as Qt parent, which deletes them; the raw pointers here own
    // nothing. The host must already have a layout when this runs.
    explicit camera_qt_backend(QWidget *host) : player_(new QMediaPlayer(host)), video_(new QVideoWidget(host)) {
        host->layout()->addWidget(video_);
        player_->setVideoOutput(video_);
    }
    void SetStream(const std::string &address, const std::string &, const std::string &) override {
        player_->setSource(QUrl(QString::fromStdString(address)));
    }
    void Play(int32_t, const std::string &) override { player_->play(); }
    void Stop() override { player_->stop(); }

  private:
    QMediaPlayer *player_;
    QVideoWidget *video_;
};
#endif

std::unique_ptr<camera_player_backend> camera_default_backend(QWidget *host) {
#ifdef VQX_HAVE_QT_MULTIMEDIA
    return std::make_unique<camera_qt_backend>(host);
#else
    (void)host;
    return nullptr;
#endif
}

// Built on first use, so it is ready even for a caller that runs during static initialisation.
CNetCamPlayerWeb11g::backend_factory &camera_factory() {
    static CNetCamPlayerWeb11g::backend_factory factory = camera_default_backend;
    return factory;
}

} // namespace

void CNetCamPlayerWeb11g::SetBackendFactory(backend_factory factory) {
    // An empty factory brings the default back, so a test can undo its replacement by passing
    // nullptr.
    camera_factory() = factory ? std::move(factory) : camera_default_backend;
}

CNetCamPlayerWeb11g::CNetCamPlayerWeb11g(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

CNetCamPlayerWeb11g::~CNetCamPlayerWeb11g() = default;

bool CNetCamPlayerWeb11g::Create() {
    backend_ = camera_factory()(this);
    if (backend_ == nullptr) {
        auto *text = new QLabel(QStringLiteral("stream unavailable"), this);
        text->setObjectName(QStringLiteral("unavailable"));
        text->setAlignment(Qt::AlignCenter);
        layout()->addWidget(text);
        return false;
    }
    return true;
}

void CNetCamPlayerWeb11g::SetStream(const std::string &address, const std::string &first,
                                    const std::string &second) {
    if (backend_ != nullptr) backend_->SetStream(address, first, second);
}

void CNetCamPlayerWeb11g::Play(int32_t number, const std::string &text) {
    if (backend_ != nullptr) backend_->Play(number, text);
}

void CNetCamPlayerWeb11g::Stop() {
    if (backend_ != nullptr) backend_->Stop();
}

std::string CNetCamPlayerWeb11g::StreamAddress(const uint8_t *ipv4) {
    char text[64];
    // Reads four bytes, first octet first. The longest result, with four octets of 255, has 36
    // characters, so 64 bytes hold it with its ending NUL.
    snprintf(text, sizeof text, "http://%u.%u.%u.%u/img/video.asf", ipv4[0], ipv4[1], ipv4[2],
             ipv4[3]);
    return text;
}

#include "moc_camera_player.cpp"
