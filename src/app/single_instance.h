#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

// One running copy per profile. The first copy holds a lock file and listens on a local socket; a later copy
// finds the lock taken, hands its command line to the first over the socket and is told to end.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // key tells profiles apart (the data folder).
    explicit TSingleInstance(const QString& key, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Turns the check on or off. Turning it on (or leaving it on) checks again: false means another copy
    // holds the profile and has been handed arguments; this copy should end.
    bool SetActive(bool active, const QStringList& arguments);
    bool Active() const { return lock_ != nullptr; }

signals:
    // Another copy started and handed over its command line (which the program ignores).
    void AnotherInstanceStarted(const QStringList& arguments);

private:
    bool notifyRunning(const QStringList& arguments);
    void acceptConnection();

    QString name_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};
