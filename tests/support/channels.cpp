#include "channels.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "common/sys/error.h"

namespace vqx_test {

::testing::AssertionResult start_channels(std::initializer_list<const comm_transport_t *> rows) {
    if (int rc = comm_device_library_init(); rc != 0)
        return ::testing::AssertionFailure() << "comm_device_library_init gave " << rc;
    for (const comm_transport_t *row : rows)
        if (int rc = comm_device_register_transport(row); rc != 0)
            return ::testing::AssertionFailure()
                   << "registering " << (row && row->prefix ? row->prefix : "?") << " gave " << rc;
    return ::testing::AssertionSuccess();
}

int channel::open(const std::string &path) {
    int rc = comm_device_create(&dev, path.c_str());
    return rc ? rc : comm_device_open(&dev, path.c_str(), 0);
}

uint16_t free_loopback_port(int type) {
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        close(fd);
        return 0;
    }
    close(fd);
    return ntohs(a.sin_port);
}

::testing::AssertionResult open_at_free_port(comm_device_t *dev, const std::string &prefix,
                                             int type, uint16_t *port) {
    int rc = SYS_WSAEADDRINUSE;
    for (int attempt = 0; attempt < 20 && rc == SYS_WSAEADDRINUSE; attempt++) {
        *port = free_loopback_port(type);
        if (*port == 0) return ::testing::AssertionFailure() << "no free loopback port";
        std::string path = prefix + "127.0.0.1/" + std::to_string(*port);
        comm_device_destroy(dev);
        comm_device_init(dev);
        if (int c = comm_device_create(dev, path.c_str()); c != 0)
            return ::testing::AssertionFailure() << "creating " << path << " gave " << c;
        rc = comm_device_open(dev, path.c_str(), 0);
    }
    if (rc != 0) return ::testing::AssertionFailure() << "opening " << prefix << " gave " << rc;
    return ::testing::AssertionSuccess();
}

int connect_loopback(int type, uint16_t port, bool *connected, uint16_t *local_port) {
    int fd = socket(AF_INET, type, 0);
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    *connected = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0;
    socklen_t len = sizeof(a);
    a.sin_port = 0;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    *local_port = ntohs(a.sin_port);
    return fd;
}

} // namespace vqx_test
