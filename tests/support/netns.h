// Network namespaces for tests whose peers listen on fixed ports (a module's services below
// 1024): the test program runs itself again inside a namespace of its own, where it has a
// loopback of its own and may bind those ports, and the inner run does the scenario.
#pragma once

#include <string>
#include <vector>

namespace vqx_test {

// The words that run a command in a network namespace of its own, tried in order: as an
// ordinary user (root inside it), and, where the kernel refuses user namespaces to a
// container, a network namespace alone for root. Empty when neither works.
std::vector<std::string> netns_unshare();

// Brings the namespace's loopback up: 0 or the errno value.
int netns_loopback_up();

// Runs this test program again through `way` (netns_unshare) with the environment variable
// NAME=VALUE (`env`) and the tests of `filter`; waits (bounded) for its end. The exit status,
// -1 when it did not end in time (it is killed then), and its output in *output.
int netns_run_self(const std::vector<std::string> &way, const std::string &env,
                   const std::string &filter, std::string *output);

} // namespace vqx_test
