#pragma once

#include <QImage>
#include <QString>

struct AVFrame;
struct SwsContext;

// What one camera of the recorder shows: the picture of its source (a test
// pattern when it has none) with its number, its title (Setting::CameraPosition) and the
// clock drawn over it, and its brightness, contrast, hue and saturation
// (Setting::Brightness to Setting::Saturation, 0 to 100, 50 neutral) applied as a capture board
// would, in the luma and chroma planes.
class CCameraPicture
{
public:
    struct Adjust
    {
        int brightness = 50;
        int hue = 50;
        int contrast = 50;
        int saturation = 50;
    };

    CCameraPicture(int camera, int width, int height);
    ~CCameraPicture();
    CCameraPicture(const CCameraPicture&) = delete;
    CCameraPicture& operator=(const CCameraPicture&) = delete;

    // Longer than any title the picture can show; a stored title is drawn up to this length.
    static constexpr int kMaxTitle = 64;

    void SetTitle(const QString& title) { m_strTitle = title.left(kMaxTitle); }
    void SetAdjust(const Adjust& adjust) { m_Adjust = adjust; }
    QString Title() const { return m_strTitle; }
    const Adjust& GetAdjust() const { return m_Adjust; }

    // Draws frame number `frame` into a planar 4:2:0 picture of this size.
    // source: the camera's own picture, or null for the test pattern.
    bool Render(const QImage* source, int frame, AVFrame* out);

private:
    void DrawPattern(int frame);
    void ApplyAdjust(AVFrame* out) const;

    int m_nCamera;
    int m_nWidth;
    int m_nHeight;
    QString m_strTitle;
    Adjust m_Adjust;
    QImage m_Bars;     // the still part of the test pattern, drawn once
    QImage m_Canvas;
    SwsContext* m_pConverter = nullptr;
};
