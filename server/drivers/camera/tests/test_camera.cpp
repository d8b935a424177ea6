// Camera driver: model-0 information over SNMP (snmpd, and a responder of ours for the wrong
// answers), model-1 information over HTTP with digest authentication (lighttpd), pictures of
// both models under safe UTC names, the silent camera, and the text helpers.
#include "camera/camera.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "camera_peers.h"

namespace {

namespace fs = std::filesystem;
using camera_test::camera_snmp_value;

// The first number becomes the next-to-last part of the OID: {1, ...} is what the snmpget call
// below reads as .1.3.6.1.4.1.39165.1.1.0. The maker, entry 6, is 20 characters on purpose and
// reads back as its first 16, "Maker Twenty Cha".
const std::vector<camera_snmp_value> kModel0 = {
    {1, "string", "CAM-0 X2043"},
    {2, "string", "unused"},
    {3, "string", "V5.5.0 build 190225"},
    {4, "string", "c0-56-e3-0a-bb-fe"},
    {5, "string", "SN1234567890123"}, // longer than the field: cut to 10
    {6, "string", "Maker Twenty Chars!!"},
    {16, "ipaddress", "192.168.1.64"},
    {17, "ipaddress", "255.255.255.0"},
    {18, "ipaddress", "192.168.1.1"},
    {19, "string", "2026-12-18 10:20:30"},
};

// Takes calendar values as people write them and shifts them for struct tm: 2026 becomes 126 and
// month 12 becomes 11. mktime reads the fields in the time zone of the machine that runs the test,
// so the result is only comparable with a clock converted on the same machine. tm_isdst = 0 states
// standard time, which suits the December date used here.
int32_t camera_local_seconds(int y, int mo, int d, int h, int mi, int s) {
    struct tm t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = 0;
    return int32_t(mktime(&t));
}

// Binary mode keeps the bytes exact for the comparison with what the peer served. A file that
// cannot be opened yields an empty string, so a missing picture shows up as a content mismatch and
// not as an error here.
std::string camera_read(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Holds one channel, one driver context and the parameter record they are opened with. Tests that
// change param_ after opening the driver close it and open it again, so that the new values take
// effect. Tests that need no channel create a context of their own and leave ctx_ null.
class CameraTest : public ::testing::Test {
  protected:
    // Done once for the suite: the library is set up first, then the transports are registered in
    // it, and both must be there before a test creates a device from an "inet:" path.
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }

    void SetUp() override {
        // 2026-12-18 07:08:09 UTC; the channels wait in real time.
        sys_fake_clock_install(10000, 1797577689, 0);
        // The record starts zeroed, so whatever a test does not set is null or 0 and exercises the
        // driver's defaults. With community left null, for instance, the responder is expected to
        // see "public".
        comm_device_init(&dev_);
        std::memset(&param_, 0, sizeof param_);
        param_.name = "Gate";
        param_.reference = "Yard";
        snprintf(param_.folder, sizeof param_.folder, "%s", folder_.path().c_str());
    }
    // Runs after failed assertions too, hence the check for a context that was not created. The
    // driver is closed and destroyed before the device, because it was opened with a pointer to
    // dev_.
    void TearDown() override {
        if (ctx_ != nullptr) {
            dev_camera_driver.close(ctx_);
            driver_object_destroy(&ctx_, &dev_camera_driver);
        }
        comm_device_destroy(&dev_);
        sys_fake_clock_remove();
    }

    // Opens the driver on "inet:127.0.0.1/<port>" and the channel through the driver's hook.
    int open(uint32_t model, uint16_t port, bool open_channel = true) {
        // Kept in a member because tests open the driver a second time with the same path after
        // changing the parameters.
        path_ = "inet:127.0.0.1/" + std::to_string(port);
        param_.model = model;
        if (comm_device_create(&dev_, path_.c_str()) != 0) return -1;
        if (driver_object_create(&ctx_, &dev_camera_driver) != 0) return -1;
        dev_driver_open_t o{&dev_, path_.c_str(), &param_};
        // The driver goes first: its open installs the handler in dev_.open_handler, which the
        // opening of the channel below is to go through. A refusal comes back as the driver's own
        // code, while a failed creation above gives -1. Model-1 tests and picture tests pass
        // open_channel = false, as HTTP does not use this channel.
        int r = dev_camera_driver.open(ctx_, &o);
        if (r != 0 || !open_channel) return r;
        return comm_device_open(&dev_, path_.c_str(), 0);
    }
    camera_ctx_t *ctx() { return static_cast<camera_ctx_t *>(ctx_); }
    // Fills in the record size that fits the code, so callers only pass a pointer. Codes other
    // than CAMERA_GET_INFO get the size of the path record. Tests of wrong sizes or unknown codes
    // have to build the request themselves.
    int call(uint32_t code, void *param2) {
        dev_driver_request_t r{};
        r.code = code;
        r.param2 = param2;
        // The records of the two requests: the information and the picture file's path.
        r.size2 = code == CAMERA_GET_INFO ? sizeof(camera_info_t) : sizeof(camera_path_t);
        return dev_camera_driver.call(ctx_, &r);
    }

    vqx_test::temp_dir folder_{"vqx-camera-"};
    comm_device_t dev_;
    void *ctx_ = nullptr;
    camera_param_t param_;
    std::string path_;
};

// The size given to camera_xml_tag_text includes the terminating NUL: 17 leaves 16 characters, so
// "Twenty characters!!" becomes "Twenty character". The opening tag has to match with its
// attribute, a CDATA wrapper is stripped, and its "]]>" is enough to end the text even without the
// closing tag. Plain text without a closing tag is not found.
TEST(CameraText, XmlElementsHostsAndNames) {
    struct Xml {
        const char *body;
        size_t size;
        bool found;
        const char *text;
    } xml[] = {
        {"<brand type=\"string\">Acme</brand>", 17, true, "Acme"},
        {"<brand type=\"string\">Twenty characters!!</brand>", 17, true, "Twenty character"},
        {"<brand type=\"string\"><![CDATA[X]]></brand>", 17, true, "X"},
        {"<brand type=\"string\"><![CDATA[a<b>]]>", 17, true, "a<b>"},
        {"<brand type=\"string\">open", 17, false, ""},
        {"<brand>Acme</brand>", 17, false, ""},
        {"<brand type=\"string\"></brand>", 17, true, ""},
    };
    for (const Xml &c : xml) {
        char out[64];
        // Filled with a visible character so that the expected "" after a failed search proves the
        // function wrote the terminator itself.
        std::memset(out, 'Z', sizeof out);
        EXPECT_EQ(camera_xml_tag_text(c.body, "<brand type=\"string\">", "</brand>", out, c.size),
                  c.found)
            << c.body;
        EXPECT_STREQ(out, c.text) << c.body;
    }
    struct Host {
        const char *rest;
        const char *url; // nullptr: refused
    } hosts[] = {
        {"10.0.0.5", "10.0.0.5"},
        {"10.0.0.5/8161", "10.0.0.5:8161"},
        {"cam-1.example.org:80", "cam-1.example.org:80"},
        {"[fe80::1]:8080", "[fe80::1]:8080"},
        {"admin:pw@10.0.0.5", nullptr},
        {"10.0.0.5/x", nullptr},
        {"10.0.0.5/70000", nullptr},
        {"10.0.0.5/80/path", nullptr},
        {"evil.org#@10.0.0.5", nullptr},
        {"", nullptr},
        {"udp/10.0.0.5", nullptr},
    };
    for (const Host &c : hosts) {
        char out[CAMERA_PATH_SIZE];
        const bool ok = camera_url_host(c.rest, out, sizeof out);
        EXPECT_EQ(ok, c.url != nullptr) << c.rest;
        // For a refused host the content of out is not part of the contract, so it is compared
        // only when both sides agree that there is a URL.
        if (ok && c.url != nullptr) {
            EXPECT_STREQ(out, c.url);
        }
    }
    // Replacement is one for one, so the length stays: the six characters of "../../" become six
    // underscores. Separators and control characters are replaced, as are the dots of a run, while
    // a single dot as in "v1.2" stays.
    struct Name {
        const char *in, *out;
    } names[] = {
        {"Yard 1", "Yard 1"},
        {"../../etc/passwd", "______etc_passwd"},
        {"a\\b/c", "a_b_c"},
        {"tab\there\x7f", "tab_here_"},
        {"v1.2", "v1.2"},
        {"a...b", "a___b"},
    };
    for (const Name &c : names) {
        char out[64];
        camera_safe_name(c.in, out, sizeof out);
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(std::strstr(out, ".."), nullptr);
    }
}

// Result 67 stands for a path the driver does not take, 87 for a bad parameter such as model 2 or
// request code 3. No camera is contacted, so the device pointer can be null.
TEST_F(CameraTest, OpenRefusals) {
    struct Case {
        const char *path;
        uint32_t model;
        int result;
    } cases[] = {
        {"serial:/dev/ttyS0", 0, 67},
        {"inet:user@10.0.0.5", 0, 67},
        {"inet:10.0.0.5", 2, 87},
        {"inet:10.0.0.5", 1, 0},
    };
    for (const Case &c : cases) {
        void *ctx = nullptr;
        ASSERT_EQ(driver_object_create(&ctx, &dev_camera_driver), 0);
        param_.model = c.model;
        dev_driver_open_t o{nullptr, c.path, &param_};
        EXPECT_EQ(dev_camera_driver.open(ctx, &o), c.result) << c.path;
        if (c.result == 0) {
            auto *cc = static_cast<camera_ctx_t *>(ctx);
            EXPECT_STREQ(cc->picture_url, "http://10.0.0.5/GetSnapshot/0");
            EXPECT_STREQ(cc->info_url, "http://10.0.0.5/GetDeviceInfo");
            dev_driver_request_t r{};
            r.code = 3;
            EXPECT_EQ(dev_camera_driver.call(ctx, &r), 87);
        }
        // Close is called after refused opens as well, so it has to cope with a context whose open
        // failed part way.
        dev_camera_driver.close(ctx);
        driver_object_destroy(&ctx, &dev_camera_driver);
    }
}

// The channel opens as UDP to port 161 unless the path gives a port; the credentials never
// reach the URLs.
TEST_F(CameraTest, HookOpensUdpAndUrlsCarryOnlyTheHost) {
    // Both values contain characters that have a meaning in a URL ("@", "/", ":"), so pasting them
    // into one would change its host or path. The exact comparison below would show it.
    param_.username = "ad@min/x";
    param_.password = "p@ss/w:rd";
    ASSERT_EQ(open(0, 8161, false), 0);
    EXPECT_STREQ(ctx()->picture_url, "http://127.0.0.1:8161/ISAPI/Streaming/channels/101/picture");
    // Model 0 gets its information over SNMP, so it has no information URL; only the picture goes
    // over HTTP.
    EXPECT_EQ(ctx()->info_url, nullptr);
    // The hook is in place although this test does not open the channel. Calling it directly shows
    // that it checks the path on its own and refuses a non-inet one with 67.
    EXPECT_EQ(dev_.open_handler, camera_snmp_open_hook);
    EXPECT_EQ(camera_snmp_open_hook(&dev_, "serial:/dev/ttyS0", nullptr), 67);
}

TEST_F(CameraTest, Model0InformationFromSnmpdMatchesSnmpget) {
    camera_test::snmpd_peer peer("cam-read", kModel0);
    ASSERT_TRUE(peer.ok()) << peer.error();
    param_.community = "cam-read";
    ASSERT_EQ(open(0, peer.port()), 0);
    camera_info_t info;
    // The pattern makes a field that the driver left unwritten differ from its expected value.
    std::memset(&info, 0xAA, sizeof info);
    ASSERT_EQ(call(CAMERA_GET_INFO, &info), 0);
    EXPECT_STREQ(info.maker, "Maker Twenty Cha");
    EXPECT_STREQ(info.model, "CAM-0 X2043");
    EXPECT_STREQ(info.version, "V5.5.0 build 190225");
    EXPECT_STREQ(info.serial, "SN12345678");
    const uint8_t mac[6] = {0xC0, 0x56, 0xE3, 0x0A, 0xBB, 0xFE};
    EXPECT_EQ(std::memcmp(info.mac, mac, 6), 0);
    const uint8_t ip[4] = {192, 168, 1, 64}, mask[4] = {255, 255, 255, 0}, gw[4] = {192, 168, 1, 1};
    EXPECT_EQ(std::memcmp(info.ip, ip, 4), 0);
    EXPECT_EQ(std::memcmp(info.mask, mask, 4), 0);
    EXPECT_EQ(std::memcmp(info.gateway, gw, 4), 0);
    // The camera sends its time as text without a zone, and the driver is expected to read it as
    // local time.
    EXPECT_EQ(info.clock, camera_local_seconds(2026, 12, 18, 10, 20, 30));

    // net-snmp's own client reads the same values from the same agent.
    const std::string got = peer.snmpget("cam-read", {".1.3.6.1.4.1.39165.1.1.0",
                                                      ".1.3.6.1.4.1.39165.1.4.0",
                                                      ".1.3.6.1.4.1.39165.1.16.0"});
    EXPECT_NE(got.find(".1.3.6.1.4.1.39165.1.1.0 = STRING: \"CAM-0 X2043\""), std::string::npos) << got;
    EXPECT_NE(got.find(".1.3.6.1.4.1.39165.1.4.0 = STRING: \"c0-56-e3-0a-bb-fe\""), std::string::npos) << got;
    EXPECT_NE(got.find(".1.3.6.1.4.1.39165.1.16.0 = IpAddress: 192.168.1.64"), std::string::npos) << got;

    // A community the agent does not know gets no answer.
    ctx()->snmp_timeout_ms = 100;
    // The limits are changed in the open context, which takes effect with the next request. Two
    // attempts of 100 ms keep the wait short, and because the agent stays silent the result is the
    // time-out 1460, not a refusal.
    ctx()->snmp_attempts = 2;
    snprintf(ctx()->community, sizeof ctx()->community, "%s", "public");
    EXPECT_EQ(call(CAMERA_GET_INFO, &info), 1460);
}

TEST_F(CameraTest, Model0RefusesAnswersThatDoNotMatch) {
    camera_test::snmp_responder peer(kModel0);
    ASSERT_TRUE(peer.ok());
    ASSERT_EQ(open(0, peer.port()), 0);
    ctx()->snmp_timeout_ms = 200;
    // Each unsuitable reply must give 13. The normal reply is repeated at the end to show that the
    // refused ones leave the context usable.
    struct Case {
        camera_test::snmp_reply reply;
        int result;
    } cases[] = {
        {camera_test::snmp_reply::normal, 0},
        {camera_test::snmp_reply::earlier_id, 13},
        {camera_test::snmp_reply::nine_bindings, 13},
        {camera_test::snmp_reply::no_such_object, 13},
        {camera_test::snmp_reply::error_status, 13},
        {camera_test::snmp_reply::normal, 0},
    };
    for (const Case &c : cases) {
        peer.set_reply(c.reply);
        camera_info_t info;
        EXPECT_EQ(call(CAMERA_GET_INFO, &info), c.result) << int(c.reply);
    }
    // Six requests give the ids 0 to 5: a request uses up its id even when its answer is refused,
    // and a refused answer is not followed by another attempt, which would add an entry here.
    const std::vector<int32_t> ids = peer.ids();
    ASSERT_EQ(ids.size(), 6u);
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], int32_t(i));
    for (const std::string &community : peer.communities()) EXPECT_EQ(community, "public");
}

