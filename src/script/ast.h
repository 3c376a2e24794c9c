#pragma once

// The syntax tree of a parsed script. A tree never changes after parsing, so one tree serves every run of
// its source text (and every thread). Names that the parser can bind are bound: local variables to frame
// slots, library functions and constants to their registry entries.

#include "core/variant.h"
#include "script/registry.h"
#include "script/variant_ops.h"

#include <memory>
#include <string>
#include <vector>

namespace script {

class Machine;

struct Expr {
    explicit Expr(int p) : pos(p) {}
    virtual ~Expr() = default;
    virtual Variant eval(Machine& m) const = 0;
    // The value without a copy when it already lives somewhere (a variable); otherwise evaluated into tmp.
    virtual const Variant& ref(Machine& m, Variant& tmp) const {
        tmp = eval(m);
        return tmp;
    }
    // The value read as a condition (if, while, until).
    virtual bool test(Machine& m) const;
    // The value where it already lives (a literal, a variable), nullptr when it must be computed.
    virtual const Variant* peek(Machine&) const { return nullptr; }
    // The storage of an assignable variable, nullptr for anything else.
    virtual Variant* lvalue(Machine&) const { return nullptr; }
    // A plain variable's storage, which a library call may borrow for its duration.
    virtual Variant* lendable(Machine&) const { return nullptr; }
    // Writes a value: variables, array and text elements, object properties.
    virtual void assign(Machine& m, Variant value) const;
    virtual bool assignable() const { return false; }
    int pos;
};
using ExprPtr = std::unique_ptr<Expr>;

enum class Flow { Normal, Break, Continue, Exit };

struct Stmt {
    explicit Stmt(int p) : pos(p) {}
    virtual ~Stmt() = default;
    virtual Flow exec(Machine& m) const = 0;
    int pos;
};
using StmtPtr = std::unique_ptr<Stmt>;

// ---- expressions

struct Literal : Expr {
    Literal(int p, Variant v) : Expr(p), value(std::move(v)) {}
    Variant eval(Machine&) const override { return value; }
    const Variant& ref(Machine&, Variant&) const override { return value; }
    const Variant* peek(Machine&) const override { return &value; }
    Variant value;
};

// A variable of the running routine (local) or of the main program (global).
struct VarRef : Expr {
    VarRef(int p, int s, bool g) : Expr(p), slot(s), global(g) {}
    Variant eval(Machine& m) const override;
    const Variant& ref(Machine& m, Variant&) const override;
    const Variant* peek(Machine& m) const override { return lvalue(m); }
    Variant* lvalue(Machine& m) const override;
    bool assignable() const override { return true; }
    void assign(Machine& m, Variant value) const override;
    int slot;
    bool global;
    uint16_t declaredType = varVariant; // the variable's declared basic type; assignments convert to it
};

// A name nothing in the script or the library defines: the evaluator's variable table may know it.
struct ExternalRef : Expr {
    ExternalRef(int p, std::string n) : Expr(p), name(std::move(n)) {}
    Variant eval(Machine& m) const override;
    std::string name;
};

struct ConstRef : Expr {
    ConstRef(int p, const TScriptEntry* e) : Expr(p), entry(e) {}
    Variant eval(Machine&) const override { return entry->value; }
    const Variant& ref(Machine&, Variant&) const override { return entry->value; }
    const Variant* peek(Machine&) const override { return &entry->value; }
    const TScriptEntry* entry;
};

struct ArrayLiteral : Expr {
    explicit ArrayLiteral(int p) : Expr(p) {}
    Variant eval(Machine& m) const override;
    std::vector<ExprPtr> items;
};

// Integer(x), string(x), Boolean(x), Double(x): a value converted to a basic type.
struct Cast : Expr {
    Cast(int p, uint16_t t, ExprPtr e, bool c) : Expr(p), type(t), operand(std::move(e)), character(c) {}
    Variant eval(Machine& m) const override;
    uint16_t type;
    ExprPtr operand;
    bool character; // Char(65) gives the letter A
};

struct Unary : Expr {
    enum Kind { Not, Neg, Plus };
    Unary(int p, Kind k, ExprPtr e) : Expr(p), kind(k), operand(std::move(e)) {}
    Variant eval(Machine& m) const override;
    Kind kind;
    ExprPtr operand;
};

struct Binary : Expr {
    Binary(int p, VarOp o, ExprPtr l, ExprPtr r) : Expr(p), op(o), left(std::move(l)), right(std::move(r)) {}
    Variant eval(Machine& m) const override;
    VarOp op;
    ExprPtr left, right;
};

struct Compare : Expr {
    Compare(int p, VarCmp o, ExprPtr l, ExprPtr r) : Expr(p), op(o), left(std::move(l)), right(std::move(r)) {}
    Variant eval(Machine& m) const override { return Variant(test(m)); }
    bool test(Machine& m) const override;
    VarCmp op;
    ExprPtr left, right;
};

// value in [a, b..c]
struct InSet : Expr {
    InSet(int p, ExprPtr v) : Expr(p), value(std::move(v)) {}
    Variant eval(Machine& m) const override;
    ExprPtr value;
    std::vector<std::pair<ExprPtr, ExprPtr>> ranges; // second is null for a single value
};

struct Routine;

// A call of a library function (entry set) or of a routine of the script (routine set).
struct Call : Expr {
    Call(int p, std::string n) : Expr(p), name(std::move(n)) {}
    Variant eval(Machine& m) const override;
    std::string name;
    const TScriptEntry* entry = nullptr;
    const Routine* routine = nullptr;
    std::vector<ExprPtr> args;
};

// obj.Name, obj.Name(args), obj.Name[index]
struct Member : Expr {
    enum Form { Plain, Parens, Brackets };
    Member(int p, ExprPtr o, std::string n, Form f) : Expr(p), object(std::move(o)), name(std::move(n)), form(f) {}
    Variant eval(Machine& m) const override;
    bool assignable() const override { return true; }
    void assign(Machine& m, Variant value) const override;
    ExprPtr object;
    std::string name;
    std::string key; // upper-case name for the registry
    Form form;
    std::vector<ExprPtr> args;
};

// x[i, ...]: an array element, a character of a text or an object's default indexed property.
struct Index : Expr {
    Index(int p, ExprPtr o) : Expr(p), object(std::move(o)) {}
    Variant eval(Machine& m) const override;
    Variant* lvalue(Machine& m) const override;
    bool assignable() const override { return true; }
    void assign(Machine& m, Variant value) const override;
    ExprPtr object;
    std::vector<ExprPtr> indices;
};

// ---- statements

struct Block : Stmt {
    explicit Block(int p) : Stmt(p) {}
    Flow exec(Machine& m) const override;
    std::vector<StmtPtr> body;
};

struct Assign : Stmt {
    Assign(int p, ExprPtr t, ExprPtr v) : Stmt(p), target(std::move(t)), value(std::move(v)) {}
    Flow exec(Machine& m) const override;
    ExprPtr target, value;
    // s := s + x on a variable: appended in place when both are texts.
    const Expr* appended = nullptr;
    bool setsResult = false; // the main program's Result
};

struct IncDec : Stmt {
    IncDec(int p, ExprPtr t, ExprPtr d, bool u) : Stmt(p), target(std::move(t)), delta(std::move(d)), up(u) {}
    Flow exec(Machine& m) const override;
    ExprPtr target, delta;
    bool up;
};

struct ExprStmt : Stmt {
    ExprStmt(int p, ExprPtr e) : Stmt(p), expr(std::move(e)) {}
    Flow exec(Machine& m) const override;
    ExprPtr expr;
};

struct If : Stmt {
    explicit If(int p) : Stmt(p) {}
    Flow exec(Machine& m) const override;
    ExprPtr cond;
    StmtPtr then, otherwise;
};

struct While : Stmt {
    explicit While(int p) : Stmt(p) {}
    Flow exec(Machine& m) const override;
    ExprPtr cond;
    StmtPtr body;
};

struct Repeat : Stmt {
    explicit Repeat(int p) : Stmt(p) {}
    Flow exec(Machine& m) const override;
    std::vector<StmtPtr> body;
    ExprPtr cond;
};

struct For : Stmt {
    explicit For(int p) : Stmt(p) {}
    Flow exec(Machine& m) const override;
    ExprPtr var; // a VarRef
    ExprPtr from, to;
    bool down = false;
    StmtPtr body;
};

struct Case : Stmt {
    explicit Case(int p) : Stmt(p) {}
    Flow exec(Machine& m) const override;
    struct Branch {
        std::vector<std::pair<ExprPtr, ExprPtr>> labels; // second is null for a single value
        StmtPtr body;
    };
    ExprPtr value;
    std::vector<Branch> branches;
    std::unique_ptr<Block> otherwise;
};

struct Try : Stmt {
    explicit Try(int p) : Stmt(p) {}
    Flow exec(Machine& m) const override;
    std::unique_ptr<Block> body;
    std::unique_ptr<Block> handler; // except part
    std::unique_ptr<Block> final;   // finally part
};

struct Raise : Stmt {
    explicit Raise(int p) : Stmt(p) {}
    Flow exec(Machine& m) const override;
    ExprPtr message; // null: re-raise the error being handled
};

struct Jump : Stmt {
    Jump(int p, Flow f) : Stmt(p), flow(f) {}
    Flow exec(Machine& m) const override;
    Flow flow;
    ExprPtr value; // Exit(value)
};

// ---- program

struct SlotInfo {
    std::string name;
    uint16_t type = varVariant;
    Variant initial; // value at the start of a run or call
};

struct Routine {
    std::string name;
    int pos = 0;
    bool isFunction = false;
    int paramCount = 0;          // the first slots after Result
    std::vector<bool> byRef;     // per parameter
    std::vector<SlotInfo> slots; // slot 0 is Result
    std::unique_ptr<Block> body;
};

struct Program {
    Routine main; // slot 0 is Result
    std::vector<std::unique_ptr<Routine>> routines;
};

} // namespace script
