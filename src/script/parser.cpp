#include "script/parser.h"

#include "core/encoding.h"

#include <map>
#include <optional>

namespace script {

namespace {

constexpr int kMaxNesting = 200;
// Links of left-deep chains (a + b + c ..., a.b.c ..., a[1][2] ...) along one path of the tree.
constexpr int kMaxChain = 500; // about 150 KB of machine stack when run

struct TypeSpec {
    uint16_t code = varVariant;
    bool array = false;
    std::vector<std::pair<int32_t, int32_t>> bounds; // empty for a dynamic array
    uint16_t element = varVariant;
};

Variant initialValue(const TypeSpec& t) {
    if (t.array) {
        VarArrayData data;
        data.elementType = t.element;
        if (t.bounds.empty()) {
            data.bounds.push_back({0, -1});
        } else {
            size_t count = 1;
            for (auto [lo, hi] : t.bounds) {
                data.bounds.push_back({lo, hi});
                count *= static_cast<size_t>(hi - lo + 1);
            }
            TypeSpec e;
            e.code = t.element;
            data.items.assign(count, initialValue(e));
        }
        return Variant::ScriptArray(std::move(data));
    }
    switch (t.code) {
    case varInteger:
        return Variant(static_cast<int32_t>(0));
    case varInt64:
        return Variant(static_cast<int64_t>(0));
    case varDouble:
        return Variant(0.0);
    case varDate:
        return Variant::DateTime(0);
    case varBoolean:
        return Variant(false);
    case varString:
        return Variant(std::string());
    default:
        return Variant();
    }
}

uint16_t basicType(const std::string& upperName) {
    static const std::map<std::string, uint16_t> types = {
        {"INTEGER", varInteger}, {"LONGINT", varInteger}, {"CARDINAL", varInt64},     {"LONGWORD", varInt64},
        {"WORD", varInteger},    {"BYTE", varInteger},    {"SMALLINT", varInteger},   {"SHORTINT", varInteger},
        {"INT64", varInt64},     {"DOUBLE", varDouble},   {"REAL", varDouble},        {"EXTENDED", varDouble},
        {"SINGLE", varDouble},   {"CURRENCY", varDouble}, {"TDATETIME", varDate},     {"TDATE", varDate},
        {"TTIME", varDate},      {"BOOLEAN", varBoolean}, {"STRING", varString},      {"ANSISTRING", varString},
        {"CHAR", varString},     {"ANSICHAR", varString}, {"SHORTSTRING", varString},
    };
    auto it = types.find(upperName);
    return it == types.end() ? static_cast<uint16_t>(varVariant) : it->second;
}

struct Scope {
    Routine* routine;
    std::map<std::string, int> names; // upper-case name -> slot
};

class Parser {
public:
    Parser(std::string_view source, const TScriptRegistry& registry) : tokens_(Tokenize(source)), registry_(registry) {}

    std::unique_ptr<Program> run() {
        program_ = std::make_unique<Program>();
        program_->main.name = "main";
        program_->main.isFunction = true;
        program_->main.slots.push_back({"Result", varVariant, Variant()});
        program_->main.body = std::make_unique<Block>(1);
        scopes_.push_back({&program_->main, {{"RESULT", 0}}});

        if (at(Tok::kwProgram)) {
            next();
            expectIdent();
            expect(Tok::Semicolon);
        }
        if (at(Tok::kwUses)) {
            next();
            do
                expectIdent();
            while (accept(Tok::Comma));
            expect(Tok::Semicolon);
        }
        statementList(program_->main.body->body, true);
        if (at(Tok::Dot)) next();
        if (!at(Tok::End)) unexpected("end of script");
        return std::move(program_);
    }

private:
    // ---- tokens

    const Token& cur() const { return tokens_[i_]; }
    bool at(Tok k) const { return cur().kind == k; }
    const Token& next() {
        const Token& t = tokens_[i_];
        if (i_ + 1 < tokens_.size()) ++i_;
        return t;
    }
    bool accept(Tok k) {
        if (!at(k)) return false;
        next();
        return true;
    }
    [[noreturn]] void fail(const std::string& what, int pos) { throw SyntaxError{what, pos}; }
    std::string describe(const Token& t) const {
        switch (t.kind) {
        case Tok::Ident:
            return "'" + t.text + "'";
        case Tok::End:
        case Tok::Integer:
        case Tok::Real:
        case Tok::String:
            return TokenName(t.kind);
        default: {
            std::string n = TokenName(t.kind);
            return n[0] == '\'' ? n : "'" + AnsiLowerCase(n) + "'";
        }
        }
    }
    [[noreturn]] void unexpected(const std::string& wanted) {
        fail(wanted + " expected but " + describe(cur()) + " found", cur().pos);
    }
    void expect(Tok k) {
        if (!accept(k)) {
            std::string n = TokenName(k);
            unexpected(n[0] == '\'' ? n : "'" + AnsiLowerCase(n) + "'");
        }
    }
    std::string expectIdent() {
        if (!at(Tok::Ident)) unexpected("Identifier");
        return next().text;
    }

