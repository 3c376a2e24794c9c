#include "send/message_compose.h"

#include "core/date_utils.h"
#include "core/encoding.h"
#include "core/mime_utils.h"
#include "support/gate_builder.h"
#include "support/temp_dir.h"
#include "text/translit.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

std::string R(const char* utf8) {
    return fromUtf8(utf8);
}

TEST(ComposeText, SignatureJoinsByTheDelimiterWithItsEscapes) {
    struct Case {
        std::string delimiter;
        std::string signature;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"\\n", "Ivan", "Hello\r\nIvan"}, {"\\n-- \\s", "Ivan", "Hello\r\n-- Ivan"},
        {" ", "Ivan", "Hello Ivan"},      {"\\s/\\s", "Ivan", "HelloIvan/Ivan"},
        {"", "Ivan", "HelloIvan"},        {"\\n", "", "Hello"}, // no signature, no delimiter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delimiter);
        EXPECT_EQ(ComposeText("Hello", c.signature, c.delimiter, false), c.expected);
    }
}

TEST(RecipientNumber, BracketedDigitsWinOverTheWholeEntry) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R("Иван 2 [+7 (916) 123-45-67]"), "79161234567"},
        {"+7 916 123-45-67", "79161234567"},
        {"Room 5 [ ]", "5"},
        {R("Иван"), ""},
    };
    for (const auto& [entry, number] : cases)
        EXPECT_EQ(RecipientNumber(entry), number) << toUtf8(entry);
}

class BuildMessageTest : public ::testing::Test {
protected:
    TempDir dir;

    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        WriteTestFile(path, bytes);
        return fromUtf8(path);
    }
    std::string pngFile(const std::string& name, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::red);
        const std::string path = (dir / name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return fromUtf8(path);
    }
    void attach(TComposeRequest& request, const std::string& path) {
        request.AttachmentStream = std::make_unique<TMemoryStream>();
        request.Attachment = LoadAttachment(path, *request.AttachmentStream);
    }
};

TEST_F(BuildMessageTest, SmsRecordCarriesTheComposerKeys) {
    TComposeRequest request;
    request.To = R("Иван [+7 916 123-45-67]");
    request.Body = "Hello";
    request.Signature = "Ivan";
    request.Flash = true;
    request.GateName = "G";
    const double before = Now();
    TComposedMessage m = BuildMessage(request, nullptr);
    const TSMS& r = *m.Record;

    EXPECT_EQ(dynamic_cast<const TMMS*>(&r), nullptr);
    EXPECT_EQ(r.ValueNamed("MessageType").asString(), "SMS");
    EXPECT_EQ(r.ValueNamed("Text").asString(), "Hello\r\nIvan");
    EXPECT_EQ(r.ValueNamed("Message").asString(), "Hello");
    EXPECT_EQ(r.ValueNamed("Signature").asString(), "Ivan");
    EXPECT_EQ(r.ValueNamed("Phone").asString(), "79161234567");
    EXPECT_FALSE(r.ValueNamed("Delivery").asBoolean());
    EXPECT_EQ(r.ValueNamed("DeliveryTime").type(), varDate);
    EXPECT_LT(std::fabs(r.ValueNamed("DeliveryTime").asDouble() - before), 1.0 / 86400 * 5);
    EXPECT_TRUE(r.ValueNamed("Flash").asBoolean());
    EXPECT_FALSE(r.ValueNamed("Translit").asBoolean());
    EXPECT_FALSE(r.Exists("TranslitTableName"));
    EXPECT_EQ(r.ValueNamed("GateName").asString(), "G");
    EXPECT_FALSE(r.Exists("Subject"));
    EXPECT_FALSE(r.Exists("MultiMedia"));
}

