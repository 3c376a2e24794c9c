#include "gates/gate_factory.h"

#include "core/encoding.h"
#include "gates/gate_sender.h"
#include "storage/databases.h"
#include "storage/sqlite.h"

#include <utility>

namespace {

std::vector<std::pair<std::string, TSenderCreator>>& senderClasses() {
    static std::vector<std::pair<std::string, TSenderCreator>> classes;
    return classes;
}

TSenderCreator creatorFor(const std::string& className) {
    for (const auto& [name, creator] : senderClasses())
        if (AnsiSameText(name, className)) return creator;
    return nullptr;
}

} // namespace

void TGateFactory::RegisterSenderClass(const std::string& className, TSenderCreator creator) {
    for (auto& entry : senderClasses()) {
        if (AnsiSameText(entry.first, className)) {
            entry.second = creator;
            return;
        }
    }
    senderClasses().emplace_back(className, creator);
}

std::unique_ptr<TGateSender> TGateFactory::CreateSender(const std::string& name) {
    TSQLiteDatabase& db = *GlobalDatabase;
    db.BindText(":GateName", name);
    auto t = db.OpenQuery("SELECT Class FROM Gate WHERE Name=:GateName");
    if (t->Eof()) return nullptr;
    const std::string className = t->FieldAsText(0);
    t.reset();
    TSenderCreator creator = creatorFor(className);
    return creator ? creator(name) : nullptr;
}

std::unique_ptr<TGate> TGateFactory::OpenGate(const std::string& name) {
    return std::make_unique<TGate>(name);
}

int TGateFactory::LoadGateList(std::vector<std::unique_ptr<TGateInfo>>& list) {
    auto t = GlobalDatabase->OpenQuery("SELECT Name,Caption,Type,Class,Version,Disabled FROM Gate G ORDER By Caption");
    for (; !t->Eof(); t->Next()) {
        auto info = std::make_unique<TGateInfo>();
        info->Name = t->FieldAsText(0);
        info->Caption = t->FieldAsText(1);
        info->Type = t->FieldAsText(2);
        info->Class = t->FieldAsText(3);
        info->Version = GateTextToInt(t->FieldAsText(4), 0);
        info->Disabled = t->FieldAsText(5) == "1";
        list.push_back(std::move(info));
    }
    return static_cast<int>(list.size());
}

bool TGateFactory::FindGates(const std::string& number, int kind, std::vector<std::string>& names) {
    TSQLiteDatabase& db = *GlobalDatabase;
    db.BindText("@Phone", number);
    std::string sql = "SELECT GateName FROM GatePrefix GP INNER JOIN Gate G ON G.Name=GP.GateName WHERE Disabled=0 "
                      "AND Length(@Phone)>=Length(GP.PrefixStart) AND SubStr(@Phone,1,Length(GP.PrefixStart)) "
                      "BETWEEN GP.PrefixStart AND GP.PrefixEnd";
    if (kind == gkSMS) db.BindText("@Type", "SMS");
    if (kind == gkMMS) db.BindText("@Type", "MMS");
    if (kind != gkAny) sql += " AND Type=@Type";
    sql += " ORDER BY Priority DESC";
    bool found = false;
    auto t = db.OpenQuery(sql);
    for (; !t->Eof(); t->Next()) {
        names.push_back(t->FieldAsText(0));
        found = true;
    }
    return found;
}

void TGateFactory::SetGateDisabled(const std::string& name, bool disabled) {
    TSQLiteDatabase& db = *GlobalDatabase;
    db.BindText(":GateName", name);
    db.BindText(":Disabled", disabled ? "1" : "0");
    db.Exec("UPDATE Gate SET Disabled=:Disabled WHERE Name=:GateName");
}
