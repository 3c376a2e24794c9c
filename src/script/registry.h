#pragma once

// The vocabulary that scripts see: classes, their members, free functions and constants. The library
// registers everything here once, on the first evaluator's creation; the interpreter looks names up here.
//
// Usage (inside a registration function such as RegisterScriptLibrary):
//
//     TScriptRegistry& r = registry;
//     r.AddClass<TPropList>("Dummy", "TPropList");
//     r.AddClass<TSMS>("Dummy", "TSMS", "TPropList");      // optional: parent makes it the more derived one
//     r.AddMethod("TPropList", "Exists", {varString}, varBoolean,
//                 [](TObject* self, std::span<Variant> args, Variant& result) {
//                     result = static_cast<TPropList*>(self)->Exists(args[0].asString());
//                 });
//     r.AddGet("TPropList", "Count", varInteger, [](TObject* self, std::span<Variant>, Variant& result) {
//         result = static_cast<TPropList*>(self)->Count();
//     });
//     r.AddIndexedGet("TPropList", "ItemsNamed", {varString}, varVariant, readNamed);   // obj.ItemsNamed['x']
//     r.AddIndexedSet("TPropList", "ItemsNamed", {varString}, varVariant, writeNamed);  // args: index..., value
//     r.AddDefaultGet("TPropList", {varAny}, varVariant, readNamed);                    // SMS['Phone']
//     r.AddDefaultSet("TPropList", {varAny}, varVariant, writeNamed);
//     r.AddFunction("Dummy", "Delete", {varString | varByRef, varInteger, varInteger}, varString,
//                   [](TObject*, std::span<Variant> args, Variant& result) {
//                       std::string s = args[0].asString();
//                       ... args[0] = s;   // a var argument: written back into the caller's variable
//                       result = s;
//                   });
//     r.AddConst("Dummy", "OneHour", Variant(1.0 / 24));
//
// A callback receives the object it is called on (nullptr for free functions; the object is known to be an
// instance of the class the member was registered for, or of a class derived from it), the arguments as
// variants (already evaluated, in order, exactly as many as registered types) and a place for the result
// (empty on entry). Only var arguments may be changed: the others can be a caller's variable lent to the
// call. It reports a failure by throwing: the exception's what() becomes the script error's
// description. Argument type codes are those of the variant: 0 any, 3 integer, 5 double, 11 boolean,
// 12 variant, 256 text; varByRef (16384) marks a var argument. The interpreter passes the values as they are;
// the callback converts them.
//
// Objects travel as Variant::Object(ptr) (type varObject) and never belong to the script. A callback that
// must hand the script a new object of its own (a TPoint or TRect record) wraps it with NewScriptObject,
// which gives it to the running interpreter to free. The interpreter's own arrays (open-array literals
// [a, b], "array of" variables) are Variant::ScriptArray values of type varScriptArray, beside the
// platform's variant arrays (Variant::Array, varArrayFlag).

#include "core/object.h"
#include "core/variant.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

using TScriptCallback = std::function<void(TObject* self, std::span<Variant> args, Variant& result)>;

// An error raised by a library entry; the interpreter turns any exception into a script error, this one is
// simply the usual choice.
class EScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TScriptEntryKind {
    Method,     // obj.Name or obj.Name(args)
    Get,        // obj.Name
    Set,        // obj.Name := value
    IndexedGet, // obj.Name[index, ...]
    IndexedSet, // obj.Name[index, ...] := value
    DefaultGet, // obj[index, ...]
    DefaultSet, // obj[index, ...] := value
    Function,   // Name or Name(args)
    Constant,   // Name
};

class TScriptClass;

struct TScriptEntry {
    std::string name;
    TScriptEntryKind kind = TScriptEntryKind::Function;
    std::string unit;                    // functions and constants
    const TScriptClass* owner = nullptr; // members
    // Types of the arguments; for Set kinds the index arguments only (the value comes last in the call).
    std::vector<uint16_t> argTypes;
    uint16_t resultType = varEmpty; // for Set kinds the type of the written value
    TScriptCallback call;
    Variant value; // constants

    int ArgCount() const { return static_cast<int>(argTypes.size()); }
    bool IsByRef(int i) const { return i < ArgCount() && (argTypes[static_cast<size_t>(i)] & varByRef) != 0; }
};

class TScriptClass {
public:
    using InstanceCheck = bool (*)(const TObject*);

    TScriptClass(std::string unit, std::string name, const TScriptClass* parent, InstanceCheck check)
        : unit_(std::move(unit)), name_(std::move(name)), parent_(parent), check_(check) {}

    const std::string& Unit() const { return unit_; }
    const std::string& Name() const { return name_; }
    const TScriptClass* Parent() const { return parent_; }
    // Number of registered ancestors: the deeper class wins when two classes match one object.
    int Depth() const;
    // True for instances of the C++ class the script class stands for and of every class derived from it.
    bool IsInstance(const TObject* obj) const { return obj && check_ && check_(obj); }

private:
    friend class TScriptRegistry;
    std::string unit_;
    std::string name_;
    const TScriptClass* parent_;
    InstanceCheck check_;
    // Members by upper-case name and kind.
    std::map<std::pair<std::string, TScriptEntryKind>, std::unique_ptr<TScriptEntry>> members_;
};

