#include "core/encoding.h"
#include "core/proplist.h"
#include "core/stream.h"
#include "core/utils.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(PropList, SetValueInOtherCaseReplacesInPlace) {
    TPropList list;
    list.SetValue("Phone", Variant("79001234567"));
    list.SetValue("Text", Variant("hi"));
    list.SetValue("phone", Variant("1"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Names(0), "Phone");
    EXPECT_EQ(list.ValueNamed("PHONE").asString(), "1");
}

TEST(PropList, SetObjectTurnsValueEntryIntoObjectEntry) {
    TPropList list;
    TMemoryStream stream;
    list.SetValue("A", Variant(1));
    list.SetValue("B", Variant(2));
    list.SetObject("a", &stream);
    EXPECT_TRUE(list.IsObject(0));
    EXPECT_EQ(list.Objects(0), &stream);
    EXPECT_EQ(list.Count(), 2);
}

TEST(PropList, RemoveOutOfRangeRaisesListErrorAndKeepsList) {
    TPropList list;
    list.SetValue("A", Variant(1));
    list.RemoveNamed("missing");
    EXPECT_THROW(list.Remove(1), EListError);
    EXPECT_EQ(list.Count(), 1);
}

TEST(PropList, AssignToCopiesShallowly) {
    TMemoryStream stream;
    TPropList src, dst;
    dst.SetValue("old", Variant(1));
    src.SetValue("x", Variant("v"));
    src.SetObject("s", &stream);
    dst.Assign(src);
    src.Remove(0);
    ASSERT_EQ(dst.Count(), 2);
    EXPECT_EQ(dst.ValueNamed("x").asString(), "v");
    EXPECT_EQ(dst.ObjectNamed("s"), &stream);
    src.Clear();
    EXPECT_EQ(stream.Size(), 0); // still alive: Clear never frees referred objects
}

TEST(PropList, AssignToNonListRaisesAssignmentError) {
    TPropList list;
    TPersistent other;
    EXPECT_THROW(list.AssignTo(other), EConvertError);
}

TEST(PropList, MissingNameReadsAsEmpty) {
    TSMS sms;
    EXPECT_EQ(sms.ValueNamed("GateName").asString(), "");
    EXPECT_EQ(sms.ValueNamed("GateName").asInteger(), 0);
    EXPECT_FALSE(sms.ValueNamed("GateName").asBoolean());
    EXPECT_FALSE(sms.IsObjectNamed("GateName"));
    EXPECT_EQ(sms.ObjectNamed("GateName"), nullptr);
}

TEST(PropList, KeepsInsertionOrderAndFirstSpelling) {
    TPropList list;
    list.SetValue("Text", Variant("a"));
    list.SetValue("Phone", Variant("7"));
    list.SetValue("Code", Variant("x"));
    list.SetValue("TEXT", Variant("b"));
    list.SetObject("code", nullptr);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Names(0), "Text");
    EXPECT_EQ(list.Names(1), "Phone");
    EXPECT_EQ(list.Names(2), "Code");
    EXPECT_EQ(list.Values(0).asString(), "b");
}

TEST(PropList, CyrillicNamesMatchWithoutRegardToCase) {
    TPropList list;
    list.SetValue(fromUtf8("Тема"), Variant("1"));
    EXPECT_TRUE(list.Exists(fromUtf8("ТЕМА")));
    list.SetValue(fromUtf8("тема"), Variant("2"));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Names(0), fromUtf8("Тема"));
    EXPECT_EQ(list.ValueNamed(fromUtf8("тЕМА")).asString(), "2");
}

TEST(PropList, ReplacingOnePartLeavesTheOtherInPlace) {
    TPropList list;
    TMemoryStream stream;
    list.SetValue("Item", Variant(5));
    list.SetObject("Item", &stream);
    EXPECT_TRUE(list.IsObjectNamed("Item"));
    EXPECT_EQ(list.ObjectNamed("Item"), &stream);
    EXPECT_EQ(list.Values(0).asInteger(), 5); // the value part is not cleared
    list.SetValueAt(0, Variant("v"));
    EXPECT_FALSE(list.IsObject(0));
    EXPECT_EQ(list.ValueNamed("Item").asString(), "v");
    EXPECT_EQ(list.Objects(0), &stream); // nor is the object part
}

