#include "send/message_compose.h"

#include "core/date_utils.h"
#include "core/encoding.h"
#include "core/mime_utils.h"
#include "core/paths.h"
#include "core/phone_utils.h"
#include "core/text_utils.h"
#include "core/variant.h"
#include "gates/gate.h"
#include "text/translit.h"

#include <cstdio>
#include <filesystem>

bool ValueBool(const Variant& value) {
    try {
        return value.asBoolean();
    } catch (const std::exception&) {
        return false;
    }
}

bool InfoBool(const TPropList& info, std::string_view name) {
    return ValueBool(info.ValueNamed(name));
}

int InfoInt(const TPropList& info, std::string_view name, int def) {
    const Variant value = info.ValueNamed(name);
    if (value.isEmptyOrNull()) return def;
    try {
        return value.asInteger();
    } catch (const std::exception&) {
        return def;
    }
}

std::string RecipientNumber(std::string_view text) {
    std::string number = DigitsOnly(BracketPart(text));
    return number.empty() ? DigitsOnly(text) : number;
}

std::string ComposeText(std::string_view body, std::string_view signature, std::string_view delimiter, bool translit) {
    std::string text(body);
    if (!signature.empty()) {
        std::string joint = ExpandLineBreaks(delimiter);
        if (joint.find("\\s") != std::string::npos) {
            std::string out;
            for (size_t i = 0; i < joint.size();) {
                if (joint.compare(i, 2, "\\s") == 0) {
                    out += signature;
                    i += 2;
                } else {
                    out += joint[i++];
                }
            }
            text += out;
        } else {
            text += joint;
            text += signature;
        }
    }
    return translit ? TTranslit::Convert(text) : text;
}

std::unique_ptr<TMMSContentData> LoadAttachment(const std::string& path, TMemoryStream& stream) {
    const std::filesystem::path file = NativePath(path);
    if (!stream.LoadFromFile(file.string())) throw EAttachmentError(fromUtf8("Не удалось прочитать файл ") + path);
    auto data = std::make_unique<TMMSContentData>();
    const std::string contentType = MimeTypeByExtension(PathText(file.extension()));
    const int type = MediaTypeOfContentType(contentType);
    data->SetValue("FileName", Variant(PathText(file.filename())));
    data->SetValue("ContentType", Variant(contentType));
    data->SetValue("Type", Variant(int32_t{type}));
    std::string dimension;
    if (type == mtImage) {
        try {
            const QImage image = LoadBitmap(stream);
            if (!image.isNull()) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%dx%d", image.width(), image.height());
                dimension = buf;
            }
        } catch (const EPictureError&) {
        }
        stream.SetPosition(0);
    }
    data->SetValue("ImageDimension", Variant(dimension));
    data->SetObject("Stream", &stream);
    return data;
}

