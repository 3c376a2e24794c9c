#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// Secrets kept in settings files (the proxy password) are stored encrypted for the current user:
// AES-256-GCM under a random key in a file that only the user can read, kept apart from the settings.
// Secret texts are never logged; error messages never contain them.

class ESecretError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key file: $XDG_DATA_HOME/Zelnoria/secret.key (or ~/.local/share/...), unless set otherwise.
std::filesystem::path SecretKeyFile();
void SetSecretKeyFile(const std::filesystem::path& file);

// The stored form of a secret: a marked, base64-encoded ciphertext; an empty secret stays empty.
// Raises ESecretError when the key cannot be read or created.
std::string ProtectSecret(std::string_view plain);
// The secret from its stored form. A value without the mark is a plain value written by hand or by an
// older version and is returned as it is; a protected value that does not open (other user, lost key)
// reads as empty.
std::string UnprotectSecret(std::string_view stored);
bool IsProtectedSecret(std::string_view stored);