TEST(PropList, EveryPositionOutsideTheListRaisesListError) {
    TPropList list;
    list.SetValue("A", Variant(1));
    list.SetValue("B", Variant(2));
    TMemoryStream stream;
    const std::vector<int> bad = {-1, 2, 100};
    for (int i : bad) {
        EXPECT_THROW(list.Names(i), EListError) << i;
        EXPECT_THROW(list.Values(i), EListError) << i;
        EXPECT_THROW(list.IsObject(i), EListError) << i;
        EXPECT_THROW(list.Objects(i), EListError) << i;
        EXPECT_THROW(list.SetValueAt(i, Variant(9)), EListError) << i;
        EXPECT_THROW(list.SetObjectAt(i, &stream), EListError) << i;
        EXPECT_THROW(list.Remove(i), EListError) << i;
    }
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.ValueNamed("A").asInteger(), 1);
    EXPECT_EQ(list.ValueNamed("B").asInteger(), 2);
    EXPECT_FALSE(list.IsObject(0));
}

TEST(PropList, RemoveClosesTheGap) {
    TPropList list;
    list.SetValue("A", Variant(1));
    list.SetValue("B", Variant(2));
    list.SetValue("C", Variant(3));
    list.RemoveNamed("b");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Names(1), "C");
    list.Remove(0);
    EXPECT_EQ(list.Names(0), "C");
}

TEST(PropList, AssignToReplacesTheDestinationWithFreshEntries) {
    TMemoryStream stream;
    TSMS src;
    TMMSContentData dst;
    dst.SetValue("Old", Variant(1));
    src.SetValue("Item", Variant(7));
    src.SetObject("Item", &stream);
    src.SetValue("Text", Variant("hi"));
    src.SetObject("Text", &stream);
    src.SetValueAt(1, Variant("back"));
    dst.Assign(src);
    ASSERT_EQ(dst.Count(), 2);
    EXPECT_FALSE(dst.Exists("Old"));
    EXPECT_EQ(dst.Names(0), "Item");
    EXPECT_EQ(dst.Objects(0), &stream);
    // Only the part the flag points to travels.
    EXPECT_TRUE(dst.Values(0).isEmpty());
    EXPECT_EQ(dst.Objects(1), nullptr);
    EXPECT_EQ(dst.ValueNamed("Text").asString(), "back");
    // Values are copies.
    src.SetValueAt(1, Variant("changed"));
    EXPECT_EQ(dst.ValueNamed("Text").asString(), "back");
}

TEST(PropList, AssignFromItselfKeepsTheList) {
    TPropList list;
    list.SetValue("A", Variant(1));
    list.Assign(list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.ValueNamed("A").asInteger(), 1);
}

TEST(PropList, FailedAssignLeavesTheDestinationUnchanged) {
    TPropList list;
    list.SetValue("A", Variant(1));
    TPersistent other;
    EXPECT_THROW(other.Assign(list), EConvertError);
    EXPECT_THROW(list.Assign(other), EConvertError);
    EXPECT_EQ(list.Count(), 1);
}

TEST(PropList, ClearLeavesReferredObjectsAlive) {
    auto stream = std::make_unique<TMemoryStream>("data");
    {
        TMMSContentData attachment;
        attachment.SetObject("Stream", stream.get());
        attachment.Clear();
        EXPECT_EQ(attachment.Count(), 0);
        attachment.SetObject("Stream", stream.get());
    } // destroying the list does not free the stream either
    EXPECT_EQ(stream->ReadAll(), "data");
}

