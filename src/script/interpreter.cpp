#include "script/interpreter.h"

#include "core/encoding.h"
#include "script/ast.h"
#include "script/library_types.h"
#include "script/parser.h"
#include "script/registry.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>

namespace script {

namespace {

thread_local TScriptInterpreter* running = nullptr;

// A limit or a cancel: not an error of the script, so try/except does not catch it.
struct Abort {
    std::string description;
    int position;
};

struct RunningScope {
    explicit RunningScope(TScriptInterpreter* p) : saved(running) { running = p; }
    ~RunningScope() { running = saved; }
    TScriptInterpreter* saved;
};

inline bool truth(const Variant& v) {
    return v.type() == varBoolean ? v.rawBool() : v.asBoolean();
}

} // namespace

class Machine {
public:
    Machine(TScriptInterpreter& p, const char* stackBase)
        : prog(p), limits(p.limits_), start(std::chrono::steady_clock::now()), stackBase(stackBase) {}

    TScriptInterpreter& prog;
    const TScriptLimits& limits;
    std::chrono::steady_clock::time_point start;
    const char* stackBase;
    Variant* globals = nullptr;
    Variant* locals = nullptr;
    int depth = 0;
    uint64_t steps = 0;
    uint64_t textBytes = 0;
    int at = 0; // position of what runs now, for errors raised without one
    bool resultAssigned = false;
    Variant lastValue;
    // One frame per call depth, reused from call to call.
    std::vector<std::unique_ptr<std::vector<Variant>>> frames;

    [[noreturn]] void fail(const std::string& what, int pos) { throw EScriptRunError(what, pos); }
    [[noreturn]] void abort(const std::string& what, int pos) { throw Abort{what, pos}; }

    void tick(int pos) {
        if (++steps > limits.maxSteps) abort("Script runs too long: step limit reached", pos);
        if (prog.CancelRequested()) abort("Script cancelled", pos);
        if ((steps & 255) == 0) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            if (limits.maxMillis > 0 && ms.count() > limits.maxMillis)
                abort("Script runs too long: time limit reached", pos);
        }
    }

    // Every text a script produces goes through here: one text and all of them together are bounded.
    void produced(const Variant& v, int pos) {
        if (v.isString()) grows(v.stringRef().size(), v.stringRef().size(), pos);
    }
    // A text of length `size` comes about with `added` new bytes.
    void grows(size_t size, size_t added, int pos) {
        if (size > limits.maxTextLength) abort("Text too long (" + std::to_string(size) + " characters)", pos);
        textBytes += added;
        if (textBytes > limits.maxTextTotal) abort("Script produces too much text", pos);
    }

    void checkArray(const Variant& v, int pos) {
        if (const VarArrayData* d = v.arrayData(); d && d->items.size() > limits.maxArrayLength)
            abort("Array too large (" + std::to_string(d->items.size()) + " elements)", pos);
    }

    TObject* objectOf(const Variant& v, const std::string& what, int pos) {
        if (v.type() != varObject) fail("Object expected before '." + what + "'", pos);
        if (!v.rawObject()) fail("Object is nil (calling '" + what + "')", pos);
        return v.rawObject();
    }

    void invoke(const TScriptEntry& e, TObject* self, std::span<Variant> args, Variant& result, int pos) {
        at = pos;
        try {
            e.call(self, args, result);
        } catch (const EScriptRunError&) {
            throw;
        } catch (const std::exception& ex) {
            fail(ex.what(), pos);
        }
        produced(result, pos);
        checkArray(result, pos);
    }

    // " of TText" for messages about an object's members.
    std::string ofClass(const TObject* obj) const {
        const TScriptClass* c = prog.Registry().FindClassOf(obj);
        return c ? " of " + c->Name() : std::string();
    }

    // A var argument's new value goes back into the caller's variable, within the same bounds as results.
    void writeBack(const Expr& target, Variant value) {
        produced(value, target.pos);
        checkArray(value, target.pos);
        target.assign(*this, std::move(value));
    }

