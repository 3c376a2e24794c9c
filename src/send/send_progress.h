#pragma once

#include <QEventLoop>
#include <atomic>

class TGateSender;

// What the send dispatcher needs of its progress dialog, without widgets: the window (TSendDispFrm) and the
// command-line front implement it. An implementation sets TSendDisp::OnProgress and OnCaptcha to its own
// handlers when it is constructed; the dispatcher clears them again after it freed the dialog.
class TSendProgress {
public:
    TSendProgress() = default;
    virtual ~TSendProgress();
    TSendProgress(const TSendProgress&) = delete;
    TSendProgress& operator=(const TSendProgress&) = delete;

    // The sender of this send, not owned; given before the first stage starts.
    virtual void SetGate(TGateSender* gate) { Gate = gate; }
    // Runs the modal loop until Close; true for the OK result. The default runs a local event loop, so the
    // worker's completions are handled while it waits.
    virtual bool ShowModal();
    // Ends the modal loop with the OK or the Cancel result. A later call changes nothing; a call before
    // ShowModal makes ShowModal return at once.
    virtual void Close(bool ok);

    bool Closed() const { return closed_; }

    // The user asked to cancel; the only value written while a worker runs besides the sender's State.
    std::atomic<bool> CancelRequested{false};

protected:
    TGateSender* Gate = nullptr;

private:
    QEventLoop* loop_ = nullptr;
    bool closed_ = false;
    bool result_ = false;
};
