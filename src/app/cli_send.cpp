#include "app/cli_command.h"
#include "core/encoding.h"
#include "core/mime_utils.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/qt_text.h"
#include "gates/gate_factory.h"
#include "gates/gate_sender.h"
#include "send/message_compose.h"
#include "send/send_disp.h"
#include "send/send_progress.h"
#include "text/translit.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

struct SendOptions {
    std::string to, text, gate, signature, translit, subject, attach, captchaOut, code; // program text
    bool hasSignature = false, hasTranslit = false, hasCode = false, hasCaptchaOut = false;
    bool flash = false, mms = false, hasSubject = false;
};

const char* const kUsage = "send --to NUMBER --text TEXT [--gate NAME] [--signature TEXT] [--translit TABLE] "
                           "[--flash] [--mms --subject TEXT [--attach FILE]] [--captcha-out FILE] [--code CODE]";

void say(const std::string& programText) {
    std::cout << toUtf8(programText) << std::endl;
}

int usageError(const std::string& what) {
    std::cerr << "zelnoria-cli: " << what << "\nusage: zelnoria-cli " << kUsage << "\n";
    return 2;
}

int failure(const std::string& programText) {
    std::cerr << "zelnoria-cli: " << toUtf8(programText) << "\n";
    return 2;
}

std::optional<std::string> parse(const std::vector<std::string>& args, SendOptions& o) {
    struct Valued {
        const char* name;
        std::string* value;
        bool* given;
    };
    bool hasTo = false, hasText = false, hasGate = false, hasAttach = false;
    const Valued valued[] = {
        {"--to", &o.to, &hasTo},
        {"--text", &o.text, &hasText},
        {"--gate", &o.gate, &hasGate},
        {"--signature", &o.signature, &o.hasSignature},
        {"--translit", &o.translit, &o.hasTranslit},
        {"--subject", &o.subject, &o.hasSubject},
        {"--attach", &o.attach, &hasAttach},
        {"--captcha-out", &o.captchaOut, &o.hasCaptchaOut},
        {"--code", &o.code, &o.hasCode},
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--flash") {
            o.flash = true;
            continue;
        }
        if (a == "--mms") {
            o.mms = true;
            continue;
        }
        const Valued* match = nullptr;
        for (const Valued& v : valued)
            if (a == v.name) match = &v;
        if (!match) return "unknown argument '" + a + "'";
        if (i + 1 >= args.size()) return a + " needs a value";
        // The terminal speaks UTF-8; the program Windows-1251.
        *match->value = fromUtf8(args[++i]);
        *match->given = true;
    }
    if (!hasTo) return std::string("--to is required");
    if (!hasText) return std::string("--text is required");
    if ((o.hasSubject || hasAttach) && !o.mms) return std::string("--subject and --attach need --mms");
    return std::nullopt;
}

// Ctrl+C reaches the event loop through a pipe, the one thing a signal handler may safely do; the
// second Ctrl+C ends the program the ordinary way.
int interruptPipe[2] = {-1, -1};
volatile std::sig_atomic_t interrupts = 0;

extern "C" void onInterrupt(int) {
    if (interrupts++ > 0) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return;
    }
    const char byte = 1;
    const int saved = errno;
    [[maybe_unused]] ssize_t n = ::write(interruptPipe[1], &byte, 1);
    errno = saved;
}

class InterruptGuard {
public:
    InterruptGuard() {
        if (::pipe(interruptPipe) != 0) return;
        for (int fd : interruptPipe)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        struct sigaction sa {};
        sa.sa_handler = onInterrupt;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        installed_ = ::sigaction(SIGINT, &sa, &previous_) == 0;
    }
    ~InterruptGuard() {
        if (installed_) ::sigaction(SIGINT, &previous_, nullptr);
        for (int& fd : interruptPipe) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }
    int readEnd() const { return installed_ ? interruptPipe[0] : -1; }

private:
    struct sigaction previous_ {};
    bool installed_ = false;
};

