#pragma once

#include "core/ini_store.h"
#include "core/object.h"
#include "core/variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// One registered default: a text, an integer or a boolean.
class TStoredItemWrapper : public TObject {
public:
    explicit TStoredItemWrapper(Variant value) : Value(std::move(value)) {}
    Variant Value;
};

// Settings read and written by key ("Message\SaveOnExit") through a key store, each key under the root
// path. Every read falls back to the key's registered default (empty text, 0, false or 1899-12-30 for a
// key that was never registered) when the store holds no value for it or holds one of the wrong form.
class TCustomOptions : public TObject {
public:
    // The store must outlive the options. A true flag runs this class's RegisterDefaults, which registers
    // nothing; a derived class registers its own table from its constructor.
    TCustomOptions(TIniKeyStore* store, bool registerDefaults, std::string rootPath);
    ~TCustomOptions() override;
    TCustomOptions(const TCustomOptions&) = delete;
    TCustomOptions& operator=(const TCustomOptions&) = delete;

    virtual void RegisterDefaults() {}

    void RegisterDefault(std::string_view key, const Variant& value);
    Variant GetDefault(std::string_view key) const;
    // Registered keys in the order of registration.
    std::vector<std::string> RegisteredKeys() const;

    std::string ReadString(std::string_view key) const;
    void WriteString(std::string_view key, std::string_view value);
    int32_t ReadInteger(std::string_view key) const;
    void WriteInteger(std::string_view key, int32_t value);
    bool ReadBool(std::string_view key) const;
    void WriteBool(std::string_view key, bool value);
    // Date-times are days since 1899-12-30, stored as whole seconds since 1970-01-01 on the local clock.
    double ReadDateTime(std::string_view key) const;
    void WriteDateTime(std::string_view key, double value);

    // Re-reads the store and the store that serves the settings from disk.
    void Reload();

    TIniKeyStore* KeyStore() const { return store_; }
    const std::string& RootPath() const { return rootPath_; }

protected:
    // The key's value is kept encrypted (ProtectSecret) and handed out in the clear.
    void ProtectKey(std::string_view key);

private:
    std::string fullPath(std::string_view key) const { return rootPath_ + std::string(key); }
    bool isProtected(std::string_view key) const;
    template <typename T> T defaultAs(std::string_view key, T (Variant::*convert)() const, T fallback) const;

    TIniKeyStore* store_;
    std::string rootPath_;
    std::vector<std::pair<std::string, std::unique_ptr<TStoredItemWrapper>>> defaults_;
    std::unordered_map<std::string, size_t> index_; // upper-cased key -> position in defaults_
    std::vector<std::string> protectedKeys_;
};

// The program's settings with the table of keys and defaults.
class TOptions : public TCustomOptions {
public:
    TOptions(TIniKeyStore* store, bool registerDefaults = true, std::string rootPath = "Configuration\\");
    void RegisterDefaults() override;
};

// The one settings object, owned by whoever opened the profile (the main window, the command-line front).
extern TOptions* GlobalOptions;

// Where the URL defaults point. Only the paths after these are fixed by the program's protocol.
inline constexpr std::string_view kUpdateServer = "https://update.zelnoria.org";
inline constexpr std::string_view kWebSite = "https://zelnoria.org";

// Key names, for readers that prefer a constant to a literal.
namespace OptKey {
inline constexpr std::string_view NetworkProxy = "Network\\Proxy";
inline constexpr std::string_view NetworkProxyHost = "Network\\ProxyHost";
inline constexpr std::string_view NetworkProxyPort = "Network\\ProxyPort";
inline constexpr std::string_view NetworkProxyAuth = "Network\\ProxyAuth";
inline constexpr std::string_view NetworkProxyName = "Network\\ProxyName";
inline constexpr std::string_view NetworkProxyPass = "Network\\ProxyPass";
inline constexpr std::string_view InterfaceOneInstance = "Interface\\OneInstance";
inline constexpr std::string_view SendLogSend = "Send\\LogSend";
inline constexpr std::string_view GeneralFirstRunDone = "General\\FirstRunDone";
} // namespace OptKey