    struct Nest {
        explicit Nest(Parser& p) : p_(p) {
            if (++p_.depth_ > kMaxNesting) p_.fail("Script nested too deeply", p_.cur().pos);
        }
        ~Nest() { --p_.depth_; }
        Parser& p_;
    };

    // A chain is parsed in a loop, yet the tree it builds is as deep as the chain is long, and that tree is
    // run and freed recursively: its length is bounded like nesting.
    struct Chain {
        explicit Chain(Parser& p) : p_(p) {}
        ~Chain() { p_.chain_ -= links_; }
        void link() {
            ++links_;
            if (++p_.chain_ > kMaxChain) p_.fail("Expression too long: split it into several statements", p_.cur().pos);
        }
        Parser& p_;
        int links_ = 0;
    };

    // ---- names

    Scope& scope() { return scopes_.back(); }

    int declare(const std::string& name, const TypeSpec& type, int pos) {
        Routine* r = scope().routine;
        std::string key = AnsiUpperCase(name);
        if (scope().names.count(key)) fail("Identifier redeclared: '" + name + "'", pos);
        int slot = static_cast<int>(r->slots.size());
        uint16_t code = type.array ? static_cast<uint16_t>(varScriptArray) : type.code;
        r->slots.push_back({name, code, initialValue(type)});
        scope().names[key] = slot;
        return slot;
    }

    std::unique_ptr<VarRef> varRef(int pos, int slot, bool global) {
        auto v = std::make_unique<VarRef>(pos, slot, global);
        const Routine* r = global ? &program_->main : scope().routine;
        v->declaredType = r->slots[static_cast<size_t>(slot)].type;
        return v;
    }

    // A variable visible here: local first, then the main program's.
    std::unique_ptr<VarRef> findVar(const std::string& key, int pos) {
        if (auto it = scope().names.find(key); it != scope().names.end())
            return varRef(pos, it->second, scopes_.size() == 1);
        if (scopes_.size() > 1) {
            if (AnsiUpperCase(scope().routine->name) == key && scope().routine->isFunction)
                return varRef(pos, 0, false);
            if (auto it = scopes_.front().names.find(key); it != scopes_.front().names.end() && it->second != 0)
                return varRef(pos, it->second, true);
        }
        return nullptr;
    }

    const Routine* findRoutine(const std::string& key) const {
        auto it = routines_.find(key);
        return it == routines_.end() ? nullptr : it->second;
    }

    // ---- declarations

    TypeSpec type() {
        TypeSpec t;
        if (accept(Tok::kwArray)) {
            t.array = true;
            if (accept(Tok::LBracket)) {
                do {
                    int pos = cur().pos;
                    int64_t lo = constInt(), hi;
                    expect(Tok::DotDot);
                    hi = constInt();
                    if (hi < lo || hi - lo >= (1 << 22)) fail("Invalid array bounds", pos);
                    t.bounds.push_back({static_cast<int32_t>(lo), static_cast<int32_t>(hi)});
                } while (accept(Tok::Comma));
                size_t total = 1;
                for (auto [lo, hi] : t.bounds) {
                    total *= static_cast<size_t>(hi - lo + 1);
                    if (total > (1u << 22)) fail("Array too large", cur().pos);
                }
                expect(Tok::RBracket);
            }
            expect(Tok::kwOf);
            TypeSpec e = type();
            if (e.array) fail("Arrays of arrays are not supported", cur().pos);
            t.element = e.code;
            return t;
        }
        std::string name = expectIdent();
        t.code = basicType(AnsiUpperCase(name));
        // string[20]
        if (t.code == varString && accept(Tok::LBracket)) {
            constInt();
            expect(Tok::RBracket);
        }
        return t;
    }

