#include "send/send_disp.h"

#include "core/encoding.h"
#include "core/mime_utils.h"
#include "gates/gate_factory.h"
#include "gates/gate_sender.h"
#include "send/send_progress.h"
#include "send/send_test_env.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::string R(const char* utf8) {
    return fromUtf8(utf8);
}

// How the test sender behaves; set by a test before Send. The worker writes the log, the user-interface
// thread reads it after the stage's completion arrived through the event loop.
struct SenderScript {
    int failInit = 0;        // this many Init calls fail with code 20
    int failSend = 0;        // this many SendMessage calls fail with code 20
    bool picture = true;     // LoadCaptcha gives a picture
    int waitInStage = -1;    // this stage waits in steps of 100 ms until the send is cancelled (at most 10 s)
    int throwInStage = -1;   // this stage raises instead of setting an error
    bool delivered = true;   // CheckDelivery's outcome (code 50 otherwise)
    std::vector<int> stages; // stages run, in order
    std::set<const TGateSender*> senders; // the objects the stages ran on
    std::string codeAtSend;               // "Code" of the record when SendMessage ran
    std::vector<std::string> keysAtInit;  // the record's keys as the gate saw them in Init
};

SenderScript script;

// A sender of the test class "TESTSEND": every stage follows the script and keeps the sender contract.
class TestSender : public TGateSender {
public:
    explicit TestSender(const std::string& name) : TGateSender(name) { LoadDefinition(); }

