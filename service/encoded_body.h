// Bodies that are sent often and change seldom (the shop page's files, its catalogue), kept
// ready as they are and gzip-compressed, so no request compresses them again.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace service {

struct EncodedBody {
    std::string plain;
    std::string gzip;  // empty when compressing would not make it smaller
    // Strong tag of the content, without quotes; the compressed form adds "-gz".
    std::string tag;

    static std::shared_ptr<const EncodedBody> of(std::string plain);
};

// The gzip stream (RFC 1952) of the bytes.
std::string gzipped(std::string_view bytes);

// A short hex digest of the bytes: the same bytes always give the same text.
std::string digestOf(std::string_view bytes);

}  // namespace service
