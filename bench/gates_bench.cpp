// Gate choice and gate import over a gate set of 2 000 gates with 20 ranges each, against the floor of
// the same work done with bare SQLite prepared statements.
#include "core/paths.h"
#include "core/stream.h"
#include "core/xml_document.h"
#include "gates/gate_factory.h"
#include "maintenance/gate_import.h"
#include "storage/databases.h"
#include "support/gate_builder.h"
#include "support/test_profile.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kGates = 2000;
constexpr int kRanges = 20;

std::string digits(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// Gate i serves the seven-digit prefixes 79 + (i * 20 + j), j = 0 .. 19, with two description values and
// two sender parameters: 2 000 Gate rows, 40 000 GatePrefix rows and 8 000 GateParam rows.
std::vector<TestGate> gateSet() {
    std::vector<TestGate> gates;
    for (int i = 0; i < kGates; ++i) {
        TestGate g;
        g.name = "Gate" + digits(i, 4);
        g.type = i % 2 ? "MMS" : "SMS";
        g.version = 1;
        g.priority = i % 50;
        for (int j = 0; j < kRanges; ++j)
            g.ranges.push_back({"79" + digits(i * kRanges + j, 5), "", "1.3.7", 0});
        g.info = {{"MaxSymbols", "160"}, {"SupportUnicode", "1"}};
        g.classProps = {{"URL", "http://127.0.0.1/send"}, {"PostData", "'to=' + Phone +   '&text=' + Text"}};
        gates.push_back(std::move(g));
    }
    return gates;
}

// One profile for the whole run; GlobalDatabase is the program's one connection.
struct BenchProfile {
    TestProfile profile;
    std::string setFile;

    BenchProfile() {
        setFile = profile.folder() + "gates.xml";
        WriteTestFile(setFile, GateSetXml("1", gateSet()));
        SetImportErrorSink([](const std::string& message) { throw std::runtime_error(message); });
        if (!ImportGatesFile(setFile, true)) throw std::runtime_error("the benchmark gate set did not import");
    }
};

BenchProfile& bench() {
    static BenchProfile p;
    return p;
}

void emptyGates() {
    GlobalDatabase->Exec("DELETE FROM Gate");
    GlobalDatabase->Exec("DELETE FROM GatePrefix");
    GlobalDatabase->Exec("DELETE FROM GateParam");
}

void check(int rc, int expected, sqlite3* db) {
    if (rc != expected) throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
}

// The gate in the middle of the set serves this number; every gate is looked at by the statement.
const std::string kNumber = "79" + digits(1000 * kRanges + 7, 5) + "1234";

void BM_FindGates(benchmark::State& state) {
    bench();
    std::vector<std::string> names;
    for (auto _ : state) {
        names.clear();
        TGateFactory::FindGates(kNumber, gkAny, names);
        benchmark::DoNotOptimize(names.data());
    }
    if (names != std::vector<std::string>{"Gate1000"}) state.SkipWithError("FindGates found the wrong gates");
}
BENCHMARK(BM_FindGates)->Unit(benchmark::kMicrosecond);

// Floor: the same statement prepared once and run through the bare engine.
void BM_FindGatesBareStatement(benchmark::State& state) {
    bench();
    sqlite3* db = GlobalDatabase->Handle();
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db,
                             "SELECT GateName FROM GatePrefix GP INNER JOIN Gate G ON G.Name=GP.GateName WHERE "
                             "Disabled=0 AND Length(@Phone)>=Length(GP.PrefixStart) AND "
                             "SubStr(@Phone,1,Length(GP.PrefixStart)) BETWEEN GP.PrefixStart AND GP.PrefixEnd "
                             "ORDER BY Priority DESC",
                             -1, &stmt, nullptr),
          SQLITE_OK, db);
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        sqlite3_bind_text(stmt, 1, kNumber.c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ++rows;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    if (rows != 1) state.SkipWithError("the bare statement found the wrong rows");
}
BENCHMARK(BM_FindGatesBareStatement)->Unit(benchmark::kMicrosecond);

