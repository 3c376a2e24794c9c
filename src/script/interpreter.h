#pragma once

// The script program object: takes a source text, runs it over the registry's vocabulary and keeps the
// result of the last run and a record of its last error.

#include "core/object.h"
#include "core/variant.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TScriptRegistry;
namespace script {
struct Program;
class Machine;
struct ExternalRef;
struct Call;
} // namespace script

// Where and why the last run failed. Position is the 1-based character offset in the source (0 for none).
struct TScriptError {
    std::string description;
    int position = 0;
    void Clear() {
        description.clear();
        position = 0;
    }
    bool Empty() const { return description.empty(); }
};

// Raised by a run that fails; the program's LastError() holds the same description and position.
class EScriptRunError : public std::runtime_error {
public:
    EScriptRunError(const std::string& description, int position)
        : std::runtime_error(description), position_(position) {}
    int Position() const { return position_; }

private:
    int position_;
};

// Bounds that keep a script from taking the program down with it.
struct TScriptLimits {
    size_t maxSourceLength = 1u << 20;  // characters of one script (each token costs memory while parsing)
    uint64_t maxSteps = 50'000'000;     // loop iterations and calls of the script's own routines
    int maxDepth = 200;                 // nested calls of the script's routines
    size_t maxStackBytes = 512u << 10;  // machine stack a run may use (worker threads have 1 MB or more)
    size_t maxTextLength = 64u << 20;   // one text value
    uint64_t maxTextTotal = 1ull << 30; // text bytes a run may produce altogether
    int64_t maxMillis = 120'000;        // wall-clock time of one run, library calls included
    size_t maxArrayLength = 1u << 22;   // elements of one array
    size_t maxScriptObjects = 1u << 20; // objects a run may hand to the interpreter
};

class TScriptInterpreter {
public:
    // Asked for an identifier that neither the language nor the registry knows. Returns true and sets the
    // value when it knows the name.
    using UnknownIdentifierHook = std::function<bool(std::string_view name, Variant& value)>;

    explicit TScriptInterpreter(const TScriptRegistry& registry);
    ~TScriptInterpreter();
    TScriptInterpreter(const TScriptInterpreter&) = delete;
    TScriptInterpreter& operator=(const TScriptInterpreter&) = delete;

    const TScriptRegistry& Registry() const { return registry_; }
    void SetSource(std::string source);
    const std::string& Source() const { return source_; }
    // Parses (once per distinct text, cached) and runs the source. Throws EScriptRunError on failure.
    void Run();
    const Variant& Result() const { return result_; }
    const TScriptError& LastError() const { return lastError_; }

    void SetUnknownIdentifierHook(UnknownIdentifierHook hook) { hook_ = std::move(hook); }
    // A flag another thread may raise: a running script stops at its next loop step or call with an error.
    // nullptr removes it. The flag counts as raised when it is not zero.
    void SetCancelFlag(const std::atomic<bool>* cancel);
    void SetCancelFlag(const std::atomic<int>* cancel);
    void SetCancelFlag(const std::atomic<uint8_t>* cancel);
    bool CancelRequested() const {
        return (cancelBool_ && cancelBool_->load(std::memory_order_relaxed)) ||
               (cancelInt_ && cancelInt_->load(std::memory_order_relaxed) != 0) ||
               (cancelByte_ && cancelByte_->load(std::memory_order_relaxed) != 0);
    }
    void SetLimits(const TScriptLimits& limits) { limits_ = limits; }
    const TScriptLimits& Limits() const { return limits_; }

    // Takes ownership of an object made for the script (see NewScriptObject) until this program is freed.
    Variant Adopt(std::unique_ptr<TObject> object);
    // The program running on this thread, nullptr outside a run.
    static TScriptInterpreter* Running();

    // Number of distinct source texts parsed by this process (the parse cache's size).
    static size_t CachedPrograms();

private:
    friend class script::Machine;
    friend struct script::ExternalRef;
    friend struct script::Call;
    const TScriptRegistry& registry_;
    std::string source_;
    Variant result_;
    TScriptError lastError_;
    UnknownIdentifierHook hook_;
    const std::atomic<bool>* cancelBool_ = nullptr;
    const std::atomic<int>* cancelInt_ = nullptr;
    const std::atomic<uint8_t>* cancelByte_ = nullptr;
    TScriptLimits limits_;
    std::vector<std::unique_ptr<TObject>> adopted_;
};
