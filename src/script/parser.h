#pragma once

#include "script/ast.h"
#include "script/lexer.h"

#include <memory>
#include <string_view>

namespace script {

// Builds the tree of a script, binding names against the registry. Throws SyntaxError.
std::unique_ptr<Program> Parse(std::string_view source, const TScriptRegistry& registry);

} // namespace script