// The progress dialog of a send on the terminal: one line per stage notification, the picture into a PNG
// file, the code from --code or from a line of standard input, and Ctrl+C as its cancel button. A failed
// stage and the finished run are closed as the user's "Закрыть" would.
class CliSendDialog : public TSendProgress {
public:
    CliSendDialog(const SendOptions& options, int interruptFd) : options_(options) {
        TSendDisp::OnProgress = [this](TGateSender* sender, uint8_t stageState, uint8_t stage) {
            progress(*sender, stageState, stage);
        };
        TSendDisp::OnCaptcha = [this](TPicture* picture) { captcha(picture); };
        if (interruptFd >= 0) {
            interrupt_ = std::make_unique<QSocketNotifier>(interruptFd, QSocketNotifier::Read);
            QObject::connect(interrupt_.get(), &QSocketNotifier::activated, [this, interruptFd] {
                char buf[16];
                [[maybe_unused]] ssize_t n = ::read(interruptFd, buf, sizeof buf);
                say(fromUtf8("Отмена"));
                cancel();
            });
        }
    }

private:
    void progress(TGateSender& sender, uint8_t stageState, uint8_t stage) {
        static const char* const states[] = {"started", "finished", "failed"};
        std::string text;
        if (stageState == ssStageFailed) {
            const std::string error = sender.GetErrorText();
            text = fromUtf8("Ошибка: ") + (error.empty() ? fromUtf8("Неизвестная ошибка") : error);
        } else {
            text = sender.StageText(stage, stageState);
        }
        say("stage " + std::to_string(stage) + " " + states[stageState] + ": " + text);
        if (stageState == ssStageFailed || (stage == stFinish && stageState == ssStageFinished)) Close(true);
    }

    void captcha(TPicture* picture) {
        waitingForUser_ = true;
        if (!picture) {
            say(fromUtf8("captcha failed: Ошибка загрузки изображения"));
            Close(true);
            return;
        }
        const std::string path = options_.hasCaptchaOut ? options_.captchaOut : GlobalPaths.DataFolder + "captcha.png";
        // The dialog shows the picture on white; a transparent one would be unreadable there too.
        QImage image(picture->Image().size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.drawImage(0, 0, picture->Image());
        }
        if (!image.save(toQString(path), "PNG")) {
            // Nobody can read the code: the send fails here, as after a picture that could not be shown. No
            // stage runs while the run waits for the code, so the sender's fields are ours to set.
            std::cerr << "zelnoria-cli: cannot write the picture to '" << toUtf8(path) << "'\n";
            if (Gate) {
                Gate->SetError(geUnknown, fromUtf8("Не удалось записать картинку в файл ") + path);
                Gate->State = ssFailed;
            }
            Close(true);
            return;
        }
        say("captcha: " + path);
        if (options_.hasCode) {
            enterCode(options_.code);
            return;
        }
        readCodeLine();
    }

    // A line of standard input, read as it arrives, so that the event loop (and Ctrl+C) goes on meanwhile.
    void readCodeLine() {
        const auto line = takeLine();
        if (line) {
            enterCode(*line);
            return;
        }
        if (stdinClosed_) {
            noCode();
            return;
        }
        input_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input_.get(), &QSocketNotifier::activated, [this] {
            char buf[512];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n > 0) pending_.append(buf, static_cast<size_t>(n));
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) stdinClosed_ = true;
            const auto line = takeLine();
            if (!line && !stdinClosed_) return;
            input_->setEnabled(false);
            // Freed outside its own signal.
            QTimer::singleShot(0, [this, line] {
                input_.reset();
                if (line)
                    enterCode(*line);
                else
                    noCode();
            });
        });
    }

    // The next non-empty line (CR LF or LF), also the last one without line end once the input closed;
    // an empty line is like Enter in an empty code field: nothing happens.
    std::optional<std::string> takeLine() {
        for (;;) {
            size_t end = pending_.find('\n');
            if (end == std::string::npos) {
                if (!stdinClosed_ || pending_.empty()) return std::nullopt;
                end = pending_.size();
            }
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end < pending_.size() ? end + 1 : end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) return fromUtf8(line);
        }
    }

    void enterCode(const std::string& code) {
        waitingForUser_ = false;
        QTimer::singleShot(0, [code] { TSendDisp::CodeEntered(code); });
    }

    void noCode() {
        std::cerr << "zelnoria-cli: no confirmation code on standard input\n";
        cancel();
    }

    // As the dialog's "Отмена": the request, the sender's Cancel, and at once when no stage runs.
    void cancel() {
        if (Closed()) return;
        CancelRequested = true;
        if (Gate) Gate->Cancel();
        if (waitingForUser_) Close(false);
    }

    SendOptions options_;
    std::unique_ptr<QSocketNotifier> interrupt_;
    std::unique_ptr<QSocketNotifier> input_;
    std::string pending_; // bytes of standard input not yet taken
    bool stdinClosed_ = false;
    bool waitingForUser_ = false;
};

// The text of the result line. A cancel is named as such: the stage it interrupted may have left an error
// behind (an aborted request, a delivery check that had only heard "wait" so far).
std::string resultText(uint8_t state, const std::string& errorText) {
    switch (state) {
    case ssCancelled:
        return fromUtf8("Отправка отменена");
    case ssCancelledInCheck:
        return fromUtf8("Сообщение отправлено, проверка доставки отменена");
    default:
        break;
    }
    if (!errorText.empty()) return errorText;
    switch (state) {
    case ssSent:
    case ssDelivered:
        return TSendDisp::CurrentGate() ? TSendDisp::CurrentGate()->StageText(stFinish, ssStageFinished)
                                        : std::string();
    default:
        return fromUtf8("Неизвестная ошибка");
    }
}