    int64_t constInt() {
        bool neg = accept(Tok::Minus);
        if (!at(Tok::Integer)) unexpected("Integer constant");
        int64_t v = next().integer;
        return neg ? -v : v;
    }

    void varSection(std::vector<StmtPtr>& out) {
        next(); // var
        // A script without begin may go straight on with statements after its declarations.
        while (at(Tok::Ident) && (tokens_[i_ + 1].kind == Tok::Colon || tokens_[i_ + 1].kind == Tok::Comma)) {
            std::vector<std::pair<std::string, int>> names;
            do {
                int pos = cur().pos;
                names.push_back({expectIdent(), pos});
            } while (accept(Tok::Comma));
            TypeSpec t;
            if (accept(Tok::Colon)) t = type();
            ExprPtr init;
            if (accept(Tok::Eq)) init = expression();
            for (auto& [n, pos] : names) {
                int slot = declare(n, t, pos);
                if (init && names.size() == 1)
                    out.push_back(
                        std::make_unique<Assign>(pos, varRef(pos, slot, scopes_.size() == 1), std::move(init)));
            }
            expect(Tok::Semicolon);
        }
    }

    void constSection(std::vector<StmtPtr>& out) {
        next(); // const
        while (at(Tok::Ident) && (tokens_[i_ + 1].kind == Tok::Eq || tokens_[i_ + 1].kind == Tok::Colon)) {
            int pos = cur().pos;
            std::string n = expectIdent();
            TypeSpec t;
            if (accept(Tok::Colon)) t = type();
            expect(Tok::Eq);
            ExprPtr init = expression();
            int slot = declare(n, t, pos);
            out.push_back(std::make_unique<Assign>(pos, varRef(pos, slot, scopes_.size() == 1), std::move(init)));
            expect(Tok::Semicolon);
        }
    }

    void routine() {
        int pos = cur().pos;
        bool isFunction = next().kind == Tok::kwFunction;
        if (scopes_.size() > 1) fail("Nested routines are not supported", pos);
        std::string name = expectIdent();
        auto r = std::make_unique<Routine>();
        r->name = name;
        r->pos = pos;
        r->isFunction = isFunction;
        r->slots.push_back({"Result", varVariant, Variant()});
        r->body = std::make_unique<Block>(pos);
        std::string key = AnsiUpperCase(name);
        if (routines_.count(key)) fail("Identifier redeclared: '" + name + "'", pos);
        routines_[key] = r.get();
        scopes_.push_back({r.get(), {{"RESULT", 0}}});
        if (accept(Tok::LParen)) {
            if (!at(Tok::RParen)) {
                do {
                    bool byRef = false;
                    if (accept(Tok::kwVar))
                        byRef = true;
                    else if (accept(Tok::kwConst)) {
                    } else if (at(Tok::Ident) && AnsiSameText(cur().text, "out")) {
                        next();
                        byRef = true;
                    }
                    std::vector<std::pair<std::string, int>> names;
                    do {
                        int p = cur().pos;
                        names.push_back({expectIdent(), p});
                    } while (accept(Tok::Comma));
                    TypeSpec t;
                    if (accept(Tok::Colon)) t = type();
                    for (auto& [n, p] : names) {
                        declare(n, t, p);
                        r->byRef.push_back(byRef);
                        ++r->paramCount;
                    }
                } while (accept(Tok::Semicolon));
            }
            expect(Tok::RParen);
        }
        if (isFunction && accept(Tok::Colon)) {
            TypeSpec t = type();
            r->slots[0].type = t.array ? static_cast<uint16_t>(varScriptArray) : t.code;
            r->slots[0].initial = initialValue(t);
        }
        expect(Tok::Semicolon);
        for (;;) {
            if (at(Tok::kwVar))
                varSection(r->body->body);
            else if (at(Tok::kwConst))
                constSection(r->body->body);
            else
                break;
        }
        if (!at(Tok::kwBegin)) unexpected("'begin'");
        int outerLoops = loopDepth_;
        loopDepth_ = 0;
        r->body->body.push_back(statement());
        loopDepth_ = outerLoops;
        expect(Tok::Semicolon);
        scopes_.pop_back();
        program_->routines.push_back(std::move(r));
    }

    // ---- statements

