// Whether the machine can reach the network, asked once per query (nothing is watched in the
// background). A desktop has no cellular link: a usable connection is reported as Wi-Fi.
#ifndef PLATFORM_LINUX_NETWORK_REACHABILITY_H
#define PLATFORM_LINUX_NETWORK_REACHABILITY_H

#include <functional>
#include <string>

namespace fennec {
namespace platform {

enum class Reachability
{
    NotReachable,
    ViaWiFi,
    ViaWWAN,
};

enum class ReachabilityTarget
{
    Internet,
    LocalWiFi,
    Host,
};

// An interface that is up and running with an address other than the loopback one: the
// local network. The internet is reachable when such an interface has a routable address
// (not link-local).
Reachability internetReachability();
Reachability localWiFiReachability();
// The host name resolves, and either names this machine or the internet is reachable.
Reachability hostReachability(const std::string& hostName);

// Replaces every answer (the host name is given for Host targets); an empty function
// restores the real answers. Tests use it to give the answers a device would.
typedef std::function<Reachability(ReachabilityTarget, const std::string& hostName)> ReachabilityOverride;
void setReachabilityOverride(ReachabilityOverride answer);

} // namespace platform
} // namespace fennec

#endif