// Every attempt of one request sends the same id; the counter wraps from 255 to 0.
TEST_F(CameraTest, Model0RetriesWithOneIdAndWrapsTheCounter) {
    camera_test::snmp_responder peer(kModel0);
    ASSERT_TRUE(peer.ok());
    ASSERT_EQ(open(0, peer.port()), 0);
    ctx()->snmp_timeout_ms = 100;
    // Two lost requests mean that the third attempt succeeds, so the responder records the id 0
    // three times for one call.
    peer.drop_first(2);
    camera_info_t info;
    EXPECT_EQ(call(CAMERA_GET_INFO, &info), 0);
    EXPECT_EQ(peer.ids(), (std::vector<int32_t>{0, 0, 0}));

    // Set just before the wrap, so two calls are enough to see it: the first sends 255, the second
    // 0.
    ctx()->request_counter = 255;
    EXPECT_EQ(call(CAMERA_GET_INFO, &info), 0);
    EXPECT_EQ(call(CAMERA_GET_INFO, &info), 0);
    EXPECT_EQ(peer.ids(), (std::vector<int32_t>{0, 0, 0, 255, 0}));

    // Silence: every attempt goes out, then the channel's time-out.
    peer.set_reply(camera_test::snmp_reply::silent);
    ctx()->snmp_timeout_ms = 50;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call(CAMERA_GET_INFO, &info), 1460);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Five ids were recorded before the silence, so the silent request made five attempts.
    EXPECT_EQ(peer.ids().size(), 10u);
}

