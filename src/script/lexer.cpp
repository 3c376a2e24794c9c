#include "script/lexer.h"

#include "core/encoding.h"

#include <cmath>
#include <cstdlib>

namespace script {

namespace {

struct Keyword {
    const char* upper;
    Tok kind;
};

constexpr Keyword kKeywords[] = {
    {"AND", Tok::kwAnd},         {"ARRAY", Tok::kwArray},
    {"BEGIN", Tok::kwBegin},     {"CASE", Tok::kwCase},
    {"CONST", Tok::kwConst},     {"DIV", Tok::kwDiv},
    {"DO", Tok::kwDo},           {"DOWNTO", Tok::kwDownto},
    {"ELSE", Tok::kwElse},       {"END", Tok::kwEnd},
    {"EXCEPT", Tok::kwExcept},   {"FINALLY", Tok::kwFinally},
    {"FOR", Tok::kwFor},         {"FUNCTION", Tok::kwFunction},
    {"IF", Tok::kwIf},           {"IN", Tok::kwIn},
    {"MOD", Tok::kwMod},         {"NIL", Tok::kwNil},
    {"NOT", Tok::kwNot},         {"OF", Tok::kwOf},
    {"OR", Tok::kwOr},           {"PROCEDURE", Tok::kwProcedure},
    {"PROGRAM", Tok::kwProgram}, {"RAISE", Tok::kwRaise},
    {"REPEAT", Tok::kwRepeat},   {"SHL", Tok::kwShl},
    {"SHR", Tok::kwShr},         {"THEN", Tok::kwThen},
    {"TO", Tok::kwTo},           {"TRY", Tok::kwTry},
    {"UNTIL", Tok::kwUntil},     {"USES", Tok::kwUses},
    {"VAR", Tok::kwVar},         {"WHILE", Tok::kwWhile},
    {"XOR", Tok::kwXor},
};

bool isIdentStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool isHex(unsigned char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
int hexValue(unsigned char c) {
    return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        for (;;) {
            skipBlanks();
            Token t;
            t.pos = static_cast<int>(i_) + 1;
            if (i_ >= s_.size()) {
                out.push_back(t);
                return out;
            }
            unsigned char c = s_[i_];
            if (isIdentStart(c)) {
                ident(t);
            } else if (isDigit(c) || (c == '$' && i_ + 1 < s_.size() && isHex(s_[i_ + 1]))) {
                number(t);
            } else if (c == '\'' || c == '#') {
                string(t);
            } else {
                symbol(t);
            }
            out.push_back(std::move(t));
        }
    }

private:
    [[noreturn]] void fail(const std::string& what, size_t at) { throw SyntaxError{what, static_cast<int>(at) + 1}; }

    void skipBlanks() {
        while (i_ < s_.size()) {
            unsigned char c = s_[i_];
            if (c <= ' ') {
                ++i_;
            } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
                while (i_ < s_.size() && s_[i_] != '\n')
                    ++i_;
            } else if (c == '{') {
                size_t start = i_;
                size_t e = s_.find('}', i_);
                if (e == std::string_view::npos) fail("Unterminated comment", start);
                i_ = e + 1;
            } else if (c == '(' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
                size_t start = i_;
                size_t e = s_.find("*)", i_ + 2);
                if (e == std::string_view::npos) fail("Unterminated comment", start);
                i_ = e + 2;
            } else {
                return;
            }
        }
    }

    void ident(Token& t) {
        size_t start = i_;
        while (i_ < s_.size() && (isIdentStart(s_[i_]) || isDigit(s_[i_])))
            ++i_;
        t.text = std::string(s_.substr(start, i_ - start));
        t.kind = Tok::Ident;
        if (t.text.size() <= 9) {
            std::string up = AnsiUpperCase(t.text);
            for (const auto& k : kKeywords)
                if (up == k.upper) t.kind = k.kind;
        }
    }

    void number(Token& t) {
        size_t start = i_;
        if (s_[i_] == '$') {
            ++i_;
            uint64_t v = 0;
            while (i_ < s_.size() && isHex(s_[i_])) {
                if (v >> 60) fail("Integer constant too large", start);
                v = v * 16 + hexValue(s_[i_++]);
            }
            t.kind = Tok::Integer;
            t.integer = static_cast<int64_t>(v);
            return;
        }
        while (i_ < s_.size() && isDigit(s_[i_]))
            ++i_;
        bool real = false;
        // "1..5" is a range, not the real 1.
        if (i_ + 1 < s_.size() && s_[i_] == '.' && isDigit(s_[i_ + 1])) {
            real = true;
            ++i_;
            while (i_ < s_.size() && isDigit(s_[i_]))
                ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            size_t j = i_ + 1;
            if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
            if (j < s_.size() && isDigit(s_[j])) {
                real = true;
                i_ = j;
                while (i_ < s_.size() && isDigit(s_[i_]))
                    ++i_;
            }
        }
        std::string text(s_.substr(start, i_ - start));
        if (!real) {
            uint64_t v = 0;
            bool overflow = false;
            for (char c : text) {
                if (v > (UINT64_MAX - 9) / 10) overflow = true;
                v = v * 10 + (c - '0');
            }
            if (!overflow && v <= static_cast<uint64_t>(INT64_MAX)) {
                t.kind = Tok::Integer;
                t.integer = static_cast<int64_t>(v);
                return;
            }
        }
        t.kind = Tok::Real;
        t.real = std::strtod(text.c_str(), nullptr);
        if (!std::isfinite(t.real)) fail("Real constant out of range", start);
    }

