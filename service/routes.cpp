// Routes: /api/<call>, /shop, /version.json and /download/ for the shop at the root, the same
// under /s/<shop> for each shop of a shared deployment.
#include "routes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "releases.h"
#include "web_files.h"

namespace service {

namespace {

constexpr std::size_t maxOrderBytes = 64 * 1024;
constexpr std::size_t maxCodeBytes = 4 * 1024;

std::string clientAddress(const httplib::Request& req, bool behindProxy) {
    if (behindProxy) {
        const std::string forwarded = req.get_header_value("X-Forwarded-For");
        if (!forwarded.empty()) {
            const auto comma = forwarded.rfind(',');
            std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
            const auto first = last.find_first_not_of(' ');
            return first == std::string::npos ? req.remote_addr : last.substr(first);
        }
    }
    return req.remote_addr;
}

std::string statusText(int status) {
    switch (status) {
        case 400:
            return "The request is not valid.";
        case 404:
            return "Not found";
        case 405:
            return "This call does not take that method.";
        case 413:
            return "The request is too large.";
        case 414:
            return "The address is too long.";
        default:
            return "The sync server had a problem. Try again later.";
    }
}

const char* const shopRoot = R"(/(?:s/([A-Za-z0-9_-]{1,64})/)?)";

std::string shopOf(const httplib::Request& req) {
    return req.matches[1].matched ? req.matches[1].str() : std::string();
}

void reply(httplib::Response& res, const ApiResponse& response) {
    res.status = response.status;
    res.set_content(response.body, "application/json");
}

// The page's files may only load from the service itself and never run inline script, so a
// product text that slipped through as markup still could not act.
void pageHeaders(httplib::Response& res) {
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                   "connect-src 'self'; base-uri 'none'; form-action 'none'; "
                   "frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "same-origin");
}

void webPage(httplib::Response& res, const char* name) {
    const WebFile* file = webFile(name);
    pageHeaders(res);
    res.set_header("Cache-Control", "no-cache");
    res.set_content(std::string(file->bytes), file->type);
}

void installShop(httplib::Server& server, ShopPage& shop, const RouteOptions& options) {
    const std::string root = shopRoot;
    server.Get(root + "shop",
               [](const httplib::Request&, httplib::Response& res) { webPage(res, "index.html"); });
    // The page's files are addressed relative to ".../shop", so "/shop/" must not show it.
    server.Get(root + "shop/", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect(req.path.substr(0, req.path.size() - 1));
    });
    server.Get(root + R"(shop/(shop\.js|shop\.css|icon\.svg))",
               [](const httplib::Request& req, httplib::Response& res) {
                   webPage(res, req.matches[2].str().c_str());
               });
    server.Get(root + R"(shop/catalogue\.json)",
               [&shop](const httplib::Request& req, httplib::Response& res) {
                   reply(res, shop.catalogue(shopOf(req)));
                   // Stock and prices change with every sync.
                   res.set_header("Cache-Control", "no-cache");
               });
    server.Get(root + R"(shop/photo/([0-9]{1,18}))",
               [&shop](const httplib::Request& req, httplib::Response& res) {
                   const auto photo = shop.photo(shopOf(req), std::stoll(req.matches[2].str()));
                   if (!photo) {
                       reply(res, {404, errorBody("Not found")});
                       return;
                   }
                   const std::string tag = "\"" + photo->version + "\"";
                   res.set_header("ETag", tag);
                   // The page asks with the photo's version, so such an address never changes
                   // its picture and may be kept; any other asks again soon.
                   res.set_header("Cache-Control", req.get_param_value("v") == photo->version
                                                       ? "public, max-age=31536000, immutable"
                                                       : "public, max-age=60");
                   res.set_header("X-Content-Type-Options", "nosniff");
                   if (req.get_header_value("If-None-Match") == tag) {
                       res.status = 304;
                       return;
                   }
                   res.set_content(photo->jpeg, "image/jpeg");
               });
    server.Post(
        root + "shop/order", [&shop, options](const httplib::Request& req, httplib::Response& res) {
            if (req.body.size() > maxOrderBytes) {
                reply(res, {413, errorBody("The order is too large.")});
                return;
            }
            reply(res, shop.order(shopOf(req), req.body, clientAddress(req, options.behindProxy)));
        });
}

void installCodes(httplib::Server& server, EmailCodes& codes, const RouteOptions& options) {
    server.Post(std::string(shopRoot) + "api/otp/(send|check)",
                [&codes, options](const httplib::Request& req, httplib::Response& res) {
                    if (req.body.size() > maxCodeBytes) {
                        reply(res, {413, errorBody(statusText(413))});
                        return;
                    }
                    const std::string shop = shopOf(req);
                    reply(res,
                          req.matches[2].str() == "send"
                              ? codes.send(shop, req.body, clientAddress(req, options.behindProxy))
                              : codes.check(shop, req.body));
                });
}

void installReleases(httplib::Server& server, const RouteOptions& options) {
    const std::filesystem::path folder = options.releases;
    server.Get(std::string(shopRoot) + R"(version\.json)",
               [folder](const httplib::Request&, httplib::Response& res) {
                   // Devices must see a new release at their next check.
                   res.set_header("Cache-Control", "no-store, max-age=0");
                   std::ifstream in(folder / versionFile, std::ios::binary);
                   if (!in) {
                       reply(res, {404, errorBody("No release is published yet.")});
                       return;
                   }
                   std::ostringstream text;
                   text << in.rdbuf();
                   res.set_content(text.str(), "application/json");
               });
    server.Get(std::string(shopRoot) + R"(download/ZELMAR-Setup\.exe)",
               [folder](const httplib::Request&, httplib::Response& res) {
                   // The file stays open for the whole download, so a release published
                   // meanwhile replaces it for later downloads only.
                   std::shared_ptr<std::FILE> file(
                       std::fopen((folder / installerFile).c_str(), "rb"), [](std::FILE* f) {
                           if (f) std::fclose(f);
                       });
                   if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
                       reply(res, {404, errorBody("No release is published yet.")});
                       return;
                   }
                   const long size = std::ftell(file.get());
                   std::rewind(file.get());
                   res.set_header("Cache-Control", "no-cache");
                   res.set_header("Content-Disposition", "attachment; filename=ZELMAR-Setup.exe");
                   res.set_content_provider(
                       static_cast<std::size_t>(size), "application/octet-stream",
                       [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                           char buffer[1 << 16];
                           if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0)
                               return false;
                           const std::size_t n =
                               std::fread(buffer, 1, std::min(length, sizeof buffer), file.get());
                           if (n == 0) return false;
                           return sink.write(buffer, n);
                       });
               });
}

}  // namespace

void installRoutes(httplib::Server& server, Services services, const RouteOptions& options) {
    installShop(server, services.shop, options);
    installCodes(server, services.codes, options);
    installReleases(server, options);
    Api& api = services.api;
    const std::string pattern = std::string(shopRoot) + "api/(status|setup|connect|sync)";
    const auto handler = [&api, options](const httplib::Request& req, httplib::Response& res) {
        ApiRequest request;
        request.method = req.method;
        request.shop = req.matches[1].matched ? req.matches[1].str() : std::string();
        request.call = req.matches[2].str();
        request.authorization = req.get_header_value("Authorization");
        request.body = req.body;
        request.client = clientAddress(req, options.behindProxy);
        const ApiResponse response = api.handle(request);
        res.status = response.status;
        res.set_content(response.body, "application/json");
    };
    server.Get(pattern, handler);
    server.Post(pattern, handler);
    server.Put(pattern, handler);
    server.Delete(pattern, handler);
    server.set_payload_max_length(options.maxBodyBytes);
    // Whatever httplib refuses by itself (unknown path, too large) still answers JSON.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(errorBody(statusText(res.status)), "application/json");
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.set_content(errorBody(statusText(500)), "application/json");
        });
}

}  // namespace service