// Covers several text cases at once: a maker in CDATA, a model longer than its field, a MAC in
// mixed case. There is no serial number, address or time, which decides the defaults checked
// below.
const char kDeviceInfo[] =
    "<?xml version=\"1.0\"?>\n<DeviceInfo>\n"
    "<brand type=\"string\"><![CDATA[Acme Vision]]></brand>\n"
    "<model type=\"string\">PX-2036 with a long model name</model>\n"
    "<hardwareVersion type=\"string\">HW 1.2</hardwareVersion>\n"
    "<mac type=\"string\">00:1a:2B:3c:4d:5e</mac>\n</DeviceInfo>\n";

TEST_F(CameraTest, Model1InformationOverDigestHttp) {
    const std::string user = "ad@min/x", password = "p@ss/w:rd";
    camera_test::lighttpd_peer peer(user, password, {{"/GetDeviceInfo", kDeviceInfo}});
    ASSERT_TRUE(peer.ok()) << peer.error();
    // The peer itself: digest with the right credentials, 401 without.
    EXPECT_EQ(peer.curl_digest(user, password, "/GetDeviceInfo"), kDeviceInfo);
    EXPECT_EQ(peer.curl_digest(user, "wrong", "/GetDeviceInfo"), "HTTP 401");

    param_.username = user.c_str();
    param_.password = password.c_str();
    ASSERT_EQ(open(1, peer.port(), false), 0);
    camera_info_t info;
    ASSERT_EQ(call(CAMERA_GET_INFO, &info), 0);
    EXPECT_STREQ(info.maker, "Acme Vision");
    EXPECT_STREQ(info.model, "PX-2036 with a l");
    EXPECT_STREQ(info.version, "HW 1.2");
    EXPECT_STREQ(info.serial, "");
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    EXPECT_EQ(std::memcmp(info.mac, mac, 6), 0);
    // The document carries no time, which the record shows as -1; the missing serial number is an
    // empty string.
    EXPECT_EQ(info.clock, -1);
    const uint8_t zero[12] = {};
    // The comparison starts at ip and covers twelve bytes, so it also depends on the fields that
    // follow ip in the record being zero.
    EXPECT_EQ(std::memcmp(info.ip, zero, 12), 0);

    std::string body(kDeviceInfo);
    // Puts 12 + 4100 bytes in front of the document, so its elements start beyond the 4095 bytes
    // named in the case below and count as absent.
    const std::string padded = "<DeviceInfo>" + std::string(4100, ' ') + body;
    std::string dashed = body;
    dashed.replace(dashed.find("00:1a:2B:3c:4d:5e"), 17, "00-1a-2b-3c-4d-5e");
    std::string no_mac = body;
    // The erased length runs from the start of "<mac" through the end of "</mac>", whose six
    // characters are the + 6.
    no_mac.erase(no_mac.find("<mac"), no_mac.find("</mac>") + 6 - no_mac.find("<mac"));
    // A MAC that is present but in another notation is tolerated and gives six zero bytes, whereas
    // a missing element fails the whole request with 13.
    struct Case {
        const char *what;
        std::string body;
        int result;
        bool zero_mac;
    } cases[] = {
        {"MAC not in colon pairs", dashed, 0, true},
        {"no mac element", no_mac, 13, false},
        {"elements beyond 4095 bytes", padded, 13, false},
        {"empty body", "", 13, false},
    };
    for (const Case &c : cases) {
        peer.put("/GetDeviceInfo", c.body);
        std::memset(&info, 0xAA, sizeof info);
        EXPECT_EQ(call(CAMERA_GET_INFO, &info), c.result) << c.what;
        if (c.zero_mac) {
            EXPECT_EQ(std::memcmp(info.mac, zero, 6), 0) << c.what;
        }
    }

    // Wrong credentials: the camera refuses, the request fails with 31.
    param_.password = "wrong";
    // The same context is closed and opened again without being destroyed, so open has to work on
    // a context that was used before.
    dev_camera_driver.close(ctx_);
    dev_driver_open_t o{&dev_, path_.c_str(), &param_};
    ASSERT_EQ(dev_camera_driver.open(ctx_, &o), 0);
    peer.put("/GetDeviceInfo", kDeviceInfo);
    EXPECT_EQ(call(CAMERA_GET_INFO, &info), 31);
}

