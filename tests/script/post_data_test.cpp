#include "script/post_data.h"

#include "core/encoding.h"
#include "core/proplist.h"
#include "core/stream.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

const std::string CRLF = "\r\n";

std::string endLine(const TPostData& post) {
    return "--" + post.Bound() + "--" + CRLF;
}

std::string fieldPart(const TPostData& post, const std::string& name, const std::string& value) {
    return "--" + post.Bound() + CRLF + "content-disposition: form-data; name=\"" + name + "\"" + CRLF + CRLF + value +
           CRLF;
}

} // namespace

TEST(PostData, BoundaryIsEightHexDigitsAndTheProgramName) {
    TPostData a(true, "UTF-8"), b(true, "UTF-8");
    std::regex shape("[0-9A-F]{8}_Zelnoria_boundary");
    EXPECT_TRUE(std::regex_match(a.Bound(), shape)) << a.Bound();
    EXPECT_LT(std::stoul(a.Bound().substr(0, 8), nullptr, 16), 2147483647u);
    EXPECT_EQ(a.ContentType(), "multipart/form-data; boundary=" + a.Bound());
    EXPECT_EQ(TPostData(false, "").ContentType(), "application/x-www-form-urlencoded");
    // The boundary stays for the object's life, whatever is done to the body.
    std::string first = a.Bound();
    a.SetMultiPart(false);
    a.Clear();
    EXPECT_EQ(a.Bound(), first);
    (void)b;
}

TEST(PostData, StartsWithTheUrlCharacterSets) {
    TPostData post(false, "");
    std::string special = "<>\"%{}|\\^~[]`";
    for (int c = 0; c < 32; ++c)
        special += static_cast<char>(c);
    for (int c = 127; c < 256; ++c)
        special += static_cast<char>(c);
    EXPECT_EQ(post.UnsafeFormName(), special);
    EXPECT_EQ(post.UnsafeFormElem(), ";/?:@=&#+" + special);
    EXPECT_FALSE(post.MultiPart());
    EXPECT_EQ(post.Text(), "");
}

struct UrlCase {
    const char* what;
    std::string encoding;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string body;
};

TEST(PostData, UrlEncodedBodies) {
    const std::vector<UrlCase> cases = {
        {"two fields, no leading &", "", {{"name1", "value1"}, {"name2", "value2"}}, "name1=value1&name2=value2"},
        {"ampersand escaped, space kept", "", {{"msg", "a&b c"}}, "msg=a%26b c"},
        {"all of ;/?:@=&#+ escaped in values", "", {{"v", ";/?:@=&#+"}}, "v=%3B%2F%3F%3A%40%3D%26%23%2B"},
        {"name escapes only the URL special set", "", {{"a<b>=&", "1"}}, "a%3Cb%3E=&=1"},
        {"Cyrillic value as UTF-8 bytes, each escaped", "UTF-8", {{"t", fromUtf8("Пр")}}, "t=%D0%9F%D1%80"},
        {"charset names match without case", "utf-8", {{"t", fromUtf8("я")}}, "t=%D1%8F"},
        {"Cyrillic value in windows-1251 escaped byte for byte", "windows-1251", {{"t", fromUtf8("Пр")}}, "t=%CF%F0"},
        {"the name is not converted to the charset", "UTF-8", {{fromUtf8("имя"), "1"}}, "%E8%EC%FF=1"},
        {"empty name and value", "", {{"", ""}, {"", ""}}, "=&="},
    };
    for (const UrlCase& c : cases) {
        TPostData post(false, c.encoding);
        for (const auto& [name, value] : c.fields)
            post.Add(name, value);
        EXPECT_EQ(post.Text(), c.body) << c.what;
    }
}

TEST(PostData, AmpersandFollowsRawDataToo) {
    TPostData post(false, "");
    post.AddRawData("x=1");
    post.Add("a", "b");
    EXPECT_EQ(post.Text(), "x=1&a=b");
}

TEST(PostData, ScriptsCanWidenTheEscapedSets) {
    TPostData post(false, "");
    post.SetUnsafeFormElem(post.UnsafeFormElem() + " ");
    post.SetUnsafeFormName(" ");
    post.Add("a b<", "c d");
    EXPECT_EQ(post.Text(), "a%20b<=c%20d");
}

TEST(PostData, MultipartBodyOfTheFeedbackPost) {
    TPostData post(true, "UTF-8");
    TMemoryStream zip(std::string("PK\x03\x04\0\r\nzip", 10));
    TMMSContentData attachment;
    attachment.SetValue("FileName", Variant("log.zip"));
    attachment.SetValue("ContentType", Variant("application/zip"));
    attachment.SetObject("Stream", &zip);
    zip.SetPosition(5);

    post.Add("formid", "feedback");
    post.AddData("fileattachment", &attachment);
    TMemoryStream& data = post.Data();

    const std::string B = post.Bound();
    const std::string expected =
        "--" + B + CRLF + "content-disposition: form-data; name=\"formid\"" + CRLF + CRLF + "feedback" + CRLF + "--" +
        B + CRLF + "Content-disposition: form-data; name=\"fileattachment\"; filename=\"log.zip\"" + CRLF +
        "Content-Type: application/zip" + CRLF + CRLF + zip.Data() + CRLF + "--" + B + "--" + CRLF;
    EXPECT_EQ(data.Position(), 0);
    EXPECT_EQ(data.Data(), expected);
}

