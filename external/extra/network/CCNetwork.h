// Whether the device is online and how, asked of the platform's reachability monitor once
// per query, and the one-call form of an HTTP request for scripts.
#ifndef FENNEC_EXTRA_NETWORK_CCNETWORK_H
#define FENNEC_EXTRA_NETWORK_CCNETWORK_H

#include "external/extra/network/CCHTTPRequest.h"

namespace fennec {
namespace extra {

enum
{
    kCCNetworkStatusNotReachable = 0,
    kCCNetworkStatusReachableViaWiFi = 1,
    kCCNetworkStatusReachableViaWWAN = 2,
};

class CCNetwork
{
public:
    static bool isLocalWiFiAvailable();
    static bool isInternetConnectionAvailable();
    static bool isHostNameReachable(const char* hostName);
    static int getInternetConnectionStatus();

    // Creates the request, starts it and returns it (autoreleased; it holds itself until it ends).
    static CCHTTPRequest* createHTTPRequest(CCHTTPRequestDelegate* delegate, const char* url,
                                            int method = kCCHTTPRequestMethodGET);
    static CCHTTPRequest* createHTTPRequestLua(int listener, const char* url, int method = kCCHTTPRequestMethodGET);
};

} // namespace extra
} // namespace fennec

#endif
