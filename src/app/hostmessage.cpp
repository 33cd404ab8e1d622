/*
 * Carries host window messages as Qt events of one registered type, either delivered at once or
 * queued.
 */
#include "app/hostmessage.h"

#include <QCoreApplication>

HostMessageEvent::HostMessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam, QObject* sender)
    : QEvent(EventType()), m_nMessage(message), m_wParam(wParam), m_lParam(lParam), m_pSender(sender)
{
}

HostMessageEvent::~HostMessageEvent() = default;

QEvent::Type HostMessageEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void SendHostMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam, QObject* sender)
{
    if (!target)
        return;
    // The event lives on the stack, since sendEvent returns only after delivery.
    HostMessageEvent event(message, wParam, lParam, sender);
    QCoreApplication::sendEvent(target, &event);
}

void PostHostMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam, QObject* sender)
{
    // Qt owns the posted event and deletes it after delivery.
    if (target)
        QCoreApplication::postEvent(target, new HostMessageEvent(message, wParam, lParam, sender));
}
