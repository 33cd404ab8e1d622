/*
 * Composes each camera's frame. Render takes the source picture, scaled when its size differs, or
 * else the moving test pattern. It paints the camera number, the title and the clock onto m_Canvas
 * and converts the canvas to planar YUV 4:2:0 in the caller's AVFrame. ApplyAdjust then rewrites
 * those planes for brightness, contrast, hue and saturation. m_Bars is drawn once in the
 * constructor and copied for each pattern frame; m_pConverter is cached across calls and freed in
 * the destructor.
 */
#include "camerapicture.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <QFont>
#include <QPainter>
#include <QTime>

#include <algorithm>
#include <array>
#include <cmath>

CCameraPicture::CCameraPicture(int camera, int width, int height)
    : m_nCamera(camera), m_nWidth(width), m_nHeight(height), m_Bars(width, height, QImage::Format_RGB32),
      m_Canvas(width, height, QImage::Format_RGB32)
{
    QPainter p(&m_Bars);
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    // Rounded up so that eight bars cover the width: 704 gives 88, and 700 also gives 88, with the
    // last bar clipped.
    const int barWidth = (width + 7) / 8;
    for (int i = 0; i < 8; ++i)
        p.fillRect(i * barWidth, 0, barWidth, height * 2 / 3, bars[i]);
    QLinearGradient ramp(0, 0, width, 0);
    ramp.setColorAt(0, Qt::black);
    ramp.setColorAt(1, Qt::white);
    // Bars fill the top two thirds and the ramp takes the rest; height - height * 2 / 3 also
    // covers the rows left over when the height is not divisible by three.
    p.fillRect(0, height * 2 / 3, width, height - height * 2 / 3, ramp);
}

CCameraPicture::~CCameraPicture()
{
    sws_freeContext(m_pConverter);
}

void CCameraPicture::DrawPattern(int frame)
{
    m_Canvas = m_Bars.copy();
    QPainter p(&m_Canvas);
    // The translucent stripe moves 4 pixels per frame and wraps at the width: frame 200 at width
    // 704 sits at 800 % 704 = 96.
    const int stripe = (frame * 4) % std::max(1, m_nWidth);
    p.fillRect(stripe, 0, m_nWidth / 24, m_nHeight, QColor(255, 255, 255, 90));
}

bool CCameraPicture::Render(const QImage* source, int frame, AVFrame* out)
{
    // The frame must match this picture's size, because sws_scale below writes m_nWidth ×
    // m_nHeight into it.
    if (!out || out->width != m_nWidth || out->height != m_nHeight)
        return false;
    if (source && !source->isNull())
        m_Canvas = source->size() == m_Canvas.size() ? source->convertToFormat(QImage::Format_RGB32)
                                                     : source->scaled(m_nWidth, m_nHeight).convertToFormat(QImage::Format_RGB32);
    else
        DrawPattern(frame);

    QPainter p(&m_Canvas);
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPixelSize(std::max(8, m_nHeight / 8));
    big.setBold(true);
    p.setFont(big);
    const QRect numberBox(m_nWidth / 16, m_nHeight / 12, m_nWidth * 7 / 8, m_nHeight / 6);
    p.fillRect(numberBox, QColor(0, 0, 0, 160));
    p.setPen(Qt::white);
    p.drawText(numberBox, Qt::AlignCenter, QStringLiteral("CAM %1").arg(m_nCamera + 1));
    QFont small = big;
    small.setPixelSize(std::max(6, m_nHeight / 16));
    p.setFont(small);
    if (!m_strTitle.isEmpty()) {
        const QRect titleBox(m_nWidth / 16, m_nHeight * 2 / 3 - m_nHeight / 7, m_nWidth * 7 / 8, m_nHeight / 9);
        p.fillRect(titleBox, QColor(0, 0, 0, 160));
        p.drawText(titleBox, Qt::AlignCenter, m_strTitle);
    }
    const QRect clockBox(0, m_nHeight * 5 / 6, m_nWidth - m_nWidth / 32, m_nHeight / 6);
    p.setPen(Qt::black);
    p.drawText(clockBox, Qt::AlignRight | Qt::AlignVCenter, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    p.end();

    // Converts RGB32 to YUV420P at the same size; the cached context is rebuilt only if these
    // parameters change.
    m_pConverter = sws_getCachedContext(m_pConverter, m_nWidth, m_nHeight, AV_PIX_FMT_RGB32, m_nWidth, m_nHeight,
                                        AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_pConverter)
        return false;
    const uint8_t* src[4] = {m_Canvas.constBits(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {int(m_Canvas.bytesPerLine()), 0, 0, 0};
    sws_scale(m_pConverter, src, srcStride, 0, m_nHeight, out->data, out->linesize);
    ApplyAdjust(out);
    return true;
}

void CCameraPicture::ApplyAdjust(AVFrame* out) const
{
    const Adjust a{std::clamp(m_Adjust.brightness, 0, 100), std::clamp(m_Adjust.hue, 0, 100),
                   std::clamp(m_Adjust.contrast, 0, 100), std::clamp(m_Adjust.saturation, 0, 100)};
    // When all four values are 50, the frame stays as converted.
    if (a.brightness == 50 && a.hue == 50 && a.contrast == 50 && a.saturation == 50)
        return;
    // Brightness offsets the luma, contrast scales it about mid-grey.
    std::array<uint8_t, 256> luma;
    // Brightness 60 with contrast 50 maps i to i + 20, so 240 clips to 255. Contrast 100 doubles
    // the distance from 128, so 200 becomes 272 and clips to 255.
    for (int i = 0; i < 256; ++i)
        luma[size_t(i)] = uint8_t(std::clamp(int(std::lround((i - 128) * (a.contrast / 50.0) + 128 + (a.brightness - 50) * 2.0)), 0, 255));
    for (int y = 0; y < m_nHeight; ++y) {
        uint8_t* row = out->data[0] + ptrdiff_t(y) * out->linesize[0];
        for (int x = 0; x < m_nWidth; ++x)
            row[x] = luma[row[x]];
    }
    // Hue turns the chroma plane, saturation scales it (16.16 fixed point).
    const double angle = (a.hue - 50) * M_PI / 50.0;
    const double gain = a.saturation / 50.0;
    // Hue 75 turns the chroma by a quarter turn (π/2). Saturation 0 makes both factors 0, which
    // leaves u and v at 128, a grey picture. The products stay within int: 127 × 131072, twice, is
    // about 33 million.
    const int cs = int(std::lround(std::cos(angle) * gain * 65536));
    const int sn = int(std::lround(std::sin(angle) * gain * 65536));
    // The chroma planes have half the rows and columns of luma; with the even sizes LoadSettings
    // sets, m_nHeight / 2 and m_nWidth / 2 cover them exactly.
    for (int y = 0; y < m_nHeight / 2; ++y) {
        uint8_t* u = out->data[1] + ptrdiff_t(y) * out->linesize[1];
        uint8_t* v = out->data[2] + ptrdiff_t(y) * out->linesize[2];
        for (int x = 0; x < m_nWidth / 2; ++x) {
            const int cu = u[x] - 128, cv = v[x] - 128;
            u[x] = uint8_t(std::clamp(((cu * cs - cv * sn) >> 16) + 128, 0, 255));
            v[x] = uint8_t(std::clamp(((cu * sn + cv * cs) >> 16) + 128, 0, 255));
        }
    }
}
