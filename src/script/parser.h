#pragma once

#include "script/ast.h"
#include "script/lexer.h"

#include <memory>
#include <string_view>

namespace script {

// Builds the tree of a script, binding names against the registry. Throws SyntaxError.
//
// The language: an optional "program X;" and "uses ...;", then declarations (var, const, function,
// procedure with var/const parameters) and statements in any order, optionally inside begin ... end and
// ended by ".". Statements: begin/end, :=, if/then/else, while/do, repeat/until, for/to/downto/do,
// case/of with ranges and else, try/except, try/finally, raise, exit [(value)], break, continue, Inc/Dec,
// and any expression (whose value the script keeps if it is the last one). A name assigned without a
// declaration becomes a variable of the routine it is assigned in. Types matter only as far as values are
// converted on assignment to Integer, Int64, Double, TDateTime, Boolean and string variables.
// A TPoint or TRect assigned to a variable is copied, as records are. Nesting (about 100 parentheses or
// 200 statements deep) and chains (500 operators or members in a row) are bounded, so that running a tree
// fits in a worker thread's stack.
std::unique_ptr<Program> Parse(std::string_view source, const TScriptRegistry& registry);

} // namespace script
