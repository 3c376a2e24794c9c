#include "core/xml_document.h"

#include "core/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(XmlDocument, DeclaredEncodingIsReadFromTheDeclarationOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>", "windows-1251"},
        {"<?xml version='1.0' encoding='KOI8-R' ?><a/>", "KOI8-R"},
        {"<?xml version=\"1.0\" encoding = \"cp1251\"?><a/>", "cp1251"},
        {"<?xml version=\"1.0\"?><a encoding=\"koi8-r\"/>", ""},
        {"<a/>", ""},
        {" <?xml version=\"1.0\" encoding=\"koi8-r\"?><a/>", ""}, // a declaration stands at the very start
    };
    for (const auto& [doc, expected] : cases)
        EXPECT_EQ(XmlDeclaredEncoding(doc), expected) << doc;
}

TEST(XmlDocument, TextJoinsCharacterDataAndCdataButNotChildElements) {
    pugi::xml_document doc;
    LoadXmlDocument(doc, "<a>one <![CDATA[<two>]]> three<b>not this</b></a>", "test");
    EXPECT_EQ(XmlText(doc.document_element()), "one <two> three");
    // Whitespace-only text is kept when it is all the element holds.
    LoadXmlDocument(doc, "<a>   </a>", "test");
    EXPECT_EQ(XmlText(doc.document_element()), "   ");
}

TEST(XmlDocument, ByteOrderMarkWinsOverTheDeclaration) {
    pugi::xml_document doc;
    const std::string utf8 = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>" +
                             std::string("\xD0\xA8\xD0\xBB\xD1\x8E\xD0\xB7") + "</a>";
    LoadXmlDocument(doc, utf8, "test");
    EXPECT_EQ(XmlText(doc.document_element()), fromUtf8("Шлюз"));
}

TEST(XmlDocument, TextThatDoesNotFitItsEncodingIsAnError) {
    pugi::xml_document doc;
    // 0x98 is no character of windows-1251.
    EXPECT_THROW(LoadXmlDocument(doc, "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\x98</a>", "test"),
                 EXmlError);
    EXPECT_THROW(LoadXmlDocument(doc, "<?xml version=\"1.0\" encoding=\"no such/../thing\"?><a/>", "test"), EXmlError);
}