TEST_F(CameraTest, PicturesOfBothModelsLandUnderSafeUtcNames) {
    // The escape \xD8 ends at the "m" because that is not a hexadecimal digit; text starting with
    // a to f would be taken into the escape. The 70000 filler bytes make this picture much larger
    // than the other one.
    const std::string jpeg0 = std::string("\xFF\xD8model0") + std::string(70000, 'x') + "\xFF\xD9";
    const std::string jpeg1 = std::string("\xFF\xD8model1\xFF\xD9");
    camera_test::lighttpd_peer peer("u", "p",
                                    {{"/ISAPI/Streaming/channels/101/picture", jpeg0},
                                     {"/GetSnapshot/0", jpeg1}});
    ASSERT_TRUE(peer.ok()) << peer.error();
    param_.username = "u";
    param_.password = "p";
    // The file name is built as reference, name and UTC time. An empty reference turns into
    // "none", and "../up" with "a/b" becomes "___up" and "a_b". The fake clock gives the three
    // pictures the same time, so only the texts keep them apart.
    struct Case {
        uint32_t model;
        const char *reference, *name;
        const std::string *content;
        const char *file;
    } cases[] = {
        {0, "Yard", "Gate", &jpeg0, "Yard - Gate - 20261218T070809Z.jpg"},
        {1, "", "Gate", &jpeg1, "none - Gate - 20261218T070809Z.jpg"},
        {1, "../up", "a/b", &jpeg1, "___up - a_b - 20261218T070809Z.jpg"},
    };
    for (const Case &c : cases) {
        param_.reference = c.reference;
        param_.name = c.name;
        // open() creates the device and the context anew, so those of the previous case are taken
        // down first, in the same order as in TearDown.
        if (ctx_ != nullptr) {
            dev_camera_driver.close(ctx_);
            driver_object_destroy(&ctx_, &dev_camera_driver);
            comm_device_destroy(&dev_);
            comm_device_init(&dev_);
        }
        ASSERT_EQ(open(c.model, peer.port(), false), 0);
        char out[CAMERA_PATH_SIZE];
        ASSERT_EQ(call(CAMERA_TAKE_PICTURE, out), 0) << c.file;
        EXPECT_EQ(std::string(out), (folder_.path() / c.file).string());
        EXPECT_EQ(camera_read(out), *c.content);
    }
    // Only the pictures are in the folder: no temporary files stay.
    size_t files = 0;
    for (const auto &e : fs::directory_iterator(folder_.path())) {
        EXPECT_EQ(e.path().extension(), ".jpg") << e.path();
        ++files;
    }
    EXPECT_EQ(files, 3u);

    // A camera that refuses the login: 31 and no file.
    char out[CAMERA_PATH_SIZE];
    sys_fake_clock_advance(1000);
    param_.password = "wrong";
    dev_camera_driver.close(ctx_);
    dev_driver_open_t o{&dev_, path_.c_str(), &param_};
    ASSERT_EQ(dev_camera_driver.open(ctx_, &o), 0);
    EXPECT_EQ(call(CAMERA_TAKE_PICTURE, out), 31);
    // Still the three pictures from above: the refused login added neither a picture nor a
    // temporary file.
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator())), 3u);
}

