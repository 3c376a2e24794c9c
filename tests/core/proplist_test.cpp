#include "core/proplist.h"
#include "core/stream.h"

#include <gtest/gtest.h>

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
