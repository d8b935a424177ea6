/*
 * Runs SNMP version-1 GET requests through net-snmp's single-session calls and counts the
 * variables answered. Opening yields an opaque handle, which each get borrows and close releases.
 */
#include "bench_snmp_netsnmp.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <mutex>

void *bench_netsnmp_open(uint16_t port, const std::string &community) {
    static std::once_flag once;
    std::call_once(once, [] {
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_LOAD_HOST_FILES, 1);
        init_snmp("vqx_bench");
    });
    netsnmp_session s;
    snmp_sess_init(&s);
    const std::string peer = "udp:127.0.0.1:" + std::to_string(port);
    // The library copies these strings while opening, so the local peer text need not outlive this
    // call.
    s.peername = const_cast<char *>(peer.c_str());
    s.version = SNMP_VERSION_1;
    s.community = reinterpret_cast<u_char *>(const_cast<char *>(community.c_str()));
    s.community_len = community.size();
    s.timeout = 2000000; // microseconds, as the camera driver's 2000 ms
    // Four retries after the first send make five tries, about 10 s without an answer.
    s.retries = 4;
    return snmp_sess_open(&s);
}

int bench_netsnmp_get(void *session, const std::vector<std::string> &oids) {
    netsnmp_pdu *pdu = snmp_pdu_create(SNMP_MSG_GET);
    for (const std::string &text : oids) {
        oid name[MAX_OID_LEN];
        // Capacity on entry, parsed length on return, so it is reset for each OID.
        size_t length = MAX_OID_LEN;
        if (read_objid(text.c_str(), name, &length) == 0) {
            // Still owned here; sending hands the request to the library, leaving only the
            // response to free.
            snmp_free_pdu(pdu);
            return -1;
        }
        snmp_add_null_var(pdu, name, length);
    }
    netsnmp_pdu *response = nullptr;
    const int status = snmp_sess_synch_response(session, pdu, &response);
    int count = -1;
    if (status == STAT_SUCCESS && response != nullptr && response->errstat == SNMP_ERR_NOERROR) {
        count = 0;
        for (netsnmp_variable_list *v = response->variables; v != nullptr; v = v->next_variable)
            ++count;
    }
    if (response != nullptr) snmp_free_pdu(response);
    return count;
}

void bench_netsnmp_close(void *session) {
    if (session != nullptr) snmp_sess_close(session);
}