// The import of the whole set from its file: read, parse, and every gate under its own savepoint.
void BM_ImportGateSetFile(benchmark::State& state) {
    const std::string file = bench().setFile;
    for (auto _ : state) {
        state.PauseTiming();
        emptyGates();
        state.ResumeTiming();
        if (!ImportGatesFile(file, true)) state.SkipWithError("import failed");
    }
    state.counters["rows"] = GlobalDatabase->QueryInt64("SELECT (SELECT count(*) FROM Gate)+(SELECT count(*) FROM "
                                                        "GatePrefix)+(SELECT count(*) FROM GateParam)");
}
BENCHMARK(BM_ImportGateSetFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The reading and parsing part of the import alone.
void BM_ReadAndParseGateSetFile(benchmark::State& state) {
    const std::string file = bench().setFile;
    for (auto _ : state) {
        TMemoryStream data;
        data.LoadFromFile(NativePath(file).string());
        pugi::xml_document doc;
        LoadXmlDocument(doc, data.Data(), file);
        benchmark::DoNotOptimize(doc.first_child());
    }
}
BENCHMARK(BM_ReadAndParseGateSetFile)->Unit(benchmark::kMillisecond);

// Inside a caller's transaction every gate gets a savepoint of its own.
void BM_ImportGateSetSavepointPerGate(benchmark::State& state) {
    const std::string file = bench().setFile;
    for (auto _ : state) {
        state.PauseTiming();
        emptyGates();
        state.ResumeTiming();
        GlobalDatabase->BeginTransaction();
        if (!ImportGatesFile(file, true)) state.SkipWithError("import failed");
        GlobalDatabase->Commit();
    }
}
BENCHMARK(BM_ImportGateSetSavepointPerGate)->Unit(benchmark::kMillisecond)->Iterations(5);

// What each gate in its own transaction would cost: one commit per gate.
void BM_ImportGateSetOneTransactionPerGate(benchmark::State& state) {
    const std::string file = bench().setFile;
    pugi::xml_document doc;
    for (auto _ : state) {
        state.PauseTiming();
        emptyGates();
        state.ResumeTiming();
        TMemoryStream data;
        data.LoadFromFile(NativePath(file).string());
        LoadXmlDocument(doc, data.Data(), file);
        for (pugi::xml_node gate : doc.document_element().children("gate"))
            if (!ImportGate(gate, true)) state.SkipWithError("import failed");
    }
}
BENCHMARK(BM_ImportGateSetOneTransactionPerGate)->Unit(benchmark::kMillisecond)->Iterations(1);

// Floor: the same rows inserted with three prepared statements in one transaction, no file, no XML.
void BM_InsertSameRowsBare(benchmark::State& state) {
    bench();
    const std::vector<TestGate> gates = gateSet();
    sqlite3* db = GlobalDatabase->Handle();
    sqlite3_stmt* gate = nullptr;
    sqlite3_stmt* prefix = nullptr;
    sqlite3_stmt* param = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO Gate (Name,Caption,Class,Type,Version,Priority,Disabled) "
                             "VALUES(?,?,?,?,?,?,0)",
                             -1, &gate, nullptr),
          SQLITE_OK, db);
    check(sqlite3_prepare_v2(db, "INSERT INTO GatePrefix (GateName,PrefixStart,PrefixEnd,Format,Tag) VALUES(?,?,?,?,0)",
                             -1, &prefix, nullptr),
          SQLITE_OK, db);
    check(sqlite3_prepare_v2(db, "INSERT INTO GateParam (GateName,ParamName,ParamClass,ParamValue) VALUES(?,?,?,?)", -1,
                             &param, nullptr),
          SQLITE_OK, db);
    auto run = [](sqlite3_stmt* s, sqlite3* db) {
        check(sqlite3_step(s), SQLITE_DONE, db);
        sqlite3_reset(s);
    };
    for (auto _ : state) {
        state.PauseTiming();
        emptyGates();
        state.ResumeTiming();
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK, db);
        for (const TestGate& g : gates) {
            const std::string version = std::to_string(g.version);
            sqlite3_bind_text(gate, 1, g.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(gate, 2, g.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(gate, 3, g.gateClass.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(gate, 4, g.type.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(gate, 5, version.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(gate, 6, g.priority);
            run(gate, db);
            for (const TestGateRange& r : g.ranges) {
                sqlite3_bind_text(prefix, 1, g.name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(prefix, 2, r.start.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(prefix, 3, r.start.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(prefix, 4, r.format.c_str(), -1, SQLITE_TRANSIENT);
                run(prefix, db);
            }
            for (int cls = 0; cls < 2; ++cls) {
                for (const auto& [name, value] : cls == 0 ? g.info : g.classProps) {
                    sqlite3_bind_text(param, 1, g.name.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_text(param, 2, name.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_int(param, 3, cls);
                    sqlite3_bind_text(param, 4, value.c_str(), -1, SQLITE_TRANSIENT);
                    run(param, db);
                }
            }
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, db);
    }
    sqlite3_finalize(gate);
    sqlite3_finalize(prefix);
    sqlite3_finalize(param);
    state.counters["rows"] = GlobalDatabase->QueryInt64("SELECT (SELECT count(*) FROM Gate)+(SELECT count(*) FROM "
                                                        "GatePrefix)+(SELECT count(*) FROM GateParam)");
}
BENCHMARK(BM_InsertSameRowsBare)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
