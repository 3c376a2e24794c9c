#pragma once

#include "core/ini_store.h"
#include "core/options.h"
#include "core/stream.h"
#include "maintenance/gate_import.h"
#include "support/gate_builder.h"
#include "support/test_profile.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>

// The event loop that the dispatcher's workers report to; one per test program.
inline void EnsureEventLoop() {
    static int argc = 1;
    static char name[] = "send_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Imports the gate the way gate files arrive (GlobalDatabase open).
inline void ImportTestGate(const TestGate& gate) {
    TMemoryStream xml(GateElementXml(gate));
    ASSERT_TRUE(ImportGateStream(xml, true)) << gate.name;
}

// A profile with its databases and GlobalOptions over a settings file of its own, for one test.
class SendProfile {
public:
    SendProfile() : store_((profile_.path() / "Zelnoria.ini").string()), options_(&store_) {
        EnsureEventLoop();
        GlobalOptions = &options_;
    }
    ~SendProfile() { GlobalOptions = nullptr; }

    TOptions& options() { return options_; }
    const TestProfile& profile() const { return profile_; }

    void addGate(const TestGate& gate) { ImportTestGate(gate); }

private:
    TestProfile profile_;
    TIniKeyStore store_;
    TOptions options_;
};