    std::vector<Variant>& frame(int level, size_t size) {
        while (static_cast<int>(frames.size()) <= level)
            frames.push_back(std::make_unique<std::vector<Variant>>());
        auto& f = *frames[static_cast<size_t>(level)];
        f.resize(size);
        return f;
    }
};

// ---- variables

Variant VarRef::eval(Machine& m) const {
    return (global ? m.globals : m.locals)[slot];
}
const Variant& VarRef::ref(Machine& m, Variant&) const {
    return (global ? m.globals : m.locals)[slot];
}
Variant* VarRef::lvalue(Machine& m) const {
    return &(global ? m.globals : m.locals)[slot];
}

namespace {

Variant converted(uint16_t type, Variant value) {
    if (value.type() == type) return value;
    switch (type) {
    case varInteger:
        return Variant(static_cast<int32_t>(value.asInt64()));
    case varInt64:
        return Variant(value.asInt64());
    case varDouble:
        return Variant(value.asDouble());
    case varDate:
        return Variant::DateTime(value.asDouble());
    case varBoolean:
        return Variant(value.asBoolean());
    case varString:
        return Variant(value.asString());
    default:
        return value;
    }
}

} // namespace

void VarRef::assign(Machine& m, Variant value) const {
    Variant& slotValue = (global ? m.globals : m.locals)[slot];
    if (declaredType == varVariant || declaredType == varScriptArray)
        slotValue = std::move(value);
    else
        slotValue = converted(declaredType, std::move(value));
    // Any write to the main program's Result makes it the script's value (Inc(Result), Delete(Result, ...)).
    if (global && slot == 0) m.resultAssigned = true;
}

void Expr::assign(Machine& m, Variant) const {
    m.fail("Left side cannot be assigned to", pos);
}

Variant ExternalRef::eval(Machine& m) const {
    Variant v;
    m.at = pos;
    if (m.prog.hook_ && m.prog.hook_(name, v)) return v;
    m.fail("Unknown identifier '" + name + "'", pos);
}

Variant Cast::eval(Machine& m) const {
    Variant v = operand->eval(m);
    m.at = pos;
    if (character && v.isNumeric()) return Variant(std::string(1, static_cast<char>(v.asInt64())));
    return converted(type, std::move(v));
}

Variant ArrayLiteral::eval(Machine& m) const {
    VarArrayData data;
    data.elementType = varVariant;
    data.bounds.push_back({0, static_cast<int32_t>(items.size()) - 1});
    data.items.reserve(items.size());
    for (const auto& e : items)
        data.items.push_back(e->eval(m));
    return Variant::ScriptArray(std::move(data));
}

// ---- operators

Variant Unary::eval(Machine& m) const {
    Variant tmp;
    const Variant& v = operand->ref(m, tmp);
    m.at = pos;
    switch (kind) {
    case Not:
        return VarNot(v);
    case Neg:
        return VarNegate(v);
    default:
        if (v.isString()) return Variant(v.asDouble());
        return v;
    }
}

namespace {

// An operand without a temporary when it already lives somewhere.
struct Operand {
    Operand(const Expr& e, Machine& m) : p(e.peek(m)) {
        if (!p) p = &tmp.emplace(e.eval(m));
    }
    const Variant& operator*() const { return *p; }
    const Variant* p;
    std::optional<Variant> tmp;
};

} // namespace

