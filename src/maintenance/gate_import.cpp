#include "maintenance/gate_import.h"

#include "core/encoding.h"
#include "core/gzip.h"
#include "core/paths.h"
#include "core/phone_utils.h"
#include "core/stream.h"
#include "core/version.h"
#include "core/xml_document.h"
#include "gates/gate.h"
#include "storage/databases.h"
#include "storage/sqlite.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

void writeToStandardError(const std::string& message) {
    std::cerr << toUtf8(message) << std::endl;
}

TImportErrorSink& errorSink() {
    static TImportErrorSink sink = writeToStandardError;
    return sink;
}

// A gate's integer element ("version", "priority"): -1 when absent or not a number.
int elementInt(const pugi::xml_node& gate, const char* name) {
    pugi::xml_node child = gate.child(name);
    return child ? GateTextToInt(XmlText(child), -1) : -1;
}

pugi::xml_node requiredChild(const pugi::xml_node& gate, const char* name, const std::string& gateName) {
    pugi::xml_node child = gate.child(name);
    if (!child)
        throw EGateImportError(fromUtf8("В описании шлюза \"") + gateName + fromUtf8("\" нет раздела \"") + name +
                               "\"");
    return child;
}

template <class F> void forEachElement(const pugi::xml_node& parent, F f) {
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element) f(n);
}

void writeGate(TSQLiteDatabase& db, const pugi::xml_node& gate, const std::string& name, bool skipVersionTest) {
    db.BindText(":GateName", name);
    const int64_t oldDisabled = db.QueryInt64("SELECT Disabled FROM Gate WHERE Name=:GateName");
    db.BindText(":GateName", name);
    const int64_t oldVersion = db.QueryInt64("SELECT Version FROM Gate WHERE Name=:GateName");
    if (!skipVersionTest && oldVersion >= elementInt(gate, "version")) return;

    const pugi::xml_node prefixes = requiredChild(gate, "prefixlist", name);
    const pugi::xml_node info = requiredChild(gate, "info", name);
    const pugi::xml_node classProps = requiredChild(gate, "classprops", name);

    db.BindText(":GateName", name);
    db.BindText(":Caption", XmlText(gate.child("caption")));
    db.BindText(":Class", XmlText(gate.child("class")));
    db.BindText(":Type", XmlText(gate.child("type")));
    db.BindText(":Version", XmlText(gate.child("version")));
    db.BindInteger(":Priority", elementInt(gate, "priority"));
    db.BindInteger(":OldDisabled", oldDisabled);
    db.Exec("INSERT OR REPLACE INTO Gate (Name,Caption,Class,Type,Version,Priority,Disabled) "
            "VALUES(:GateName,:Caption,:Class,:Type,:Version,:Priority, :OldDisabled)");
    db.BindText(":GateName", name);
    db.Exec("DELETE FROM GatePrefix Where GateName=:GateName");
    db.BindText(":GateName", name);
    db.Exec("DELETE FROM GateParam Where GateName=:GateName AND (ParamClass=0 OR ParamClass=1)");

    forEachElement(prefixes, [&](const pugi::xml_node& range) {
        const std::string start = DigitsOnly(XmlAttribute(range, "start"));
        db.BindText(":GateName", name);
        db.BindText(":pstart", start);
        db.BindText(":pend", XmlHasAttribute(range, "end") ? DigitsOnly(XmlAttribute(range, "end")) : start);
        db.BindText(":format", XmlAttribute(range, "format", "1.3.7"));
        db.BindInteger(":tag", GateTextToInt(XmlAttribute(range, "tag"), 0));
        db.Exec("INSERT INTO GatePrefix (GateName, PrefixStart, PrefixEnd, Format, Tag) "
                "VALUES(:GateName,:pstart,:pend,:format,:tag)");
    });
    forEachElement(info, [&](const pugi::xml_node& param) {
        db.BindText(":GateName", name);
        db.BindText(":PName", XmlName(param));
        db.BindText(":PValue", XmlText(param));
        db.Exec("INSERT INTO GateParam (GateName, ParamName, ParamClass, ParamValue) "
                "VALUES (:GateName,:PName,0,:PValue)");
    });
    forEachElement(classProps, [&](const pugi::xml_node& param) {
        db.BindText(":GateName", name);
        db.BindText(":PName", XmlName(param));
        db.BindText(":PValue", CompactScript(XmlText(param)));
        db.Exec("INSERT INTO GateParam (GateName, ParamName, ParamClass, ParamValue) "
                "VALUES (:GateName,:PName,1,:PValue)");
    });
}

