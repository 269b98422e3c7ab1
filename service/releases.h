// Desktop releases in the service's releases folder: `publish` puts the installer there with its
// version file, and the service serves both as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace service {

inline constexpr const char* installerFile = "ZELMAR-Setup.exe";
inline constexpr const char* versionFile = "version.json";

struct Release {
    std::string installer;  // path of the file to publish
    std::int64_t build = 0;
    std::optional<std::string> version;
    std::optional<std::string> notes;
};

// Copies the installer into the folder (made when missing) and then writes the version file with
// the installer's SHA-256, each through a temporary file renamed into place, so a reader sees the
// old release or the new one, never half of one. The message of what failed, or none.
std::optional<std::string> publishRelease(const std::string& folder, const Release& release);

}  // namespace service
