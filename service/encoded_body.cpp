/*
 * Prepares the two forms in which a body can be sent, plain and gzip, with a short digest of the
 * plain text. EncodedBody::of hashes and compresses the text first and takes it over last. Its
 * result is a shared pointer to const, so many readers can hold one body.
 */
#include "encoded_body.h"

#include <stdexcept>

#include <openssl/sha.h>
#include <zlib.h>

namespace service {

std::string gzipped(std::string_view bytes) {
    z_stream z{};
    // 15 window bits plus 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib could not start");
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can take
    // everything; any result but Z_STREAM_END counts as failure.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END) throw std::runtime_error("zlib could not compress");
    return out;
}

std::string digestOf(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // 8 of the 32 digest bytes give 16 hex characters.
    for (int i = 0; i < 8; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::shared_ptr<const EncodedBody> EncodedBody::of(std::string plain) {
    auto body = std::make_shared<EncodedBody>();
    body->tag = digestOf(plain);
    body->gzip = gzipped(plain);
    // An empty text also ends up without a gzip form, as the header and trailer alone outweigh it.
    if (body->gzip.size() >= plain.size()) body->gzip.clear();
    body->plain = std::move(plain);
    return body;
}

}  // namespace service