    bool Init() override {
        begin(stInit);
        for (int i = 0; i < Message->Count(); ++i)
            script.keysAtInit.push_back(Message->Names(i));
        if (script.failInit > 0) {
            --script.failInit;
            SetError(geLoad, {});
        }
        return ErrorCode == geNone;
    }
    std::unique_ptr<TPicture> LoadCaptcha() override {
        begin(stLoadCaptcha);
        CaptchaDescription = "code";
        if (!script.picture) return nullptr;
        QImage image(100, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        return std::make_unique<TPicture>("image/png", image);
    }
    bool SendMessage() override {
        begin(stSendMessage);
        script.codeAtSend = Message->ValueNamed("Code").asString();
        if (script.failSend > 0) {
            --script.failSend;
            SetError(geLoad, R("Отказ оператора"));
        }
        return ErrorCode == geNone;
    }
    bool CheckDelivery() override {
        begin(stCheckDelivery);
        if (!script.delivered) SetError(geDeliveryTimeout, {});
        return ErrorCode == geNone;
    }
    void Finish() override { begin(stFinish); }

private:
    void begin(int stage) {
        SetError(geNone, {});
        script.stages.push_back(stage);
        script.senders.insert(this);
        if (stage == script.throwInStage) throw std::runtime_error("broken stage");
        if (stage == script.waitInStage)
            for (int i = 0; i < 100 && !IsCancelled(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
};

const TSenderClassRegistrar registrar("TESTSEND", [](const std::string& name) -> std::unique_ptr<TGateSender> {
    return std::make_unique<TestSender>(name);
});

struct Notification {
    int state;
    int stage;
    std::string text;
    int senderState = -1; // the sender's State when the notification came
    bool operator==(const Notification& o) const { return state == o.state && stage == o.stage; }
};

// What the user does in the progress dialog, played by the test. Its buttons post their work to the event
// loop, as clicks arrive.
struct UserPlan {
    std::string code = "x7k";  // typed when a picture arrives
    int retries = 0;           // "Повторить" after this many failed stages, then "Закрыть"
    int cancelInStage = -1;    // "Отмена" 50 ms after this stage started
    bool cancelAtCode = false; // "Отмена" instead of typing the code
    bool closeAtEnd = true;    // "Закрыть" when the run is over
    int closeAtStart = -1;     // the dialog closes itself as soon as this stage started
};

struct DialogLog {
    std::vector<Notification> notes;
    std::vector<bool> pictures; // one per OnCaptcha call: whether it had a picture
    std::vector<uint8_t> stateAtFailure;
    int dialogs = 0;
};

class TestDialog : public TSendProgress {
public:
    TestDialog(const UserPlan& plan, DialogLog& log) : plan_(plan), log_(log) {
        ++log_.dialogs;
        TSendDisp::OnProgress = [this](TGateSender* sender, uint8_t stageState, uint8_t stage) {
            progress(sender, stageState, stage);
        };
        TSendDisp::OnCaptcha = [this](TPicture* picture) { captcha(picture); };
    }

private:
    void progress(TGateSender* sender, uint8_t stageState, uint8_t stage) {
        log_.notes.push_back({stageState, stage, sender->StageText(stage, stageState), sender->State});
        if (stageState == ssStageStarted && stage == plan_.closeAtStart) Close(true);
        if (stageState == ssStageStarted && stage == plan_.cancelInStage) QTimer::singleShot(50, [this] { cancel(); });
        if (stageState == ssStageFailed) {
            log_.stateAtFailure.push_back(sender->State);
            if (plan_.retries-- > 0)
                QTimer::singleShot(0, [] { TSendDisp::StartRun(); });
            else
                QTimer::singleShot(0, [this] { Close(true); });
        }
        if (stageState == ssStageFinished && stage == stFinish && plan_.closeAtEnd)
            QTimer::singleShot(0, [this] { Close(true); });
    }
    void captcha(TPicture* picture) {
        log_.pictures.push_back(picture != nullptr);
        waitingForUser_ = true;
        if (!picture) {
            QTimer::singleShot(0, [this] { Close(true); });
        } else if (plan_.cancelAtCode) {
            QTimer::singleShot(0, [this] { cancel(); });
        } else {
            QTimer::singleShot(0, [this] {
                waitingForUser_ = false;
                TSendDisp::CodeEntered(plan_.code);
            });
        }
    }
    void cancel() {
        CancelRequested = true;
        Gate->Cancel();
        if (waitingForUser_) Close(false);
    }

    UserPlan plan_;
    DialogLog& log_;
    bool waitingForUser_ = false;
};

struct Outcome {
    bool sent = false; // Send's result
    int results = 0;
    std::string gateName;
    std::string errorText;
    int state = -1;
    TPropList* message = nullptr;
};

class SendDispTest : public ::testing::Test {
protected:
    SendProfile env;
    DialogLog log;
    Outcome outcome;

    void SetUp() override {
        script = SenderScript{};
        TSendDisp::OnResult = [this](const std::string& gateName, const std::string& errorText, uint8_t state,
                                     TPropList* message) {
            ++outcome.results;
            outcome.gateName = gateName;
            outcome.errorText = errorText;
            outcome.state = state;
            outcome.message = message;
            // The dialog is already closed when the result arrives.
            EXPECT_TRUE(TSendDisp::CurrentDialog() == nullptr || TSendDisp::CurrentDialog()->Closed());
        };
    }
    void TearDown() override {
        TSendDisp::OnResult = nullptr;
        TSendDisp::CreateDialog = nullptr;
    }

    // A gate of the test class covering 7916 with the format 1.3.7 and the tag 5.
    void addGate(std::vector<std::pair<std::string, std::string>> info,
                 std::vector<std::pair<std::string, std::string>> params = {}, const std::string& cls = "TESTSEND",
                 const std::string& name = "T") {
        TestGate gate;
        gate.name = name;
        gate.gateClass = cls;
        gate.ranges = {{"7916", "7916", "1.3.7", 5}};
        info.emplace_back("MaxSymbols", "160");
        info.emplace_back("MaxUnicodeSymbols", "70");
        gate.info = std::move(info);
        gate.classProps = std::move(params);
        env.addGate(gate);
    }

    std::unique_ptr<TSMS> smsTo(const std::string& phone, const std::string& text = "Hello") {
        auto m = std::make_unique<TSMS>();
        m->SetValue("MessageType", Variant("SMS"));
        m->SetValue("Phone", Variant(phone));
        m->SetValue("Text", Variant(text));
        return m;
    }

    void send(TPropList& message, const UserPlan& plan = {}, const std::string& gate = "T") {
        TSendDisp::CreateDialog = [this, plan] { return std::make_unique<TestDialog>(plan, log); };
        outcome.sent = TSendDisp::Send(message, gate);
        EXPECT_EQ(TSendDisp::CurrentGate(), nullptr); // freed after the result
    }

    std::vector<Notification> notesOf(std::vector<std::pair<int, int>> pairs) {
        std::vector<Notification> notes;
        for (auto [state, stage] : pairs)
            notes.push_back({state, stage, {}});
        return notes;
    }
};

TEST_F(SendDispTest, PlainGateRunsInitAndSendThenAnnouncesSkippedStages) {
    addGate({});
    auto message = smsTo("79161234567");
    send(*message);

    EXPECT_EQ(script.stages, (std::vector<int>{stInit, stSendMessage}));
    EXPECT_EQ(log.notes, notesOf({{0, 0}, {1, 0}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {0, 4}, {1, 4}}));
    EXPECT_EQ(log.notes.back().text, R("Сообщение отправлено. Проверка доставки не поддерживается или отключена."));
    EXPECT_TRUE(outcome.sent);
    EXPECT_EQ(outcome.results, 1);
    EXPECT_EQ(outcome.state, ssSent);
    EXPECT_EQ(outcome.message, message.get());
    EXPECT_EQ(outcome.gateName, "T");
    EXPECT_EQ(outcome.errorText, "");
}

TEST_F(SendDispTest, DeliveryCheckRunsOnlyWhenSettingGateAndMessageAllowIt) {
    struct Case {
        bool settingOn;
        const char* support;
        const char* dontCheck; // the user's own value, nullptr: absent
        bool delivery;
        bool expectCheck;
    };
    const std::vector<Case> cases = {
        {true, "1", nullptr, false, true},    {true, "True", "False", false, true}, {true, "0", nullptr, false, false},
        {true, "1", "True", false, false},    {false, "1", nullptr, false, false},  {true, "1", nullptr, true, false},
        {true, "yes", nullptr, false, false}, // not a boolean: reads as false
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        script = SenderScript{};
        log = DialogLog{};
        const std::string name = "T" + std::to_string(n++);
        std::vector<std::pair<std::string, std::string>> info = {{"SupportCheckDelivery", c.support}};
        if (c.dontCheck) info.emplace_back("DontCheckDelivery", c.dontCheck);
        addGate(info, {}, "TESTSEND", name);
        env.options().WriteBool("Send\\CheckDelivery", c.settingOn);
        auto message = smsTo("79161234567");
        message->SetValue("Delivery", Variant(c.delivery));
        send(*message, {}, name);

        const bool checked = script.stages.size() == 3 && script.stages[2] == stCheckDelivery;
        EXPECT_EQ(checked, c.expectCheck);
        EXPECT_EQ(outcome.state, c.expectCheck ? ssDelivered : ssSent);
        EXPECT_EQ(log.notes.back().text, c.expectCheck ? R("Сообщение отправлено и доставлено")
                                                       : R("Сообщение отправлено. Проверка доставки не "
                                                           "поддерживается или отключена."));
    }
}

TEST_F(SendDispTest, FailedDeliveryCheckFailsTheRunWithItsText) {
    addGate({{"SupportCheckDelivery", "1"}});
    script.delivered = false;
    auto message = smsTo("79161234567");
    send(*message);
    EXPECT_EQ(log.notes.back(), (Notification{2, 3, {}}));
    EXPECT_EQ(outcome.state, ssFailed);
    EXPECT_EQ(outcome.errorText, R("Превышен интервал ожидания подтверждения доставки"));
}

TEST_F(SendDispTest, CaptchaWaitsForTheCodeAndSendsWithIt) {
    addGate({{"Captcha", "1"}});
    auto message = smsTo("79161234567");
    send(*message);

    EXPECT_EQ(script.stages, (std::vector<int>{stInit, stLoadCaptcha, stSendMessage}));
    EXPECT_EQ(log.pictures, std::vector<bool>{true});
    ASSERT_GE(log.notes.size(), 4u);
    EXPECT_EQ(log.notes[3], (Notification{1, 1, {}}));
    EXPECT_EQ(log.notes[3].text, R("Ожидание ввода кода"));
    EXPECT_EQ(log.notes[4], (Notification{0, 2, {}}));
    EXPECT_EQ(script.codeAtSend, "x7k");
    EXPECT_EQ(message->ValueNamed("Code").asString(), "x7k");
    EXPECT_EQ(outcome.state, ssSent);
}

TEST_F(SendDispTest, AnswerWithoutPictureEndsTheRunAsFailed) {
    addGate({{"Captcha", "1"}});
    script.picture = false;
    auto message = smsTo("79161234567");
    send(*message);

    EXPECT_EQ(log.pictures, std::vector<bool>{false});
    EXPECT_EQ(script.stages, (std::vector<int>{stInit, stLoadCaptcha}));
    EXPECT_EQ(outcome.state, ssFailed);
    EXPECT_EQ(outcome.errorText, R("Ошибка загрузки изображения"));
}

TEST_F(SendDispTest, CancelEndsTheRunWithTheStateOfWhereItCame) {
    struct Case {
        int waitIn;
        UserPlan plan;
        uint8_t state;
        std::vector<int> stages;
    };
    UserPlan inCheck;
    inCheck.cancelInStage = stCheckDelivery;
    UserPlan inInit;
    inInit.cancelInStage = stInit;
    UserPlan atCode;
    atCode.cancelAtCode = true;
    const std::vector<Case> cases = {
        {stCheckDelivery, inCheck, ssCancelledInCheck, {stInit, stLoadCaptcha, stSendMessage, stCheckDelivery}},
        {stInit, inInit, ssCancelled, {stInit}},
        {-1, atCode, ssCancelled, {stInit, stLoadCaptcha}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        script = SenderScript{};
        script.waitInStage = c.waitIn;
        log = DialogLog{};
        const std::string name = "C" + std::to_string(n++);
        addGate({{"Captcha", "1"}, {"SupportCheckDelivery", "1"}}, {{"Done", "1"}}, "TESTSEND", name);
        auto message = smsTo("79161234567");
        const auto started = std::chrono::steady_clock::now();
        send(*message, c.plan, name);

        EXPECT_FALSE(outcome.sent);
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(script.stages, c.stages); // nothing runs after the cancelled stage, not even Finish
        // The waiting stage saw the cancel at its next poll, not at the end of its ten seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
}

TEST_F(SendDispTest, RetryAfterFailedSendRunsInitAgainOnTheSameSender) {
    addGate({});
    script.failSend = 1;
    auto message = smsTo("79161234567");
    UserPlan plan;
    plan.retries = 1;
    send(*message, plan);

    EXPECT_EQ(script.stages, (std::vector<int>{stInit, stSendMessage, stInit, stSendMessage}));
    EXPECT_EQ(script.senders.size(), 1u);
    EXPECT_EQ(log.stateAtFailure, std::vector<uint8_t>{ssFailed});
    // The retry's notifications: State stays failed until its send stage succeeded.
    ASSERT_EQ(log.notes.size(), 12u);
    std::vector<int> states;
    for (size_t i = 4; i <= 8; ++i)
        states.push_back(log.notes[i].senderState);
    EXPECT_EQ(log.notes[4], (Notification{0, 0, {}}));
    EXPECT_EQ(log.notes[8], (Notification{0, 3, {}}));
    EXPECT_EQ(states, (std::vector<int>{ssFailed, ssFailed, ssFailed, ssFailed, ssSent}));
    EXPECT_EQ(outcome.state, ssSent);
    EXPECT_EQ(log.dialogs, 1);
}

TEST_F(SendDispTest, FailedStageReportsTheSendersOwnText) {
    addGate({});
    script.failSend = 1;
    auto message = smsTo("79161234567");
    send(*message);
    EXPECT_EQ(log.notes.back(), (Notification{2, 2, {}}));
    EXPECT_EQ(outcome.state, ssFailed);
    EXPECT_EQ(outcome.errorText, R("Отказ оператора"));
    EXPECT_TRUE(outcome.sent); // closed with "Закрыть"
}

TEST_F(SendDispTest, ExceptionLeavingAStageFailsIt) {
    addGate({});
    script.throwInStage = stSendMessage;
    auto message = smsTo("79161234567");
    send(*message);
    EXPECT_EQ(log.notes.back(), (Notification{2, 2, {}}));
    EXPECT_EQ(outcome.state, ssFailed);
    EXPECT_EQ(outcome.errorText, R("Неизвестная ошибка"));
}

TEST_F(SendDispTest, DoneParameterRunsFinishAndAutoCloseEndsTheRun) {
    addGate({}, {{"Done", "1"}});
    env.options().WriteBool("Send\\AutoCloseDispSuccess", true);
    auto message = smsTo("79161234567");
    UserPlan plan;
    plan.closeAtEnd = false; // the setting closes the dialog, not the user
    send(*message, plan);

    EXPECT_EQ(script.stages, (std::vector<int>{stInit, stSendMessage, stFinish}));
    EXPECT_EQ(log.notes, notesOf({{0, 0}, {1, 0}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {0, 4}, {1, 4}}));
    EXPECT_TRUE(outcome.sent);
    EXPECT_EQ(outcome.state, ssSent);
}

TEST_F(SendDispTest, RecordGetsNumberPartsAndLimitsBeforeTheGateSeesIt) {
    addGate({});
    struct Case {
        std::string phone;
        std::string text;
        std::string format;
        int tag;
        std::vector<std::string> parts;
        int maxSymbols;
        int leave;
    };
    const std::string cyrillic70(70, '\xE0');
    const std::vector<Case> cases = {
        {"79161234567", "Hello", "1.3.7", 5, {"7", "916", "1234567"}, 160, 155},
        {"79161234567", R("Привет"), "1.3.7", 5, {"7", "916", "1234567"}, 70, 64},
        {"79161234567", cyrillic70 + "\xE0", "1.3.7", 5, {"7", "916", "1234567"}, 70, -1},
        {"380441234567", "Hi", "", 0, {"", "", ""}, 160, 158},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone + " " + std::to_string(c.text.size()));
        script = SenderScript{};
        auto message = smsTo(c.phone, c.text);
        send(*message);
        EXPECT_EQ(message->ValueNamed("Phone_Format").asString(), c.format);
        EXPECT_EQ(message->ValueNamed("Phone_Tag").asInteger(), c.tag);
        EXPECT_EQ(message->ValueNamed("Phone_Country").asString(), c.parts[0]);
        EXPECT_EQ(message->ValueNamed("Phone_DEF").asString(), c.parts[1]);
        EXPECT_EQ(message->ValueNamed("Phone_Number").asString(), c.parts[2]);
        EXPECT_EQ(message->ValueNamed("PhoneFormat").asString(), c.format);
        EXPECT_EQ(message->ValueNamed("MaxSymbols").asInteger(), c.maxSymbols);
        EXPECT_EQ(message->ValueNamed("LeaveSymbols").asInteger(), c.leave);
        // All of it was there when the first stage ran.
        for (const char* key : {"Phone_Format", "Phone_Tag", "Phone_Country", "Phone_DEF", "Phone_Number", "MaxSymbols",
                                "LeaveSymbols", "PhoneFormat"})
            EXPECT_NE(std::find(script.keysAtInit.begin(), script.keysAtInit.end(), key), script.keysAtInit.end())
                << key;
    }
}

TEST_F(SendDispTest, EmptySubjectOfAnMmsBecomesNoSubject) {
    addGate({});
    TMMS mms;
    mms.SetValue("MessageType", Variant("MMS"));
    mms.SetValue("Phone", Variant("79161234567"));
    mms.SetValue("Subject", Variant(""));
    send(mms);
    EXPECT_EQ(mms.ValueNamed("Subject").asString(), R("Без темы"));

    auto sms = smsTo("79161234567");
    send(*sms);
    EXPECT_FALSE(sms->Exists("Subject"));

    TMMS titled;
    titled.SetValue("MessageType", Variant("MMS"));
    titled.SetValue("Phone", Variant("79161234567"));
    titled.SetValue("Subject", Variant("Hi"));
    send(titled);
    EXPECT_EQ(titled.ValueNamed("Subject").asString(), "Hi");
}

TEST_F(SendDispTest, GateWithoutSenderEndsAtOnceWithAFailure) {
    addGate({}, {}, "SOAP", "Other");
    for (const std::string name : {"Other", "Missing"}) {
        SCOPED_TRACE(name);
        outcome = Outcome{};
        log = DialogLog{};
        auto message = smsTo("79161234567");
        send(*message, {}, name);
        EXPECT_FALSE(outcome.sent);
        EXPECT_EQ(outcome.results, 1);
        EXPECT_EQ(outcome.state, ssFailed);
        EXPECT_EQ(outcome.errorText, NoSenderErrorText(name));
        EXPECT_EQ(outcome.message, message.get());
        EXPECT_EQ(log.dialogs, 0);
        EXPECT_TRUE(script.stages.empty());
    }
}

TEST_F(SendDispTest, DialogClosedWhileAStageRunsWaitsForItBeforeTheResult) {
    addGate({});
    script.waitInStage = stInit;
    TSendDisp::OnResult = [this](const std::string&, const std::string&, uint8_t state, TPropList*) {
        ++outcome.results;
        outcome.state = state;
        // The stage is over: nothing runs on the sender that is freed next.
        EXPECT_EQ(script.stages, std::vector<int>{stInit});
    };
    auto message = smsTo("79161234567");
    UserPlan plan;
    plan.closeAtStart = stInit;
    QTimer::singleShot(300, [] { TSendDisp::CurrentGate()->Cancel(); }); // ends the stage's wait
    send(*message, plan);
    EXPECT_TRUE(outcome.sent);
    EXPECT_EQ(outcome.results, 1);
    EXPECT_EQ(outcome.state, ssCancelled);
    EXPECT_EQ(script.stages, std::vector<int>{stInit}); // its completion started nothing
}

TEST_F(SendDispTest, SendWithoutResultHandlerStillRunsAndFreesTheSender) {
    addGate({});
    TSendDisp::OnResult = nullptr;
    auto message = smsTo("79161234567");
    send(*message);
    EXPECT_TRUE(outcome.sent);
    EXPECT_EQ(script.stages, (std::vector<int>{stInit, stSendMessage}));
    EXPECT_FALSE(TSendDisp::OnProgress); // the dialog's handlers went with it
    EXPECT_FALSE(TSendDisp::OnCaptcha);
}

} // namespace
