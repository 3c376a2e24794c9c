#include "gates/gate_sender.h"

#include "core/encoding.h"
#include "core/mime_utils.h"
#include "core/options.h"
#include "gates/send_logger.h"
#include "storage/databases.h"
#include "storage/sqlite.h"

std::string StandardErrorText(int32_t code) {
    static const std::string connection = fromUtf8("Ошибка соединения с сервером");
    static const std::string load = fromUtf8("Ошибка загрузки. Попробуйте позже.");
    static const std::string parse = fromUtf8("Ошибка парсинга");
    static const std::string wrongCode = fromUtf8("Неверно введен код");
    static const std::string deliveryTimeout = fromUtf8("Превышен интервал ожидания подтверждения доставки");
    static const std::string unknown = fromUtf8("Неизвестная ошибка");
    static const std::string unknownCode = fromUtf8("Неизвестен код ошибки");
    switch (code) {
    case geNone:
        return {};
    case geConnection:
        return connection;
    case geLoad:
        return load;
    case geParse:
        return parse;
    case geWrongCode:
        return wrongCode;
    case geDeliveryTimeout:
        return deliveryTimeout;
    case geUnknown:
        return unknown;
    default:
        return unknownCode;
    }
}

std::string StageName(int stage) {
    static const std::string names[] = {fromUtf8("Инициализация"), fromUtf8("Загрузка картинки с кодом"),
                                        fromUtf8("Отправка сообщения"), fromUtf8("Проверка статуса доставки"),
                                        fromUtf8("Завершение")};
    return stage >= stInit && stage <= stFinish ? names[stage] : std::string();
}

TGateSender::TGateSender(const std::string& name) : TGate(name, TDeferLoad{}) {
    Params = std::make_unique<TPropList>();
}

TGateSender::~TGateSender() {
    Params.reset();
    if (Logger) {
        Logger->EndLog();
        Logger.reset();
    }
}

void TGateSender::LoadDefinition() {
    LoadInfo();
    LoadParams();
}

void TGateSender::LoadParams() {
    Params->Clear();
    SetParamDefaults();
    TSQLiteDatabase& db = *GlobalDatabase;
    db.BindText(":GateName", Name);
    auto t = db.OpenQuery("SELECT ParamName,ParamValue FROM GateParam Where ParamClass=1 AND GateName=:GateName");
    for (; !t->Eof(); t->Next())
        Params->SetValue(t->FieldAsText(0), Variant(t->FieldAsText(1)));
}

void TGateSender::SetParamDefaults() {}

std::unique_ptr<TSendLogger> TGateSender::CreateLogger() {
    return nullptr;
}

void TGateSender::SetMessage(TPropList* message) {
    Message = message;
    if (Message) Message->SetValue("PhoneFormat", Variant(PrefixFormat(Message->ValueNamed("Phone").asString())));
}

bool TGateSender::Init() {
    return false;
}

std::unique_ptr<TPicture> TGateSender::LoadCaptcha() {
    return nullptr;
}

void TGateSender::SetCode(const std::string& code) {
    if (Message) Message->SetValue("Code", Variant(code));
}

bool TGateSender::SendMessage() {
    return false;
}

bool TGateSender::CheckDelivery() {
    return true;
}

void TGateSender::Finish() {}

void TGateSender::Cancel() {
    State = ssCancelled;
}

std::string TGateSender::StageText(int stage, int stageState) const {
    if (stage == stLoadCaptcha && stageState == ssStageFinished) return fromUtf8("Ожидание ввода кода");
    if (stage == stFinish && stageState == ssStageFinished) {
        switch (State.load()) {
        case ssSent:
            return fromUtf8("Сообщение отправлено. Проверка доставки не поддерживается или отключена.");
        case ssDelivered:
            return fromUtf8("Сообщение отправлено и доставлено");
        default:
            return {};
        }
    }
    return StageName(stage);
}

void TGateSender::SetError(int32_t code, const std::string& text) {
    ErrorCode = code;
    ErrorText = text;
}

std::string TGateSender::GetErrorText() const {
    return ErrorText.empty() ? StandardErrorText(ErrorCode) : ErrorText;
}

bool TGateSender::IsCancelled() const {
    const uint8_t state = State.load();
    return state == ssCancelled || state == ssCancelledInCheck;
}

bool TGateSender::StartLog() {
    const bool logSend = GlobalOptions && GlobalOptions->ReadBool(OptKey::SendLogSend);
    if (logSend) {
        Logger = CreateLogger();
        if (Logger) Logger->BeginLog();
    }
    return logSend;
}