TEST_F(BuildMessageTest, TransliterationCoversTextSignatureAndSubject) {
    const std::filesystem::path tables = dir / "Translit";
    std::filesystem::create_directories(tables);
    WriteTestFile((tables / "lat.ttb").string(), "[General]\nName=Latin\n[Table]\n%C0=A\n%E0=a\n%E1=b\n");
    TTranslit::LoadTables(fromUtf8(tables.string()) + "/", fromUtf8((dir / "none").string()) + "/");
    ASSERT_EQ(TranslitTableIndex("LATIN"), 0);
    EXPECT_EQ(TranslitTableIndex("Other"), -1);
    ASSERT_TRUE(TTranslit::SelectTable(0));

    TComposeRequest request;
    request.To = "79161234567";
    request.Body = R("Аба");
    request.Signature = R("ба");
    request.MMS = true;
    request.Subject = R("аб");
    request.Translit = true;
    request.TranslitTableName = "Latin";
    TComposedMessage m = BuildMessage(request, nullptr);
    EXPECT_EQ(m.Record->ValueNamed("Text").asString(), "Aba\r\nba");
    EXPECT_EQ(m.Record->ValueNamed("Message").asString(), R("Аба"));
    EXPECT_EQ(m.Record->ValueNamed("Subject").asString(), "ab");
    EXPECT_EQ(m.Record->ValueNamed("Subject_Orig").asString(), R("аб"));
    EXPECT_TRUE(m.Record->ValueNamed("Translit").asBoolean());
    EXPECT_EQ(m.Record->ValueNamed("TranslitTableName").asString(), "Latin");
    TTranslit::FreeTables();
}

TEST_F(BuildMessageTest, MmsWithoutAttachmentGetsThePlaceholderUnlessTheGateSendsWithout) {
    TComposeRequest request;
    request.To = "79161234567";
    request.Body = "Hi";
    request.MMS = true;
    TComposedMessage m = BuildMessage(request, nullptr);
    ASSERT_NE(dynamic_cast<TMMS*>(m.Record.get()), nullptr);
    EXPECT_EQ(m.Record->ValueNamed("MessageType").asString(), "MMS");
    auto* media = dynamic_cast<TMMSContentData*>(m.Record->ObjectNamed("MultiMedia"));
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->ValueNamed("FileName").asString(), "empty.gif");
    EXPECT_EQ(media->ValueNamed("ContentType").asString(), "image/gif");
    EXPECT_EQ(media->ValueNamed("Type").asInteger(), mtImage);
    EXPECT_EQ(media->ValueNamed("ImageDimension").asString(), "1x1");
    auto* stream = dynamic_cast<TMemoryStream*>(media->ObjectNamed("Stream"));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Data(), std::string(EmptyGifPicture()));

    TPropList info;
    info.SetValue("SendWOMultimedia", Variant("1"));
    TComposeRequest bare;
    bare.To = "79161234567";
    bare.Body = "Hi";
    bare.MMS = true;
    TComposedMessage without = BuildMessage(bare, &info);
    auto* empty = dynamic_cast<TMMSContentData*>(without.Record->ObjectNamed("MultiMedia"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->ObjectNamed("Stream"), nullptr);
    EXPECT_EQ(empty->ValueNamed("FileName").asString(), "");
}

TEST_F(BuildMessageTest, AttachmentIsDescribedByItsFile) {
    struct Case {
        std::string name;
        std::string contentType;
        int type;
        std::string dimension;
    };
    const std::string png = pngFile("photo.PNG", 3, 2);
    const std::string mp3 = file("tune.mp3", "ID3 not really");
    const std::string broken = file("broken.gif", "GIF89a broken");
    const std::vector<std::pair<std::string, Case>> cases = {
        {png, {"photo.PNG", "image/png", mtImage, "3x2"}},
        {mp3, {"tune.mp3", "audio/mpeg", mtAudio, ""}},
        {broken, {"broken.gif", "image/gif", mtImage, ""}},
    };
    for (const auto& [path, c] : cases) {
        SCOPED_TRACE(c.name);
        TComposeRequest request;
        request.To = "79161234567";
        request.Body = "Hi";
        request.MMS = true;
        attach(request, path);
        TMemoryStream* stream = request.AttachmentStream.get();
        TComposedMessage m = BuildMessage(request, nullptr);
        auto* media = dynamic_cast<TMMSContentData*>(m.Record->ObjectNamed("MultiMedia"));
        ASSERT_NE(media, nullptr);
        EXPECT_EQ(media->ValueNamed("FileName").asString(), c.name);
        EXPECT_EQ(media->ValueNamed("ContentType").asString(), c.contentType);
        EXPECT_EQ(media->ValueNamed("Type").asInteger(), c.type);
        EXPECT_EQ(media->ValueNamed("ImageDimension").asString(), c.dimension);
        EXPECT_EQ(media->ObjectNamed("Stream"), stream); // the form's stream, not a copy
        EXPECT_EQ(stream->Position(), 0);
        EXPECT_EQ(m.Placeholder, nullptr);
    }
}