TComposedMessage BuildMessage(TComposeRequest& request, const TPropList* gateInfo) {
    TComposedMessage out;
    out.AttachmentStream = std::move(request.AttachmentStream);
    out.FormAttachment = std::move(request.Attachment);
    if (request.MMS) {
        auto record = std::make_unique<TMMS>();
        record->SetValue("MessageType", Variant("MMS"));
        record->SetValue("Subject_Orig", Variant(request.Subject));
        record->SetValue("Subject", Variant(request.Translit ? TTranslit::Convert(request.Subject) : request.Subject));
        const bool hasStream = out.FormAttachment && out.FormAttachment->ObjectNamed("Stream");
        const bool withoutMedia = gateInfo && InfoBool(*gateInfo, GateInfo::SendWOMultimedia);
        out.MultiMedia = std::make_unique<TMMSContentData>();
        if (hasStream || withoutMedia) {
            for (const char* key : {"FileName", "ContentType", "Type", "ImageDimension"})
                out.MultiMedia->SetValue(key, out.FormAttachment ? out.FormAttachment->ValueNamed(key) : Variant());
            out.MultiMedia->SetObject("Stream",
                                      out.FormAttachment ? out.FormAttachment->ObjectNamed("Stream") : nullptr);
        } else {
            out.Placeholder = std::make_unique<TMemoryStream>(std::string(EmptyGifPicture()));
            out.MultiMedia->SetValue("FileName", Variant("empty.gif"));
            out.MultiMedia->SetValue("ContentType", Variant("image/gif"));
            out.MultiMedia->SetValue("Type", Variant(int32_t{mtImage}));
            out.MultiMedia->SetValue("ImageDimension", Variant("1x1"));
            out.MultiMedia->SetObject("Stream", out.Placeholder.get());
        }
        record->SetObject("MultiMedia", out.MultiMedia.get());
        out.Record = std::move(record);
    } else {
        out.Record = std::make_unique<TSMS>();
        out.Record->SetValue("MessageType", Variant("SMS"));
    }
    TSMS& r = *out.Record;
    r.SetValue("Text", Variant(ComposeText(request.Body, request.Signature, request.Delimiter, request.Translit)));
    r.SetValue("Message", Variant(request.Body));
    r.SetValue("Signature", Variant(request.Signature));
    r.SetValue("Phone", Variant(RecipientNumber(request.To)));
    r.SetValue("Delivery", Variant(request.Delivery));
    r.SetValue("DeliveryTime", Variant::DateTime(request.Delivery ? request.DeliveryTime : Now()));
    r.SetValue("Flash", Variant(request.Flash));
    r.SetValue("Translit", Variant(request.Translit));
    if (request.Translit) r.SetValue("TranslitTableName", Variant(request.TranslitTableName));
    if (!request.GateName.empty()) r.SetValue("GateName", Variant(request.GateName));
    return out;
}

std::string SendBlockedReason(const TComposedMessage& message, const TPropList& gateInfo) {
    const TSMS& record = *message.Record;
    const bool mms = record.ValueNamed("MessageType").asString() == "MMS";
    if (mms) {
        const int maxSubject = InfoInt(gateInfo, GateInfo::MaxSubjectSymbols, 0);
        if (static_cast<int>(record.ValueNamed("Subject_Orig").asString().size()) > maxSubject)
            return fromUtf8("Тема сообщения превышает допустимый размер ") + std::to_string(maxSubject) +
                   fromUtf8(" символов");
    }
    if (record.ValueNamed("Message").asString().empty()) return fromUtf8("Введите текст сообщения");
    const std::string text = record.ValueNamed("Text").asString();
    const bool unicode = InfoBool(gateInfo, GateInfo::SupportUnicode);
    const int limit = InfoInt(gateInfo, !isAscii(text) && unicode ? GateInfo::MaxUnicodeSymbols : GateInfo::MaxSymbols);
    if (limit - static_cast<int>(text.size()) < 0) return fromUtf8("Длина сообщения превышает допустимый размер");
    if (mms) {
        // Only the form's own attachment is checked, never the placeholder.
        const TMMSContentData* media = message.FormAttachment.get();
        const auto* stream = media ? dynamic_cast<const TStream*>(media->ObjectNamed("Stream")) : nullptr;
        if (stream) {
            const int type = InfoInt(*media, "Type", mtUnknown);
            if (!InfoBool(gateInfo, GateInfo::SupportMultiMedia))
                return fromUtf8("Оператор не поддерживает мультимедия");
            if (stream->Size() > InfoInt(gateInfo, GateInfo::MaxMultimediaSize))
                return fromUtf8("Размер мультимедия превышает допустимый предел");
            if (type == mtAudio && !InfoBool(gateInfo, GateInfo::SupportAudio))
                return fromUtf8("Оператор не поддерживает аудио");
            if (type == mtImage && !InfoBool(gateInfo, GateInfo::SupportImage))
                return fromUtf8("Оператор не поддерживает изображения");
        }
    }
    // The gate cannot carry other letters and the transliteration left some.
    if (!unicode && !isAscii(text)) return fromUtf8("Оператор не поддерживает русские буквы: включите транслитерацию");
    return {};
}

int TranslitTableIndex(std::string_view name) {
    for (int i = 0; i < TTranslit::Count(); ++i)
        if (AnsiSameText(TTranslit::Table(i).Name, name)) return i;
    return -1;
}
