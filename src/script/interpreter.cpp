#include "script/interpreter.h"

#include "script/registry.h"

namespace {
thread_local TScriptInterpreter* running = nullptr;
} // namespace

TScriptInterpreter::TScriptInterpreter(const TScriptRegistry& registry) : registry_(registry) {}
TScriptInterpreter::~TScriptInterpreter() = default;

void TScriptInterpreter::SetSource(std::string source) {
    source_ = std::move(source);
}

void TScriptInterpreter::Run() {
    lastError_.Clear();
    result_ = Variant();
    lastError_.description = "the interpreter is not built yet";
    throw EScriptRunError(lastError_.description, 0);
}

Variant TScriptInterpreter::Adopt(std::unique_ptr<TObject> object) {
    if (adopted_.size() >= limits_.maxScriptObjects) throw EScriptError("Too many objects made by the script");
    adopted_.push_back(std::move(object));
    return Variant::Object(adopted_.back().get());
}

TScriptInterpreter* TScriptInterpreter::Running() {
    return running;
}

size_t TScriptInterpreter::CachedPrograms() {
    return 0;
}

void TScriptInterpreter::SetCancelFlag(const std::atomic<bool>* cancel) {
    cancel_ = cancel ? std::function<bool()>([cancel] { return cancel->load(std::memory_order_relaxed); }) : nullptr;
}

void TScriptInterpreter::SetCancelFlag(const std::atomic<int>* cancel) {
    cancel_ =
        cancel ? std::function<bool()>([cancel] { return cancel->load(std::memory_order_relaxed) != 0; }) : nullptr;
}

void TScriptInterpreter::SetCancelFlag(const std::atomic<uint8_t>* cancel) {
    cancel_ =
        cancel ? std::function<bool()>([cancel] { return cancel->load(std::memory_order_relaxed) != 0; }) : nullptr;
}
