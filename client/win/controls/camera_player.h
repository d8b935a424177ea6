// CNetCamPlayerWeb11g: the player of a network camera's live stream in a device view. The view
// calls three operations: the stream address with two further texts, play with a number and a
// text, and stop. They go to a player back end: Qt Multimedia (a media player showing into a
// video widget) when the build has it, else the control shows "stream unavailable". Tests put
// their own back end in place.
//
// User-interface thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class camera_player_backend {
  public:
    virtual ~camera_player_backend() = default;
    virtual void SetStream(const std::string &address, const std::string &first,
                           const std::string &second) = 0;
    virtual void Play(int32_t number, const std::string &text) = 0;
    virtual void Stop() = 0;
};

class CNetCamPlayerWeb11g : public QWidget {
    Q_OBJECT
  public:
    // Makes the back end of a player shown in the widget (null: none available).
    using backend_factory = std::function<std::unique_ptr<camera_player_backend>(QWidget *host)>;
    static void SetBackendFactory(backend_factory factory);

    explicit CNetCamPlayerWeb11g(QWidget *parent = nullptr);
    ~CNetCamPlayerWeb11g() override;
    // Makes the player in the widget; false (and the "stream unavailable" text) without one.
    bool Create();
    bool HasPlayer() const { return backend_ != nullptr; }

    void SetStream(const std::string &address, const std::string &first, const std::string &second);
    void Play(int32_t number, const std::string &text);
    void Stop();

    // The camera's stream: "http://<IPv4 address>/img/video.asf".
    static std::string StreamAddress(const uint8_t *ipv4);

  private:
    std::unique_ptr<camera_player_backend> backend_;
};
