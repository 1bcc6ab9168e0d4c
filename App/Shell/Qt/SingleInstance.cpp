/*
 * Decides whether this process is the primary copy, and lets a secondary one wake the primary.
 * With a working session bus, claim exports this object and then asks for the name; without one it
 * falls back to claimLock. What was gained is kept in registered_ and lockFd_, which the
 * destructor uses to give it back, so the object has to live as long as the claim should hold. An
 * activation that arrives while onActivate is empty is dropped.
 */
#include "App/Shell/Qt/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Core/LogSubsystem.h"

namespace quillmere {

namespace {

constexpr int activateTimeoutMilliseconds = 5000;

}  // namespace

SingleInstance::SingleInstance(QDBusConnection sessionBus,
                               std::optional<std::string> runtimeDirectory, QObject* parent)
    : QObject(parent),
      bus_(std::move(sessionBus)),
      runtimeDirectory_(std::move(runtimeDirectory)),
      logger_(LogSubsystem::app, "lifecycle") {}

SingleInstance::~SingleInstance() {
    if (registered_) {
        bus_.unregisterObject(QString::fromLatin1(objectPath));
        bus_.unregisterService(QString::fromLatin1(serviceName));
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

SingleInstance::Role SingleInstance::claim() {
    if (!bus_.isConnected() || bus_.interface() == nullptr) {
        if (!runtimeDirectory_) {
            logger_.warning("No session bus and no runtime folder: another copy may be running");
            return Role::primary;
        }
        return claimLock(*runtimeDirectory_);
    }
    // The object first, so that a copy started a moment later can activate us
    // as soon as it sees the name.
    bus_.registerObject(QString::fromLatin1(objectPath), this,
                        QDBusConnection::ExportScriptableSlots);
    // Not queueing makes the bus answer at once instead of lining this copy up to inherit the name
    // later.
    const auto reply = bus_.interface()->registerService(
        QString::fromLatin1(serviceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        registered_ = true;
        return Role::primary;
    }
    // The name was not gained, so the object is withdrawn here; registered_ stays false and the
    // destructor skips both.
    bus_.unregisterObject(QString::fromLatin1(objectPath));
    auto activate = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    activate << QVariantMap();
    // Blocks for up to five seconds. An error changes the log line, not the role.
    const auto answer = bus_.call(activate, QDBus::Block, activateTimeoutMilliseconds);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        logger_.warning("Quillmere already runs but did not answer: {}",
                        answer.errorName().toStdString());
    } else {
        logger_.info("Quillmere already runs: activated it");
    }
    return Role::secondary;
}

SingleInstance::Role SingleInstance::claimLock(const std::string& runtimeDirectory) {
    const std::string path = runtimeDirectory + "/quillmere.lock";
    // Close-on-exec keeps programs started from here from inheriting the descriptor and holding
    // the lock after this process ends.
    lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        logger_.warning("No instance lock: {}", Private{path});
        return Role::primary;
    }
    // The lock belongs to the open descriptor, so a leftover file from an earlier run does not
    // block a new start.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        logger_.info("Quillmere already runs");
        return Role::secondary;
    }
    return Role::primary;
}

void SingleInstance::Activate(const QVariantMap&) {
    if (onActivate) {
        onActivate();
    }
}

}  // namespace quillmere
