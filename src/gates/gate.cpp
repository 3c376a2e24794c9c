#include "gates/gate.h"

#include "core/encoding.h"
#include "core/phone_utils.h"
#include "storage/databases.h"
#include "storage/sqlite.h"

int GateTextToInt(std::string_view text, int def) {
    int64_t v = 0;
    return TryStrToInt64(text, v) ? static_cast<int>(v) : def;
}

TGate::TGate(const std::string& name) : TGate(name, TDeferLoad{}) {
    LoadInfo();
}

TGate::TGate(const std::string& name, TDeferLoad) : Name(name) {
    ReadDefinition();
    Info = std::make_unique<TPropList>();
}

TGate::~TGate() = default;

void TGate::ReadDefinition() {
    TSQLiteDatabase& db = *GlobalDatabase;
    db.BindText(":GateName", Name);
    auto t = db.OpenQuery("SELECT Class,Type,Caption,Version,Disabled FROM Gate Where Name=:GateName");
    if (t->Eof()) return;
    Class = t->FieldByNameAsText("Class");
    Type = t->FieldByNameAsText("Type");
    Caption = t->FieldByNameAsText("Caption");
    Version = GateTextToInt(t->FieldByNameAsText("Version"), 1);
    Disabled = t->FieldByNameAsText("Disabled") == "1";
}

void TGate::SetInfoDefaults() {
    Info->SetValue(GateInfo::MaxSubjectSymbols, Variant(int32_t{255}));
}

void TGate::LoadInfo() {
    Info->Clear();
    SetInfoDefaults();
    TSQLiteDatabase& db = *GlobalDatabase;
    db.BindText(":GateName", Name);
    auto t = db.OpenQuery("SELECT ParamName,ParamValue FROM GateParam Where (ParamClass=0 OR ParamClass=2) AND "
                          "GateName=:GateName");
    for (; !t->Eof(); t->Next())
        Info->SetValue(t->FieldAsText(0), Variant(t->FieldAsText(1)));
}

void TGate::StoreValue(const std::string& name, const Variant& value) {
    TSQLiteDatabase& db = *GlobalDatabase;
    try {
        db.BeginTransaction();
    } catch (const ESQLiteException&) {
        return;
    }
    try {
        db.BindText(":Gate", Name);
        db.BindText(":ParamName", name);
        bool exists;
        {
            auto t = db.OpenQuery("SELECT ParamValue FROM gates.GateParam WHERE GateName=:Gate AND "
                                  "ParamName=:ParamName AND ParamClass=2");
            exists = !t->Eof();
        }
        db.BindText(":Gate", Name);
        db.BindText(":ParamName", name);
        switch (value.type()) {
        case varSmallint:
        case varInteger:
        case varInt64:
            db.BindInteger(":ParamValue", value.asInt64());
            break;
        case varSingle:
        case varDouble:
            db.BindFloat(":ParamValue", value.asDouble());
            break;
        default:
            db.BindText(":ParamValue", value.asString());
        }
        if (exists)
            db.Exec("UPDATE gates.GateParam SET ParamValue=:ParamValue WHERE GateName=:Gate AND "
                    "ParamName=:ParamName AND ParamClass=2");
        else
            db.Exec("INSERT INTO gates.GateParam (GateName, ParamName, ParamClass, ParamValue) VALUES "
                    "(:Gate,:ParamName,2,:ParamValue)");
        db.Commit();
        // Only a committed value reaches Info, so that Info never shows what the database does not hold.
        Info->SetValue(name, value);
    } catch (const std::exception&) {
        db.ClearParams();
        try {
            db.Rollback();
        } catch (const ESQLiteException&) {
        }
    }
}

std::string TGate::PrefixFormat(const std::string& number) const {
    TSQLiteDatabase& db = *GlobalDatabase;
    db.BindText(":Gate", Name);
    db.BindText(":Phone", number);
    return db.QueryText("SELECT Format FROM GatePrefix WHERE GateName=:Gate and SubStr(:Phone,1,Length(PrefixStart)) "
                        "BETWEEN PrefixStart AND PrefixEnd order by Length(PrefixStart) DESC limit 1");
}

void TGate::PrefixFormatTag(const std::string& number, std::string& format, int& tag) const {
    TSQLiteDatabase& db = *GlobalDatabase;
    db.BindText(":Gate", Name);
    db.BindText(":Phone", number);
    auto t = db.OpenQuery("SELECT Format, Tag FROM GatePrefix WHERE GateName=:Gate and "
                          "SubStr(:Phone,1,Length(PrefixStart)) BETWEEN PrefixStart AND PrefixEnd order by "
                          "Length(PrefixStart) DESC limit 1");
    if (t->Eof()) return;
    format = t->FieldAsText(0);
    tag = static_cast<int>(t->FieldAsInt64(1));
}

std::string TGate::PhonePart(const std::string& number, int part, const std::string& format) const {
    return ExtractPhonePart(number, format.empty() ? PrefixFormat(number) : format, part);
}

int TGate::PrefixList(std::vector<std::string>& list) const {
    list.clear();
    // Each bound is cut by the format of the range that covers it, as PhonePart with an empty format does;
    // the format is looked up once per bound rather than once per part.
    auto parts = [this](const std::string& bound) {
        const std::string format = PrefixFormat(bound);
        return ExtractPhonePart(bound, format, 0) + " " + ExtractPhonePart(bound, format, 1) + " " +
               ExtractPhonePart(bound, format, 2);
    };
    TSQLiteDatabase& db = *GlobalDatabase;
    db.BindText(":GateName", Name);
    auto t = db.OpenQuery("SELECT PrefixStart,PrefixEnd,Format FROM GatePrefix WHERE GateName=:GateName");
    for (; !t->Eof(); t->Next()) {
        const std::string start = t->FieldAsText(0);
        const std::string end = t->FieldAsText(1);
        std::string line = "+" + parts(start);
        if (!AnsiSameText(start, end)) line += " - +" + parts(end);
        list.push_back(std::move(line));
    }
    return static_cast<int>(list.size());
}
