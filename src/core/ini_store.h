#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One ini file in memory: [Section] headers and Name=Value lines, names matched without regard to case.
// Lines that are neither (comments, damage) are kept as they are and written back, so a rewrite loses
// nothing the user put there. The file is UTF-8 on disk; an older file in Windows-1251 is read as such.
// Texts here are the program's Windows-1251.
class TIniFile {
public:
    TIniFile() = default;
    // Reads the file when it exists; a missing file is an empty one.
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }
    // Points at another file and reads it.
    void SetFileName(std::string fileName);
    // Forgets what is in memory and reads the file again.
    void Reload();
    // Writes the file when something changed or it does not exist yet, through a temporary file that
    // replaces it, creating the folder. Raises std::runtime_error when the file cannot be written.
    void UpdateFile();

    std::optional<std::string> Read(std::string_view section, std::string_view name) const;
    std::string ReadString(std::string_view section, std::string_view name, std::string_view def) const;
    void WriteString(std::string_view section, std::string_view name, std::string_view value);
    bool ValueExists(std::string_view section, std::string_view name) const { return Read(section, name).has_value(); }
    void DeleteKey(std::string_view section, std::string_view name);
    std::vector<std::string> SectionNames() const;
    std::vector<std::string> ValueNames(std::string_view section) const;

private:
    struct Line {
        std::string raw; // written back as it is when not a value
        std::string name;
        std::string value;
        bool isValue = false;
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;
    void parse(const std::string& content);
    std::string serialize() const;

    std::string fileName_;
    std::vector<Section> sections_; // the first holds the lines before any header; its name is empty
    bool modified_ = false;
};

// A key store over one ini file, addressed by paths such as "Network\Proxy": everything before the last
// backslash names the section ("General" when there is none), the last part the value. A sub-store rule
// sends every path below a root to another store with the root removed. Value forms: integers in decimal,
// booleans written "TRUE"/"FALSE" and read also as YES/Y/NO/N or as an integer (non-zero is true).
// Reads and writes may come from worker threads, so the store guards its file.
class TIniKeyStore {
public:
    TIniKeyStore() = default;
    explicit TIniKeyStore(std::string fileName);
    TIniKeyStore(const TIniKeyStore&) = delete;
    TIniKeyStore& operator=(const TIniKeyStore&) = delete;

    std::string FileName() const;
    void SetFileName(std::string fileName);
    // Paths below root go to the other store, which the caller keeps alive as long as this one.
    void AddSubStore(std::string_view root, TIniKeyStore* store);
    // The store that serves the path, and the path as that store sees it.
    TIniKeyStore& StoreFor(std::string_view path, std::string* innerPath = nullptr);

    std::optional<std::string> ReadValue(std::string_view path);
    void WriteValue(std::string_view path, std::string_view text);
    bool ValueStored(std::string_view path) { return ReadValue(path).has_value(); }
    void DeleteValue(std::string_view path);

    std::string ReadString(std::string_view path, std::string_view def);
    int32_t ReadInteger(std::string_view path, int32_t def);
    // A text that is neither a boolean word nor an integer reads as the default.
    bool ReadBool(std::string_view path, bool def);
    void WriteString(std::string_view path, std::string_view value) { WriteValue(path, value); }
    void WriteInteger(std::string_view path, int32_t value);
    void WriteBool(std::string_view path, bool value);

    // Writes this store's file (and only this one's) to disk.
    void Flush();
    // Re-reads this store's file from disk.
    void Reload();

private:
    struct SubStore {
        std::string root;
        TIniKeyStore* store;
    };

    mutable std::mutex mutex_;
    TIniFile file_;
    std::vector<SubStore> subStores_;
};

// The value forms, shared by the stores and their readers.
bool ParseIniBool(std::string_view text, bool& out);
bool ParseIniInteger(std::string_view text, int64_t& out);