TEST_F(BuildMessageTest, MissingAttachmentFileIsAnError) {
    TMemoryStream stream;
    EXPECT_THROW(LoadAttachment(fromUtf8((dir / "none.png").string()), stream), EAttachmentError);
}

TEST_F(BuildMessageTest, BlockedReasonIsTheComposersStatusText) {
    TPropList gate;
    gate.SetValue("MaxSymbols", Variant("10"));
    gate.SetValue("MaxUnicodeSymbols", Variant("5"));
    gate.SetValue("SupportUnicode", Variant("1"));
    gate.SetValue("MaxSubjectSymbols", Variant("4"));
    gate.SetValue("SupportMultiMedia", Variant("1"));
    gate.SetValue("MaxMultimediaSize", Variant("100"));
    gate.SetValue("SupportImage", Variant("1"));
    struct Case {
        std::string body;
        bool mms;
        std::string subject;
        std::string attachment; // file bytes, empty: none
        std::string attachmentName;
        std::vector<std::pair<std::string, std::string>> gateChanges;
        std::string reason;
    };
    const std::string cyr5 = R("абвгд");
    const std::vector<Case> cases = {
        {"0123456789", false, "", "", "", {}, ""},
        {"", false, "", "", "", {}, R("Введите текст сообщения")},
        {"0123456789A", false, "", "", "", {}, R("Длина сообщения превышает допустимый размер")},
        {cyr5, false, "", "", "", {}, ""},
        {cyr5 + R("е"), false, "", "", "", {}, R("Длина сообщения превышает допустимый размер")},
        {cyr5,
         false,
         "",
         "",
         "",
         {{"SupportUnicode", "0"}},
         R("Оператор не поддерживает русские буквы: включите транслитерацию")},
        {"Hi", true, "Long!", "", "", {}, R("Тема сообщения превышает допустимый размер 4 символов")},
        {"Hi", true, "Sub", std::string(100, 'x'), "a.png", {}, ""},
        {"Hi", true, "Sub", std::string(101, 'x'), "a.png", {}, R("Размер мультимедия превышает допустимый предел")},
        {"Hi", true, "Sub", "x", "a.png", {{"SupportMultiMedia", "0"}}, R("Оператор не поддерживает мультимедия")},
        {"Hi", true, "Sub", "x", "a.mp3", {}, R("Оператор не поддерживает аудио")},
        {"Hi", true, "Sub", "x", "a.png", {{"SupportImage", "0"}}, R("Оператор не поддерживает изображения")},
        {"Hi", true, "", "", "", {{"SupportMultiMedia", "0"}}, ""}, // the placeholder is never checked
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        TPropList info;
        gate.AssignTo(info);
        for (const auto& [k, v] : c.gateChanges)
            info.SetValue(k, Variant(v));
        TComposeRequest request;
        request.To = "79161234567";
        request.Body = c.body;
        request.MMS = c.mms;
        request.Subject = c.subject;
        if (!c.attachment.empty()) attach(request, file(c.attachmentName, c.attachment));
        TComposedMessage m = BuildMessage(request, &info);
        EXPECT_EQ(SendBlockedReason(m, info), c.reason);
    }
}

} // namespace