void deleteGate(TSQLiteDatabase& db, const pugi::xml_node& gate, const std::string& name) {
    for (const char* sql : {"DELETE FROM Gate WHERE Name=:GateName", "DELETE FROM GatePrefix Where GateName=:GateName",
                            "DELETE FROM GateParam Where GateName=:GateName AND (ParamClass=0 OR ParamClass=1)"}) {
        db.BindText(":GateName", name);
        db.Exec(sql);
    }
    const std::string replacement = XmlAttribute(gate, "replacegate");
    if (replacement.empty()) return;
    for (const char* sql : {"UPDATE History SET GateName=:NewGateName WHERE GateName=:OldGateName",
                            "UPDATE PhoneBook SET GateName=:NewGateName WHERE GateName=:OldGateName"}) {
        db.BindText(":OldGateName", name);
        db.BindText(":NewGateName", replacement);
        db.Exec(sql);
    }
}

// Writes or deletes the gate of one element; raises on any error, leaving the rows half written.
void importGateRows(TSQLiteDatabase& db, const pugi::xml_node& element, bool skipVersionTest) {
    const std::string name = XmlText(element.child("name"));
    if (AnsiLowerCase(XmlAttribute(element, "action")) == "delete")
        deleteGate(db, element, name);
    else
        writeGate(db, element, name, skipVersionTest);
}

void rollbackQuietly(TSQLiteDatabase& db) noexcept {
    try {
        db.Rollback();
    } catch (const std::exception&) {
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) throw EGateImportError(fromUtf8("Не удалось открыть файл шлюзов \"") + path + "\"");
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EGateImportError(fromUtf8("Не удалось прочитать файл шлюзов \"") + path + "\"");
    return data;
}

bool hasGzipExtension(const std::string& path) {
    return path.size() >= 3 && AnsiSameText(std::string_view(path).substr(path.size() - 3), ".gz");
}

bool importGatesDocument(std::string_view bytes, const std::string& sourceName, bool skipVersionTest) {
    pugi::xml_document doc;
    LoadXmlDocument(doc, bytes, sourceName);
    const pugi::xml_node root = doc.document_element();
    if (!ImportGateList(root, skipVersionTest)) return false;

    const std::string version = XmlAttribute(root, "version");
    TSQLiteDatabase& db = *GlobalDatabase;
    try {
        db.BindText(":Version", version);
        db.Exec("INSERT OR REPLACE INTO gates.Config (ParamName,ParamValue) VALUES('gatesversion',:Version)");
    } catch (const std::exception& e) {
        db.ClearParams();
        ReportImportError(e.what());
        return false;
    }
    GlobalVersion.GatesVersion = GateTextToInt(version, 0);
    return true;
}

bool importGateDocument(std::string_view bytes, const std::string& sourceName, bool skipVersionTest) {
    pugi::xml_document doc;
    LoadXmlDocument(doc, bytes, sourceName);
    return ImportGate(doc.document_element(), skipVersionTest);
}

std::string streamName() {
    return fromUtf8("поток");
}

} // namespace

TImportErrorSink SetImportErrorSink(TImportErrorSink sink) {
    TImportErrorSink previous = std::move(errorSink());
    errorSink() = sink ? std::move(sink) : TImportErrorSink(writeToStandardError);
    return previous;
}

