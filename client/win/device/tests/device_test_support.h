// What the device classes' tests over a scripted device port share: a site that is not
// connected with library devices of the models asked for, the current-data records those take
// (coded by the models' own codecs), device objects whose calls answer from a script (every call
// kept, replies coded and decoded by the functions' codecs or handed over raw) and the texts of
// the message boxes shown.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/site_exchange.h"
#include "common/pbuf.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "records/device_records.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "site_engine_fixture.h"

namespace device_test {

// The site list's side: the ids and the device factory.
class menu_host : public engine_site_ids {
public:
    std::vector<std::unique_ptr<CSiteMenuDevice>> MakeDevices(CSite &site) override
    {
        return DeviceFactoryMakeDevices(site);
    }
};

// A site that is not connected, with one library device per number and model, named by the
// prefix and the model ("PZT643").
template <char Prefix = 'P'> struct offline_site {
    explicit offline_site(std::initializer_list<std::pair<int, const char *>> devices)
    {
        // The wait dialogs' main window.
        SetProgressFrameLink({[this] { return &window; }, [](bool) {}, [] {}});
        site.SetParts(&parts);
        EXPECT_TRUE(site.Init("Zaklad", "Hala", "local_internal:", "", "", SITE_CONNECT_MANUAL,
                              false));
        auto &map = dynamic_cast<vqxc::table_exchange &>(site.exchange()).device_map();
        for (const auto &[number, model] : devices) {
            auto d = std::make_unique<vqxc::device>(nullptr, nullptr, nullptr, "x", number,
                                                    (std::string(1, Prefix) + model).c_str(),
                                                    model);
            library[number] = d.get();
            map[static_cast<uint16_t>(number)] = std::move(d);
        }
    }
    ~offline_site()
    {
        parts.Forget(site);
        SetProgressFrameLink({});
    }
    engine_site_window window;
    CSite site;
    menu_host ids;
    CSiteMenuParts parts{ids};
    std::map<int, vqxc::device *> library;
};

// The record format of the device's model in the models' table.
inline int32_t model_version(const vqxc::device *device)
{
    const vqxc_device_model_t *row = vqxc_device_model_find(device->model_name().c_str());
    EXPECT_NE(row, nullptr);
    return row != nullptr ? row->version : 0;
}

// The current-data record coded by the model's codec at the record format and taken by the
// library device with the state code (0: working) and the flags.
template <class T>
void record_at(vqxc::device *device, const T &value, int32_t version, int32_t state = 0,
               int32_t flags = 0)
{
    const vqxc_device_model_t *row = vqxc_device_model_find(device->model_name().c_str());
    ASSERT_NE(row, nullptr);
    uint32_t size = 4;
    T copy = value;
    ASSERT_EQ(row->codec(nullptr, PBUF_MODE_SIZE, &copy, version, &size), 0);
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_EQ(pbuf_put_u32(&pb, size), 0);
    ASSERT_EQ(row->codec(&pb, PBUF_MODE_ENCODE, &copy, version, nullptr), 0);
    pbuf_rewind(&pb);
    EXPECT_EQ(device->update(version, state, flags, &pb), 0);
    pbuf_free(&pb);
}

// The same at record format 1.
template <class T>
void record(vqxc::device *device, const T &value, int32_t state = 0, int32_t flags = 0)
{
    record_at(device, value, 1, state, flags);
}

// The request as it goes on the wire: a coded record with its total (u32, itself included) in
// front, raw bytes as they are.
inline std::string request_wire(const CDeviceRequest &r)
{
    if (r.request == nullptr || r.request_length == 0)
        return {};
    if (r.request_codec == nullptr)
        return std::string(static_cast<const char *>(r.request), r.request_length);
    pbuf_t pb;
    pbuf_init(&pb);
    uint32_t total = 4;
    EXPECT_EQ(r.request_codec(nullptr, PBUF_MODE_SIZE, r.request, 1, &total), 0);
    EXPECT_EQ(pbuf_put_u32(&pb, total), 0);
    EXPECT_EQ(r.request_codec(&pb, PBUF_MODE_ENCODE, r.request, 1, nullptr), 0);
    std::string out(reinterpret_cast<const char *>(pb.data), pb.length);
    pbuf_free(&pb);
    return out;
}

// One call the device object made: the function, the request record's bytes (as the
// structure), whether it went with a codec and, when the object keeps it, the request as it goes
// on the wire.
struct call {
    int function;
    std::string request;
    bool codec = false;
    std::string wire;
    template <class T> T as() const
    {
        T value{};
        EXPECT_EQ(request.size(), sizeof(T)) << "function " << function;
        if (request.size() == sizeof(T))
            std::memcpy(static_cast<void *>(&value), request.data(), sizeof(T));
        return value;
    }
};

using reply_t = std::function<bool(CDeviceRequest *)>;

// A reply of the value, coded and decoded by the request's reply codec as on the wire.
template <class T> reply_t reply(const T &value)
{
    return [value](CDeviceRequest *r) {
        if (r->reply_codec == nullptr || r->reply == nullptr || r->reply_length != sizeof(T))
            return false;
        T copy = value;
        pbuf_t pb;
        pbuf_init(&pb);
        bool ok = r->reply_codec(&pb, PBUF_MODE_ENCODE, &copy, 1, nullptr) == 0;
        pbuf_rewind(&pb);
        ok = ok && r->reply_codec(&pb, PBUF_MODE_DECODE, r->reply, 1, nullptr) == 0;
        pbuf_free(&pb);
        return ok;
    };
}

// The engine's framing of a record: its total length (its own four bytes included, least
// significant first), the bytes.
inline std::string framed(const std::string &bytes)
{
    std::string out(4, '\0');
    qToLittleEndian(static_cast<uint32_t>(bytes.size() + 4), out.data());
    return out + bytes;
}

// A raw reply of these bytes (as the device's reply buffer would hold them), for a request
// that waits for no coded record.
inline reply_t raw(const std::string &bytes)
{
    auto kept = std::make_shared<std::string>(bytes);
    return [kept](CDeviceRequest *r) {
        if (r->reply_codec != nullptr || r->reply != nullptr)
            return false;
        r->reply = kept->data();
        r->reply_length = static_cast<uint32_t>(kept->size());
        return true;
    };
}

// What a scripted device object keeps of a call and how a call without a scripted reply ends.
enum class script_mode {
    // The request's bytes; an unscripted call that waits for a coded reply fails, one that waits
    // for none succeeds.
    records,
    // The request's bytes and its wire; an unscripted call succeeds, its reply record left as
    // it was.
    wire,
};

// A device object of class Base whose calls answer from the script: the reply of the function
// when there is one, every call kept.
template <class Base, script_mode Mode = script_mode::records> struct scripted : Base {
    using Base::Base;
    bool RunRequest(CDeviceRequest *request) override
    {
        call c{request->function, {}, request->request_codec != nullptr, {}};
        if (request->request != nullptr)
            c.request.assign(static_cast<const char *>(request->request),
                             request->request_length);
        if constexpr (Mode == script_mode::wire)
            c.wire = request_wire(*request);
        sent.push_back(c);
        auto it = replies.find(request->function);
        if (it != replies.end())
            return it->second(request);
        if constexpr (Mode == script_mode::wire)
            return true;
        return request->reply == nullptr || request->reply_codec == nullptr;
    }
    std::vector<int> functions() const
    {
        std::vector<int> out;
        for (const call &c : sent)
            out.push_back(c.function);
        return out;
    }
    // The last call of the function (none: null).
    const call *last(int function) const
    {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->function == function)
                return &*it;
        return nullptr;
    }
    std::vector<call> sent;
    std::map<int, reply_t> replies;
};

