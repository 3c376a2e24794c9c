// The data layer against the bare SQLite C API on the same connection: the gate import's bulk insert
// (40 000 parameter rows, one savepoint per gate, one transaction) and the per-keystroke prefix query.
#include "storage/databases.h"
#include "support/test_profile.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <string>

namespace {

constexpr int kGates = 4000;
constexpr int kParamsPerGate = 10;

const char* kInsertParam =
    "INSERT INTO GateParam (GateName, ParamName, ParamClass, ParamValue) VALUES (:GateName, :ParamName, 1, :Value)";

const char* kFindGates = "SELECT G.Name, G.Caption, P.Format, P.Tag FROM GatePrefix P INNER JOIN Gate G ON "
                         "G.Name = P.GateName WHERE G.Disabled = 0 AND P.PrefixStart <= substr(:Phone, 1, "
                         "length(P.PrefixStart)) AND P.PrefixEnd >= substr(:Phone, 1, length(P.PrefixStart)) "
                         "ORDER BY G.Priority DESC";

const std::string kValue = "'http://example.org/send?n=' + Phone";

std::string gateName(int g) {
    return "Gate" + std::to_string(g);
}

void clearParams(TSQLiteDatabase& db) {
    db.Exec("DELETE FROM GateParam");
}

void BM_ImportInsertLayer(benchmark::State& state) {
    TestProfile profile;
    TSQLiteDatabase& db = profile.db();
    for (auto _ : state) {
        db.BeginTransaction();
        for (int g = 0; g < kGates; ++g) {
            TSQLiteSavepoint unit(db);
            const std::string name = gateName(g);
            for (int p = 0; p < kParamsPerGate; ++p) {
                db.BindText(":GateName", name);
                db.BindText(":ParamName", "Param" + std::to_string(p));
                db.BindText(":Value", kValue);
                db.Exec(kInsertParam);
            }
            unit.Release();
        }
        db.Commit();
        state.PauseTiming();
        clearParams(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kGates * kParamsPerGate);
}
BENCHMARK(BM_ImportInsertLayer)->Unit(benchmark::kMillisecond);

void exec(sqlite3* db, const std::string& sql) {
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

void bindRow(sqlite3_stmt* insert, const std::string& name, const std::string& param) {
    sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, param.data(), static_cast<int>(param.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, kValue.data(), static_cast<int>(kValue.size()), SQLITE_TRANSIENT);
}

// The import's loop on the bare API; insertRow(name, param) adds one row.
template <class InsertRow> void runBareImport(benchmark::State& state, TestProfile& profile, InsertRow insertRow) {
    sqlite3* db = profile.db().Handle();
    for (auto _ : state) {
        exec(db, "BEGIN TRANSACTION");
        for (int g = 0; g < kGates; ++g) {
            exec(db, "SAVEPOINT unit");
            const std::string name = gateName(g);
            for (int p = 0; p < kParamsPerGate; ++p)
                insertRow(name, "Param" + std::to_string(p));
            exec(db, "RELEASE SAVEPOINT unit");
        }
        exec(db, "COMMIT");
        state.PauseTiming();
        clearParams(profile.db());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kGates * kParamsPerGate);
}

void BM_ImportInsertBareApi(benchmark::State& state) {
    TestProfile profile;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(profile.db().Handle(), kInsertParam, -1, &insert, nullptr);
    runBareImport(state, profile, [&](const std::string& name, const std::string& param) {
        bindRow(insert, name, param);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    });
    sqlite3_finalize(insert);
}
BENCHMARK(BM_ImportInsertBareApi)->Unit(benchmark::kMillisecond);

// What the layer would cost without its statement cache: a fresh prepare for every row.
void BM_ImportInsertPrepareEachRow(benchmark::State& state) {
    TestProfile profile;
    sqlite3* db = profile.db().Handle();
    runBareImport(state, profile, [&](const std::string& name, const std::string& param) {
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, kInsertParam, -1, &insert, nullptr);
        bindRow(insert, name, param);
        sqlite3_step(insert);
        sqlite3_finalize(insert);
    });
}
BENCHMARK(BM_ImportInsertPrepareEachRow)->Unit(benchmark::kMillisecond);

// 400 gates with five prefix ranges each.
void fillGates(TSQLiteDatabase& db) {
    db.BeginTransaction();
    for (int g = 0; g < 400; ++g) {
        db.BindText(":Name", gateName(g));
        db.BindInteger(":Priority", g % 20);
        db.Exec("INSERT INTO Gate (Name, Class, Type, Caption, Version, Priority) VALUES (:Name, 'HTTP', 'SMS', "
                ":Name, 1, :Priority)");
        for (int p = 0; p < 5; ++p) {
            const std::string start = "79" + std::to_string(100 + (g * 5 + p) % 900);
            db.BindText(":Name", gateName(g));
            db.BindText(":Start", start);
            db.BindText(":End", start + "9");
            db.Exec("INSERT INTO GatePrefix (GateName, Format, PrefixStart, PrefixEnd) VALUES (:Name, "
                    "'+7 (###) ###-##-##', :Start, :End)");
        }
    }
    db.Commit();
}

void BM_FindGatesQueryLayer(benchmark::State& state) {
    TestProfile profile;
    TSQLiteDatabase& db = profile.db();
    fillGates(db);
    int found = 0;
    for (auto _ : state) {
        db.BindText(":Phone", "79161234567");
        auto rows = db.OpenQuery(kFindGates);
        for (; !rows->Eof(); rows->Next()) {
            benchmark::DoNotOptimize(rows->FieldAsText(0));
            benchmark::DoNotOptimize(rows->FieldAsText(1));
            ++found;
        }
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_FindGatesQueryLayer)->Unit(benchmark::kMicrosecond);

void BM_FindGatesQueryBareApi(benchmark::State& state) {
    TestProfile profile;
    fillGates(profile.db());
    sqlite3* db = profile.db().Handle();
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, kFindGates, -1, &query, nullptr);
    const int iPhone = sqlite3_bind_parameter_index(query, ":Phone");
    int found = 0;
    for (auto _ : state) {
        sqlite3_bind_text(query, iPhone, "79161234567", -1, SQLITE_TRANSIENT);
        while (sqlite3_step(query) == SQLITE_ROW) {
            benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 0))));
            benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 1))));
            ++found;
        }
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_FindGatesQueryBareApi)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
