// The HTTP face of the service: which paths reach which call, and JSON bodies for every error.
#pragma once

#include <string>

#include <httplib.h>

#include "api.h"
#include "connection_watch.h"
#include "email_codes.h"
#include "shop_page.h"

namespace service {

struct RouteOptions {
    // Behind a reverse proxy every request comes from the proxy; the client's address is then
    // the last entry of X-Forwarded-For, which the proxy appends.
    bool behindProxy = false;
    std::size_t maxBodyBytes = 32 * 1024 * 1024;
    // Where `publish` puts the desktop installer and its version file.
    std::string releases = "releases";
    // Cuts connections that send their requests too slowly; none in tests of the routes alone.
    ConnectionWatch* watch = nullptr;
};

struct Services {
    Api& api;
    ShopPage& shop;
    EmailCodes& codes;
};

void installRoutes(httplib::Server& server, Services services, const RouteOptions& options);

}  // namespace service