template <class T> bool IsScriptInstance(const TObject* obj) {
    return dynamic_cast<const T*>(obj) != nullptr;
}

class TScriptRegistry {
public:
    TScriptRegistry();
    ~TScriptRegistry();
    TScriptRegistry(const TScriptRegistry&) = delete;
    TScriptRegistry& operator=(const TScriptRegistry&) = delete;

    // Registering a class name again returns the class already registered (so two modules may both name it).
    TScriptClass& AddClass(std::string_view unit, std::string_view name, std::string_view parent,
                           TScriptClass::InstanceCheck check);
    template <class T>
    TScriptClass& AddClass(std::string_view unit, std::string_view name, std::string_view parent = {}) {
        return AddClass(unit, name, parent, &IsScriptInstance<T>);
    }

    // Members of a registered class (EScriptError when the class is unknown). Registering a name and kind
    // again replaces the earlier entry.
    void AddMethod(std::string_view cls, std::string_view name, std::vector<uint16_t> argTypes, uint16_t resultType,
                   TScriptCallback call);
    void AddGet(std::string_view cls, std::string_view name, uint16_t resultType, TScriptCallback call);
    void AddSet(std::string_view cls, std::string_view name, uint16_t valueType, TScriptCallback call);
    void AddIndexedGet(std::string_view cls, std::string_view name, std::vector<uint16_t> indexTypes,
                       uint16_t resultType, TScriptCallback call);
    void AddIndexedSet(std::string_view cls, std::string_view name, std::vector<uint16_t> indexTypes,
                       uint16_t valueType, TScriptCallback call);
    void AddDefaultGet(std::string_view cls, std::vector<uint16_t> indexTypes, uint16_t resultType,
                       TScriptCallback call);
    void AddDefaultSet(std::string_view cls, std::vector<uint16_t> indexTypes, uint16_t valueType,
                       TScriptCallback call);

    void AddFunction(std::string_view unit, std::string_view name, std::vector<uint16_t> argTypes, uint16_t resultType,
                     TScriptCallback call);
    void AddConst(std::string_view unit, std::string_view name, Variant value);

    // Look-ups, names without regard to case; nullptr when absent.
    const TScriptClass* FindClass(std::string_view name) const;
    const TScriptEntry* FindFunction(std::string_view name) const;
    const TScriptEntry* FindConst(std::string_view name) const;
    // The member of that kind for the object: the most derived registered class the object belongs to wins.
    // Default members are found with an empty name.
    const TScriptEntry* FindMember(const TObject* obj, std::string_view name, TScriptEntryKind kind) const;
    // The same with the name already in upper case (AnsiUpperCase), as the interpreter keeps it.
    const TScriptEntry* FindMemberByKey(const TObject* obj, const std::string& upperName, TScriptEntryKind kind) const;

    // The most derived registered class the object belongs to, nullptr for none.
    const TScriptClass* FindClassOf(const TObject* obj) const;

    // Bumped by every registration, so that caches of look-ups can tell when they are stale.
    uint64_t Generation() const { return generation_; }

private:
    TScriptClass& classNamed(std::string_view cls);
    void addMember(std::string_view cls, std::string_view name, TScriptEntryKind kind, std::vector<uint16_t> argTypes,
                   uint16_t resultType, TScriptCallback call);

    struct MemberKey {
        std::type_index type;
        TScriptEntryKind kind;
        std::string name;
        bool operator==(const MemberKey&) const = default;
    };
    struct MemberKeyHash {
        size_t operator()(const MemberKey& k) const {
            return k.type.hash_code() ^ (std::hash<std::string>()(k.name) * 31 + static_cast<size_t>(k.kind));
        }
    };
    void clearMemberCache();
    const TScriptEntry* searchMember(const TObject* obj, const std::string& upperName, TScriptEntryKind kind) const;

    std::vector<std::unique_ptr<TScriptClass>> classes_;
    // Look-ups by the object's dynamic type; emptied by every registration.
    mutable std::mutex memberCacheMutex_;
    mutable std::unordered_map<MemberKey, const TScriptEntry*, MemberKeyHash> memberCache_;
    std::map<std::string, TScriptClass*> classByName_;
    std::map<std::string, std::unique_ptr<TScriptEntry>> functions_;
    std::map<std::string, std::unique_ptr<TScriptEntry>> constants_;
    uint64_t generation_ = 1;
};

// The process-wide registry. Filled on the main thread before the first evaluation, read-only afterwards.
TScriptRegistry& ScriptRegistry();

// Hands a new object to the running interpreter, which frees it with the evaluator, and returns the
// reference for the script. Only valid inside a callback (EScriptError otherwise).
Variant NewScriptObject(std::unique_ptr<TObject> object);

// Registration hooks, each defined by the module that owns the names and called once, in this order, on the
// first evaluator's creation:
//   script/library.h        void RegisterScriptLibrary(TScriptRegistry&);  types module, library, TPropList
//   script/script_classes.h void RegisterScriptClasses(TScriptRegistry&);  TText, TPostData, THTTPClient, ...
