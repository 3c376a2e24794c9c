#include "send/send_dialog.h"

TSendDispDialog::~TSendDispDialog() = default;

bool TSendDispDialog::ShowModal() {
    if (!closed_) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
    }
    return result_;
}

void TSendDispDialog::Close(bool ok) {
    if (closed_) return;
    closed_ = true;
    result_ = ok;
    if (loop_) loop_->quit();
}
