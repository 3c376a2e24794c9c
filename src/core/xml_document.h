#pragma once

#include <pugixml.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

// A document that cannot be read: not XML, or in an encoding that cannot be converted. The message is
// program text (Windows-1251) and names the source.
class EXmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the bytes in the encoding that their byte order mark names, else their declaration's encoding
// (UTF-8 when there is none). Encodings the parser does not know itself (windows-1251, KOI8-R, ...) are
// converted to UTF-8 first. sourceName (program text) goes into error messages. Raises EXmlError.
void LoadXmlDocument(pugi::xml_document& doc, std::string_view bytes, const std::string& sourceName);

// The encoding name a declaration at the start of the bytes gives; empty when there is none.
std::string XmlDeclaredEncoding(std::string_view bytes);

// Texts of the parsed document as program text (Windows-1251).
// The element's own text: its character data and CDATA sections joined, child elements left out.
std::string XmlText(const pugi::xml_node& element);
std::string XmlName(const pugi::xml_node& element);
// The attribute's value; def when the element has no such attribute.
std::string XmlAttribute(const pugi::xml_node& element, const char* name, const std::string& def = {});
bool XmlHasAttribute(const pugi::xml_node& element, const char* name);
