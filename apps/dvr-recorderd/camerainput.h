#pragma once

#include <QImage>
#include <QMutex>
#include <QString>
#include <atomic>
#include <thread>

// A camera's own picture from a video file, an RTSP URL or a V4L2 device
// ("/dev/videoN"), read and decoded on a thread of its own. The newest
// picture is kept, scaled to the recorder's size; files play in a loop at
// their own pace, and a source that fails is opened again after a pause.
class CCameraInput
{
public:
    CCameraInput(QString url, int width, int height);
    ~CCameraInput();
    CCameraInput(const CCameraInput&) = delete;
    CCameraInput& operator=(const CCameraInput&) = delete;

    // The newest picture; null until the source has delivered one.
    QImage Latest() const;
    QString Url() const { return m_strUrl; }

private:
    void Run();
    // One session with the source, until it ends, fails or the input stops.
    void Play();
    void Pause(int ms) const;

    QString m_strUrl;
    int m_nWidth;
    int m_nHeight;
    mutable QMutex m_Lock;
    QImage m_Latest;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};