int exitCodeOf(int state) {
    switch (state) {
    case ssSent:
    case ssDelivered:
        return 0;
    case ssCancelled:
    case ssCancelledInCheck:
        return 3;
    default:
        return 2;
    }
}

int runSend(const std::vector<std::string>& args) {
    SendOptions o;
    if (auto error = parse(args, o)) return usageError(*error);

    static int argc = 1;
    static char name[] = "zelnoria-cli";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    cliProfile();
    TTranslit::LoadTables();
    struct FreeTables {
        ~FreeTables() { TTranslit::FreeTables(); }
    } freeTables;

    TComposeRequest request;
    request.To = o.to;
    const std::string number = RecipientNumber(o.to);
    if (number.empty()) return failure(fromUtf8("Введите номер абонента"));

    std::string gateName = o.gate;
    if (gateName.empty()) {
        std::vector<std::string> names;
        if (!TGateFactory::FindGates(number, o.mms ? gkMMS : gkSMS, names))
            return failure(fromUtf8("Не найден оператор"));
        gateName = names.front();
    }
    const std::unique_ptr<TGate> gate = TGateFactory::OpenGate(gateName);
    const bool knownGate = !gate->Class.empty();
    if (knownGate && AnsiSameText(gate->Type, "MMS") != o.mms)
        return usageError("the gate '" + toUtf8(gateName) + "' sends " + toUtf8(gate->Type) +
                          (o.mms ? ", not MMS" : ": use --mms"));
    const TPropList& info = *gate->Info;

    // Transliteration as the composer does it: asked for, or forced by a gate without Unicode, with the
    // named table, else the one the settings remember, else the first.
    request.Translit = o.hasTranslit || (knownGate && !InfoBool(info, GateInfo::SupportUnicode));
    if (request.Translit) {
        int index = -1;
        if (o.hasTranslit) {
            index = TranslitTableIndex(o.translit);
            if (index < 0) return failure(fromUtf8("Нет таблицы транслитерации \"") + o.translit + "\"");
        } else if (TTranslit::Count() > 0) {
            index = std::max(0, TranslitTableIndex(GlobalOptions->ReadString("Message\\TraslitTable")));
        }
        try {
            TTranslit::SelectTable(index);
        } catch (const ETableError& e) {
            // The table stays selected without a mapping: the text goes as it is.
            std::cerr << "zelnoria-cli: " << toUtf8(e.what()) << "\n";
        }
        if (index >= 0) request.TranslitTableName = TTranslit::Table(index).Name;
    }

    request.Body = o.text;
    request.Signature = o.hasSignature ? o.signature : GlobalOptions->ReadString("Message\\Signature");
    request.Delimiter = GlobalOptions->ReadString("Message\\SignatureDelimiter");
    request.MMS = o.mms;
    request.Subject = o.subject;
    request.Flash = o.flash && (!knownGate || InfoBool(info, GateInfo::SupportFlash));
    if (o.flash && !request.Flash) std::cerr << "zelnoria-cli: the gate sends no flash messages; sent as usual\n";
    request.GateName = gateName;
    if (!o.attach.empty()) {
        request.AttachmentStream = std::make_unique<TMemoryStream>();
        try {
            request.Attachment = LoadAttachment(o.attach, *request.AttachmentStream);
        } catch (const EAttachmentError& e) {
            return failure(e.what());
        }
    }
    TComposedMessage message = BuildMessage(request, &info);
    if (knownGate) {
        const std::string blocked = SendBlockedReason(message, info);
        if (!blocked.empty()) return failure(blocked);
    }

    InterruptGuard interruptGuard;
    int state = ssFailed;
    TSendDisp::CreateDialog = [&o, &interruptGuard] {
        return std::make_unique<CliSendDialog>(o, interruptGuard.readEnd());
    };
    TSendDisp::OnResult = [&state](const std::string&, const std::string& errorText, uint8_t resultState, TPropList*) {
        state = resultState;
        say("result: " + std::to_string(resultState) + " " + resultText(resultState, errorText));
    };
    struct ClearHandlers {
        ~ClearHandlers() {
            TSendDisp::CreateDialog = nullptr;
            TSendDisp::OnResult = nullptr;
        }
    } clearHandlers;
    TSendDisp::Send(*message.Record, gateName);
    return exitCodeOf(state);
}

const CliRegistrar registrar({"send", kUsage, "send a message through a gate, showing each stage", runSend});

} // namespace
