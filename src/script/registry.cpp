#include "script/registry.h"

#include "core/encoding.h"
#include "script/interpreter.h"

namespace {

std::string key(std::string_view name) {
    return AnsiUpperCase(name);
}

} // namespace

void TScriptRegistry::clearMemberCache() {
    std::lock_guard lock(memberCacheMutex_);
    memberCache_.clear();
}

int TScriptClass::Depth() const {
    int depth = 0;
    for (const TScriptClass* c = parent_; c; c = c->parent_)
        ++depth;
    return depth;
}

TScriptRegistry::TScriptRegistry() = default;
TScriptRegistry::~TScriptRegistry() = default;

TScriptClass& TScriptRegistry::AddClass(std::string_view unit, std::string_view name, std::string_view parent,
                                        TScriptClass::InstanceCheck check) {
    ++generation_;
    clearMemberCache();
    if (auto it = classByName_.find(key(name)); it != classByName_.end()) return *it->second;
    const TScriptClass* parentClass = nullptr;
    if (!parent.empty()) parentClass = &classNamed(parent);
    classes_.push_back(std::make_unique<TScriptClass>(std::string(unit), std::string(name), parentClass, check));
    TScriptClass* cls = classes_.back().get();
    classByName_[key(name)] = cls;
    return *cls;
}

TScriptClass& TScriptRegistry::classNamed(std::string_view cls) {
    auto it = classByName_.find(key(cls));
    if (it == classByName_.end()) throw EScriptError("script class '" + std::string(cls) + "' is not registered");
    return *it->second;
}

void TScriptRegistry::addMember(std::string_view cls, std::string_view name, TScriptEntryKind kind,
                                std::vector<uint16_t> argTypes, uint16_t resultType, TScriptCallback call) {
    TScriptClass& owner = classNamed(cls);
    auto entry = std::make_unique<TScriptEntry>();
    entry->name = std::string(name);
    entry->kind = kind;
    entry->owner = &owner;
    entry->unit = owner.Unit();
    entry->argTypes = std::move(argTypes);
    entry->resultType = resultType;
    entry->call = std::move(call);
    owner.members_[{key(name), kind}] = std::move(entry);
    ++generation_;
    clearMemberCache();
}

void TScriptRegistry::AddMethod(std::string_view cls, std::string_view name, std::vector<uint16_t> argTypes,
                                uint16_t resultType, TScriptCallback call) {
    addMember(cls, name, TScriptEntryKind::Method, std::move(argTypes), resultType, std::move(call));
}

void TScriptRegistry::AddGet(std::string_view cls, std::string_view name, uint16_t resultType, TScriptCallback call) {
    addMember(cls, name, TScriptEntryKind::Get, {}, resultType, std::move(call));
}

void TScriptRegistry::AddSet(std::string_view cls, std::string_view name, uint16_t valueType, TScriptCallback call) {
    addMember(cls, name, TScriptEntryKind::Set, {}, valueType, std::move(call));
}

void TScriptRegistry::AddIndexedGet(std::string_view cls, std::string_view name, std::vector<uint16_t> indexTypes,
                                    uint16_t resultType, TScriptCallback call) {
    addMember(cls, name, TScriptEntryKind::IndexedGet, std::move(indexTypes), resultType, std::move(call));
}

void TScriptRegistry::AddIndexedSet(std::string_view cls, std::string_view name, std::vector<uint16_t> indexTypes,
                                    uint16_t valueType, TScriptCallback call) {
    addMember(cls, name, TScriptEntryKind::IndexedSet, std::move(indexTypes), valueType, std::move(call));
}

void TScriptRegistry::AddDefaultGet(std::string_view cls, std::vector<uint16_t> indexTypes, uint16_t resultType,
                                    TScriptCallback call) {
    addMember(cls, "", TScriptEntryKind::DefaultGet, std::move(indexTypes), resultType, std::move(call));
}

void TScriptRegistry::AddDefaultSet(std::string_view cls, std::vector<uint16_t> indexTypes, uint16_t valueType,
                                    TScriptCallback call) {
    addMember(cls, "", TScriptEntryKind::DefaultSet, std::move(indexTypes), valueType, std::move(call));
}

