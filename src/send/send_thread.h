#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class QObject;
class TGateSender;
class TPicture;

// Runs one stage of a send on its own thread: 0 Init, 1 LoadCaptcha, 2 SendMessage, 3 CheckDelivery,
// 4 Finish. It starts when it is made; when the stage has returned (also by an exception) the completion
// handler runs on the thread of the context object, through that thread's event loop. Whoever owns the
// worker frees it after the handler; the destructor waits for the thread's last instructions.
class TSendThread {
public:
    using TDoneHandler = std::function<void(TSendThread& worker)>;

    TSendThread(TGateSender* gate, QObject* context, TDoneHandler onDone, uint8_t stage);
    ~TSendThread();
    TSendThread(const TSendThread&) = delete;
    TSendThread& operator=(const TSendThread&) = delete;

    TGateSender* const Gate; // not owned
    const uint8_t Stage;
    std::unique_ptr<TPicture> Picture; // what LoadCaptcha gave, may be none

private:
    void Execute();

    QObject* context_;
    TDoneHandler onDone_;
    std::thread thread_;
};
