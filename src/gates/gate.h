#pragma once

#include "core/object.h"
#include "core/proplist.h"
#include "core/variant.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Names of the description and capability values in TGate::Info that the program itself reads. Gate
// expressions may read any other value too.
namespace GateInfo {
inline constexpr const char* MaxSymbols = "MaxSymbols";
inline constexpr const char* MaxUnicodeSymbols = "MaxUnicodeSymbols";
inline constexpr const char* SupportUnicode = "SupportUnicode";
inline constexpr const char* SupportFlash = "SupportFlash";
inline constexpr const char* SupportDTDelivery = "SupportDTDelivery";
inline constexpr const char* SupportCheckDelivery = "SupportCheckDelivery";
inline constexpr const char* DontCheckDelivery = "DontCheckDelivery"; // the user's own value
inline constexpr const char* Captcha = "Captcha";
inline constexpr const char* CaptchaScale = "CaptchaScale"; // the user's own value, percent
inline constexpr const char* GateURL = "GateURL";
inline constexpr const char* Description = "Description";
inline constexpr const char* MaxSubjectSymbols = "MaxSubjectSymbols";
inline constexpr const char* SupportMultiMedia = "SupportMultiMedia";
inline constexpr const char* MaxMultimediaSize = "MaxMultimediaSize";
inline constexpr const char* SupportAudio = "SupportAudio";
inline constexpr const char* SupportImage = "SupportImage";
inline constexpr const char* SendWOMultimedia = "SendWOMultimedia";
} // namespace GateInfo

// A number stored as text in the gates database (a version, a priority, a tag); def when it is none.
int GateTextToInt(std::string_view text, int def);

// One gate as the gates database describes it: the definition row, the description and capability values
// (ParamClass 0) and the user's own values (ParamClass 2). A snapshot: it is read once and changes only
// through StoreValue. All statements run on GlobalDatabase.
class TGate : public TObject {
public:
    // Reads the Gate row and the Info values of the gate. An unknown name keeps the name and leaves the
    // definition fields empty; Info then holds the defaults and any rows stored under the name.
    explicit TGate(const std::string& name);
    ~TGate() override;
    TGate(const TGate&) = delete;
    TGate& operator=(const TGate&) = delete;

    // Puts the defaults into Info before the stored rows are read; overrides call the inherited one.
    virtual void SetInfoDefaults();

    // Empties Info and reads it again: the defaults, then the ParamClass 0 and 2 rows as text.
    void LoadInfo();
    // Stores the user's own value (ParamClass 2) and puts it into Info. A failure is rolled back and not
    // reported: the stored value stays as it was.
    void StoreValue(const std::string& name, const Variant& value);

    // Format of the covering range with the longest start; empty when no range covers the number.
    std::string PrefixFormat(const std::string& number) const;
    // Format and tag of the same range; both stay as they were when no range covers the number.
    void PrefixFormatTag(const std::string& number, std::string& format, int& tag) const;
    // Country (0), operator code (1) or subscriber (2) digits of the number cut by the format; PrefixFormat
    // of the number when the format is empty.
    std::string PhonePart(const std::string& number, int part, const std::string& format = {}) const;
    // One line per prefix range: "+7 916 0000000 - +7 916 9999999", the end left out when it equals the
    // start. Replaces the list's content; returns the number of lines.
    int PrefixList(std::vector<std::string>& list) const;

    std::string Name;
    int Version = 0;
    std::string Caption;
    std::string Type;
    std::string Class;
    std::unique_ptr<TPropList> Info;
    bool Disabled = false;

protected:
    // For subclasses: reads the Gate row and creates an empty Info, so that the most derived class can load
    // it with its own SetInfoDefaults once it is fully constructed (see TGateSender::LoadDefinition).
    struct TDeferLoad {};
    TGate(const std::string& name, TDeferLoad);

private:
    void ReadDefinition();
};

// One entry of the gate list (TGateFactory::LoadGateList).
class TGateInfo : public TObject {
public:
    std::string Name;
    std::string Caption;
    std::string Type;
    std::string Class;
    int Version = 0; // 0 when Gate.Version is not a number
    bool Disabled = false;
};