// A camera that accepts the connection and never answers ends the request within its time-out,
// and leaves no picture behind.
TEST_F(CameraTest, SilentCameraEndsWithinTheTimeout) {
    camera_test::silent_peer peer;
    ASSERT_TRUE(peer.ok());
    param_.info_timeout_ms = 300;
    param_.picture_timeout_ms = 300;
    ASSERT_EQ(open(1, peer.port(), false), 0);
    for (uint32_t code : {CAMERA_GET_INFO, CAMERA_TAKE_PICTURE}) {
        camera_info_t info;
        char out[CAMERA_PATH_SIZE];
        const auto start = std::chrono::steady_clock::now();
        // The cast gives both branches of the conditional the common type void *; camera_info_t *
        // and char * alone would not compile.
        EXPECT_EQ(call(code, code == CAMERA_GET_INFO ? static_cast<void *>(&info) : out), 31);
        const auto took = std::chrono::steady_clock::now() - start;
        // The lower bound, a little under the 300 ms limit, shows that the request really waited
        // and did not fail at once. The upper bound is wide to allow for slow machines.
        EXPECT_GE(took, std::chrono::milliseconds(250));
        EXPECT_LT(took, std::chrono::seconds(5));
    }
    EXPECT_TRUE(fs::is_empty(folder_.path()));
}

