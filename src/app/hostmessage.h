#pragma once

#include "dvrexport.h"

#include <QEvent>
#include <QPointer>
#include <cstdint>

class QObject;

// Messages between the library and its host window.
enum : uint32_t {
    WM_HOST_COMMAND = 0x2B14,      // library -> host: wParam command, lParam value or record address
    WM_FRAME_TO_CONFIG = 0x2B1F,   // host -> dialog: wParam 1 frame to show, 2 frame for motion analysis
    WM_REMOTE_CONFIG_CLOSE = 0x466E,
    WM_CAMERA_SELECTED = 12025,
};

// A decoded frame, as the host sends it with WM_FRAME_TO_CONFIG (lParam is its
// address) and as the remote connection hands it on. Pixels are packed 4:2:2
// (Y0 U Y1 V), rows top to bottom, no padding.
struct tagFrameInfo
{
    uint32_t reserved0 = 0;
    uint32_t camera = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t reserved4 = 0;
    uint32_t reserved5 = 0;
    const uint8_t* pixels = nullptr;
};

// Host command 2: where the live picture goes, in screen coordinates.
struct tagHostRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Host commands 6-9 (brightness, contrast, hue, saturation).
struct tagAdjustInfo
{
    int32_t reserved = 0;
    int32_t board = 0;    // 1-based
    int32_t channel = 0;  // 1-based, on that board
    int32_t value = 0;    // 0..100
};

// A window message as a Qt event. Sent synchronously (QCoreApplication::sendEvent)
// where the library would send, posted where it would post.
class DVRCONFIG_EXPORT HostMessageEvent : public QEvent
{
public:
    HostMessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam, QObject* sender);
    ~HostMessageEvent() override;

    static QEvent::Type EventType();

    uint32_t Message() const { return m_nMessage; }
    uintptr_t WParam() const { return m_wParam; }
    intptr_t LParam() const { return m_lParam; }
    // Who sent it: the host learns the setup dialog from the sender of (0x2B14, 0).
    QObject* Sender() const { return m_pSender; }

private:
    uint32_t m_nMessage;
    uintptr_t m_wParam;
    intptr_t m_lParam;
    QPointer<QObject> m_pSender;
};

// Sends a message to the host window, if there is one. Results are ignored.
void SendHostMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam, QObject* sender);
// Posts it: the host handles it from its event loop, after the caller returns.
void PostHostMessage(QObject* target, uint32_t message, uintptr_t wParam, intptr_t lParam, QObject* sender);