Variant Binary::eval(Machine& m) const {
    Operand lo(*left, m);
    const Variant& a = *lo;
    // Boolean and/or stop early, so that (i > 0) and (s[i] = 'x') is safe.
    if (a.type() == varBoolean) {
        if (op == VarOp::And && !a.rawBool()) {
            Operand ro(*right, m);
            const Variant& b = *ro;
            if (b.type() == varBoolean || b.isEmptyOrNull()) return Variant(false);
            m.at = pos;
            return VarBinaryOp(op, a, b);
        }
        if (op == VarOp::Or && a.rawBool()) {
            Operand ro(*right, m);
            const Variant& b = *ro;
            if (b.type() == varBoolean) return Variant(true);
            m.at = pos;
            return VarBinaryOp(op, a, b);
        }
    }
    Operand ro(*right, m);
    const Variant& b = *ro;
    if (a.type() == varInteger && b.type() == varInteger) {
        int64_t x = a.rawInt(), y = b.rawInt();
        switch (op) {
        case VarOp::Add: {
            int64_t r = x + y;
            if (r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int32_t>(r));
            return Variant(r);
        }
        case VarOp::Sub: {
            int64_t r = x - y;
            if (r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int32_t>(r));
            return Variant(r);
        }
        case VarOp::Mul: {
            int64_t r = x * y; // both fit in 32 bits, so the product fits in 64
            if (r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int32_t>(r));
            return Variant(r);
        }
        case VarOp::Mod:
            if (y != 0 && y != -1) return Variant(static_cast<int32_t>(x % y));
            break;
        case VarOp::IntDiv:
            if (y != 0 && y != -1) return Variant(static_cast<int32_t>(x / y));
            break;
        default:
            break;
        }
    }
    m.at = pos;
    Variant r = VarBinaryOp(op, a, b);
    if (op == VarOp::Add) m.produced(r, pos);
    return r;
}

bool Expr::test(Machine& m) const {
    Variant tmp;
    const Variant& v = ref(m, tmp);
    m.at = pos;
    return truth(v);
}

bool Compare::test(Machine& m) const {
    Operand lo(*left, m), ro(*right, m);
    m.at = pos;
    return VarCompareOp(op, *lo, *ro);
}

Variant InSet::eval(Machine& m) const {
    Variant vt;
    const Variant& v = value->ref(m, vt);
    for (const auto& [lo, hi] : ranges) {
        Variant lt, ht;
        const Variant& l = lo->ref(m, lt);
        m.at = pos;
        if (!hi) {
            if (VarCompareOp(VarCmp::Eq, v, l)) return Variant(true);
        } else {
            const Variant& h = hi->ref(m, ht);
            m.at = pos;
            if (VarCompareOp(VarCmp::Ge, v, l) && VarCompareOp(VarCmp::Le, v, h)) return Variant(true);
        }
    }
    return Variant(false);
}

// ---- calls

namespace {

constexpr size_t kInlineArgs = 8;

// Arguments of one call without a heap allocation for the usual few; only the used slots are constructed.
struct ArgBuffer {
    explicit ArgBuffer(size_t n) : count(n) {
        if (n > kInlineArgs)
            heap.resize(n);
        else
            for (size_t i = 0; i < n; ++i)
                new (&inlineSlots()[i]) Variant();
    }
    ~ArgBuffer() {
        if (count <= kInlineArgs)
            for (size_t i = 0; i < count; ++i)
                inlineSlots()[i].~Variant();
    }
    ArgBuffer(const ArgBuffer&) = delete;
    ArgBuffer& operator=(const ArgBuffer&) = delete;
    Variant* data() { return count > kInlineArgs ? heap.data() : inlineSlots(); }
    std::span<Variant> span() { return {data(), count}; }

private:
    Variant* inlineSlots() { return std::launder(reinterpret_cast<Variant*>(storage)); }
    size_t count;
    alignas(Variant) unsigned char storage[kInlineArgs * sizeof(Variant)];
    std::vector<Variant> heap;
};

} // namespace

