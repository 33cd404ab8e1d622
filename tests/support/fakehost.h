#pragma once

#include <QList>
#include <QWidget>
#include <cstdint>
#include <functional>

// Stands for the recorder application's main window: records every host
// message it receives.
class FakeHost : public QWidget
{
public:
    struct Message
    {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        bool operator==(const Message&) const = default;
    };

    QList<Message> messages;
    QObject* dialog = nullptr;                  // learned from (0x2B14, 0)
    std::function<void(const Message&)> onMessage;

    QList<Message> Commands(uint32_t message, uintptr_t wParam) const;

protected:
    bool event(QEvent* e) override;
};
