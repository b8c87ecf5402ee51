// Reachability from the interface list and the resolver.
#include "platform_linux/network/Reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace fennec {
namespace platform {

namespace {

// Holds the one override that the three queries consult. It starts as an empty function, which
// tests as false, so the real answers are given until setReachabilityOverride() stores something.
ReachabilityOverride& overrideAnswer()
{
    static ReachabilityOverride answer;
    return answer;
}

bool isLinkLocal(const sockaddr* address)
{
    if (address->sa_family == AF_INET) {
        const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
        return (ip & 0xFFFF0000u) == 0xA9FE0000u; // 169.254/16
    }
    const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    return IN6_IS_ADDR_LINKLOCAL(&ip);
}

bool isLoopback(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
    return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
}

// Whether a running, non-loopback interface has an address; `routable` asks for one that
// is not link-local.
bool hasInterfaceAddress(bool routable)
{
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (struct ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        const sockaddr* address = entry->ifa_addr;
        // An interface can be listed without an address, and others carry link-layer addresses;
        // these tests keep both away from the IPv4 and IPv6 casts.
        if (address == nullptr || (address->sa_family != AF_INET && address->sa_family != AF_INET6))
            continue;
        const unsigned int flags = entry->ifa_flags;
        if ((flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0 || (flags & IFF_LOOPBACK) != 0)
            continue;
        if (isLoopback(address) || (routable && isLinkLocal(address)))
            continue;
        found = true;
    }
    freeifaddrs(list);
    return found;
}

} // namespace

void setReachabilityOverride(ReachabilityOverride answer)
{
    overrideAnswer() = std::move(answer);
}

Reachability internetReachability()
{
    if (overrideAnswer())
        return overrideAnswer()(ReachabilityTarget::Internet, std::string());
    return hasInterfaceAddress(true) ? Reachability::ViaWiFi : Reachability::NotReachable;
}

Reachability localWiFiReachability()
{
    if (overrideAnswer())
        return overrideAnswer()(ReachabilityTarget::LocalWiFi, std::string());
    return hasInterfaceAddress(false) ? Reachability::ViaWiFi : Reachability::NotReachable;
}

Reachability hostReachability(const std::string& hostName)
{
    if (overrideAnswer())
        return overrideAnswer()(ReachabilityTarget::Host, hostName);
    if (hostName.empty())
        return Reachability::NotReachable;
    // The zeroed hints leave the family open, so IPv4 and IPv6 results both come back; asking for
    // SOCK_STREAM keeps an address from being repeated per socket type.
    struct addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* results = nullptr;
    if (getaddrinfo(hostName.c_str(), nullptr, &hints, &results) != 0)
        return Reachability::NotReachable;
    // One loopback result is enough: such a host can be reached with no network at all, so the
    // interfaces are not consulted.
    bool local = false;
    for (struct addrinfo* entry = results; entry != nullptr; entry = entry->ai_next)
        local = local || isLoopback(entry->ai_addr);
    freeaddrinfo(results);
    if (local)
        return Reachability::ViaWiFi;
    // A name may resolve from the local hosts file, so resolving alone proves no connection; the
    // interfaces decide.
    return internetReachability();
}

} // namespace platform
} // namespace fennec