namespace {

const TScriptEntry* memberOf(Machine& m, const TObject* obj, const std::string& key, TScriptEntryKind kind) {
    return m.prog.Registry().FindMemberByKey(obj, key, kind);
}

void checkCount(Machine& m, const TScriptEntry& e, size_t given, const std::string& name, int pos) {
    if (static_cast<int>(given) < e.ArgCount()) m.fail("Not enough actual parameters for '" + name + "'", pos);
    if (static_cast<int>(given) > e.ArgCount()) m.fail("Too many actual parameters for '" + name + "'", pos);
}

// Evaluates the arguments (and adds the written value for setters), calls the entry and writes the var
// arguments back. A variable holding a text or an array is lent to the call instead of copied (callbacks
// leave arguments that are not var alone) and taken back afterwards, even when the call fails.
Variant callEntry(Machine& m, const TScriptEntry& e, TObject* self, const std::vector<ExprPtr>& args, size_t given,
                  const std::string& name, int pos, Variant* written = nullptr) {
    checkCount(m, e, given, name, pos);
    ArgBuffer buf(given + (written ? 1 : 0));
    Variant* vals = buf.data();
    struct Loans {
        Variant* vals;
        Variant* from[kInlineArgs] = {};
        size_t count = 0;
        ~Loans() {
            for (size_t i = 0; i < count; ++i)
                if (from[i]) *from[i] = std::move(vals[i]);
        }
    } loans{vals};
    bool lend = given <= kInlineArgs;
    for (size_t i = 0; i < given; ++i) {
        Variant* v = lend && !e.IsByRef(static_cast<int>(i)) ? args[i]->lendable(m) : nullptr;
        if (v && (v->isString() || v->arrayData()))
            loans.from[i] = v;
        else
            vals[i] = args[i]->eval(m);
    }
    if (lend) {
        for (size_t i = 0; i < given; ++i) {
            loans.count = i + 1; // only what was taken goes back
            if (!loans.from[i]) continue;
            bool twice = false;
            for (size_t j = 0; j < i && !twice; ++j)
                if (loans.from[j] == loans.from[i]) {
                    loans.from[i] = nullptr;
                    twice = true;
                    vals[i] = vals[j];
                }
            if (!twice) vals[i] = std::move(*loans.from[i]);
        }
    }
    if (written) vals[given] = std::move(*written);
    Variant result;
    m.invoke(e, self, buf.span(), result, pos);
    for (size_t i = 0; i < given; ++i)
        if (e.IsByRef(static_cast<int>(i)) && args[i]->assignable()) m.writeBack(*args[i], std::move(vals[i]));
    return result;
}

// Element of an array value by its indices; nullptr when the value is no array.
Variant* element(Machine& m, Variant& arr, const std::vector<ExprPtr>& indices, int pos) {
    VarArrayData* d = arr.arrayData();
    if (!d || !(arr.isArray() || arr.isScriptArray())) return nullptr;
    if (indices.size() != d->bounds.size()) m.fail("Wrong number of array indices", pos);
    size_t offset = 0;
    for (size_t k = 0; k < indices.size(); ++k) {
        Variant tmp;
        int64_t i = indices[k]->ref(m, tmp).asInt64();
        auto [lo, hi] = d->bounds[k];
        if (i < lo || i > hi) m.fail("Array index out of bounds (" + std::to_string(i) + ")", pos);
        offset = offset * static_cast<size_t>(int64_t{hi} - lo + 1) + static_cast<size_t>(i - lo);
    }
    if (offset >= d->items.size()) m.fail("Array index out of bounds", pos);
    return &d->items[offset];
}

} // namespace

Variant Call::eval(Machine& m) const {
    if (routine) {
        const Routine& r = *routine;
        m.tick(pos);
        char here;
        auto base = reinterpret_cast<uintptr_t>(m.stackBase), now = reinterpret_cast<uintptr_t>(&here);
        size_t used = base > now ? base - now : now - base;
        if (m.depth >= m.limits.maxDepth || used > m.limits.maxStackBytes)
            m.abort("Routines nested too deeply (runaway recursion?)", pos);
        int level = m.depth + 1;
        // Arguments first: a call among them uses the same frame level.
        ArgBuffer buf(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            uint16_t t = r.slots[i + 1].type;
            Variant v = args[i]->eval(m);
            buf.data()[i] = t == varVariant || t == varScriptArray ? std::move(v) : converted(t, std::move(v));
        }
        std::vector<Variant>& frame = m.frame(level, r.slots.size());
        frame[0] = r.slots[0].initial;
        for (size_t i = 0; i < args.size(); ++i)
            frame[i + 1] = std::move(buf.data()[i]);
        for (size_t i = 1 + args.size(); i < r.slots.size(); ++i)
            frame[i] = r.slots[i].initial;
        Variant* saved = m.locals;
        m.locals = frame.data();
        m.depth = level;
        try {
            r.body->exec(m);
        } catch (...) {
            m.locals = saved;
            m.depth = level - 1;
            throw;
        }
        m.locals = saved;
        m.depth = level - 1;
        // Out of the frame before writing back: an index written back may call a routine at this level.
        Variant result = std::move(frame[0]);
        for (size_t i = 0; i < args.size(); ++i)
            if (r.byRef[i]) buf.data()[i] = std::move(frame[i + 1]);
        for (size_t i = 0; i < args.size(); ++i)
            if (r.byRef[i]) args[i]->assign(m, std::move(buf.data()[i]));
        return result;
    }
    if (!entry) {
        Variant v;
        m.at = pos;
        if (m.prog.hook_ && m.prog.hook_(name, v)) return v;
        m.fail("Unknown identifier '" + name + "'", pos);
    }
    return callEntry(m, *entry, nullptr, args, args.size(), name, pos);
}