    // Statements (and at the top level declarations) separated by ";", up to a closing keyword.
    void statementList(std::vector<StmtPtr>& out, bool topLevel) {
        for (;;) {
            if (topLevel) {
                if (at(Tok::kwVar)) {
                    varSection(out);
                    continue;
                }
                if (at(Tok::kwConst)) {
                    constSection(out);
                    continue;
                }
                if (at(Tok::kwFunction) || at(Tok::kwProcedure)) {
                    routine();
                    continue;
                }
            }
            if (at(Tok::End) || at(Tok::kwEnd) || at(Tok::kwUntil) || at(Tok::kwExcept) || at(Tok::kwFinally) ||
                (topLevel && at(Tok::Dot)))
                return;
            if (at(Tok::Semicolon)) {
                next();
                continue;
            }
            out.push_back(statement());
            if (!accept(Tok::Semicolon)) return;
        }
    }

    std::unique_ptr<Block> block(int pos) {
        auto b = std::make_unique<Block>(pos);
        statementList(b->body, false);
        return b;
    }

    StmtPtr statement() {
        Nest nest(*this);
        int pos = cur().pos;
        switch (cur().kind) {
        case Tok::kwBegin: {
            next();
            auto b = block(pos);
            expect(Tok::kwEnd);
            return b;
        }
        case Tok::kwIf: {
            next();
            auto s = std::make_unique<If>(pos);
            s->cond = expression();
            expect(Tok::kwThen);
            s->then = optionalStatement();
            if (accept(Tok::kwElse)) s->otherwise = optionalStatement();
            return s;
        }
        case Tok::kwWhile: {
            next();
            auto s = std::make_unique<While>(pos);
            s->cond = expression();
            expect(Tok::kwDo);
            ++loopDepth_;
            s->body = optionalStatement();
            --loopDepth_;
            return s;
        }
        case Tok::kwRepeat: {
            next();
            auto s = std::make_unique<Repeat>(pos);
            ++loopDepth_;
            statementList(s->body, false);
            --loopDepth_;
            expect(Tok::kwUntil);
            s->cond = expression();
            return s;
        }
        case Tok::kwFor: {
            next();
            auto s = std::make_unique<For>(pos);
            int vpos = cur().pos;
            std::string name = expectIdent();
            s->var = targetVariable(name, vpos);
            expect(Tok::Assign);
            s->from = expression();
            if (accept(Tok::kwDownto))
                s->down = true;
            else
                expect(Tok::kwTo);
            s->to = expression();
            expect(Tok::kwDo);
            ++loopDepth_;
            s->body = optionalStatement();
            --loopDepth_;
            return s;
        }
        case Tok::kwCase: {
            next();
            auto s = std::make_unique<Case>(pos);
            s->value = expression();
            expect(Tok::kwOf);
            while (!at(Tok::kwElse) && !at(Tok::kwEnd)) {
                Case::Branch br;
                do {
                    ExprPtr lo = expression(), hi;
                    if (accept(Tok::DotDot)) hi = expression();
                    br.labels.push_back({std::move(lo), std::move(hi)});
                } while (accept(Tok::Comma));
                expect(Tok::Colon);
                br.body = optionalStatement();
                s->branches.push_back(std::move(br));
                if (!accept(Tok::Semicolon)) break;
            }
            if (accept(Tok::kwElse)) s->otherwise = block(cur().pos);
            expect(Tok::kwEnd);
            return s;
        }
        case Tok::kwTry: {
            next();
            auto s = std::make_unique<Try>(pos);
            s->body = block(pos);
            if (accept(Tok::kwExcept)) {
                // "on E: Exception do" handlers are read as the plain handler.
                if (at(Tok::Ident) && AnsiSameText(cur().text, "on")) {
                    next();
                    expectIdent();
                    if (accept(Tok::Colon)) expectIdent();
                    expect(Tok::kwDo);
                }
                s->handler = block(cur().pos);
            } else {
                expect(Tok::kwFinally);
                s->final = block(cur().pos);
            }
            expect(Tok::kwEnd);
            return s;
        }
        case Tok::kwRaise: {
            next();
            auto s = std::make_unique<Raise>(pos);
            if (!at(Tok::Semicolon) && !at(Tok::kwEnd) && !at(Tok::End) && !at(Tok::kwElse) && !at(Tok::kwUntil))
                s->message = expression();
            return s;
        }
        case Tok::Ident: {
            std::string up = AnsiUpperCase(cur().text);
            if (up == "EXIT" || up == "BREAK" || up == "CONTINUE") {
                if (!findVar(up, pos) && !findRoutine(up)) {
                    next();
                    Flow f = up == "EXIT" ? Flow::Exit : up == "BREAK" ? Flow::Break : Flow::Continue;
                    auto j = std::make_unique<Jump>(pos, f);
                    if (accept(Tok::LParen)) {
                        if (!at(Tok::RParen)) j->value = expression();
                        expect(Tok::RParen);
                    }
                    if (f != Flow::Exit && loopDepth_ == 0)
                        fail(std::string(up == "BREAK" ? "Break" : "Continue") + " outside a loop", pos);
                    return j;
                }
            }
            if ((up == "INC" || up == "DEC") && tokens_[i_ + 1].kind == Tok::LParen && !findVar(up, pos) &&
                !findRoutine(up) && !registry_.FindFunction(up))
                return incDec(pos, up == "INC");
            // A plain name on the left of ":=" may name a new variable.
            if (tokens_[i_ + 1].kind == Tok::Assign) {
                std::string name = next().text;
                next();
                ExprPtr target = targetVariable(name, pos);
                auto a = std::make_unique<Assign>(pos, std::move(target), expression());
                markAppend(*a);
                return a;
            }
            break;
        }
        default:
            break;
        }
        ExprPtr e = expression();
        if (at(Tok::Assign)) {
            int apos = cur().pos;
            next();
            if (!assignable(*e)) fail("Left side cannot be assigned to", e->pos);
            auto a = std::make_unique<Assign>(apos, std::move(e), expression());
            markAppend(*a);
            return a;
        }
        return std::make_unique<ExprStmt>(pos, std::move(e));
    }

