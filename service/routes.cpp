// Routes: /api/<call> for the shop at the root, /s/<shop>/api/<call> for each shop of a shared
// deployment.
#include "routes.h"

namespace service {

namespace {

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

}  // namespace

void installRoutes(httplib::Server& server, Api& api, const RouteOptions& options) {
    const std::string pattern = R"(/(?:s/([A-Za-z0-9_-]{1,64})/)?api/(status|setup|connect|sync))";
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