Variant Member::eval(Machine& m) const {
    Variant ot;
    const Variant& o = object->ref(m, ot);
    m.at = pos;
    TObject* self = m.objectOf(o, name, pos);
    const TScriptEntry* e = nullptr;
    switch (form) {
    case Plain:
        e = memberOf(m, self, key, TScriptEntryKind::Get);
        if (!e) e = memberOf(m, self, key, TScriptEntryKind::Method);
        break;
    case Parens:
        e = memberOf(m, self, key, TScriptEntryKind::Method);
        if (!e) e = memberOf(m, self, key, TScriptEntryKind::IndexedGet);
        if (!e && args.empty()) e = memberOf(m, self, key, TScriptEntryKind::Get);
        break;
    case Brackets:
        e = memberOf(m, self, key, TScriptEntryKind::IndexedGet);
        if (!e) {
            // obj.List[i] where List is a plain property holding an array or an object with a default index.
            if (const TScriptEntry* g = memberOf(m, self, key, TScriptEntryKind::Get)) {
                Variant value;
                m.invoke(*g, self, {}, value, pos);
                if (Variant* el = element(m, value, args, pos)) return *el;
                TObject* inner = m.objectOf(value, name, pos);
                const TScriptEntry* d = memberOf(m, inner, "", TScriptEntryKind::DefaultGet);
                if (!d) m.fail("'" + name + "' has no default indexed property", pos);
                return callEntry(m, *d, inner, args, args.size(), name, pos);
            }
        }
        break;
    }
    if (!e) m.fail("Unknown member '" + name + "'" + m.ofClass(self), pos);
    return callEntry(m, *e, self, args, form == Plain ? 0 : args.size(), name, pos);
}

void Member::assign(Machine& m, Variant value) const {
    Variant ot;
    const Variant& o = object->ref(m, ot);
    m.at = pos;
    TObject* self = m.objectOf(o, name, pos);
    TScriptEntryKind kind = form == Brackets ? TScriptEntryKind::IndexedSet : TScriptEntryKind::Set;
    const TScriptEntry* e = form == Parens ? nullptr : memberOf(m, self, key, kind);
    if (!e && form == Brackets) {
        // HTTP.Headers['Accept'] := ...: a plain property holding an object with a writable default index.
        if (const TScriptEntry* g = memberOf(m, self, key, TScriptEntryKind::Get)) {
            Variant inner;
            m.invoke(*g, self, {}, inner, pos);
            TObject* target = m.objectOf(inner, name, pos);
            const TScriptEntry* d = memberOf(m, target, "", TScriptEntryKind::DefaultSet);
            if (!d) m.fail("'" + name + "' has no writable default indexed property", pos);
            callEntry(m, *d, target, args, args.size(), name, pos, &value);
            return;
        }
    }
    if (!e) m.fail("'" + name + "'" + m.ofClass(self) + " cannot be assigned to", pos);
    callEntry(m, *e, self, args, form == Brackets ? args.size() : 0, name, pos, &value);
}