void ReportImportError(const std::string& message) {
    errorSink()(message);
}

bool ImportGate(const pugi::xml_node& element, bool skipVersionTest) {
    TSQLiteDatabase& db = *GlobalDatabase;
    // Inside the caller's transaction the gate is a savepoint, otherwise its own transaction.
    std::optional<TSQLiteSavepoint> savepoint;
    if (db.InTransaction())
        savepoint.emplace(db);
    else
        db.BeginTransaction();
    try {
        importGateRows(db, element, skipVersionTest);
        if (savepoint)
            savepoint->Release();
        else
            db.Commit();
        return true;
    } catch (const std::exception& e) {
        db.ClearParams();
        if (savepoint)
            savepoint->Rollback();
        else
            rollbackQuietly(db);
        ReportImportError(e.what());
        return false;
    }
}

bool ImportGateList(const pugi::xml_node& root, bool skipVersionTest) {
    TSQLiteDatabase& db = *GlobalDatabase;
    std::vector<pugi::xml_node> gates;
    for (pugi::xml_node n : root.children())
        if (n.type() == pugi::node_element) gates.push_back(n);
    if (db.InTransaction()) {
        for (const pugi::xml_node& gate : gates)
            if (!ImportGate(gate, skipVersionTest)) return false;
        return true;
    }

    // All gates go into one transaction, so that a set costs one commit and not one per gate. The list
    // stops at its first failing gate, which is therefore the last one written: on a failure the whole
    // transaction is rolled back and the gates before it are written again, so each gate is still all
    // or nothing and the ones before a failure stay imported. (A savepoint per gate would do the same in
    // one pass, but costs more, and an error after which the engine drops the whole transaction would
    // take the gates before it along.) A program that dies before the commit leaves the set unimported
    // and its version unrecorded, which the next import repeats. Errors are shown only once the gates
    // before them are committed: a message box waits for the user, and a program that ends meanwhile
    // must not lose what the import has already done.
    std::vector<std::string> errors;
    size_t count = gates.size();
    while (true) {
        db.BeginTransaction();
        size_t done = 0;
        for (; done < count; ++done) {
            try {
                importGateRows(db, gates[done], skipVersionTest);
            } catch (const std::exception& e) {
                db.ClearParams();
                errors.push_back(e.what());
                break;
            }
        }
        if (done < count) {
            rollbackQuietly(db);
            count = done;
            continue;
        }
        try {
            db.Commit();
        } catch (const std::exception& e) {
            db.ClearParams();
            rollbackQuietly(db);
            errors.push_back(e.what());
        }
        break;
    }
    for (const std::string& error : errors)
        ReportImportError(error);
    return errors.empty();
}

bool ImportGateStream(TStream& stream, bool skipVersionTest) {
    return importGateDocument(stream.ReadAll(), streamName(), skipVersionTest);
}

bool ImportGateFile(const std::string& path, bool skipVersionTest) {
    return importGateDocument(readFile(path), path, skipVersionTest);
}

bool ImportGatesStream(TStream& stream, bool skipVersionTest) {
    return importGatesDocument(stream.ReadAll(), streamName(), skipVersionTest);
}

bool ImportGatesFile(const std::string& path, bool skipVersionTest) {
    std::string data = readFile(path);
    if (hasGzipExtension(path)) data = GunzipMember(data, path);
    return importGatesDocument(data, path, skipVersionTest);
}

bool ImportSwitchFile(const std::string& path, bool gateSet) {
    try {
        return gateSet ? ImportGatesFile(path, true) : ImportGateFile(path, true);
    } catch (const std::exception& e) {
        ReportImportError(e.what());
        return false;
    }
}

std::string CompactScript(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool drop = !quoted && (c == '\t' || (c == ' ' && i > 0 && text[i - 1] == ' '));
        if (!drop) out += c;
        if (c == '\'') quoted = !quoted;
    }
    return out;
}
