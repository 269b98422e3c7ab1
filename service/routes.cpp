// Routes: /api/<call>, /shop, /version.json and /download/ for the shop at the root, the same
// under /s/<shop> for each shop of a shared deployment.
#include "routes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "connection_watch.h"
#include "encoded_body.h"
#include "releases.h"
#include "web_files.h"

namespace service {

namespace {

constexpr std::size_t maxOrderBytes = 64 * 1024;
constexpr std::size_t maxCodeBytes = 4 * 1024;
// Setup and connect carry only a password or a device name.
constexpr std::size_t maxSmallBytes = 4 * 1024;
// Reading and dropping a refused body this large costs little, and lets a client that sent a
// slightly too large sync read its answer.
constexpr std::size_t maxDroppedBytes = 33 * 1024 * 1024;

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

std::string peerOf(const httplib::Request& req) {
    return ConnectionWatch::peerOf(req.remote_addr, req.remote_port);
}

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

bool jsonBody(const httplib::Request& req) {
    std::string type = req.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ')
        type.pop_back();
    for (char& c : type)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return type == "application/json";
}

// Whether the browser says the request comes from a page of this very host. Behind a proxy the
// host the browser used is the one the proxy passes on.
bool sameOrigin(const httplib::Request& req, bool behindProxy) {
    const std::string origin = req.get_header_value("Origin");
    const auto scheme = origin.find("://");
    if (scheme == std::string::npos) return false;
    const std::string forwarded = behindProxy ? req.get_header_value("X-Forwarded-Host") : "";
    const std::string host = forwarded.empty() ? req.get_header_value("Host") : forwarded;
    return !host.empty() && origin.compare(scheme + 3, std::string::npos, host) == 0;
}

// Answers, then ends the connection: what is left of the request's body must not be taken for
// the next request.
void closeAfter(const httplib::Request& req, httplib::Response& res, const ApiResponse& response,
                ConnectionWatch* watch) {
    res.status = response.status;
    res.set_header("Connection", "close");
    auto body = std::make_shared<const std::string>(response.body);
    res.set_content_provider(
        body->size(), "application/json",
        [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, length);
        },
        // Called once the answer is written.
        [watch, peer = peerOf(req)](bool) {
            if (watch) watch->cut(peer);
        });
}

std::optional<std::uint64_t> declaredLength(const httplib::Request& req) {
    if (!req.has_header("Content-Length")) return std::nullopt;
    return req.get_header_value<std::uint64_t>("Content-Length");
}

// Refuses a request whose body was not read. A body of up to maxDroppedBytes is read and
// dropped, never kept, so the client gets its answer on a connection that stays usable; a
// larger one ends the connection.
void refuse(const httplib::Request& req, httplib::Response& res,
            const httplib::ContentReader* reader, ConnectionWatch* watch,
            const ApiResponse& response) {
    const auto declared = declaredLength(req);
    bool dropped = false;
    if (reader && (!declared || *declared <= maxDroppedBytes)) {
        std::size_t seen = 0;
        dropped = (*reader)([&](const char*, std::size_t size) {
            seen += size;
            return seen <= maxDroppedBytes;
        });
    }
    if (dropped)
        reply(res, response);
    else
        closeAfter(req, res, response, watch);
}

// The body, kept only up to `cap` bytes however it is sent, with or without a length; none (and
// the refusal in res) when it is larger.
std::optional<std::string> readBody(const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& reader, std::size_t cap,
                                    ConnectionWatch* watch,
                                    const std::string& tooLargeText = statusText(413)) {
    const ApiResponse tooLarge{413, errorBody(tooLargeText)};
    if (const auto declared = declaredLength(req); declared && *declared > cap) {
        refuse(req, res, &reader, watch, tooLarge);
        return std::nullopt;
    }
    std::string body;
    bool over = false;
    const bool whole = reader([&](const char* data, std::size_t size) {
        over = body.size() + size > cap;
        if (!over) body.append(data, size);
        return !over;
    });
    if (!whole) {
        closeAfter(req, res, over ? tooLarge : ApiResponse{400, errorBody(statusText(400))}, watch);
        return std::nullopt;
    }
    if (watch) watch->busy(peerOf(req));
    return body;
}

// Whether the client takes gzip: named in Accept-Encoding (or "*") without q=0.
bool acceptsGzip(const httplib::Request& req) {
    std::istringstream list(req.get_header_value("Accept-Encoding"));
    std::string item;
    while (std::getline(list, item, ',')) {
        std::string name = item.substr(0, item.find(';'));
        std::erase(name, ' ');
        for (char& ch : name)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        if (name != "gzip" && name != "x-gzip" && name != "*") continue;
        const auto q = item.find("q=");
        if (q == std::string::npos || std::strtod(item.c_str() + q + 2, nullptr) > 0) return true;
    }
    return false;
}

// Whether If-None-Match names the tag (quoted, weak or strong alike) or is "*".
bool knownTo(const httplib::Request& req, const std::string& tag) {
    const std::string wanted = req.get_header_value("If-None-Match");
    if (wanted.find_first_not_of(" *") == std::string::npos && wanted.find('*') != wanted.npos)
        return true;
    return wanted.find("\"" + tag + "\"") != std::string::npos;
}

// Sends the body compressed when the client takes gzip, with its tag; 304 when the client has
// it already. The body is handed over as it is, so the library compresses nothing again.
void sendEncoded(const httplib::Request& req, httplib::Response& res,
                 std::shared_ptr<const EncodedBody> body, const char* type) {
    const bool gzip = !body->gzip.empty() && acceptsGzip(req);
    const std::string tag = body->tag + (gzip ? "-gz" : "");
    res.set_header("Vary", "Accept-Encoding");
    res.set_header("ETag", "\"" + tag + "\"");
    // Either form's tag stands for the same content.
    if (knownTo(req, body->tag) || knownTo(req, body->tag + "-gz")) {
        res.status = 304;
        return;
    }
    if (gzip) res.set_header("Content-Encoding", "gzip");
    const std::string& bytes = gzip ? body->gzip : body->plain;
    res.set_content_provider(
        bytes.size(), type,
        [body, &bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(bytes.data() + offset, length);
        });
}

// The page's files, each compressed once.
std::shared_ptr<const EncodedBody> pageFile(const std::string& name) {
    static const auto files = [] {
        std::map<std::string, std::shared_ptr<const EncodedBody>> all;
        for (const char* known : {"index.html", "shop.css", "shop.js", "icon.svg"})
            all[known] = EncodedBody::of(std::string(webFile(known)->bytes));
        return all;
    }();
    return files.at(name);
}

void webPage(const httplib::Request& req, httplib::Response& res, const std::string& name) {
    pageHeaders(res);
    // Asked again each time, answered 304 while the service runs the same page.
    res.set_header("Cache-Control", "no-cache");
    sendEncoded(req, res, pageFile(name), webFile(name)->type);
}

void installShop(httplib::Server& server, ShopPage& shop, const RouteOptions& options) {
    const std::string root = shopRoot;
    server.Get(root + "shop", [](const httplib::Request& req, httplib::Response& res) {
        webPage(req, res, "index.html");
    });
    // The page's files are addressed relative to ".../shop", so "/shop/" must not show it.
    server.Get(root + "shop/", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect(req.path.substr(0, req.path.size() - 1));
    });
    server.Get(root + R"(shop/(shop\.js|shop\.css|icon\.svg))",
               [](const httplib::Request& req, httplib::Response& res) {
                   webPage(req, res, req.matches[2].str());
               });
    server.Get(root + R"(shop/catalogue\.json)",
               [&shop](const httplib::Request& req, httplib::Response& res) {
                   const CatalogueAnswer answer = shop.catalogue(shopOf(req));
                   // Stock and prices change with syncs: asked again each time, answered 304
                   // while the catalogue stays the same.
                   res.set_header("Cache-Control", "no-cache");
                   res.set_header("X-Content-Type-Options", "nosniff");
                   if (answer.page)
                       sendEncoded(req, res, answer.page, "application/json");
                   else
                       reply(res, answer.failure);
               });
    // The large photo at .../photo/<id>, the small one at .../photo/<id>/small.
    server.Get(root + R"(shop/photo/([0-9]{1,18})(/small)?)",
               [&shop](const httplib::Request& req, httplib::Response& res) {
                   const bool small = req.matches[3].matched;
                   const auto photo = shop.photo(shopOf(req), std::stoll(req.matches[2].str()),
                                                 small ? PhotoSize::Small : PhotoSize::Large);
                   if (!photo) {
                       reply(res, {404, errorBody("Not found")});
                       return;
                   }
                   const std::string tag = photo->version + (small ? "-small" : "");
                   res.set_header("ETag", "\"" + tag + "\"");
                   // The page asks with the photo's version, so such an address never changes
                   // its picture and may be kept; any other asks again soon.
                   res.set_header("Cache-Control", req.get_param_value("v") == photo->version
                                                       ? "public, max-age=31536000, immutable"
                                                       : "public, max-age=60");
                   res.set_header("X-Content-Type-Options", "nosniff");
                   if (knownTo(req, tag)) {
                       res.status = 304;
                       return;
                   }
                   auto jpeg = photo->jpeg;
                   res.set_content_provider(
                       jpeg->size(), "image/jpeg",
                       [jpeg](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                           return sink.write(jpeg->data() + offset, length);
                       });
               });
    server.Post(root + "shop/order", [&shop, options](const httplib::Request& req,
                                                      httplib::Response& res,
                                                      const httplib::ContentReader& reader) {
        // Another site could make its visitors' browsers post a form or a text/plain body
        // here; a JSON body from the page's own origin cannot be sent that way.
        if (!jsonBody(req)) {
            refuse(req, res, &reader, options.watch, {415, errorBody("Send the order as JSON.")});
            return;
        }
        if (!sameOrigin(req, options.behindProxy)) {
            refuse(req, res, &reader, options.watch,
                   {403, errorBody("Orders are taken only from the shop's own page.")});
            return;
        }
        const auto body =
            readBody(req, res, reader, maxOrderBytes, options.watch, "The order is too large.");
        if (!body) return;
        reply(res, shop.order(shopOf(req), *body, clientAddress(req, options.behindProxy)));
    });
}