Variant Index::eval(Machine& m) const {
    Variant bt;
    const Variant& base = object->ref(m, bt);
    m.at = pos;
    if (base.isArray() || base.isScriptArray()) {
        // element() needs a mutable value; reading through a copy of a variable would copy the whole array.
        if (Variant* lv = object->lvalue(m)) return *element(m, *lv, indices, pos);
        Variant copy = base;
        return *element(m, copy, indices, pos);
    }
    if (base.isString()) {
        if (indices.size() != 1) m.fail("Wrong number of indices for a text", pos);
        Variant it;
        int64_t i = indices[0]->ref(m, it).asInt64();
        const std::string& s = base.stringRef();
        if (i < 1 || i > static_cast<int64_t>(s.size()))
            m.fail("Text index out of bounds (" + std::to_string(i) + ")", pos);
        return Variant(std::string(1, s[static_cast<size_t>(i - 1)]));
    }
    if (base.type() == varObject) {
        TObject* self = m.objectOf(base, "[]", pos);
        const TScriptEntry* e = memberOf(m, self, "", TScriptEntryKind::DefaultGet);
        if (!e) m.fail("Object has no default indexed property", pos);
        return callEntry(m, *e, self, indices, indices.size(), "[]", pos);
    }
    m.fail("Array, text or object expected before '['", pos);
}

Variant* Index::lvalue(Machine& m) const {
    Variant* base = object->lvalue(m);
    if (!base || !(base->isArray() || base->isScriptArray())) return nullptr;
    return element(m, *base, indices, pos);
}

void Index::assign(Machine& m, Variant value) const {
    m.at = pos;
    if (Variant* base = object->lvalue(m)) {
        if (base->isArray() || base->isScriptArray()) {
            *element(m, *base, indices, pos) = std::move(value);
            return;
        }
        if (base->isString()) {
            if (indices.size() != 1) m.fail("Wrong number of indices for a text", pos);
            Variant it;
            int64_t i = indices[0]->ref(m, it).asInt64();
            std::string& s = base->stringRef();
            if (i < 1 || i > static_cast<int64_t>(s.size()))
                m.fail("Text index out of bounds (" + std::to_string(i) + ")", pos);
            std::string c = value.asString();
            s[static_cast<size_t>(i - 1)] = c.empty() ? '\0' : c[0];
            return;
        }
    }
    Variant bt;
    const Variant& base = object->ref(m, bt);
    m.at = pos;
    TObject* self = m.objectOf(base, "[]", pos);
    const TScriptEntry* e = memberOf(m, self, "", TScriptEntryKind::DefaultSet);
    if (!e) m.fail("Object has no writable default indexed property", pos);
    callEntry(m, *e, self, indices, indices.size(), "[]", pos, &value);
}

// ---- statements

