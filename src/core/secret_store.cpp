#include "core/secret_store.h"

#include <QByteArray>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr std::string_view kMark = "ZSEC1:";
constexpr size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;
constexpr unsigned char kAad[] = "Zelnoria secret v1";

using Key = std::array<unsigned char, kKeySize>;

std::mutex& keyMutex() {
    static std::mutex m;
    return m;
}

std::optional<std::filesystem::path>& keyFileOverride() {
    static std::optional<std::filesystem::path> p;
    return p;
}

std::optional<Key> readKey(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    Key key{};
    in.read(reinterpret_cast<char*>(key.data()), key.size());
    if (in.gcount() != static_cast<std::streamsize>(key.size())) return std::nullopt;
    return key;
}

// Creates the key file readable by the user alone; O_EXCL so two processes never write two keys.
bool createKey(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
#ifndef _WIN32
    ::chmod(file.parent_path().c_str(), 0700);
#endif
    Key key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return false;
#ifndef _WIN32
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok) ::unlink(file.c_str());
    return ok;
#else
    if (std::filesystem::exists(file, ec)) return false;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(key.data()), key.size());
    return static_cast<bool>(out);
#endif
}

std::optional<Key> loadKey(bool create) {
    std::lock_guard lock(keyMutex());
    const std::filesystem::path file = SecretKeyFile();
    if (auto key = readKey(file)) {
#ifndef _WIN32
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 077)) ::chmod(file.c_str(), 0600);
#endif
        return key;
    }
    if (!create) return std::nullopt;
    createKey(file);
    return readKey(file);
}

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

std::filesystem::path SecretKeyFile() {
    if (keyFileOverride()) return *keyFileOverride();
    std::filesystem::path base;
    if (const char* v = std::getenv("XDG_DATA_HOME"); v && *v) {
        base = v;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::filesystem::path(h) / ".local" / "share";
    } else if (const char* a = std::getenv("LOCALAPPDATA"); a && *a) {
        base = a;
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return base / "Zelnoria" / "secret.key";
}

void SetSecretKeyFile(const std::filesystem::path& file) {
    std::lock_guard lock(keyMutex());
    keyFileOverride() = file;
}

bool IsProtectedSecret(std::string_view stored) {
    return stored.substr(0, kMark.size()) == kMark;
}

std::string ProtectSecret(std::string_view plain) {
    if (plain.empty()) return {};
    auto key = loadKey(true);
    if (!key) throw ESecretError("cannot read or create the secret key file '" + SecretKeyFile().string() + "'");
    std::array<unsigned char, kNonceSize> nonce{};
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) throw ESecretError("no random bytes");
    QByteArray out(static_cast<qsizetype>(kNonceSize + plain.size() + kTagSize), '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    std::copy(nonce.begin(), nonce.end(), o);
    CipherCtx c;
    int len = 0, fin = 0;
    bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key->data(), nonce.data()) == 1 &&
              EVP_EncryptUpdate(c.ctx, nullptr, &len, kAad, sizeof(kAad) - 1) == 1 &&
              EVP_EncryptUpdate(c.ctx, o + kNonceSize, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(c.ctx, o + kNonceSize + len, &fin) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, o + kNonceSize + plain.size()) == 1;
    if (!ok) throw ESecretError("cannot encrypt a secret");
    return std::string(kMark) + out.toBase64().toStdString();
}

std::string UnprotectSecret(std::string_view stored) {
    if (!IsProtectedSecret(stored)) return std::string(stored);
    QByteArray raw = QByteArray::fromBase64(
        QByteArray(stored.data() + kMark.size(), static_cast<qsizetype>(stored.size() - kMark.size())));
    if (raw.size() < static_cast<qsizetype>(kNonceSize + kTagSize)) return {};
    auto key = loadKey(false);
    if (!key) return {};
    const auto* in = reinterpret_cast<const unsigned char*>(raw.constData());
    const int bodyLen = static_cast<int>(raw.size() - kNonceSize - kTagSize);
    std::string plain(static_cast<size_t>(bodyLen), '\0');
    std::array<unsigned char, kTagSize> tag{};
    std::copy(in + kNonceSize + bodyLen, in + raw.size(), tag.begin());
    CipherCtx c;
    int len = 0, fin = 0;
    bool ok =
        c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key->data(), in) == 1 &&
        EVP_DecryptUpdate(c.ctx, nullptr, &len, kAad, sizeof(kAad) - 1) == 1 &&
        EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, in + kNonceSize, bodyLen) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) == 1;
    if (!ok) return {};
    return plain;
}
