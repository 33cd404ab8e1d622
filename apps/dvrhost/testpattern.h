#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The picture a camera of the reference host shows: colour bars, a moving
// stripe, the camera number, its title and a clock, with the camera's
// brightness, contrast, hue and saturation applied. Produced as packed 4:2:2
// (Y0 U Y1 V), the way capture boards deliver it.
class TestPattern
{
public:
    struct Adjust
    {
        int brightness = 50;
        int contrast = 50;
        int hue = 50;
        int saturation = 50;
    };

    explicit TestPattern(int cameras = 0);

    void SetCameraCount(int cameras);
    int CameraCount() const { return m_Cameras.size(); }
    Adjust& Adjustment(int camera) { return m_Cameras[camera].adjust; }
    void SetTitle(int camera, const QString& title) { m_Cameras[camera].title = title; }
    QString Title(int camera) const { return m_Cameras[camera].title; }

    // One frame of camera at the given frame number; width must be even.
    QByteArray Render(int camera, int frame, int width, int height) const;

private:
    struct Camera
    {
        Adjust adjust;
        QString title;
    };
    QVector<Camera> m_Cameras;
};
