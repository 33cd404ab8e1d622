#pragma once

#include <QByteArray>
#include <QRect>

// Packed 4:2:2 frames (Y0 U Y1 V) of a grey picture in which a bar flickers
// between dark and bright from one frame to the next: motion in the bar and
// none anywhere else.
struct FlickerFrames
{
    int width = 704;
    int height = 480;
    QRect bar;  // frame pixels
    int dark = 40;
    int bright = 200;

    QByteArray Frame(int n) const
    {
        QByteArray frame(width * height * 2, char(128));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame[2 * (y * width + x)] = char(bar.contains(x, y) ? (n % 2 ? bright : dark) : 100);
        return frame;
    }
};
