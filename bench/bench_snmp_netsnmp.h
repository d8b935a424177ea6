// net-snmp's synchronous client for bench_snmp.cpp, apart from it: net-snmp's headers define
// names (SNMP_VERSION_1, ...) that the codec's header defines too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A version-1 session to 127.0.0.1:port; NULL when it cannot be opened.
void *bench_netsnmp_open(uint16_t port, const std::string &community);
// One GetRequest of the OIDs (dotted texts) and its answer: the number of bindings answered,
// -1 on failure.
int bench_netsnmp_get(void *session, const std::vector<std::string> &oids);
void bench_netsnmp_close(void *session);