void installCodes(httplib::Server& server, EmailCodes& codes, const RouteOptions& options) {
    server.Post(std::string(shopRoot) + "api/otp/(send|check)",
                [&codes, options](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& reader) {
                    const auto body = readBody(req, res, reader, maxCodeBytes, options.watch);
                    if (!body) return;
                    const std::string shop = shopOf(req);
                    reply(res,
                          req.matches[2].str() == "send"
                              ? codes.send(shop, *body, clientAddress(req, options.behindProxy))
                              : codes.check(shop, *body));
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
    server.Get(
        std::string(shopRoot) + R"(download/ZELMAR-Setup\.exe)",
        [folder, watch = options.watch](const httplib::Request& req, httplib::Response& res) {
            // The file stays open for the whole download, so a release published
            // meanwhile replaces it for later downloads only.
            std::shared_ptr<std::FILE> file(std::fopen((folder / installerFile).c_str(), "rb"),
                                            [](std::FILE* f) {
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
                [file, watch, peer = peerOf(req)](std::size_t offset, std::size_t length,
                                                  httplib::DataSink& sink) {
                    // A long download is not a stalled one while it moves.
                    if (watch) watch->progress(peer);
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
    const auto request = [options](const httplib::Request& req) {
        ApiRequest out;
        out.method = req.method;
        out.shop = shopOf(req);
        out.call = req.matches[2].str();
        out.authorization = req.get_header_value("Authorization");
        out.client = clientAddress(req, options.behindProxy);
        return out;
    };
    server.Get(pattern, [&api, request](const httplib::Request& req, httplib::Response& res) {
        reply(res, api.handle(request(req)));
    });
    // The method and the key are checked from the headers, so a body is only read, and only a
    // sync's large one, for a device that holds the shop's password.
    const auto withBody = [&api, request, options](const httplib::Request& req,
                                                   httplib::Response& res,
                                                   const httplib::ContentReader& reader) {
        ApiRequest call = request(req);
        if (const auto refusal = api.admit(call)) {
            refuse(req, res, &reader, options.watch, *refusal);
            return;
        }
        auto body =
            readBody(req, res, reader, call.call == "sync" ? options.maxBodyBytes : maxSmallBytes,
                     options.watch);
        if (!body) return;
        call.body = std::move(*body);
        reply(res, api.handle(call));
    };
    server.Post(pattern, withBody);
    server.Put(pattern, withBody);
    server.Delete(pattern, withBody);
    // Any other request with a body is refused before a byte of it is kept.
    ConnectionWatch* watch = options.watch;
    const auto unknown = [watch](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& reader) {
        refuse(req, res, &reader, watch, {404, errorBody(statusText(404))});
    };
    server.Post(".*", unknown);
    server.Put(".*", unknown);
    server.Patch(".*", unknown);
    server.Delete(".*", unknown);
    server.set_pre_routing_handler([watch](const httplib::Request& req, httplib::Response& res) {
        const bool hasBody = req.has_header("Transfer-Encoding") ||
                             req.get_header_value<std::uint64_t>("Content-Length") > 0;
        if (hasBody && (req.method == "GET" || req.method == "HEAD" || req.method == "OPTIONS")) {
            closeAfter(req, res, {400, errorBody(statusText(400))}, watch);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Without a body the request is complete once its headers are in.
        if (watch && !hasBody) watch->busy(peerOf(req));
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_post_routing_handler([watch](const httplib::Request& req, httplib::Response&) {
        if (watch) watch->progress(peerOf(req));
    });
    server.set_payload_max_length(options.maxBodyBytes);
    // Whatever httplib refuses by itself (unknown path, too large) still answers JSON.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty() && !res.content_provider_)
            res.set_content(errorBody(statusText(res.status)), "application/json");
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.set_content(errorBody(statusText(500)), "application/json");
        });
}

}  // namespace service
