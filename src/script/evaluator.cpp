#include "script/evaluator.h"

#include "core/encoding.h"
#include "script/registry.h"

#include "script/library.h"
#include "script/script_classes.h"

#include <mutex>

void EnsureScriptLibraryRegistered() {
    static std::once_flag once;
    std::call_once(once, [] {
        TScriptRegistry& registry = ScriptRegistry();
        RegisterScriptLibrary(registry);
        RegisterScriptClasses(registry);
    });
}

TEvalutor::TEvalutor() {
    EnsureScriptLibraryRegistered();
    variables_ = std::make_unique<TPropList>();
    program_ = std::make_unique<TScriptInterpreter>(ScriptRegistry());
    TPropList* vars = variables_.get();
    program_->SetUnknownIdentifierHook([vars](std::string_view name, Variant& value) {
        const TItemWrapper* item = vars->Find(name);
        if (!item) return false;
        value = item->isObject ? Variant::Object(item->object) : item->value;
        return true;
    });
}

TEvalutor::~TEvalutor() = default;

void TEvalutor::AddObject(std::string_view name, TObject* object) {
    variables_->SetValue(name, Variant::Object(object));
}

Variant TEvalutor::Evaluate(const std::string& text) {
    if (text.empty()) return Variant();
    if (text.size() < 5 || !AnsiSameText(std::string_view(text).substr(0, 5), "eval(")) return Variant(text);
    std::string script = text.size() > 5 ? text.substr(5, text.size() - 6) : std::string();
    try {
        program_->SetSource(std::move(script));
        program_->Run();
    } catch (const std::exception&) {
        const TScriptError& e = program_->LastError();
        throw EEvalException(fromUtf8("Ошибка парсинга  (") + e.description + "): " + std::to_string(e.position));
    }
    Variant result = program_->Result();
    if (result.isNull()) return Variant();
    return result;
}
