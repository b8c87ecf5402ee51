// Reachability answers mapped onto the status constants scripts know.
#include "external/extra/network/CCNetwork.h"

#include "platform_linux/network/Reachability.h"

namespace fennec {
namespace extra {

// Turns the platform's reachability answers into yes or no or a status constant, and creates and
// starts HTTP requests in one call. It keeps no state between calls.
bool CCNetwork::isLocalWiFiAvailable()
{
    return platform::localWiFiReachability() != platform::Reachability::NotReachable;
}

bool CCNetwork::isInternetConnectionAvailable()
{
    return platform::internetReachability() != platform::Reachability::NotReachable;
}

bool CCNetwork::isHostNameReachable(const char* hostName)
{
    return platform::hostReachability(hostName ? hostName : "") != platform::Reachability::NotReachable;
}

int CCNetwork::getInternetConnectionStatus()
{
    switch (platform::internetReachability()) {
    case platform::Reachability::ViaWiFi:
        return kCCNetworkStatusReachableViaWiFi;
    case platform::Reachability::ViaWWAN:
        return kCCNetworkStatusReachableViaWWAN;
    // Any answer other than the two above is reported as not reachable.
    default:
        return kCCNetworkStatusNotReachable;
    }
}

// The request has left the idle state on return, so headers, fields or a timeout can no longer be
// set; for those use createWithUrl() and start(). A POST made here has an empty body.
CCHTTPRequest* CCNetwork::createHTTPRequest(CCHTTPRequestDelegate* delegate, const char* url, int method)
{
    CCHTTPRequest* request = CCHTTPRequest::createWithUrl(delegate, url, method);
    request->start();
    return request;
}

CCHTTPRequest* CCNetwork::createHTTPRequestLua(int listener, const char* url, int method)
{
    CCHTTPRequest* request = CCHTTPRequest::createWithUrlLua(listener, url, method);
    request->start();
    return request;
}

} // namespace extra
} // namespace fennec
