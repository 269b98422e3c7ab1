// The files of the customers' shop page, built into the service from service/web/.
#pragma once

#include <string_view>

namespace service {

struct WebFile {
    std::string_view bytes;
    const char* type;
};

// The file of that name ("index.html", "shop.js", "shop.css", "icon.svg"), or null.
const WebFile* webFile(std::string_view name);

}  // namespace service
