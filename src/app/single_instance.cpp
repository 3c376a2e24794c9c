#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalSocket>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

constexpr int kConnectTimeoutMs = 2000;

} // namespace

TSingleInstance::TSingleInstance(const QString& key, QObject* parent) : QObject(parent) {
    QByteArray seed = key.toUtf8();
#ifndef _WIN32
    seed += "|" + QByteArray::number(static_cast<qulonglong>(::getuid()));
#else
    seed += "|" + qgetenv("USERNAME");
#endif
    name_ =
        "zelnoria-" + QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex().left(24));
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::SetActive(bool active, const QStringList& arguments) {
    if (!active) {
        server_.reset();
        lock_.reset();
        return true;
    }
    if (lock_) return true;
    auto lock = std::make_unique<QLockFile>(QDir::temp().filePath(name_ + ".lock"));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // A copy that holds the lock but does not answer yet is still starting: it counts as running.
        notifyRunning(arguments);
        return false;
    }
    lock_ = std::move(lock);
    // Holding the lock, any socket left under the name is stale.
    QLocalServer::removeServer(name_);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name_)) return true; // the lock alone still keeps other copies out
    connect(server.get(), &QLocalServer::newConnection, this, &TSingleInstance::acceptConnection);
    server_ = std::move(server);
    return true;
}

bool TSingleInstance::notifyRunning(const QStringList& arguments) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << arguments;
    socket.write(data);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

void TSingleInstance::acceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket->readAll());
            QStringList arguments;
            in >> arguments;
            emit AnotherInstanceStarted(arguments);
        });
    }
}