void TScriptRegistry::AddFunction(std::string_view unit, std::string_view name, std::vector<uint16_t> argTypes,
                                  uint16_t resultType, TScriptCallback call) {
    auto entry = std::make_unique<TScriptEntry>();
    entry->name = std::string(name);
    entry->kind = TScriptEntryKind::Function;
    entry->unit = std::string(unit);
    entry->argTypes = std::move(argTypes);
    entry->resultType = resultType;
    entry->call = std::move(call);
    functions_[key(name)] = std::move(entry);
    ++generation_;
    clearMemberCache();
}

void TScriptRegistry::AddConst(std::string_view unit, std::string_view name, Variant value) {
    auto entry = std::make_unique<TScriptEntry>();
    entry->name = std::string(name);
    entry->kind = TScriptEntryKind::Constant;
    entry->unit = std::string(unit);
    entry->resultType = value.type();
    entry->value = std::move(value);
    constants_[key(name)] = std::move(entry);
    ++generation_;
    clearMemberCache();
}

const TScriptClass* TScriptRegistry::FindClass(std::string_view name) const {
    auto it = classByName_.find(key(name));
    return it == classByName_.end() ? nullptr : it->second;
}

const TScriptEntry* TScriptRegistry::FindFunction(std::string_view name) const {
    auto it = functions_.find(key(name));
    return it == functions_.end() ? nullptr : it->second.get();
}

const TScriptEntry* TScriptRegistry::FindConst(std::string_view name) const {
    auto it = constants_.find(key(name));
    return it == constants_.end() ? nullptr : it->second.get();
}

const TScriptEntry* TScriptRegistry::FindMember(const TObject* obj, std::string_view name,
                                                TScriptEntryKind kind) const {
    return FindMemberByKey(obj, key(name), kind);
}

const TScriptEntry* TScriptRegistry::FindMemberByKey(const TObject* obj, const std::string& upperName,
                                                     TScriptEntryKind kind) const {
    if (!obj) return nullptr;
    MemberKey key{std::type_index(typeid(*obj)), kind, upperName};
    {
        std::lock_guard lock(memberCacheMutex_);
        if (auto it = memberCache_.find(key); it != memberCache_.end()) return it->second;
    }
    const TScriptEntry* found = searchMember(obj, upperName, kind);
    std::lock_guard lock(memberCacheMutex_);
    // Scripts choose the names, so the cache starts over rather than grow without end.
    if (memberCache_.size() >= 4096) memberCache_.clear();
    memberCache_.emplace(std::move(key), found);
    return found;
}

const TScriptEntry* TScriptRegistry::searchMember(const TObject* obj, const std::string& upperName,
                                                  TScriptEntryKind kind) const {
    const std::pair<std::string, TScriptEntryKind> k{upperName, kind};
    const TScriptEntry* best = nullptr;
    int bestDepth = -1;
    // Later registrations win between classes of equal depth: a module that names a derived class without
    // its parent still overrides the base's member.
    for (const auto& cls : classes_) {
        auto it = cls->members_.find(k);
        if (it == cls->members_.end() || !cls->IsInstance(obj)) continue;
        int depth = cls->Depth();
        if (depth >= bestDepth) {
            best = it->second.get();
            bestDepth = depth;
        }
    }
    return best;
}

const TScriptClass* TScriptRegistry::FindClassOf(const TObject* obj) const {
    const TScriptClass* best = nullptr;
    for (const auto& cls : classes_)
        if (cls->IsInstance(obj) && (!best || cls->Depth() >= best->Depth())) best = cls.get();
    return best;
}

TScriptRegistry& ScriptRegistry() {
    static TScriptRegistry registry;
    return registry;
}

Variant NewScriptObject(std::unique_ptr<TObject> object) {
    TScriptInterpreter* running = TScriptInterpreter::Running();
    if (!running) throw EScriptError("a script object can only be made while a script runs");
    return running->Adopt(std::move(object));
}
