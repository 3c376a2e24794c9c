#pragma once

#include "core/proplist.h"
#include "core/stream.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// Building the message record the way the composer does, shared by the main window and zelnoria-cli.

// A value read as a boolean: absent, empty or not convertible reads as false.
bool ValueBool(const Variant& value);
// A gate's Info value read as a boolean or an integer; absent or unreadable values read as false or def.
bool InfoBool(const TPropList& info, std::string_view name);
int InfoInt(const TPropList& info, std::string_view name, int def = 0);

// The number of a recipient entry: the digits between the first "[" and the next "]", or of the whole text
// when that part has none.
std::string RecipientNumber(std::string_view text);

// The text to send: the body, then, when there is a signature, the delimiter with "\n" turned into CR LF
// and the signature in place of every "\s" (after the delimiter when it has none); the whole
// transliterated with the table selected last when translit is on.
std::string ComposeText(std::string_view body, std::string_view signature, std::string_view delimiter, bool translit);

// A file that cannot be attached. The message names the file and the cause.
class EAttachmentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An attachment read from a file: "FileName" without folder, "ContentType" by the extension, "Type" by the
// content type, "ImageDimension" when it is a picture that decodes, and "Stream" referring to stream.
std::unique_ptr<TMMSContentData> LoadAttachment(const std::string& path, TMemoryStream& stream);

// What the user fills in.
struct TComposeRequest {
    std::string To; // number, or "name [number]"
    std::string Body;
    std::string Signature;
    std::string Delimiter = "\\n"; // Message\SignatureDelimiter
    bool MMS = false;
    std::string Subject;
    bool Flash = false;
    bool Translit = false; // with the table selected last (TTranslit::SelectTable)
    std::string TranslitTableName;
    bool Delivery = false;
    double DeliveryTime = 0; // used when Delivery is set; otherwise the record gets the current moment
    std::string GateName;    // empty when no gate is selected
    // The attachment of the form: none, or one made by LoadAttachment over AttachmentStream.
    std::unique_ptr<TMMSContentData> Attachment;
    std::unique_ptr<TMemoryStream> AttachmentStream;
};

// A message record together with the objects it refers to, which the record does not own. Members are
// freed in reverse order, the record first.
struct TComposedMessage {
    std::unique_ptr<TMemoryStream> Placeholder; // the 1x1 picture of an MMS without attachment
    std::unique_ptr<TMemoryStream> AttachmentStream;
    std::unique_ptr<TMMSContentData> FormAttachment;
    std::unique_ptr<TMMSContentData> MultiMedia;
    std::unique_ptr<TSMS> Record;
};

// The record for sending: a TMMS or TSMS with the keys of a message record. gateInfo is the selected gate's
// Info (may be none): its "SendWOMultimedia" decides whether an MMS without attachment goes without the
// placeholder picture. The request's attachment moves into the result.
TComposedMessage BuildMessage(TComposeRequest& request, const TPropList* gateInfo);

// Why the composer would not send the message through the gate (the status bar's reason), empty when it
// would. gateInfo is the gate's Info.
std::string SendBlockedReason(const TComposedMessage& message, const TPropList& gateInfo);

// Position of the transliteration table of that display name (without regard to case) among the tables
// found (the first of equal names), -1 when there is none.
int TranslitTableIndex(std::string_view name);
