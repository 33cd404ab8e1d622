/*
 * Records every host message event, noting the sender of WM_HOST_COMMAND with wParam 0 as the
 * dialog, and filters the record by message and wParam.
 */
#include "fakehost.h"

#include "app/hostmessage.h"

bool FakeHost::event(QEvent* e)
{
    // Any other event gets normal widget handling.
    if (e->type() != HostMessageEvent::EventType())
        return QWidget::event(e);
    auto* m = static_cast<HostMessageEvent*>(e);
    const Message msg{m->Message(), m->WParam(), m->LParam()};
    if (msg.message == WM_HOST_COMMAND && msg.wParam == 0)
        dialog = m->Sender();
    messages << msg;
    if (onMessage)
        onMessage(msg);
    return true;
}

QList<FakeHost::Message> FakeHost::Commands(uint32_t message, uintptr_t wParam) const
{
    QList<Message> out;
    for (const Message& m : messages)
        if (m.message == message && m.wParam == wParam)
            out << m;
    return out;
}