Flow Block::exec(Machine& m) const {
    for (const auto& s : body) {
        Flow f = s->exec(m);
        if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
}

Flow Assign::exec(Machine& m) const {
    if (appended) {
        Variant rt;
        const Variant& r = appended->ref(m, rt);
        Variant* p = target->lvalue(m);
        if (p->isString() && r.isString()) {
            m.at = pos;
            m.grows(p->stringRef().size() + r.stringRef().size(), r.stringRef().size(), pos);
            p->stringRef() += r.stringRef();
        } else {
            m.at = pos;
            Variant sum = VarBinaryOp(VarOp::Add, *p, r);
            m.produced(sum, pos);
            target->assign(m, std::move(sum));
        }
    } else {
        Variant v = value->eval(m);
        m.at = pos;
        if (v.isString() && v.stringRef().size() > 256) m.produced(v, pos);
        if (v.isObject()) v = CopiedRecord(std::move(v));
        target->assign(m, std::move(v));
    }
    if (setsResult) m.resultAssigned = true;
    return Flow::Normal;
}

Flow IncDec::exec(Machine& m) const {
    Variant dt;
    Variant d = delta ? delta->eval(m) : Variant(static_cast<int32_t>(1));
    Variant cur = target->eval(m);
    m.at = pos;
    target->assign(m, VarBinaryOp(up ? VarOp::Add : VarOp::Sub, cur, d));
    return Flow::Normal;
}

Flow ExprStmt::exec(Machine& m) const {
    Variant v = expr->eval(m);
    if (m.depth == 0) m.lastValue = std::move(v);
    return Flow::Normal;
}

Flow If::exec(Machine& m) const {
    if (cond->test(m)) return then->exec(m);
    return otherwise ? otherwise->exec(m) : Flow::Normal;
}

Flow While::exec(Machine& m) const {
    for (;;) {
        if (!cond->test(m)) return Flow::Normal;
        m.tick(pos);
        Flow f = body->exec(m);
        if (f == Flow::Break) return Flow::Normal;
        if (f == Flow::Exit) return f;
    }
}

Flow Repeat::exec(Machine& m) const {
    for (;;) {
        m.tick(pos);
        for (const auto& s : body) {
            Flow f = s->exec(m);
            if (f == Flow::Break) return Flow::Normal;
            if (f == Flow::Exit) return f;
            if (f == Flow::Continue) break;
        }
        if (cond->test(m)) return Flow::Normal;
    }
}

Flow For::exec(Machine& m) const {
    Variant ft, tt;
    m.at = pos;
    int64_t i = from->ref(m, ft).asInt64();
    int64_t last = to->ref(m, tt).asInt64();
    m.at = pos;
    if (down ? i < last : i > last) return Flow::Normal;
    for (;;) {
        m.tick(pos);
        Variant* slot = var->lvalue(m);
        if (i >= INT32_MIN && i <= INT32_MAX)
            *slot = Variant(static_cast<int32_t>(i));
        else
            *slot = Variant(i);
        Flow f = body->exec(m);
        if (f == Flow::Break) break;
        if (f == Flow::Exit) return f;
        // Stop on the last value rather than step past it, which could leave the integer range.
        if (i == last) break;
        down ? --i : ++i;
    }
    return Flow::Normal;
}

Flow Case::exec(Machine& m) const {
    Variant vt;
    const Variant& v = value->ref(m, vt);
    for (const auto& b : branches) {
        for (const auto& [lo, hi] : b.labels) {
            Variant lt, ht;
            const Variant& l = lo->ref(m, lt);
            m.at = lo->pos;
            bool hit;
            if (!hi)
                hit = VarCompareOp(VarCmp::Eq, v, l);
            else {
                const Variant& h = hi->ref(m, ht);
                m.at = lo->pos;
                hit = VarCompareOp(VarCmp::Ge, v, l) && VarCompareOp(VarCmp::Le, v, h);
            }
            if (hit) return b.body->exec(m);
        }
    }
    return otherwise ? otherwise->exec(m) : Flow::Normal;
}

Flow Try::exec(Machine& m) const {
    if (handler) {
        int depth = m.depth;
        Variant* locals = m.locals;
        try {
            return body->exec(m);
        } catch (const std::exception&) {
            m.depth = depth;
            m.locals = locals;
        }
        return handler->exec(m);
    }
    Flow f;
    try {
        f = body->exec(m);
    } catch (...) {
        final->exec(m);
        throw;
    }
    Flow g = final->exec(m);
    return g != Flow::Normal ? g : f;
}

Flow Raise::exec(Machine& m) const {
    std::string text = message ? message->eval(m).asString() : std::string("Script error");
    m.fail(text, pos);
}

Flow Jump::exec(Machine& m) const {
    if (value) {
        Variant v = value->eval(m);
        m.at = pos;
        (m.depth == 0 ? m.globals : m.locals)[0] = std::move(v);
        if (m.depth == 0) m.resultAssigned = true;
    }
    return flow;
}

} // namespace script

// ---- the program object

