#include "send/send_progress.h"

TSendProgress::~TSendProgress() = default;

bool TSendProgress::ShowModal() {
    if (!closed_) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    return result_;
}

void TSendProgress::Close(bool ok) {
    if (closed_) return;
    closed_ = true;
    result_ = ok;
    if (loop_) loop_->quit();
}
