#pragma once

#include <string>
#include <vector>

// Current schema version of both database files, kept as "dbversion" in each Config table.
constexpr int CurrentSchemaVersion = 2;

// Statements that create the current schema of an empty main database, seed rows included, in order.
const std::vector<std::string>& MainSchemaStatements();
// The same for the gates database, run on the main connection after the file is attached as "gates".
const std::vector<std::string>& GatesSchemaStatements();

// Statements that bring a file from version - 1 to version; empty for versions without a step.
std::vector<std::string> MainUpgradeStatements(int version);
std::vector<std::string> GatesUpgradeStatements(int version);