template <class Base> using wire_scripted = scripted<Base, script_mode::wire>;

// The logged-data windows the device objects open, each opening accepted; the opener taken back
// at the end of the scope.
struct opened_windows : std::vector<device_log_open_t> {
    opened_windows()
    {
        device_log_data_opener.set([this](CDeviceGeneric &, const device_log_open_t &open) {
            push_back(open);
            return true;
        });
    }
    ~opened_windows() { device_log_data_opener.clear(); }
    opened_windows(const opened_windows &) = delete;
    opened_windows &operator=(const opened_windows &) = delete;
};

// A command that asks first: how it runs, the functions sent so far, the function it sends and
// the question.
struct asked_command {
    const char *what;
    std::function<bool()> run;
    std::function<std::vector<int>()> functions;
    int function;
    QString question;
};

// The command answered No sends nothing (the question shown once), answered Yes its function.
inline void expect_asks_first(const asked_command &c)
{
    {
        vqxw::message_box_script boxes({vqxw::IDNO});
        EXPECT_FALSE(c.run());
        EXPECT_TRUE(c.functions().empty());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, c.question);
    }
    vqxw::message_box_script boxes({vqxw::IDYES});
    EXPECT_TRUE(c.run());
    EXPECT_EQ(c.functions(), std::vector<int>{c.function});
}

// The texts of the message boxes shown, each followed by '|'.
inline std::string boxes(const vqxw::message_box_script &script)
{
    std::string out;
    for (const auto &b : script.boxes())
        out += b.text.toStdString() + "|";
    return out;
}

} // namespace device_test
