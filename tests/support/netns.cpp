// Network namespaces for tests with peers on fixed ports.
#include "netns.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "peers.h"

namespace vqx_test {

// Each way is tried by running "true" through it; the first that exits with 0 within 10 s is
// returned without that word.
std::vector<std::string> netns_unshare() {
    const std::vector<std::vector<std::string>> ways = {
        {"unshare", "--user", "--map-root-user", "--net"}, {"unshare", "--net"}};
    for (const auto &way : ways) {
        std::vector<std::string> probe = way;
        probe.push_back("true");
        child_process p(probe, true);
        if (p.ok() && p.wait_exit(10000) == 0) return way;
    }
    return {};
}

int netns_loopback_up() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return errno;
    ifreq r{};
    std::snprintf(r.ifr_name, sizeof r.ifr_name, "%s", "lo");
    int rc = ::ioctl(fd, SIOCGIFFLAGS, &r);
    if (rc == 0) {
        // The flags were read first so that the others survive this write.
        r.ifr_flags = short(r.ifr_flags | IFF_UP | IFF_RUNNING);
        rc = ::ioctl(fd, SIOCSIFFLAGS, &r);
    }
    // errno is saved before the close, which may change it.
    const int e = rc == 0 ? 0 : errno;
    ::close(fd);
    return e;
}

int netns_run_self(const std::vector<std::string> &way, const std::string &env,
                   const std::string &filter, std::string *output) {
    std::error_code ec;
    // The link is resolved here because in the child /proc/self/exe would name unshare or env
    // instead of the test program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) {
        *output = "no /proc/self/exe: " + ec.message();
        return -1;
    }
    std::vector<std::string> argv = way;
    // env sets the variable for the inner run alone, leaving this process unchanged.
    argv.insert(argv.end(), {"env", env, self, "--gtest_filter=" + filter});
    child_process child(argv, true);
    if (!child.ok()) {
        *output = "the namespace's program did not start";
        return -1;
    }
    (void)child.wait_for_output(" ran. (", 120000);
    // The wait above ends at gtest's closing summary or after 120 s; the exit then gets 20 s more.
    const int status = child.wait_exit(20000);
    if (status < 0) child.kill();
    *output = child.output();
    return status;
}

} // namespace vqx_test