namespace {

struct CacheKey {
    const TScriptRegistry* registry;
    uint64_t generation;
    std::string text;
    bool operator==(const CacheKey&) const = default;
};

struct CacheKeyHash {
    size_t operator()(const CacheKey& k) const {
        return std::hash<std::string>()(k.text) ^ (std::hash<uint64_t>()(k.generation) * 31) ^
               std::hash<const void*>()(k.registry);
    }
};

// Trees of the texts parsed so far, shared by all programs; bounded so that generated texts cannot fill
// memory.
std::mutex cacheMutex;
std::unordered_map<CacheKey, std::shared_ptr<const script::Program>, CacheKeyHash> cache;
constexpr size_t kMaxCachedPrograms = 4096;
constexpr size_t kMaxCachedText = 2u << 20; // source bytes of all cached programs (trees take ~50 times more)
size_t cachedText = 0;

std::shared_ptr<const script::Program> parsed(const TScriptRegistry& registry, const std::string& text) {
    CacheKey key{&registry, registry.Generation(), text};
    {
        std::lock_guard lock(cacheMutex);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
    }
    std::shared_ptr<const script::Program> program = script::Parse(text, registry);
    std::lock_guard lock(cacheMutex);
    if (cache.size() >= kMaxCachedPrograms || cachedText + text.size() > kMaxCachedText) {
        cache.clear();
        cachedText = 0;
    }
    if (text.size() <= kMaxCachedText / 4 && cache.emplace(std::move(key), program).second) cachedText += text.size();
    return program;
}

} // namespace

TScriptInterpreter::TScriptInterpreter(const TScriptRegistry& registry) : registry_(registry) {}
TScriptInterpreter::~TScriptInterpreter() = default;

void TScriptInterpreter::SetSource(std::string source) {
    source_ = std::move(source);
}

void TScriptInterpreter::Run() {
    lastError_.Clear();
    result_ = Variant();
    script::RunningScope scope(this);
    try {
        if (source_.size() > limits_.maxSourceLength)
            throw script::SyntaxError{"Script too long (" + std::to_string(source_.size()) + " characters)", 1};
        std::shared_ptr<const script::Program> program = parsed(registry_, source_);
        char stackBase;
        script::Machine m(*this, &stackBase);
        std::vector<Variant> globals;
        globals.reserve(program->main.slots.size());
        for (const auto& s : program->main.slots)
            globals.push_back(s.initial);
        m.globals = globals.data();
        m.locals = globals.data();
        try {
            program->main.body->exec(m);
        } catch (const EScriptRunError&) {
            throw;
        } catch (const script::Abort&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw EScriptRunError("Out of memory", m.at);
        } catch (const std::exception& e) {
            throw EScriptRunError(e.what(), m.at);
        } catch (...) {
            throw EScriptRunError("Unexpected failure in a library call", m.at);
        }
        result_ = m.resultAssigned ? std::move(globals[0]) : std::move(m.lastValue);
    } catch (const script::SyntaxError& e) {
        lastError_ = {e.description, e.position};
    } catch (const script::Abort& e) {
        lastError_ = {e.description, e.position};
    } catch (const EScriptRunError& e) {
        lastError_ = {e.what(), e.Position()};
    } catch (const std::exception& e) {
        lastError_ = {e.what(), 0};
    }
    if (!lastError_.Empty()) throw EScriptRunError(lastError_.description, lastError_.position);
}

Variant TScriptInterpreter::Adopt(std::unique_ptr<TObject> object) {
    if (adopted_.size() >= limits_.maxScriptObjects) throw EScriptError("Too many objects made by the script");
    adopted_.push_back(std::move(object));
    return Variant::Object(adopted_.back().get());
}

TScriptInterpreter* TScriptInterpreter::Running() {
    return script::running;
}

size_t TScriptInterpreter::CachedPrograms() {
    std::lock_guard lock(cacheMutex);
    return cache.size();
}

void TScriptInterpreter::SetCancelFlag(const std::atomic<bool>* cancel) {
    cancelBool_ = cancel;
    cancelInt_ = nullptr;
    cancelByte_ = nullptr;
}

void TScriptInterpreter::SetCancelFlag(const std::atomic<int>* cancel) {
    cancelBool_ = nullptr;
    cancelInt_ = cancel;
    cancelByte_ = nullptr;
}

void TScriptInterpreter::SetCancelFlag(const std::atomic<uint8_t>* cancel) {
    cancelBool_ = nullptr;
    cancelInt_ = nullptr;
    cancelByte_ = cancel;
}