TEST(MessageRecords, ClassTellsTheKindOfRecord) {
    TMMS mms;
    TSMS sms;
    TMMSContentData content;
    const TPropList* lists[] = {&mms, &sms, &content};
    EXPECT_NE(dynamic_cast<const TSMS*>(lists[0]), nullptr);
    EXPECT_NE(dynamic_cast<const TMMS*>(lists[0]), nullptr);
    EXPECT_EQ(dynamic_cast<const TMMS*>(lists[1]), nullptr);
    EXPECT_EQ(dynamic_cast<const TSMS*>(lists[2]), nullptr);
    EXPECT_STREQ(mms.ClassName(), "TMMS");
    EXPECT_STREQ(content.ClassName(), "TMMSContentData");
}

TEST(MessageRecords, AttachmentTypeFollowsContentType) {
    // The composer's rule: the file's extension gives "ContentType", which gives "Type".
    struct Case {
        std::string fileExtension;
        int type;
    };
    const std::vector<Case> cases = {
        {".JPG", mtImage}, {".gif", mtImage}, {".png", mtImage}, {".bmp", mtImage},    {".wav", mtAudio},
        {".mp3", mtAudio}, {".mid", mtAudio}, {".mmf", mtAudio}, {".jpeg", mtUnknown}, {".txt", mtUnknown},
    };
    for (const auto& c : cases) {
        TMMSContentData attachment;
        attachment.SetValue("ContentType", Variant(MimeTypeByExtension(c.fileExtension)));
        attachment.SetValue("Type", Variant(MediaTypeOfContentType(attachment.ValueNamed("ContentType").asString())));
        EXPECT_EQ(attachment.ValueNamed("Type").asInteger(), c.type) << c.fileExtension;
    }
}

TEST(Variant, ConversionsOfTheRecordValues) {
    EXPECT_EQ(Variant().asString(), "");
    EXPECT_EQ(Variant().asInteger(), 0);
    EXPECT_EQ(Variant().asDouble(), 0.0);
    EXPECT_FALSE(Variant().asBoolean());
    EXPECT_EQ(Variant(true).asString(), "True");
    EXPECT_EQ(Variant(false).asString(), "False");
    struct BoolCase {
        std::string text;
        bool value;
    };
    const std::vector<BoolCase> bools = {{"true", true}, {"TRUE", true}, {"False", false}, {"0", false},
                                         {"-1", true},   {"2,5", true},  {"0.0", false},   {" true ", true}};
    for (const auto& c : bools)
        EXPECT_EQ(Variant(c.text).asBoolean(), c.value) << c.text;
    EXPECT_THROW(Variant("yes").asBoolean(), EVariantError);
    EXPECT_THROW(Variant("").asBoolean(), EVariantError);
    EXPECT_EQ(Variant("42").asInteger(), 42);
    EXPECT_EQ(Variant("-7").asInt64(), -7);
    EXPECT_DOUBLE_EQ(Variant("2,5").asDouble(), 2.5);
    EXPECT_DOUBLE_EQ(Variant("2.5").asDouble(), 2.5);
    EXPECT_THROW(Variant("12abc").asInteger(), EVariantError);
    EXPECT_EQ(Variant(int32_t(180)).asString(), "180");
}

TEST(Variant, DateTimeCountsDaysSince18991230) {
    const Variant dt = Variant::DateTime(EncodeDate(2009, 12, 1) + 0.5);
    EXPECT_EQ(dt.type(), varDate);
    EXPECT_EQ(dt.asDouble(), 40148.5);
    EXPECT_EQ(dt.asString(), "01.12.2009 12:00:00");
    EXPECT_EQ(Variant::DateTime(0).asString(), "30.12.1899");
}

TEST(Variant, TextsHaveValueSemantics) {
    Variant a(std::string("\xC0\xC1"));
    Variant b = a;
    b.stringRef() += "x";
    EXPECT_EQ(a.asString(), "\xC0\xC1");
    EXPECT_EQ(a.type(), varString);
    EXPECT_EQ(b.asString(), "\xC0\xC1x");
}