    StmtPtr optionalStatement() {
        if (at(Tok::Semicolon) || at(Tok::kwElse) || at(Tok::kwEnd) || at(Tok::kwUntil) || at(Tok::End))
            return std::make_unique<Block>(cur().pos);
        return statement();
    }

    static bool assignable(const Expr& e) { return e.assignable(); }

    ExprPtr targetVariable(const std::string& name, int pos) {
        std::string key = AnsiUpperCase(name);
        if (auto v = findVar(key, pos)) return v;
        if (findRoutine(key) || registry_.FindFunction(key) || registry_.FindConst(key))
            fail("Left side cannot be assigned to", pos);
        TypeSpec t;
        return varRef(pos, declare(name, t, pos), scopes_.size() == 1);
    }

    // x := x + y where x is a variable: Assign appends in place when both are texts.
    void markAppend(Assign& a) {
        auto* target = dynamic_cast<VarRef*>(a.target.get());
        if (target && target->slot == 0 && scopes_.size() == 1) a.setsResult = true;
        auto* sum = dynamic_cast<Binary*>(a.value.get());
        if (!target || !sum || sum->op != VarOp::Add) return;
        auto* left = dynamic_cast<VarRef*>(sum->left.get());
        if (left && left->slot == target->slot && left->global == target->global) a.appended = sum->right.get();
    }

    // ---- expressions

    ExprPtr expression() {
        Nest nest(*this);
        ExprPtr left = simpleExpression();
        Chain chain(*this);
        for (;;) {
            chain.link();
            int pos = cur().pos;
            VarCmp op;
            switch (cur().kind) {
            case Tok::Eq:
                op = VarCmp::Eq;
                break;
            case Tok::Ne:
                op = VarCmp::Ne;
                break;
            case Tok::Lt:
                op = VarCmp::Lt;
                break;
            case Tok::Gt:
                op = VarCmp::Gt;
                break;
            case Tok::Le:
                op = VarCmp::Le;
                break;
            case Tok::Ge:
                op = VarCmp::Ge;
                break;
            case Tok::kwIn: {
                next();
                auto in = std::make_unique<InSet>(pos, std::move(left));
                expect(Tok::LBracket);
                if (!at(Tok::RBracket)) {
                    do {
                        ExprPtr lo = expression(), hi;
                        if (accept(Tok::DotDot)) hi = expression();
                        in->ranges.push_back({std::move(lo), std::move(hi)});
                    } while (accept(Tok::Comma));
                }
                expect(Tok::RBracket);
                left = std::move(in);
                continue;
            }
            default:
                return left;
            }
            next();
            left = std::make_unique<Compare>(pos, op, std::move(left), simpleExpression());
        }
    }

