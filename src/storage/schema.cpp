#include "storage/schema.h"

#include "core/encoding.h"

#include <utility>

namespace {

// Seed texts are written here in UTF-8 and become program text (Windows-1251) once, when first used.
struct TemplateSeed {
    int pos;
    const char* name;
    const char* text;
};

const TemplateSeed kTemplates[] = {
    {1, "Опаздываю", "Опаздываю, буду в |"},
    {2, "Я на встрече", "Я на встрече"},
    {3, "Я занят", "Я занят"},
    {4, "Все отменяется", "Все отменяется"},
    {5, "Встретимся через", "Встретимся через |"},
    {6, "Перезвоните", "Перезвоните пожалуйста по тел. |"},
    {7, "Я тебя люблю", "Я тебя люблю :-*"},
    {8, "Поздравляю", "Поздравляю!"},
    {9, "Улыбнись", "Улыбнись :)"},
    {10, "Заходи на чай", "Заходи на чай"},
    {11, "Хлеба купи", "Хлеба купи"},
};

// Recent subjects, most recent first; LastUseTime only orders them.
struct SubjectSeed {
    int lastUseTime;
    const char* text;
};

const SubjectSeed kSubjects[] = {
    {9, "Без темы"},         {8, "С праздником!"}, {7, "Поздравляю!"},   {6, "Привет!"},    {5, "Как дела?"},
    {4, "С Днем Рождения!"}, {3, "Улыбнись :)"},   {2, "Я тебя люблю!"}, {1, "Где же ты?"}, {0, "Заходи на чай!"},
};

// The seed texts hold no quote; doubling keeps the literal sound should one ever be added.
std::string sqlLiteral(const char* utf8) {
    std::string text = fromUtf8(utf8);
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::vector<std::string> buildMainSchema() {
    const std::string version = std::to_string(CurrentSchemaVersion);
    std::vector<std::string> s = {
        "CREATE TABLE Config (ParamName TEXT NOT NULL,ParamValue TEXT NOT NULL)",
        "CREATE UNIQUE INDEX [IDX_CONFIG_PARAMNAME] ON Config(ParamName ASC)",
        "INSERT INTO Config (ParamName,ParamValue) VALUES('dbversion', " + version + ")",
        "CREATE TABLE History (ID INTEGER PRIMARY KEY AUTOINCREMENT, DATETIME TIMESTAMP NOT NULL, FromPhone TEXT, "
        "GateName TEXT, Message TEXT, Phone TEXT, Signature TEXT, Subject TEXT, DeliveryStatus INTEGER DEFAULT 0, "
        "MultiMedia BLOB)",
        "CREATE INDEX [IDX_HISTORY_DATETIME] ON History(Datetime ASC)",
        "CREATE INDEX [IDX_HISTORY_PHONE] ON History(Phone ASC)",
        "CREATE INDEX [IDX_HISTORY_GATENAME] ON History(GateName ASC)",
        "CREATE TABLE PhoneBookGroup (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL, FromPhone TEXT, "
        "GateName TEXT, Signature TEXT)",
        "CREATE UNIQUE INDEX [IDX_PHONEBOOKGROUP_NAME] ON PhoneBookGroup(Name ASC)",
        "CREATE TABLE PhoneBook (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL, Phone TEXT NOT NULL, "
        "ID_GROUP INTEGER, GateName TEXT, FromPhone TEXT, Signature TEXT, Translit BOOLEAN)",
        "CREATE UNIQUE INDEX [IDX_PHONEBOOK_NAME] ON PhoneBook(Name ASC)",
        "CREATE INDEX [IDX_PHONEBOOK_PHONE] ON PhoneBook(Phone ASC)",
        "CREATE INDEX [IDX_PHONEBOOK_IDGROUP] ON PhoneBook(ID_GROUP ASC)",
        "CREATE TABLE Template (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT NOT NULL, TemplateText TEXT NOT NULL, "
        "POS INTEGER)",
        "CREATE UNIQUE INDEX [IDX_TEMPLATE_NAME] ON Template(Name ASC)",
        "CREATE UNIQUE INDEX [IDX_TEMPLATE_POS] ON Template(Pos ASC)",
    };
    for (const TemplateSeed& t : kTemplates)
        s.push_back("INSERT INTO Template (Name,TemplateText,Pos) VALUES(" + sqlLiteral(t.name) + "," +
                    sqlLiteral(t.text) + "," + std::to_string(t.pos) + ")");
    s.insert(s.end(), {
                          "CREATE TABLE LastItems (ID INTEGER PRIMARY KEY AUTOINCREMENT, ItemClass INTEGER NOT NULL, "
                          "ItemText TEXT NOT NULL, LastUseTime TIMESTAMP NOT NULL)",
                          "CREATE UNIQUE INDEX [IDX_LASTITEMS_TEXT] ON LastItems(ItemText ASC)",
                          "CREATE INDEX [IDX_LASTITEMS_CLASS] ON LastItems(ItemClass ASC)",
                          "CREATE INDEX [IDX_LASTITEMS_LASTUSETIME] ON LastItems(LastUseTime ASC)",
                      });
    for (const SubjectSeed& item : kSubjects)
        s.push_back("INSERT INTO LastItems (ItemClass,ItemText,LastUseTime) VALUES(1," + sqlLiteral(item.text) + "," +
                    std::to_string(item.lastUseTime) + ")");
    s.insert(s.end(), {
                          "CREATE TABLE Stats (Date TIMESTAMP, GateName TEXT, SendCount INTEGER, SendError INTEGER, "
                          "Posted BOOLEAN)",
                          "CREATE INDEX [IDX_STATS_DATE] ON Stats(Date ASC)",
                          "CREATE INDEX [IDX_STATS_POSTED] ON Stats(Posted ASC)",
                      });
    return s;
}

std::vector<std::string> buildGatesSchema() {
    return {
        "CREATE TABLE gates.Config (ParamName TEXT NOT NULL,ParamValue TEXT NOT NULL)",
        "CREATE UNIQUE INDEX gates.[IDX_GATESCONFIG_PARAMNAME] ON Config (ParamName ASC)",
        "INSERT INTO gates.Config (ParamName,ParamValue) VALUES('dbversion'," + std::to_string(CurrentSchemaVersion) +
            " )",
        "INSERT INTO gates.Config (ParamName,ParamValue) VALUES('gatesversion','0')",
        "CREATE TABLE gates.Gate (Name TEXT NOT NULL, Class TEXT NOT NULL, Type TEXT NOT NULL, Caption TEXT NOT NULL, "
        "Version INTEGER NOT NULL, Disabled BOOLEAN DEFAULT 0,Priority INTEGER NOT NULL DEFAULT 10)",
        "CREATE UNIQUE INDEX gates.[IDX_GATE_NAME] ON Gate(Name ASC)",
        "CREATE INDEX gates.[IDX_GATE_TYPE] ON Gate(Type ASC)",
        "CREATE INDEX gates.[IDX_GATE_DISABLED] ON Gate(Disabled ASC)",
        "CREATE INDEX gates.[IDX_GATE_PRIORITY] ON Gate(Priority DESC)",
        "CREATE TABLE gates.GateParam ( GateName TEXT NOT NULL, ParamName TEXT NOT NULL, ParamClass INTEGER NOT NULL, "
        "ParamValue TEXT NOT NULL)",
        "CREATE INDEX gates.[IDX_GATEPARAM_GATENAME] ON GateParam(GateName ASC)",
        "CREATE INDEX gates.[IDX_GATEPARAM_PARAMNAME] ON GateParam(ParamName ASC)",
        "CREATE INDEX gates.[IDX_GATEPARAM_PARAMCLASS] ON GateParam(ParamClass ASC)",
        "CREATE TABLE gates.GatePrefix ( GateName TEXT NOT NULL CONSTRAINT C_GATEPARAM_GATE REFERENCES Gate(Name) ON "
        "DELETE CASCADE, Format TEXT, PrefixStart TEXT, PrefixEnd TEXT,Tag INT DEFAULT 0)",
        "CREATE INDEX gates.[IDX_GATEPREFIX_GATENAME] ON GatePrefix(GateName ASC)",
        "CREATE INDEX gates.[IDX_GATEPREFIX_PREFIXSTART] ON GatePrefix(PrefixStart ASC)",
        "CREATE INDEX gates.[IDX_GATEPREFIX_PREFIXEND] ON GatePrefix(PrefixEnd ASC)",
    };
}

} // namespace

const std::vector<std::string>& MainSchemaStatements() {
    static const std::vector<std::string> statements = buildMainSchema();
    return statements;
}

const std::vector<std::string>& GatesSchemaStatements() {
    static const std::vector<std::string> statements = buildGatesSchema();
    return statements;
}

std::vector<std::string> MainUpgradeStatements(int version) {
    if (version == 2)
        return {
            "ALTER TABLE History ADD COLUMN DeliveryStatus INT DEFAULT 0",
            "CREATE TABLE Stats (Date TIMESTAMP, GateName TEXT, SendCount INTEGER, SendError INTEGER, Posted BOOLEAN)",
            "CREATE INDEX [IDX_STATS_DATE] ON Stats(Date ASC)",
            "CREATE INDEX [IDX_STATS_POSTED] ON Stats(Posted ASC)",
        };
    return {};
}

std::vector<std::string> GatesUpgradeStatements(int version) {
    if (version == 2) return {"ALTER TABLE gates.GatePrefix ADD COLUMN Tag INT DEFAULT 0"};
    return {};
}
