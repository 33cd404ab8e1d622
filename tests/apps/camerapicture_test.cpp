#include "camerapicture.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

namespace {

// The luma plane of one frame of camera 1's test pattern, above the clock
// (which moves on with the time of day).
QByteArray Render(const QString& title)
{
    constexpr int kWidth = 352, kHeight = 240;
    CCameraPicture picture(0, kWidth, kHeight);
    picture.SetTitle(title);
    AVFrame* frame = av_frame_alloc();
    frame->width = kWidth;
    frame->height = kHeight;
    frame->format = AV_PIX_FMT_YUV420P;
    QByteArray luma;
    if (av_frame_get_buffer(frame, 0) == 0 && picture.Render(nullptr, 1, frame)) {
        for (int y = 0; y < kHeight * 5 / 6; ++y)
            luma.append(reinterpret_cast<const char*>(frame->data[0] + y * frame->linesize[0]), kWidth);
    }
    av_frame_free(&frame);
    return luma;
}

// A title is whatever text the settings hold; the picture draws every frame.
TEST(CameraPictureTest, AStoredTitleIsDrawnOnlyAsFarAsThePictureCanShowIt)
{
    const QString shown(CCameraPicture::kMaxTitle, u'W');
    const QByteArray expected = Render(shown);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_NE(expected, Render(QString()));
    EXPECT_EQ(Render(shown + QString(8 << 20, u'.')), expected);
}

} // namespace
