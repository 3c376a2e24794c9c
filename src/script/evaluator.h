#pragma once

// The gate's view of scripting: a parameter value is literal text or eval(script); Evaluate tells which
// and runs the script with the gate's working objects as named variables.

#include "core/object.h"
#include "core/proplist.h"
#include "core/variant.h"
#include "script/interpreter.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// A failed evaluation. The message reads "Ошибка парсинга  (description): position".
class EEvalException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TEvalutor {
public:
    // The first evaluator of the process registers the script library.
    TEvalutor();
    ~TEvalutor();
    TEvalutor(const TEvalutor&) = delete;
    TEvalutor& operator=(const TEvalutor&) = delete;

    // Empty text gives the empty variant; text starting with "eval(" (any case) runs what lies between it
    // and the last character; anything else is returned as text unchanged. Throws EEvalException.
    Variant Evaluate(const std::string& text);
    // A variable the scripts see; a variable of the same name (any case) is replaced in place. Not owned.
    void AddObject(std::string_view name, TObject* object);

    // Another thread's cancel state: a running script stops at its next loop step with an error.
    template <class Flag> void SetCancelFlag(const Flag* cancel) { program_->SetCancelFlag(cancel); }
    TPropList& Variables() { return *variables_; }
    TScriptInterpreter& Program() { return *program_; }

private:
    std::unique_ptr<TPropList> variables_;
    std::unique_ptr<TScriptInterpreter> program_;
};

// Registers the library with the process-wide registry once; TEvalutor's constructor calls it.
void EnsureScriptLibraryRegistered();
