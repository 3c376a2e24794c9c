#include "gates/gate.h"
#include "gates/gate_factory.h"
#include "gates/gate_sender.h"

#include "storage/databases.h"
#include "support/test_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gate rows written straight into the gates database, so these tests do not depend on the import.
class GateTest : public ::testing::Test {
protected:
    TestProfile profile;

    void addGate(const std::string& name, const std::string& type, int priority, const std::string& disabled = "0",
                 const std::string& cls = "HTTP", const std::string& version = "1") {
        TSQLiteDatabase& db = *GlobalDatabase;
        db.BindText(":N", name);
        db.BindText(":C", cls);
        db.BindText(":T", type);
        db.BindText(":Cap", "Caption of " + name);
        db.BindText(":V", version);
        db.BindText(":D", disabled);
        db.BindInteger(":P", priority);
        db.Exec("INSERT INTO Gate (Name,Class,Type,Caption,Version,Disabled,Priority) VALUES (:N,:C,:T,:Cap,:V,:D,:P)");
    }
    void addRange(const std::string& gate, const std::string& start, const std::string& end,
                  const std::string& format = "1.3.7", int tag = 0) {
        TSQLiteDatabase& db = *GlobalDatabase;
        db.BindText(":G", gate);
        db.BindText(":S", start);
        db.BindText(":E", end);
        db.BindText(":F", format);
        db.BindInteger(":Tag", tag);
        db.Exec("INSERT INTO GatePrefix (GateName,PrefixStart,PrefixEnd,Format,Tag) VALUES (:G,:S,:E,:F,:Tag)");
    }
    void addParam(const std::string& gate, const std::string& name, int cls, const std::string& value) {
        TSQLiteDatabase& db = *GlobalDatabase;
        db.BindText(":G", gate);
        db.BindText(":N", name);
        db.BindInteger(":C", cls);
        db.BindText(":V", value);
        db.Exec("INSERT INTO GateParam (GateName,ParamName,ParamClass,ParamValue) VALUES (:G,:N,:C,:V)");
    }
    std::vector<std::string> find(const std::string& number, int kind) {
        std::vector<std::string> names;
        const bool found = TGateFactory::FindGates(number, kind, names);
        EXPECT_EQ(found, !names.empty());
        return names;
    }
    int64_t count(const std::string& sql) { return GlobalDatabase->QueryInt64(sql); }
};

using Names = std::vector<std::string>;