    static std::optional<VarOp> additiveOp(Tok t) {
        switch (t) {
        case Tok::Plus:
            return VarOp::Add;
        case Tok::Minus:
            return VarOp::Sub;
        case Tok::kwOr:
            return VarOp::Or;
        case Tok::kwXor:
            return VarOp::Xor;
        default:
            return std::nullopt;
        }
    }

    static std::optional<VarOp> multiplicativeOp(Tok t) {
        switch (t) {
        case Tok::Star:
            return VarOp::Mul;
        case Tok::Slash:
            return VarOp::Div;
        case Tok::kwDiv:
            return VarOp::IntDiv;
        case Tok::kwMod:
            return VarOp::Mod;
        case Tok::kwAnd:
            return VarOp::And;
        case Tok::kwShl:
            return VarOp::Shl;
        case Tok::kwShr:
            return VarOp::Shr;
        default:
            return std::nullopt;
        }
    }

    // One precedence level: operands joined by the level's operators, left to right.
    ExprPtr binaryLevel(ExprPtr (Parser::*operand)(), std::optional<VarOp> (*opOf)(Tok)) {
        ExprPtr left = (this->*operand)();
        Chain chain(*this);
        while (std::optional<VarOp> op = opOf(cur().kind)) {
            chain.link();
            int pos = next().pos;
            left = std::make_unique<Binary>(pos, *op, std::move(left), (this->*operand)());
        }
        return left;
    }

    ExprPtr simpleExpression() { return binaryLevel(&Parser::term, &Parser::additiveOp); }
    ExprPtr term() { return binaryLevel(&Parser::factor, &Parser::multiplicativeOp); }

    ExprPtr factor() {
        Nest nest(*this);
        int pos = cur().pos;
        switch (cur().kind) {
        case Tok::kwNot:
            next();
            return std::make_unique<Unary>(pos, Unary::Not, factor());
        case Tok::Minus: {
            next();
            ExprPtr operand = factor();
            // Fold -5 so that the smallest integers can be written.
            if (auto* lit = dynamic_cast<Literal*>(operand.get()); lit && lit->value.isNumeric())
                return std::make_unique<Literal>(pos, VarNegate(lit->value));
            return std::make_unique<Unary>(pos, Unary::Neg, std::move(operand));
        }
        case Tok::Plus:
            next();
            return std::make_unique<Unary>(pos, Unary::Plus, factor());
        default:
            return postfix(primary());
        }
    }

    ExprPtr primary() {
        int pos = cur().pos;
        const Token& t = cur();
        switch (t.kind) {
        case Tok::Integer: {
            int64_t v = next().integer;
            if (v >= INT32_MIN && v <= INT32_MAX)
                return std::make_unique<Literal>(pos, Variant(static_cast<int32_t>(v)));
            return std::make_unique<Literal>(pos, Variant(v));
        }
        case Tok::Real:
            return std::make_unique<Literal>(pos, Variant(next().real));
        case Tok::String:
            return std::make_unique<Literal>(pos, Variant(next().text));
        case Tok::kwNil:
            next();
            return std::make_unique<Literal>(pos, Variant::Object(nullptr));
        case Tok::LParen: {
            next();
            ExprPtr e = expression();
            expect(Tok::RParen);
            return e;
        }
        case Tok::LBracket: {
            next();
            auto a = std::make_unique<ArrayLiteral>(pos);
            if (!at(Tok::RBracket)) {
                do
                    a->items.push_back(expression());
                while (accept(Tok::Comma));
            }
            expect(Tok::RBracket);
            return a;
        }
        case Tok::Ident:
            return name();
        default:
            unexpected("Expression");
        }
    }

    std::vector<ExprPtr> arguments(Tok close) {
        std::vector<ExprPtr> args;
        if (!at(close)) {
            do
                args.push_back(expression());
            while (accept(Tok::Comma));
        }
        expect(close);
        return args;
    }

