#pragma once

#include "core/object.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A transliteration table file found at start-up.
class TTranslitTableDesc : public TObject {
public:
    std::string FileName; // full path, Windows-1251
    std::string Name;     // display name from [General] Name
};

// A table that cannot be used. The message names the reason and the file without its folder.
class ETableError : public std::runtime_error {
public:
    ETableError(const std::string& fileName, const std::string& reason);
};

// Transliteration tables (".ttb" files): the list found at start-up and the mapping of the table selected
// last. Process-wide; the mapping is only changed on the main thread while no send runs, so the script
// function Translit may read it from a send's worker thread.
class TTranslit {
public:
    TTranslit() = delete;

    // Scans the folders of GlobalPaths.
    static void LoadTables();
    // Scans the transliteration folder, then dataFolder + "Translit", unless that is the same folder or
    // does not exist. Resets the selection and the mapping.
    static void LoadTables(const std::string& translitFolder, const std::string& dataFolder);
    static void GetTableNames(std::vector<std::string>& names);
    // Loads the table at that position; true when it is (now) the current table. -1 selects nothing new.
    // Raises ETableError when the table has no [Table] entries; it then stays current with no mapping.
    static bool SelectTable(int index);
    static std::string Convert(std::string_view text);
    static void FreeTables();

    static int Count();
    static const TTranslitTableDesc& Table(int index);
    static int CurrentIndex();
};
