// The HTTP face of the service: which paths reach which call, and JSON bodies for every error.
#pragma once

#include <httplib.h>

#include "api.h"

namespace service {

struct RouteOptions {
    // Behind a reverse proxy every request comes from the proxy; the client's address is then
    // the last entry of X-Forwarded-For, which the proxy appends.
    bool behindProxy = false;
    std::size_t maxBodyBytes = 32 * 1024 * 1024;
};

void installRoutes(httplib::Server& server, Api& api, const RouteOptions& options);

}  // namespace service