    ExprPtr name() {
        int pos = cur().pos;
        std::string n = next().text;
        std::string key = AnsiUpperCase(n);
        if (key == "TRUE") return std::make_unique<Literal>(pos, Variant(true));
        if (key == "FALSE") return std::make_unique<Literal>(pos, Variant(false));
        if (key == "NULL" && !findVar(key, pos) && !registry_.FindFunction(key) && !registry_.FindConst(key))
            return std::make_unique<Literal>(pos, Variant::Null());
        // Inside a function its own name reads as a recursive call, so look at routines before Result aliases.
        if (scopes_.size() > 1 && AnsiUpperCase(scope().routine->name) == key)
            return call(pos, n, nullptr, findRoutine(key));
        if (auto v = findVar(key, pos)) return v;
        if (const Routine* r = findRoutine(key)) return call(pos, n, nullptr, r);
        if (const TScriptEntry* c = registry_.FindConst(key); c && !at(Tok::LParen))
            return std::make_unique<ConstRef>(pos, c);
        if (const TScriptEntry* f = registry_.FindFunction(key)) return call(pos, n, f, nullptr);
        if (uint16_t type = basicType(key); type != varVariant && at(Tok::LParen)) {
            next();
            std::vector<ExprPtr> args = arguments(Tok::RParen);
            if (args.size() != 1) fail("A type cast takes one value", pos);
            bool character = key == "CHAR" || key == "ANSICHAR";
            return std::make_unique<Cast>(pos, type, std::move(args[0]), character);
        }
        if (at(Tok::LParen)) return call(pos, n, nullptr, nullptr);
        return std::make_unique<ExternalRef>(pos, n);
    }

    // Inc(x[, n]) and Dec(x[, n]) are statements in disguise: x := x + n.
    StmtPtr incDec(int pos, bool up) {
        next();
        expect(Tok::LParen);
        std::vector<ExprPtr> args = arguments(Tok::RParen);
        if (args.empty() || args.size() > 2)
            fail(std::string(up ? "Inc" : "Dec") + " takes one or two parameters", pos);
        if (!assignable(*args[0])) fail("Variable required for parameter 1", args[0]->pos);
        return std::make_unique<IncDec>(pos, std::move(args[0]), args.size() > 1 ? std::move(args[1]) : nullptr, up);
    }

    ExprPtr call(int pos, const std::string& n, const TScriptEntry* f, const Routine* r) {
        auto c = std::make_unique<Call>(pos, n);
        c->entry = f;
        c->routine = r;
        if (accept(Tok::LParen)) c->args = arguments(Tok::RParen);
        int want = f ? f->ArgCount() : r ? r->paramCount : -1;
        if (want >= 0 && static_cast<int>(c->args.size()) != want)
            fail((c->args.size() < static_cast<size_t>(want) ? "Not enough actual parameters for '"
                                                             : "Too many actual parameters for '") +
                     n + "'",
                 pos);
        if (r) {
            for (size_t i = 0; i < c->args.size(); ++i)
                if (r->byRef[i] && !assignable(*c->args[i]))
                    fail("Variable required for parameter " + std::to_string(i + 1) + " of '" + n + "'",
                         c->args[i]->pos);
        }
        return c;
    }

    ExprPtr postfix(ExprPtr e) {
        Chain chain(*this);
        for (;;) {
            chain.link();
            int pos = cur().pos;
            if (accept(Tok::Dot)) {
                int npos = cur().pos;
                std::string n = expectIdent();
                Member::Form form = Member::Plain;
                if (at(Tok::LParen))
                    form = Member::Parens;
                else if (at(Tok::LBracket))
                    form = Member::Brackets;
                auto m = std::make_unique<Member>(npos, std::move(e), n, form);
                m->key = AnsiUpperCase(n);
                if (form == Member::Parens) {
                    next();
                    m->args = arguments(Tok::RParen);
                } else if (form == Member::Brackets) {
                    next();
                    m->args = arguments(Tok::RBracket);
                    if (m->args.empty()) fail("Index expected", pos);
                }
                e = std::move(m);
            } else if (at(Tok::LBracket)) {
                next();
                auto x = std::make_unique<Index>(pos, std::move(e));
                x->indices = arguments(Tok::RBracket);
                if (x->indices.empty()) fail("Index expected", pos);
                e = std::move(x);
            } else if (at(Tok::Caret)) {
                next(); // pointers are not part of the language; p^ reads as p
            } else {
                return e;
            }
        }
    }

    std::vector<Token> tokens_;
    size_t i_ = 0;
    const TScriptRegistry& registry_;
    std::unique_ptr<Program> program_;
    std::vector<Scope> scopes_;
    std::map<std::string, const Routine*> routines_;
    int depth_ = 0;
    int chain_ = 0;

    int loopDepth_ = 0; // loops around the statement being parsed, for break and continue
};

} // namespace

std::unique_ptr<Program> Parse(std::string_view source, const TScriptRegistry& registry) {
    return Parser(source, registry).run();
}

} // namespace script