    void string(Token& t) {
        t.kind = Tok::String;
        while (i_ < s_.size()) {
            if (s_[i_] == '\'') {
                size_t start = i_++;
                for (;;) {
                    if (i_ >= s_.size()) fail("Unterminated string", start);
                    char c = s_[i_++];
                    if (c == '\'') {
                        if (i_ < s_.size() && s_[i_] == '\'') {
                            t.text += '\'';
                            ++i_;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n') fail("Unterminated string", start);
                    t.text += c;
                }
            } else if (s_[i_] == '#') {
                size_t start = i_++;
                uint32_t code = 0;
                bool any = false;
                if (i_ < s_.size() && s_[i_] == '$') {
                    ++i_;
                    while (i_ < s_.size() && isHex(s_[i_])) {
                        code = code * 16 + hexValue(s_[i_++]);
                        any = true;
                        if (code > 0xFFFF) break;
                    }
                } else {
                    while (i_ < s_.size() && isDigit(s_[i_])) {
                        code = code * 10 + (s_[i_++] - '0');
                        any = true;
                        if (code > 0xFFFF) break;
                    }
                }
                if (!any) fail("Invalid character code", start);
                if (code > 255) fail("Character code out of range", start);
                t.text += static_cast<char>(code);
            } else {
                return;
            }
        }
    }

    void symbol(Token& t) {
        char c = s_[i_];
        char n = i_ + 1 < s_.size() ? s_[i_ + 1] : '\0';
        auto take = [&](Tok k, size_t len) {
            t.kind = k;
            i_ += len;
        };
        switch (c) {
        case ':':
            return n == '=' ? take(Tok::Assign, 2) : take(Tok::Colon, 1);
        case '+':
            return take(Tok::Plus, 1);
        case '-':
            return take(Tok::Minus, 1);
        case '*':
            return take(Tok::Star, 1);
        case '/':
            return take(Tok::Slash, 1);
        case '=':
            return take(Tok::Eq, 1);
        case '<':
            if (n == '>') return take(Tok::Ne, 2);
            if (n == '=') return take(Tok::Le, 2);
            return take(Tok::Lt, 1);
        case '>':
            return n == '=' ? take(Tok::Ge, 2) : take(Tok::Gt, 1);
        case '(':
            return take(Tok::LParen, 1);
        case ')':
            return take(Tok::RParen, 1);
        case '[':
            return take(Tok::LBracket, 1);
        case ']':
            return take(Tok::RBracket, 1);
        case ',':
            return take(Tok::Comma, 1);
        case ';':
            return take(Tok::Semicolon, 1);
        case '.':
            return n == '.' ? take(Tok::DotDot, 2) : take(Tok::Dot, 1);
        case '^':
            return take(Tok::Caret, 1);
        case '@':
            return take(Tok::At, 1);
        default:
            break;
        }
        std::string shown = (static_cast<unsigned char>(c) < 32) ? "#" + std::to_string(static_cast<unsigned char>(c))
                                                                 : std::string(1, c);
        fail("Invalid character '" + shown + "'", i_);
    }

    std::string_view s_;
    size_t i_ = 0;
};

} // namespace

std::vector<Token> Tokenize(std::string_view source) {
    return Lexer(source).run();
}

const char* TokenName(Tok kind) {
    switch (kind) {
    case Tok::End:
        return "end of script";
    case Tok::Ident:
        return "identifier";
    case Tok::Integer:
        return "integer";
    case Tok::Real:
        return "number";
    case Tok::String:
        return "string";
    case Tok::Assign:
        return "':='";
    case Tok::Plus:
        return "'+'";
    case Tok::Minus:
        return "'-'";
    case Tok::Star:
        return "'*'";
    case Tok::Slash:
        return "'/'";
    case Tok::Eq:
        return "'='";
    case Tok::Ne:
        return "'<>'";
    case Tok::Lt:
        return "'<'";
    case Tok::Gt:
        return "'>'";
    case Tok::Le:
        return "'<='";
    case Tok::Ge:
        return "'>='";
    case Tok::LParen:
        return "'('";
    case Tok::RParen:
        return "')'";
    case Tok::LBracket:
        return "'['";
    case Tok::RBracket:
        return "']'";
    case Tok::Comma:
        return "','";
    case Tok::Semicolon:
        return "';'";
    case Tok::Colon:
        return "':'";
    case Tok::Dot:
        return "'.'";
    case Tok::DotDot:
        return "'..'";
    case Tok::Caret:
        return "'^'";
    case Tok::At:
        return "'@'";
    default:
        break;
    }
    for (const auto& k : kKeywords)
        if (k.kind == kind) return k.upper;
    return "token";
}

} // namespace script
