/*
 * Talks to udisks2 over the given D-Bus connection with blocking method calls built by Call. Each
 * call allows interactive authorization in the message header, and Unmount, Format and Mount also
 * set the udisks option for it. FindBlock turns a device path into the service's block object
 * path, which is the object that Unmount, Format and Mount take. Every method turns an answer that
 * is not the expected reply into a Reply through Failed, keeping the service's error name and
 * message.
 */
#include "platform/udisksclient.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kManager = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kManagerInterface = QStringLiteral("org.freedesktop.UDisks2.Manager");
const QString kBlockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");

// The operator may be typing a password into the desktop's agent meanwhile.
constexpr int kAskTimeoutMs = 10 * 60 * 1000;
// Formatting can take far longer than answering the agent, hence 30 minutes rather than 10.
constexpr int kFormatTimeoutMs = 30 * 60 * 1000;

// Lets polkit ask the operator instead of refusing at once.
QVariantMap Interactive()
{
    // Setting auth.no_user_interaction to false is the udisks2 option that permits an
    // authentication prompt.
    return {{QStringLiteral("auth.no_user_interaction"), false}};
}

} // namespace

CUdisksClient::CUdisksClient(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

bool CUdisksClient::IsAvailable() const
{
    if (!m_bus.isConnected())
        return false;
    const QDBusConnectionInterface* busInterface = m_bus.interface();
    if (!busInterface)
        return false;
    // A registered name answers at once. Otherwise the service still counts as available when the
    // bus can start it on the first call. A failed query yields false or an empty list.
    if (busInterface->isServiceRegistered(kService).value())
        return true;
    return busInterface->activatableServiceNames().value().contains(kService);
}

namespace {

QDBusMessage Call(const QDBusConnection& bus, const QString& object, const QString& interface, const QString& method,
                  const QVariantList& arguments, int timeoutMs)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, object, interface, method);
    call.setArguments(arguments);
    // This sets the D-Bus header flag that lets the service's authorization check prompt the
    // operator.
    call.setInteractiveAuthorizationAllowed(true);
    // QDBus::Block waits without running the event loop, for at most timeoutMs.
    return bus.call(call, QDBus::Block, timeoutMs);
}

CUdisksClient::Reply Failed(const QDBusMessage& answer)
{
    CUdisksClient::Reply reply;
    if (answer.type() == QDBusMessage::ErrorMessage) {
        reply.errorName = answer.errorName();
        // The readable message is preferred. The error name stands in only when the message is
        // empty.
        reply.error = answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage();
    } else {
        // This covers answers that are neither a reply nor an error message.
        reply.error = QStringLiteral("No answer from %1.").arg(kService);
    }
    return reply;
}

} // namespace

CUdisksClient::Reply CUdisksClient::FindBlock(const QString& device) const
{
    // ResolveDevice takes a device spec and an options map. Only "path" is given, and the options
    // are empty.
    const QVariantMap spec = {{QStringLiteral("path"), device}};
    const QDBusMessage answer =
        Call(m_bus, kManager, kManagerInterface, QStringLiteral("ResolveDevice"), {spec, QVariantMap()}, kAskTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return Failed(answer);
    // The first argument is an array of object paths, which qdbus_cast unpacks from its
    // QDBusArgument.
    const auto objects = qdbus_cast<QList<QDBusObjectPath>>(answer.arguments().constFirst());
    Reply reply;
    // No match leaves ok false and error empty, which is how callers tell an unknown device from a
    // failed call.
    if (objects.isEmpty())
        return reply;
    reply.ok = true;
    // Only the first of several matching objects is used.
    reply.value = objects.constFirst().path();
    return reply;
}

CUdisksClient::Reply CUdisksClient::Unmount(const QString& object) const
{
    const QDBusMessage answer =
        Call(m_bus, object, kFilesystemInterface, QStringLiteral("Unmount"), {Interactive()}, kAskTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return Failed(answer);
    // Unmount replies with no arguments, so value stays empty.
    return {true, {}, {}, {}};
}

CUdisksClient::Reply CUdisksClient::Format(const QString& object, const QString& type, const QString& label) const
{
    QVariantMap options = Interactive();
    // label is inserted as given, even when it is empty.
    options.insert(QStringLiteral("label"), label);
    const QDBusMessage answer =
        Call(m_bus, object, kBlockInterface, QStringLiteral("Format"), {type, options}, kFormatTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return Failed(answer);
    return {true, {}, {}, {}};
}

CUdisksClient::Reply CUdisksClient::Mount(const QString& object) const
{
    const QDBusMessage answer =
        Call(m_bus, object, kFilesystemInterface, QStringLiteral("Mount"), {Interactive()}, kAskTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return Failed(answer);
    // Mount's reply carries the folder it mounted at as its first argument.
    return {true, answer.arguments().constFirst().toString(), {}, {}};
}