TEST(PostData, MultipartValuesAreConvertedButNotEscaped) {
    TPostData post(true, "UTF-8");
    post.Add("t", fromUtf8("Привет & пока"));
    // The literal below is the UTF-8 that goes on the wire.
    EXPECT_EQ(post.Text(), fieldPart(post, "t", "Привет & пока") + endLine(post));

    TPostData cp(true, "windows-1251");
    cp.Add("a<b", fromUtf8("Жи"));
    EXPECT_EQ(cp.Text(), fieldPart(cp, "a%3Cb", fromUtf8("Жи")) + endLine(cp));
}

TEST(PostData, AddDataFileNameIsConvertedAndEscaped) {
    TPostData post(true, "UTF-8");
    TMMSContentData attachment;
    attachment.SetValue("FileName", Variant(fromUtf8("фото 1.jpg")));
    attachment.SetValue("ContentType", Variant("image/jpeg"));
    post.AddData("file", &attachment);
    const std::string B = post.Bound();
    // A record without a stream gives the headers and an empty content.
    EXPECT_EQ(post.Text(),
              "--" + B + CRLF +
                  "Content-disposition: form-data; name=\"file\"; filename=\"%D1%84%D0%BE%D1%82%D0%BE 1.jpg\"" + CRLF +
                  "Content-Type: image/jpeg" + CRLF + CRLF + CRLF + endLine(post));
}

TEST(PostData, AddDataWithoutRecordWritesAnEmptyPart) {
    TPostData post(true, "");
    post.AddData("file", nullptr);
    const std::string B = post.Bound();
    EXPECT_EQ(post.Text(), "--" + B + CRLF + "Content-disposition: form-data; name=\"file\"; filename=\"\"" + CRLF +
                               CRLF + CRLF + endLine(post));
}

TEST(PostData, AddDataIgnoresAStreamEntryThatHoldsAValue) {
    TPostData post(true, "");
    TMemoryStream stream("bytes");
    TMMSContentData attachment;
    attachment.SetObject("Stream", &stream);
    attachment.SetValue("Stream", Variant("not a stream"));
    post.AddData("f", &attachment);
    EXPECT_EQ(post.Text().find("bytes"), std::string::npos);
}

TEST(PostData, AddDataLeavesAUrlEncodedBodyUnchanged) {
    TPostData post(false, "");
    post.Add("a", "1");
    TMMSContentData attachment;
    attachment.SetValue("FileName", Variant("x.gif"));
    post.AddData("file", &attachment);
    post.AddData("file", nullptr);
    EXPECT_EQ(post.Text(), "a=1");
}

TEST(PostData, TextTwiceGivesTheSameBytesWithOneEndLine) {
    TPostData post(true, "");
    post.Add("a", "1");
    std::string first = post.Text();
    std::string second = post.Text();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, fieldPart(post, "a", "1") + endLine(post));
    EXPECT_EQ(post.Data().Data(), first);
}

TEST(PostData, SwitchingToMultipartEmptiesTheBody) {
    TPostData post(false, "");
    post.Add("a", "1");
    post.Text();
    post.SetMultiPart(true);
    EXPECT_TRUE(post.MultiPart());
    EXPECT_FALSE(post.Closed());
    EXPECT_EQ(post.Text(), endLine(post));
}

TEST(PostData, DataAfterClearIsExactlyTheEndLine) {
    TPostData post(true, "UTF-8");
    post.Add("a", "1");
    post.Data();
    post.Clear();
    EXPECT_FALSE(post.Closed());
    EXPECT_EQ(post.Data().Data(), endLine(post));
}

TEST(PostData, FieldsAddedAfterCloseGoAfterTheEndLine) {
    TPostData post(true, "");
    post.Add("a", "1");
    post.Data();
    post.Add("b", "2");
    EXPECT_EQ(post.Text(), fieldPart(post, "a", "1") + endLine(post) + fieldPart(post, "b", "2"));
}

TEST(PostData, AnAdditionBeyondTheSizeLimitIsRefusedWhole) {
    TPostData post(true, "");
    post.Add("a", "1");
    const std::string before = post.Text();
    post.Clear();
    post.Add("a", "1");
    post.SetSizeLimit(static_cast<size_t>(post.Size()) + 40);
    TMemoryStream big(std::string(100, 'x'));
    TMMSContentData attachment;
    attachment.SetObject("Stream", &big);
    EXPECT_THROW(post.AddData("f", &attachment), std::length_error);
    EXPECT_THROW(post.AddRawData(std::string(41, 'y')), std::length_error);
    EXPECT_THROW(post.Add("b", std::string(40, 'z')), std::length_error);
    post.SetSizeLimit(0);
    EXPECT_EQ(post.Text(), before);
}
