// Publishing a release: the installer first, then the version file that points devices at it.
#include "releases.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <nlohmann/json.hpp>

namespace service {

namespace {

namespace fs = std::filesystem;

std::string hex(const unsigned char* bytes, unsigned length) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Writes the bytes that `next` gives into `target` through a temporary file in the same folder,
// synced before the rename so that a crash leaves the old file or the new one.
template <typename Next>
std::optional<std::string> replaceFile(const fs::path& target, Next next) {
    // A target "a.json" is written as ".a.json.tmp" beside it; rename cannot move a file across
    // file systems.
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot write " + temporary.string() + ": " + std::strerror(errno);
    std::string chunk;
    bool good = true;
    // `next` fills the chunk and returns true while there is something to write; false ends the
    // file.
    while (good && next(chunk)) {
        std::size_t done = 0;
        while (done < chunk.size()) {
            // write may take only part of a chunk: if 40000 of 65536 bytes went out, the next call
            // starts at 40000 with 25536 left. A call interrupted by a signal is simply repeated.
            const ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                good = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    const int error = good ? 0 : errno;
    if (!good || ::fsync(fd) != 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return "cannot write " + temporary.string() + ": " + std::strerror(good ? errno : error);
    }
    ::close(fd);
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        // The reason is taken before unlink, which may change errno.
        const std::string why = std::strerror(errno);
        ::unlink(temporary.c_str());
        return "cannot replace " + target.string() + ": " + why;
    }
    return std::nullopt;
}

}  // namespace

// Hashes the installer while copying it, then writes the version file with that digest. The
// version file comes last, so devices are not pointed at a build whose installer could not be
// written. Returns the reason for a failure, or none.
std::optional<std::string> publishRelease(const std::string& folder, const Release& release) {
    if (release.build < 1) return "the build number must be 1 or more";
    // Opened before the folder is made, so a wrong installer path leaves no new folder behind.
    std::ifstream in(release.installer, std::ios::binary);
    if (!in) return "cannot read " + release.installer;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return "cannot make " + folder + ": " + ec.message();

    EVP_MD_CTX* sha = EVP_MD_CTX_new();
    EVP_DigestInit_ex(sha, EVP_sha256(), nullptr);
    bool readFailed = false;
    // The digest is fed the same chunks that are written, so one pass over the installer serves
    // both.
    auto copied = replaceFile(fs::path(folder) / installerFile, [&](std::string& chunk) {
        chunk.resize(1 << 16);
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read comes up short, and the one after it gives nothing, which ends the copy:
        // 150000 bytes arrive as 65536, 65536, 18928 and 0. Reaching the end does not set bad(); a
        // real read error does.
        chunk.resize(static_cast<std::size_t>(in.gcount()));
        if (in.bad()) {
            readFailed = true;
            return false;
        }
        EVP_DigestUpdate(sha, chunk.data(), chunk.size());
        return !chunk.empty();
    });
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // The digest is finished and its context freed before the results are looked at, so the
    // returns below need no cleanup.
    EVP_DigestFinal_ex(sha, digest, &length);
    EVP_MD_CTX_free(sha);
    if (copied) return copied;
    if (readFailed) return "cannot read " + release.installer;

    // The ordered type writes the keys in the order they are added here. Version and notes are
    // left out when not given.
    nlohmann::ordered_json version = nlohmann::ordered_json::object();
    version["build"] = release.build;
    if (release.version) version["version"] = *release.version;
    if (release.notes) version["notes"] = *release.notes;
    version["winSha256"] = hex(digest, length);
    bool written = false;
    const std::string text = version.dump(2) + "\n";
    // Hands over the whole text once; without the flag replaceFile would go on writing it.
    return replaceFile(fs::path(folder) / versionFile, [&](std::string& chunk) {
        if (written) return false;
        chunk = text;
        written = true;
        return true;
    });
}

}  // namespace service
