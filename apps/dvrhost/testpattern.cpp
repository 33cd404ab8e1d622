/*
 * Paints each frame into an RGB32 image: bars on the top two thirds, a grey ramp below, a
 * translucent stripe that moves with the frame number, the camera number, an optional title and
 * the current time. It then turns each pixel pair into packed 4:2:2 bytes. During that step it
 * applies the camera's brightness, contrast, hue and saturation. Per-camera state lives in
 * m_Cameras, sized by SetCameraCount. Render only reads it.
 */
#include "testpattern.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTime>
#include <algorithm>
#include <cmath>

TestPattern::TestPattern(int cameras)
{
    SetCameraCount(cameras);
}

void TestPattern::SetCameraCount(int cameras)
{
    // A negative count leaves no cameras.
    m_Cameras.resize(std::max(0, cameras));
}

QByteArray TestPattern::Render(int camera, int frame, int width, int height) const
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    // Rounding up makes eight bars cover the whole width. For width 700 each bar is 88 px, and the
    // last one is clipped at the edge.
    const int barWidth = (width + 7) / 8;
    for (int i = 0; i < 8; ++i)
        p.fillRect(i * barWidth, 0, barWidth, height * 2 / 3, bars[i]);
    for (int x = 0; x < width; ++x) {
        // The ramp runs from 0 at the left to 255 at the right. max(1, …) avoids dividing by zero
        // when the width is 1.
        const int level = x * 255 / std::max(1, width - 1);
        p.setPen(QColor(level, level, level));
        p.drawLine(x, height * 2 / 3, x, height);
    }
    // The stripe moves 4 px per frame and wraps at the width. Frame 200 at width 704 gives 800 %
    // 704 = 96.
    const int stripe = (frame * 4) % std::max(1, width);
    p.fillRect(stripe, 0, width / 24, height, QColor(255, 255, 255, 90));

    // An out-of-range camera gets a default Camera: all adjustments 50 and no title.
    const Camera& cam = m_Cameras.value(camera);
    QFont big(QStringLiteral("DejaVu Sans"), 1);
    big.setPixelSize(height / 8);
    big.setBold(true);
    p.setFont(big);
    const QRect box(width / 16, height / 12, width * 7 / 8, height / 6);
    p.fillRect(box, QColor(0, 0, 0, 160));
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("CAM %1").arg(camera + 1));
    QFont small = big;
    small.setPixelSize(height / 16);
    p.setFont(small);
    const QRect titleBox(width / 16, height * 2 / 3 - height / 7, width * 7 / 8, height / 9);
    if (!cam.title.isEmpty()) {
        p.fillRect(titleBox, QColor(0, 0, 0, 160));
        p.drawText(titleBox, Qt::AlignCenter, cam.title);
    }
    p.setPen(Qt::black);
    p.drawText(QRect(0, height * 5 / 6, width - width / 32, height / 6), Qt::AlignRight | Qt::AlignVCenter,
               QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    // The painter must finish before the scan lines are read below.
    p.end();

    // Adjustments act as a capture board's would: brightness offsets luma,
    // contrast scales it, hue turns the chroma plane, saturation scales it.
    const double gain = cam.adjust.contrast / 50.0;
    // At the default of 50 for all four values, the gain is 1, the offset 0, the angle 0 and the
    // saturation 1, so the picture is unchanged. Brightness 75 adds 50 to every luma value.
    const double offset = (cam.adjust.brightness - 50) * 2.0;
    const double angle = (cam.adjust.hue - 50) * M_PI / 50.0;
    const double sat = cam.adjust.saturation / 50.0;
    const double cs = std::cos(angle) * sat, sn = std::sin(angle) * sat;
    // Rounds, then limits the result to 0..255 before narrowing it to a byte.
    auto clamp = [](double v) { return static_cast<char>(std::clamp(static_cast<int>(std::lround(v)), 0, 255)); };

    // Two bytes per pixel: each pair of pixels becomes Y0 U Y1 V.
    QByteArray out(width * height * 2, Qt::Uninitialized);
    char* dst = out.data();
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x + 1 < width; x += 2) {
            double lum[2], u = 0, v = 0;
            for (int k = 0; k < 2; ++k) {
                const QRgb c = row[x + k];
                const double r = qRed(c), g = qGreen(c), b = qBlue(c);
                // BT.601 limited-range conversion. Luma is kept per pixel, while U and V are
                // averaged over the pair (the /2).
                lum[k] = 16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256;
                u += (-37.945 * r - 74.494 * g + 112.439 * b) / 256 / 2;
                v += (112.439 * r - 94.154 * g - 18.285 * b) / 256 / 2;
            }
            // Rotates the chroma vector by the hue angle. It is already scaled by the saturation
            // through cs and sn.
            const double uu = u * cs - v * sn, vv = u * sn + v * cs;
            *dst++ = clamp((lum[0] - 128) * gain + 128 + offset);
            *dst++ = clamp(uu + 128);
            *dst++ = clamp((lum[1] - 128) * gain + 128 + offset);
            *dst++ = clamp(vv + 128);
        }
    }
    return out;
}
