#include "gates/gate_sender.h"

#include "core/encoding.h"
#include "core/ini_store.h"
#include "core/mime_utils.h"
#include "core/options.h"
#include "gates/send_logger.h"
#include "storage/databases.h"
#include "support/test_profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

std::string R(const char* utf8) {
    return fromUtf8(utf8);
}

// A sender that overrides nothing but what a concrete class must do at construction.
class PlainSender : public TGateSender {
public:
    explicit PlainSender(const std::string& name) : TGateSender(name) {
        LoadDefinition();
        StartLog();
    }
};

// A sender with defaults of its own, to see that they apply before the stored rows.
class DefaultsSender : public TGateSender {
public:
    explicit DefaultsSender(const std::string& name) : TGateSender(name) { LoadDefinition(); }
    void SetInfoDefaults() override {
        TGateSender::SetInfoDefaults();
        Info->SetValue("MaxSymbols", Variant(int32_t{160}));
    }
    void SetParamDefaults() override {
        Params->SetValue("HandleRedirects", Variant(int32_t{1}));
        Params->SetValue("Encoding", Variant("windows-1251"));
    }
};

// A delivery check that waits, as a real one does, in steps of 100 ms until the status is final or the
// user cancels.
class WaitingSender : public TGateSender {
public:
    explicit WaitingSender(const std::string& name) : TGateSender(name) { LoadDefinition(); }
    bool CheckDelivery() override {
        SetError(geNone, {});
        for (int check = 0; check < 600; ++check) {
            SetError(geStillWaiting, {});
            if (IsCancelled()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (ErrorCode == geStillWaiting) SetError(geDeliveryTimeout, {});
        return ErrorCode == geNone;
    }
};

class GateSenderTest : public ::testing::Test {
protected:
    TestProfile profile;

    void SetUp() override {
        TSQLiteDatabase& db = *GlobalDatabase;
        db.Exec("INSERT INTO Gate (Name,Class,Type,Caption,Version,Priority) VALUES ('G','HTTP','SMS','Gee',3,10)");
        db.Exec("INSERT INTO GatePrefix (GateName,PrefixStart,PrefixEnd,Format) VALUES ('G','7916','7916','1.3.7')");
        db.Exec("INSERT INTO GateParam (GateName,ParamName,ParamClass,ParamValue) VALUES "
                "('G','Encoding',1,'utf-8'),('G','URL',1,'http://127.0.0.1/'),('G','Captcha',0,'1')");
    }
};

TEST_F(GateSenderTest, SenderThatOverridesNothingRunsEveryStageWithoutError) {
    PlainSender sender("G");
    TSMS message;
    message.SetValue("Phone", Variant("79161234567"));
    sender.SetMessage(&message);
    EXPECT_EQ(message.ValueNamed("PhoneFormat").asString(), "1.3.7");

    sender.Init();
    EXPECT_EQ(sender.ErrorCode, geNone);
    EXPECT_EQ(sender.LoadCaptcha(), nullptr);
    sender.SetCode("12345");
    EXPECT_EQ(message.ValueNamed("Code").asString(), "12345");
    sender.SendMessage();
    EXPECT_EQ(sender.ErrorCode, geNone);
    EXPECT_TRUE(sender.CheckDelivery());
    sender.Finish();
    EXPECT_EQ(sender.ErrorCode, geNone);
    EXPECT_EQ(sender.State, ssSent);
    EXPECT_EQ(sender.Logger, nullptr); // logging is off
}

TEST_F(GateSenderTest, ParamsHoldClassOneRowsOverTheClassDefaults) {
    DefaultsSender sender("G");
    EXPECT_EQ(sender.Params->ValueNamed("HandleRedirects").asInteger(), 1);
    EXPECT_EQ(sender.Params->ValueNamed("Encoding").asString(), "utf-8");
    EXPECT_EQ(sender.Params->ValueNamed("URL").asString(), "http://127.0.0.1/");
    EXPECT_FALSE(sender.Params->Exists("Captcha"));
    EXPECT_EQ(sender.Info->ValueNamed("MaxSymbols").asInteger(), 160);
    EXPECT_EQ(sender.Info->ValueNamed("MaxSubjectSymbols").asInteger(), 255);
    EXPECT_TRUE(sender.Info->ValueNamed("Captcha").asBoolean());
    EXPECT_EQ(sender.Caption, "Gee");
    EXPECT_EQ(sender.Version, 3);
}

TEST_F(GateSenderTest, ErrorTextIsTheSendersOwnOrTheStandardOne) {
    PlainSender sender("G");
    struct Case {
        int32_t code;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {geNone, "", ""},
        {geConnection, "", R("Ошибка соединения с сервером")},
        {geConnection, "10061: Connection refused", "10061: Connection refused"},
        {geLoad, "", R("Ошибка загрузки. Попробуйте позже.")},
        {geLoad, R("Абонент не найден"), R("Абонент не найден")},
        {geParse, "", R("Ошибка парсинга")},
        {geWrongCode, "", R("Неверно введен код")},
        {geDeliveryTimeout, "", R("Превышен интервал ожидания подтверждения доставки")},
        {geStillWaiting, "", R("Неизвестен код ошибки")},
        {geUnknown, "", R("Неизвестная ошибка")},
        {77, "", R("Неизвестен код ошибки")},
    };
    for (const auto& c : cases) {
        sender.SetError(c.code, c.text);
        EXPECT_EQ(sender.GetErrorText(), c.expected) << c.code;
    }
    sender.SetError(0, {});
    EXPECT_EQ(sender.ErrorCode, 0);
    EXPECT_EQ(sender.ErrorText, "");
}

TEST_F(GateSenderTest, StageTextNamesTheStageOrTheOutcome) {
    PlainSender sender("G");
    struct Case {
        int stage;
        int stageState;
        uint8_t state;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {stInit, ssStageStarted, ssSent, R("Инициализация")},
        {stInit, ssStageFailed, ssFailed, R("Инициализация")},
        {stLoadCaptcha, ssStageStarted, ssSent, R("Загрузка картинки с кодом")},
        {stLoadCaptcha, ssStageFinished, ssSent, R("Ожидание ввода кода")},
        {stSendMessage, ssStageFinished, ssSent, R("Отправка сообщения")},
        {stCheckDelivery, ssStageStarted, ssSent, R("Проверка статуса доставки")},
        {stFinish, ssStageStarted, ssSent, R("Завершение")},
        {stFinish, ssStageFinished, ssSent,
         R("Сообщение отправлено. Проверка доставки не поддерживается или отключена.")},
        {stFinish, ssStageFinished, ssDelivered, R("Сообщение отправлено и доставлено")},
        {stFinish, ssStageFinished, ssFailed, ""},
        {stFinish, ssStageFinished, ssCancelled, ""},
    };
    for (const auto& c : cases) {
        sender.State = c.state;
        EXPECT_EQ(sender.StageText(c.stage, c.stageState), c.expected) << c.stage << "/" << c.stageState;
    }
}

TEST_F(GateSenderTest, CancelIsSeenByTheStageThatWaits) {
    WaitingSender sender("G");
    EXPECT_FALSE(sender.IsCancelled());
    bool delivered = true;
    std::thread worker([&] { delivered = sender.CheckDelivery(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    sender.Cancel();
    worker.join(); // returns at the next poll; without the cancel it would wait for a minute
    EXPECT_FALSE(delivered);
    EXPECT_EQ(sender.ErrorCode, geDeliveryTimeout); // never 500 after the stage
    EXPECT_TRUE(sender.IsCancelled());
    EXPECT_EQ(sender.State, ssCancelled);
    sender.State = ssCancelledInCheck;
    EXPECT_TRUE(sender.IsCancelled());
}

// Options over a temporary settings file with Send\LogSend on; GlobalOptions for the test's life.
class LoggingOn {
public:
    explicit LoggingOn(const TestProfile& profile)
        : store_((profile.path() / "Zelnoria.ini").string()), options_(&store_) {
        options_.WriteBool(OptKey::SendLogSend, true);
        GlobalOptions = &options_;
    }
    ~LoggingOn() { GlobalOptions = nullptr; }

private:
    TIniKeyStore store_;
    TOptions options_;
};

class RecordingLogger : public TSendLogger {
public:
    RecordingLogger(const std::string& folder, std::vector<std::string>& events)
        : TSendLogger("G v.3", TSendLogEnvironment{folder, "1.0", 0, {}}), events_(events) {}
    ~RecordingLogger() override { events_.push_back("freed"); }
    void BeginLog() override {
        TSendLogger::BeginLog();
        events_.push_back("begun");
    }
    void EndLog() override { events_.push_back("ended"); }

private:
    std::vector<std::string>& events_;
};

class LoggingSender : public TGateSender {
public:
    LoggingSender(const std::string& name, std::string folder, std::vector<std::string>& events)
        : TGateSender(name), folder_(std::move(folder)), events_(events) {
        LoadDefinition();
        StartLog();
    }
    std::unique_ptr<TSendLogger> CreateLogger() override { return std::make_unique<RecordingLogger>(folder_, events_); }

private:
    std::string folder_;
    std::vector<std::string>& events_;
};

TEST_F(GateSenderTest, LogStartsWithTheSenderAndEndsBeforeItIsFreed) {
    LoggingOn on(profile);
    std::vector<std::string> events;
    {
        LoggingSender sender("G", profile.folder(), events);
        ASSERT_NE(sender.Logger, nullptr);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(sender.Logger->LogFolder()) / "info.txt"));
        EXPECT_EQ(events, (std::vector<std::string>{"begun"}));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"begun", "ended", "freed"}));

    // A class without a log of its own gets none even with logging on.
    PlainSender plain("G");
    EXPECT_TRUE(plain.StartLog());
    EXPECT_EQ(plain.Logger, nullptr);
}

} // namespace
