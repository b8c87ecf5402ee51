// A port on 127.0.0.1 where nothing listens, for tests of connections that are refused.
#ifndef FENNEC_TESTS_SUPPORT_NETWORK_CLOSEDPORT_H
#define FENNEC_TESTS_SUPPORT_NETWORK_CLOSEDPORT_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fennec_test {

// The kernel's choice of a free port: bound, never listened on, then closed.
inline int closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace fennec_test

#endif
