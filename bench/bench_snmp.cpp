// SNMP, ours beside net-snmp's own synchronous client in the same run (run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=5 so the pairs
// interleave): the camera's ten-value GetRequest to snmpd on loopback and its Response, through
// the codec and a UDP channel as the camera driver makes them, and through net-snmp's
// snmp_sess_synch_response. snmpd serves the values from its configuration, so the ratio is
// the cost of the codec and the channel layer against net-snmp's library.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench_comm.h"
#include "bench_snmp_netsnmp.h"
#include "camera/snmp.h"
#include "camera_peers.h"
#include "common/comm/comm.h"
#include "common/comm/inet.h"

namespace {

const unsigned k_snmp_values[] = {1, 2, 3, 4, 5, 6, 16, 17, 18, 19};

camera_test::snmpd_peer &bench_snmpd() {
    static std::vector<camera_test::camera_snmp_value> values;
    static std::vector<std::string> texts;
    static std::unique_ptr<camera_test::snmpd_peer> peer;
    static std::once_flag once;
    std::call_once(once, [] {
        for (unsigned n : k_snmp_values) texts.push_back("value number " + std::to_string(n));
        for (size_t i = 0; i < texts.size(); ++i)
            values.push_back({k_snmp_values[i], "string", texts[i].c_str()});
        peer = std::make_unique<camera_test::snmpd_peer>("bench", values, false);
    });
    return *peer;
}

std::vector<std::string> bench_snmp_oids() {
    std::vector<std::string> oids;
    for (unsigned n : k_snmp_values) oids.push_back(".1.3.6.1.4.1.39165.1." + std::to_string(n) + ".0");
    return oids;
}

void BM_SnmpCameraGet_Codec(benchmark::State &state) {
    camera_test::snmpd_peer &peer = bench_snmpd();
    if (!peer.ok()) {
        state.SkipWithError("snmpd did not start");
        return;
    }
    static std::once_flag once;
    std::call_once(once, [] {
        bench_comm::library_once();
        (void)inet_path_kind("udp/", nullptr);
        comm_device_register_transport(&comm_transport_inet);
    });
    const std::string path = "inet:udp/127.0.0.1/" + std::to_string(peer.port());
    comm_device_t ch;
    comm_device_init(&ch);
    auto q = std::make_unique<snmp_msg_t>();
    auto a = std::make_unique<snmp_msg_t>();
    if (comm_device_create(&ch, path.c_str()) != 0 || comm_device_open(&ch, path.c_str(), 0) != 0) {
        state.SkipWithError("channel open failed");
        comm_device_destroy(&ch);
        return;
    }
    const std::vector<std::string> oids = bench_snmp_oids();
    uint8_t request[576], answer[576];
    uint8_t id = 0;
    for (auto _ : state) {
        // As the driver does for every request: build, encode, exchange, decode, release.
        std::memset(q.get(), 0, sizeof *q);
        std::strcpy(q->community, "bench");
        q->version = SNMP_VERSION_1;
        q->pdu_type = SNMP_PDU_GET;
        q->request_id = id++;
        for (const std::string &text : oids) {
            snmp_binding_t *b = &q->bindings[q->binding_count++];
            snmp_value_from_text(text.c_str() + 1, SNMP_SYNTAX_OID, b); // no leading "."
            b->name = b->value.oid;
            b->syntax = SNMP_SYNTAX_NULL;
        }
        ber_buf_t out = {request, sizeof request};
        if (snmp_msg_encode(q.get(), &out) != SNMP_OK) {
            state.SkipWithError("request failed");
            break;
        }
        // Up to 5 attempts of 2000 ms, as the driver (and net-snmp's session below) makes them;
        // a late answer to an earlier request is passed over.
        bool answered = false;
        for (int attempt = 0; attempt < 5 && !answered; ++attempt) {
            uint32_t n = uint32_t(out.p - request);
            if (comm_device_write(&ch, &n, request, 2000) != 0) continue;
            n = sizeof answer;
            (void)comm_device_read(&ch, &n, answer, 2000);
            if (n == 0) continue;
            ber_buf_t in = {answer, n};
            uint32_t index = 0;
            answered = snmp_msg_decode(&in, a.get(), &index) == SNMP_OK &&
                       a->request_id == q->request_id && a->binding_count == 10;
            if (!answered) snmp_msg_release(a.get());
        }
        if (!answered) {
            state.SkipWithError("answer refused");
            break;
        }
        benchmark::DoNotOptimize(a->bindings[9].value.octets.length);
        snmp_msg_release(a.get());
    }
    comm_device_destroy(&ch);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnmpCameraGet_Codec)->UseRealTime();

void BM_SnmpCameraGet_NetSnmp(benchmark::State &state) {
    camera_test::snmpd_peer &peer = bench_snmpd();
    void *session = peer.ok() ? bench_netsnmp_open(peer.port(), "bench") : nullptr;
    if (session == nullptr) {
        state.SkipWithError("net-snmp session failed");
        return;
    }
    const std::vector<std::string> oids = bench_snmp_oids();
    for (auto _ : state) {
        if (bench_netsnmp_get(session, oids) != 10) {
            state.SkipWithError("answer refused");
            break;
        }
    }
    bench_netsnmp_close(session);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnmpCameraGet_NetSnmp)->UseRealTime();

} // namespace
