#include "core/xml_document.h"

#include "core/encoding.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool hasByteOrderMark(std::string_view b) {
    return startsWith(b, "\xEF\xBB\xBF") || startsWith(b, "\xFE\xFF") || startsWith(b, "\xFF\xFE") ||
           startsWith(b, std::string_view("\0\0\xFE\xFF", 4));
}

// UTF-16 and UTF-32 without a mark: the parser recognises them by the zero bytes around "<".
bool looksWide(std::string_view b) {
    return b.size() >= 2 && (b[0] == '\0' || b[1] == '\0');
}

// The declaration's EncName: a letter, then letters, digits, ".", "_" and "-".
bool isEncodingName(std::string_view name) {
    if (name.empty()) return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-') return false;
    return true;
}

bool isUtf8Name(std::string_view name) {
    return AnsiSameText(name, "UTF-8") || AnsiSameText(name, "UTF8");
}

std::string convertToUtf8(std::string_view bytes, const std::string& charset, const std::string& sourceName) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EXmlError(fromUtf8("Неизвестная кодировка \"") + charset + fromUtf8("\" в документе XML \"") +
                        sourceName + "\"");
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
    std::string out;
    out.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t done = 0;
    while (true) {
        char* outPtr = out.data() + done;
        size_t outLeft = out.size() - done;
        size_t r = iconv(cd, inLeft ? &in : nullptr, &inLeft, &outPtr, &outLeft);
        done = out.size() - outLeft;
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0) break;
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        throw EXmlError(fromUtf8("Документ XML \"") + sourceName + fromUtf8("\" не соответствует кодировке \"") +
                        charset + "\"");
    }
    out.resize(done);
    return out;
}

} // namespace

std::string XmlDeclaredEncoding(std::string_view bytes) {
    if (!startsWith(bytes, "<?xml")) return {};
    const size_t close = bytes.find("?>");
    std::string_view decl = bytes.substr(0, close);
    size_t pos = decl.find("encoding");
    if (pos == std::string_view::npos) return {};
    pos += 8;
    auto skipBlanks = [&] {
        while (pos < decl.size() && (decl[pos] == ' ' || decl[pos] == '\t' || decl[pos] == '\r' || decl[pos] == '\n'))
            ++pos;
    };
    skipBlanks();
    if (pos >= decl.size() || decl[pos] != '=') return {};
    ++pos;
    skipBlanks();
    if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\'')) return {};
    const char quote = decl[pos++];
    const size_t end = decl.find(quote, pos);
    if (end == std::string_view::npos) return {};
    return std::string(decl.substr(pos, end - pos));
}

void LoadXmlDocument(pugi::xml_document& doc, std::string_view bytes, const std::string& sourceName) {
    constexpr unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
    std::string converted;
    pugi::xml_encoding encoding = pugi::encoding_utf8;
    if (hasByteOrderMark(bytes) || looksWide(bytes)) {
        encoding = pugi::encoding_auto;
    } else {
        const std::string declared = XmlDeclaredEncoding(bytes);
        if (!declared.empty() && !isUtf8Name(declared)) {
            if (!isEncodingName(declared))
                throw EXmlError(fromUtf8("Неизвестная кодировка \"") + fromUtf8(declared) +
                                fromUtf8("\" в документе XML \"") + sourceName + "\"");
            converted = convertToUtf8(bytes, declared, sourceName);
            bytes = converted;
        }
    }
    const pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size(), options, encoding);
    if (!result)
        throw EXmlError(fromUtf8("Ошибка чтения документа XML \"") + sourceName + "\": " + result.description() +
                        fromUtf8(" (позиция ") + std::to_string(result.offset) + ")");
}

std::string XmlText(const pugi::xml_node& element) {
    std::string text;
    for (pugi::xml_node n : element.children())
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
    return fromUtf8(text);
}

std::string XmlName(const pugi::xml_node& element) {
    return fromUtf8(element.name());
}

std::string XmlAttribute(const pugi::xml_node& element, const char* name, const std::string& def) {
    pugi::xml_attribute a = element.attribute(name);
    return a ? fromUtf8(a.value()) : def;
}

bool XmlHasAttribute(const pugi::xml_node& element, const char* name) {
    return bool(element.attribute(name));
}
