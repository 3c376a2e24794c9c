#pragma once

// Splits a script into tokens. Keywords and identifiers are matched without regard to case; adjacent string
// pieces ('a'#13#10'b') arrive as one string token.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace script {

enum class Tok : uint8_t {
    End,
    Ident,
    Integer,
    Real,
    String,
    // symbols
    Assign, // :=
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Comma,
    Semicolon,
    Colon,
    Dot,
    DotDot,
    Caret,
    At,
    // keywords
    kwAnd,
    kwArray,
    kwBegin,
    kwCase,
    kwConst,
    kwDiv,
    kwDo,
    kwDownto,
    kwElse,
    kwEnd,
    kwExcept,
    kwFinally,
    kwFor,
    kwFunction,
    kwIf,
    kwIn,
    kwMod,
    kwNil,
    kwNot,
    kwOf,
    kwOr,
    kwProcedure,
    kwProgram,
    kwRaise,
    kwRepeat,
    kwShl,
    kwShr,
    kwThen,
    kwTo,
    kwTry,
    kwUntil,
    kwUses,
    kwVar,
    kwWhile,
    kwXor,
};

struct Token {
    Tok kind = Tok::End;
    int pos = 0;      // 1-based offset of the token's first character
    std::string text; // identifier as written, string literal's value
    int64_t integer = 0;
    double real = 0;
};

// Raised for a malformed script; position is 1-based.
struct SyntaxError {
    std::string description;
    int position;
};

// Throws SyntaxError.
std::vector<Token> Tokenize(std::string_view source);

const char* TokenName(Tok kind);

} // namespace script