TEST_F(GateTest, FindGatesOrdersByPriorityAndFiltersByKind) {
    addGate("Low", "SMS", 5);
    addRange("Low", "7916123", "7916123");
    addGate("Twice", "SMS", 10);
    addRange("Twice", "7", "7");
    addRange("Twice", "7916", "7916");
    addGate("High", "SMS", 20);
    addRange("High", "7900", "7999");
    addGate("Mms", "MMS", 30);
    addRange("Mms", "79", "79");
    addGate("Off", "SMS", 50, "1");
    addRange("Off", "7", "7");
    addGate("OffText", "SMS", 60, "1");
    addRange("OffText", "7", "7");
    GlobalDatabase->Exec("UPDATE Gate SET Disabled=1 WHERE Name='Off'"); // stored as an integer, the other as text

    struct Case {
        std::string number;
        int kind;
        Names expected;
    };
    const std::vector<Case> cases = {
        {"79161234567", gkSMS, {"High", "Twice", "Twice", "Low"}},
        {"79161234567", gkAny, {"Mms", "High", "Twice", "Twice", "Low"}},
        {"79161234567", gkMMS, {"Mms"}},
        {"79031234567", gkSMS, {"High", "Twice"}},
        // Shorter than "7916123": never covered by Low.
        {"791612", gkSMS, {"High", "Twice", "Twice"}},
        {"795", gkSMS, {"Twice"}}, // shorter than "7900"
        {"88001234567", gkAny, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find(c.number, c.kind), c.expected) << c.number << " kind " << c.kind;
}

TEST_F(GateTest, DisabledGateIsListedButNeverFound) {
    addGate("A", "SMS", 10, "1");
    addRange("A", "7", "7");
    addGate("B", "MMS", 10, "0", "HTTP", "x2");
    std::vector<std::unique_ptr<TGateInfo>> list;
    list.push_back(std::make_unique<TGateInfo>()); // appended to, not replaced
    ASSERT_EQ(TGateFactory::LoadGateList(list), 3);
    EXPECT_EQ(list[1]->Name, "A");
    EXPECT_EQ(list[1]->Caption, "Caption of A");
    EXPECT_EQ(list[1]->Type, "SMS");
    EXPECT_EQ(list[1]->Class, "HTTP");
    EXPECT_EQ(list[1]->Version, 1);
    EXPECT_TRUE(list[1]->Disabled);
    EXPECT_FALSE(list[2]->Disabled);
    EXPECT_TRUE(find("79161234567", gkAny).empty());
}

TEST_F(GateTest, VersionThatIsNotANumberReadsAsOneInGateAndZeroInList) {
    addGate("G", "SMS", 10, "0", "HTTP", "beta");
    TGate gate("G");
    EXPECT_EQ(gate.Version, 1);
    std::vector<std::unique_ptr<TGateInfo>> list;
    TGateFactory::LoadGateList(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Version, 0);
}

TEST_F(GateTest, GateReadsDefinitionAndInfoOfClassZeroAndTwoOnly) {
    addGate("G", "MMS", 10, "1", "HTTP", "7");
    addParam("G", "MaxSymbols", 0, "160");
    addParam("G", "URL", 1, "http://example.invalid/");
    addParam("G", "MaxSymbols", 2, "70"); // later row of the same name wins
    addParam("G", "MaxSubjectSymbols", 0, "40");
    TGate gate("G");
    EXPECT_EQ(gate.Name, "G");
    EXPECT_EQ(gate.Class, "HTTP");
    EXPECT_EQ(gate.Type, "MMS");
    EXPECT_EQ(gate.Caption, "Caption of G");
    EXPECT_EQ(gate.Version, 7);
    EXPECT_TRUE(gate.Disabled);
    EXPECT_EQ(gate.Info->ValueNamed("MaxSymbols").asString(), "70");
    EXPECT_EQ(gate.Info->ValueNamed("MaxSubjectSymbols").asString(), "40");
    EXPECT_FALSE(gate.Info->Exists("URL"));
}

TEST_F(GateTest, UnknownGateKeepsNameWithDefaultsAndStrayRows) {
    addParam("Ghost", "Captcha", 0, "1");
    auto gate = TGateFactory::OpenGate("Ghost");
    EXPECT_EQ(gate->Name, "Ghost");
    EXPECT_EQ(gate->Class, "");
    EXPECT_EQ(gate->Caption, "");
    EXPECT_EQ(gate->Version, 0);
    EXPECT_FALSE(gate->Disabled);
    EXPECT_EQ(gate->Info->ValueNamed(GateInfo::MaxSubjectSymbols).asInteger(), 255);
    EXPECT_TRUE(gate->Info->ValueNamed(GateInfo::Captcha).asBoolean());
    EXPECT_EQ(TGateFactory::CreateSender("Ghost"), nullptr);
}

TEST_F(GateTest, PrefixFormatTakesTheCoveringRangeWithTheLongestStart) {
    addGate("G", "SMS", 10);
    addRange("G", "7", "7", "1.3.7", 1);
    addRange("G", "79161", "79161", "2.2.7", 5);
    addRange("G", "7900", "7999", "1.4.6", 9);
    TGate gate("G");
    EXPECT_EQ(gate.PrefixFormat("79161234567"), "2.2.7");
    EXPECT_EQ(gate.PrefixFormat("79031234567"), "1.4.6");
    EXPECT_EQ(gate.PrefixFormat("795"), "1.4.6"); // no length condition here, unlike FindGates
    EXPECT_EQ(gate.PrefixFormat("88001234567"), "");

    std::string format;
    int tag = 0;
    gate.PrefixFormatTag("79161234567", format, tag);
    EXPECT_EQ(format, "2.2.7");
    EXPECT_EQ(tag, 5);
    format = "keep";
    tag = 3;
    gate.PrefixFormatTag("88001234567", format, tag);
    EXPECT_EQ(format, "keep");
    EXPECT_EQ(tag, 3);
}

TEST_F(GateTest, PhonePartCutsByTheGivenOrTheRangeFormat) {
    addGate("G", "SMS", 10);
    addRange("G", "79160000000", "79169999999", "1.3.7");
    TGate gate("G");
    struct Case {
        int part;
        std::string format;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {0, "", "7"}, {1, "", "916"}, {2, "", "1234567"}, {3, "", ""}, {1, "2.2.7", "16"}, {1, "1.x.7", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gate.PhonePart("79161234567", c.part, c.format), c.expected) << c.part << " " << c.format;
    EXPECT_EQ(gate.PhonePart("88001234567", 0), ""); // no range, so no format
}

TEST_F(GateTest, PrefixListWritesOneLinePerRange) {
    addGate("G", "SMS", 10);
    addRange("G", "79160000000", "79169999999", "1.3.7");
    addRange("G", "79031234567", "79031234567", "1.3.7");
    TGate gate("G");
    std::vector<std::string> lines = {"old line"};
    ASSERT_EQ(gate.PrefixList(lines), 2);
    EXPECT_EQ(lines[0], "+7 916 0000000 - +7 916 9999999");
    EXPECT_EQ(lines[1], "+7 903 1234567");
}

TEST_F(GateTest, StoreValueInsertsThenUpdatesTheUsersOwnRow) {
    addGate("G", "SMS", 10);
    addParam("G", GateInfo::DontCheckDelivery, 0, "gate's own"); // class 0 rows are not the user's
    TGate gate("G");
    auto stored = [] {
        return GlobalDatabase->QueryText(
            "SELECT group_concat(ParamValue,'|') FROM GateParam WHERE GateName='G' AND ParamClass=2");
    };
    gate.StoreValue(GateInfo::DontCheckDelivery, Variant(true));
    EXPECT_EQ(stored(), "True");
    EXPECT_TRUE(gate.Info->ValueNamed(GateInfo::DontCheckDelivery).asBoolean());
    gate.StoreValue(GateInfo::DontCheckDelivery, Variant(false));
    EXPECT_EQ(stored(), "False");
    EXPECT_FALSE(gate.Info->ValueNamed(GateInfo::DontCheckDelivery).asBoolean());

    gate.StoreValue(GateInfo::CaptchaScale, Variant(int32_t{150}));
    gate.StoreValue("Zoom", Variant(1.5));
    EXPECT_EQ(stored(), "False|150|1.5");
    EXPECT_EQ(count("SELECT count(*) FROM GateParam WHERE GateName='G' AND ParamClass=0"), 1);
    EXPECT_EQ(TGate("G").Info->ValueNamed(GateInfo::CaptchaScale).asInteger(), 150);
}

TEST_F(GateTest, StoreValueFailureIsSwallowedAndChangesNothing) {
    addGate("G", "SMS", 10);
    TGate gate("G");
    GlobalDatabase->BeginTransaction(); // a second transaction cannot begin
    EXPECT_NO_THROW(gate.StoreValue("Scale", Variant(int32_t{5})));
    GlobalDatabase->Rollback();
    EXPECT_FALSE(gate.Info->Exists("Scale"));

    GlobalDatabase->Exec("DROP TABLE gates.GateParam");
    EXPECT_NO_THROW(gate.StoreValue("Scale", Variant(int32_t{5})));
    EXPECT_FALSE(gate.Info->Exists("Scale"));
    EXPECT_FALSE(GlobalDatabase->InTransaction());
}

TEST_F(GateTest, SetGateDisabledSwitchesTheGateOffAndOn) {
    addGate("G", "SMS", 10);
    addRange("G", "7", "7");
    TGateFactory::SetGateDisabled("G", true);
    EXPECT_TRUE(TGate("G").Disabled);
    EXPECT_TRUE(find("79161234567", gkSMS).empty());
    TGateFactory::SetGateDisabled("G", false);
    EXPECT_FALSE(TGate("G").Disabled);
    EXPECT_EQ(find("79161234567", gkSMS), Names{"G"});
}

class RegisteredSender : public TGateSender {
public:
    explicit RegisteredSender(const std::string& name) : TGateSender(name) {
        LoadDefinition();
        StartLog();
    }
};

std::unique_ptr<TGateSender> createRegisteredSender(const std::string& name) {
    return std::make_unique<RegisteredSender>(name);
}

TEST_F(GateTest, CreateSenderUsesTheCreatorOfTheGateClassInAnyLetterCase) {
    TGateFactory::RegisterSenderClass("ZTestClass", createRegisteredSender);
    addGate("Mine", "SMS", 10, "0", "ztestCLASS");
    addGate("Other", "SMS", 10, "0", "SOAP");
    auto sender = TGateFactory::CreateSender("Mine");
    ASSERT_NE(sender, nullptr);
    EXPECT_NE(dynamic_cast<RegisteredSender*>(sender.get()), nullptr);
    EXPECT_EQ(sender->Name, "Mine");
    EXPECT_EQ(TGateFactory::CreateSender("Other"), nullptr);
    EXPECT_EQ(TGateFactory::CreateSender("Nobody"), nullptr);
}

TEST_F(GateTest, DatabaseErrorsReachTheCaller) {
    GlobalDatabase->Exec("DROP TABLE gates.GatePrefix");
    std::vector<std::string> names;
    EXPECT_THROW(TGateFactory::FindGates("79161234567", gkAny, names), ESQLiteException);
    EXPECT_THROW(TGate("G").PrefixFormat("7"), ESQLiteException);
}

} // namespace
