#include "core/options.h"

#include "core/date_utils.h"
#include "core/encoding.h"
#include "core/secret_store.h"

TOptions* GlobalOptions = nullptr;

// The registered default read as the type a reader asks for; a default that is no such value gives fallback.
template <typename T>
T TCustomOptions::defaultAs(std::string_view key, T (Variant::*convert)() const, T fallback) const {
    const Variant def = GetDefault(key);
    try {
        return def.isEmpty() ? fallback : (def.*convert)();
    } catch (const EVariantError&) {
        return fallback;
    }
}

TCustomOptions::TCustomOptions(TIniKeyStore* store, bool registerDefaults, std::string rootPath)
    : store_(store), rootPath_(std::move(rootPath)) {
    if (!rootPath_.empty() && rootPath_.back() != '\\') rootPath_ += '\\';
    if (registerDefaults) TCustomOptions::RegisterDefaults();
}

TCustomOptions::~TCustomOptions() = default;

void TCustomOptions::RegisterDefault(std::string_view key, const Variant& value) {
    std::string upper = AnsiUpperCase(key);
    if (auto it = index_.find(upper); it != index_.end()) {
        defaults_[it->second].second->Value = value;
        return;
    }
    index_.emplace(std::move(upper), defaults_.size());
    defaults_.emplace_back(std::string(key), std::make_unique<TStoredItemWrapper>(value));
}

Variant TCustomOptions::GetDefault(std::string_view key) const {
    auto it = index_.find(AnsiUpperCase(key));
    return it == index_.end() ? Variant() : defaults_[it->second].second->Value;
}

std::vector<std::string> TCustomOptions::RegisteredKeys() const {
    std::vector<std::string> keys;
    keys.reserve(defaults_.size());
    for (const auto& d : defaults_)
        keys.push_back(d.first);
    return keys;
}

void TCustomOptions::ProtectKey(std::string_view key) {
    protectedKeys_.emplace_back(key);
}

bool TCustomOptions::isProtected(std::string_view key) const {
    for (const auto& k : protectedKeys_)
        if (AnsiSameText(k, key)) return true;
    return false;
}

std::string TCustomOptions::ReadString(std::string_view key) const {
    auto v = store_->ReadValue(fullPath(key));
    if (!v) return GetDefault(key).asString();
    return isProtected(key) ? UnprotectSecret(*v) : *v;
}

void TCustomOptions::WriteString(std::string_view key, std::string_view value) {
    store_->WriteValue(fullPath(key), isProtected(key) ? ProtectSecret(value) : std::string(value));
}

int32_t TCustomOptions::ReadInteger(std::string_view key) const {
    const int32_t def = defaultAs(key, &Variant::asInteger, 0);
    return store_->ReadInteger(fullPath(key), def);
}

void TCustomOptions::WriteInteger(std::string_view key, int32_t value) {
    store_->WriteInteger(fullPath(key), value);
}

bool TCustomOptions::ReadBool(std::string_view key) const {
    const bool def = defaultAs(key, &Variant::asBoolean, false);
    return store_->ReadBool(fullPath(key), def);
}

void TCustomOptions::WriteBool(std::string_view key, bool value) {
    store_->WriteBool(fullPath(key), value);
}

double TCustomOptions::ReadDateTime(std::string_view key) const {
    const double def = defaultAs(key, &Variant::asDouble, 0.0);
    auto v = store_->ReadValue(fullPath(key));
    int64_t seconds = 0;
    if (!v || !ParseIniInteger(*v, seconds)) return v ? UnixToDateTime(DateTimeToUnix(def)) : def;
    return UnixToDateTime(seconds);
}

void TCustomOptions::WriteDateTime(std::string_view key, double value) {
    store_->WriteValue(fullPath(key), std::to_string(DateTimeToUnix(value)));
}

void TCustomOptions::Reload() {
    store_->Reload();
    TIniKeyStore& settings = store_->StoreFor(rootPath_ + "*");
    if (&settings != store_) settings.Reload();
}

TOptions::TOptions(TIniKeyStore* store, bool registerDefaults, std::string rootPath)
    : TCustomOptions(store, false, std::move(rootPath)) {
    ProtectKey("Network\\ProxyPass");
    if (registerDefaults) RegisterDefaults();
}

void TOptions::RegisterDefaults() {
    const std::string update(kUpdateServer), site(kWebSite);
    RegisterDefault("Network\\Proxy", "IE");
    RegisterDefault("Interface\\CloseToTray", false);
    RegisterDefault("Interface\\MinimizeToTray", false);
    RegisterDefault("Interface\\AlwaysInTray", false);
    RegisterDefault("Interface\\TrayRestoreDblClick", true);
    RegisterDefault("Interface\\OneInstance", true);
    RegisterDefault("Interface\\FormatPhones", true);
    RegisterDefault("Message\\ClearAfterSend", true);
    RegisterDefault("Message\\ClearOnlyText", false);
    RegisterDefault("Message\\SignatureDelimiter", "\\n");
    RegisterDefault("Message\\Signature", "");
    RegisterDefault("Message\\MaxSubjectsCount", 30);
    RegisterDefault("Message\\MaxSignaturesCount", 30);
    RegisterDefault("Message\\MaxPhoneHistoryCount", 100);
    RegisterDefault("Message\\SaveOnExit", true);
    RegisterDefault("Message\\AddToHistory", true);
    RegisterDefault("Message\\ClearHistoryOnExit", false);
    RegisterDefault("Message\\ErrorMsgToHistory", false);
    RegisterDefault("Send\\CheckDelivery", true);
    RegisterDefault("Send\\MaxChecksDelivery", 20);
    RegisterDefault("Send\\LogSend", false);
    RegisterDefault("Send\\CheckDeliveryDelay", 1000);
    RegisterDefault("Send\\CheckDeliveryDelta", 1000);
    RegisterDefault("Send\\AutoCloseDispSuccess", false);
    RegisterDefault("Update\\AutoCheckUpdate", true);
    RegisterDefault("Update\\UpdatePeriod", 1);
    RegisterDefault("Update\\URL", update + "/version.xml");
    RegisterDefault("Update\\AutoCheckUpdateGates", true);
    RegisterDefault("Update\\UpdateGatesPeriod", 1);
    RegisterDefault("Update\\GatesURL", update + "/gates.xml");
    RegisterDefault("Update\\ForceUpdateCheckGates", false);
    RegisterDefault("General\\FirstRunDone", false);
    RegisterDefault("General\\HelpURL", site + "/help.html");
    RegisterDefault("General\\HomeURL", site + "/");
    RegisterDefault("General\\ForumURL", site + "/forum.html");
    RegisterDefault("General\\FeedbackURL", site + "/feedback.html");
    RegisterDefault("Stats\\LogStats", true);
    RegisterDefault("Stats\\SendStatsToServer", true);
    RegisterDefault("Stats\\PostURL", update + "/poststats/");
}