// The credentials reach the camera only as credentials: a camera that offers Basic only gets
// them (one warning for the whole life of the driver), and no log line carries them.
TEST_F(CameraTest, CredentialsNeverReachTheLogs) {
    vqx_test::temp_dir dir("vqx-camera-log-");
    const std::string log_path = (dir.path() / "camera.log").string();
    sys_log_t log;
    sys_log_init(&log);
    ASSERT_EQ(sys_log_open(&log, log_path.c_str(), nullptr), 0);
    // Debug level and all trace categories are switched on so that as much as possible reaches the
    // file; otherwise the absence of the credentials would prove little.
    sys_log_set_level(&log, SYS_LOG_DEBUG);
    sys_log_set_default_first(&log);
    ASSERT_TRUE(sys_debug_trace_alloc());
    sys_debug_trace_set_all(1);

    const std::string user = "ad@min/x", password = "p@ss/w:rd";
    {
        camera_test::lighttpd_peer basic(user, password, {{"/GetDeviceInfo", kDeviceInfo}}, "basic");
        ASSERT_TRUE(basic.ok()) << basic.error();
        param_.username = user.c_str();
        param_.password = password.c_str();
        ASSERT_EQ(open(1, basic.port(), false), 0);
        camera_info_t info;
        // Asked twice on purpose: both requests succeed with Basic, but the warning counted at the
        // end may appear once only.
        EXPECT_EQ(call(CAMERA_GET_INFO, &info), 0);
        EXPECT_EQ(call(CAMERA_GET_INFO, &info), 0);
        EXPECT_STREQ(info.maker, "Acme Vision");
    }
    {
        // This peer expects another password, so the login fails and the log lines of the error
        // path are searched as well.
        camera_test::lighttpd_peer digest(user, "other", {{"/GetDeviceInfo", kDeviceInfo}});
        ASSERT_TRUE(digest.ok()) << digest.error();
        dev_camera_driver.close(ctx_);
        driver_object_destroy(&ctx_, &dev_camera_driver);
        comm_device_destroy(&dev_);
        comm_device_init(&dev_);
        ASSERT_EQ(open(1, digest.port(), false), 0);
        camera_info_t info;
        EXPECT_EQ(call(CAMERA_GET_INFO, &info), 31);
    }
    sys_debug_trace_free();
    // The log is withdrawn as the default before it is closed, and the file is read only after
    // that.
    sys_log_set_default_first(nullptr);
    sys_log_close(&log);
    std::ifstream in(log_path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    size_t warnings = 0;
    for (size_t at = lines.find("accepts only Basic"); at != std::string::npos; at = lines.find("accepts only Basic", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << lines;
    EXPECT_EQ(lines.find(password), std::string::npos) << lines;
    EXPECT_EQ(lines.find(user), std::string::npos) << lines;
    // Also catches a password that was cut at its slash, which the search for the whole text would
    // miss.
    EXPECT_EQ(lines.find("p@ss"), std::string::npos) << lines;
}

// A request whose record is not its kind's is 87 before the camera is asked anything: the
// information a byte short, no path record, a path record a byte short.
TEST_F(CameraTest, RefusesRecordsOfOtherSizes) {
    void *ctx = nullptr;
    ASSERT_EQ(driver_object_create(&ctx, &dev_camera_driver), 0);
    param_.model = 1;
    dev_driver_open_t o{nullptr, "inet:10.0.0.5", &param_};
    ASSERT_EQ(dev_camera_driver.open(ctx, &o), 0);
    camera_info_t info{};
    camera_path_t path{};
    const struct {
        uint32_t code;
        void *param2;
        uint32_t size2;
    } cases[] = {
        {CAMERA_GET_INFO, &info, sizeof info - 1},
        {CAMERA_TAKE_PICTURE, nullptr, 0},
        {CAMERA_TAKE_PICTURE, &path, sizeof path - 1},
    };
    // The requests are built by hand because the fixture's call() would fill in the matching size.
    for (const auto &c : cases) {
        dev_driver_request_t r{};
        r.code = c.code;
        r.param2 = c.param2;
        r.size2 = c.size2;
        EXPECT_EQ(dev_camera_driver.call(ctx, &r), 87) << c.code;
    }
    EXPECT_TRUE(fs::is_empty(folder_.path()));
    dev_camera_driver.close(ctx);
    driver_object_destroy(&ctx, &dev_camera_driver);
}

} // namespace
