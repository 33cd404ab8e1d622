/*
 * Checks the live encoder and the multi-codec decoder together: synthetic 4:2:2 pictures are
 * encoded one at a time, the packets are decoded back and compared with their source by mean
 * difference. The tests cover one packet per picture with key frames at a fixed spacing, a forced
 * key frame that decodes on its own, a larger stream decoded into the set-up size, and the set-ups
 * and calls that the decoder refuses.
 */
#include "recorderfixture.h"

#include "codec/multicodec.h"
#include "net/liveencoder.h"

#include <gtest/gtest.h>

namespace {

// A smooth moving picture, packed 4:2:2.
QByteArray Picture(int width, int height, int frame)
{
    // Two bytes per pixel; the loop below fills four bytes for each pair of pixels, so the width
    // is taken to be even.
    QByteArray p(width * height * 2, Qt::Uninitialized);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 2) {
            char* d = p.data() + (y * width + x) * 2;
            // Bytes 0 and 2 of each pair run along diagonals and shift by 3 per frame, staying in
            // 32..211; at x=0, y=0 and frame 2 this byte is 32 + 6 = 38.
            d[0] = char(32 + (x + y + frame * 3) % 180);
            // Bytes 1 and 3 stay in 96..159 and change only every 8 columns (byte 1) or every 8
            // rows (byte 3), so they do not move from frame to frame.
            d[1] = char(96 + (x / 8) % 64);
            d[2] = char(32 + (x + 1 + y + frame * 3) % 180);
            d[3] = char(96 + (y / 8) % 64);
        }
    }
    return p;
}

std::vector<CLiveEncoder::Packet> EncodeFrames(CLiveEncoder& encoder, int count)
{
    // One vector collects the packets of every frame, because EncodeYuv422 is handed the same
    // vector each time; the tests count its packets to see that none is held back.
    std::vector<CLiveEncoder::Packet> packets;
    for (int i = 0; i < count; ++i) {
        const QByteArray p = Picture(encoder.Width(), encoder.Height(), i);
        EXPECT_TRUE(encoder.EncodeYuv422(reinterpret_cast<const uint8_t*>(p.constData()), packets));
    }
    return packets;
}

TEST(LiveCodecTest, EveryCodecRoundTripsEachFrameAsItArrives)
{
    for (const char* name : {"libx264", "mpeg4"}) {
        CLiveEncoder encoder;
        ASSERT_TRUE(encoder.Open(352, 240, 10, name)) << name;
        EXPECT_EQ(encoder.EncoderName(), name);
        const std::vector<CLiveEncoder::Packet> packets = EncodeFrames(encoder, 12);
        // Low latency: one packet per picture, none held back.
        ASSERT_EQ(packets.size(), 12u) << name;
        // A key frame first and then every second (10 frames).
        for (size_t i = 0; i < packets.size(); ++i)
            EXPECT_EQ(packets[i].keyFrame, i % 10 == 0) << name << " frame " << i;

        CMultiCodec decoder;
        // The decoder is set up with the codec that the encoder reports, so each named encoder is
        // checked against its own decoder.
        ASSERT_EQ(decoder.InitDecoder(352, 240, encoder.Codec()), 0) << name;
        QByteArray out(352 * 240 * 2, '\0');
        for (size_t i = 0; i < packets.size(); ++i) {
            const QByteArray& data = packets[i].data;
            // Packets are decoded in order into one reused buffer; each must yield a picture at
            // once that matches the frame of the same index within a mean difference of 4.
            ASSERT_EQ(decoder.Decode(reinterpret_cast<const uint8_t*>(data.constData()), reinterpret_cast<uint8_t*>(out.data()),
                                     int(data.size()), 352, CMultiCodec::Yuv422Packed), 0) << name << " frame " << i;
            EXPECT_LT(MeanDifference(out, Picture(352, 240, int(i))), 4.0) << name << " frame " << i;
        }
    }
}

TEST(LiveCodecTest, ARequestedKeyFrameComesNext)
{
    CLiveEncoder encoder;
    ASSERT_TRUE(encoder.Open(176, 144, 25));
    std::vector<CLiveEncoder::Packet> packets = EncodeFrames(encoder, 3);
    encoder.ForceKeyFrame();
    const QByteArray p = Picture(176, 144, 3);
    // The same picture is encoded twice after the request, so only the key-frame flag tells
    // packets 3 and 4 apart.
    encoder.EncodeYuv422(reinterpret_cast<const uint8_t*>(p.constData()), packets);
    encoder.EncodeYuv422(reinterpret_cast<const uint8_t*>(p.constData()), packets);
    ASSERT_EQ(packets.size(), 5u);
    EXPECT_TRUE(packets[3].keyFrame);
    EXPECT_FALSE(packets[4].keyFrame);

    // A decoder that starts at the forced key frame shows it.
    CMultiCodec decoder;
    ASSERT_EQ(decoder.InitDecoder(176, 144, CMultiCodec::H264), 0);
    QByteArray out(176 * 144 * 2, '\0');
    // A fresh decoder gets packet 3 alone; success shows that it needs none of the earlier
    // packets.
    EXPECT_EQ(decoder.Decode(reinterpret_cast<const uint8_t*>(packets[3].data.constData()), reinterpret_cast<uint8_t*>(out.data()),
                             int(packets[3].data.size()), 176, 2), 0);
    EXPECT_LT(MeanDifference(out, p), 4.0);
}

TEST(LiveCodecTest, AStreamOfAnotherSizeIsScaledToTheSetUpSizeNeverBeyond)
{
    CLiveEncoder encoder;
    ASSERT_TRUE(encoder.Open(704, 480, 10));
    const std::vector<CLiveEncoder::Packet> packets = EncodeFrames(encoder, 1);
    ASSERT_EQ(packets.size(), 1u);
    CMultiCodec decoder;
    ASSERT_EQ(decoder.InitDecoder(352, 240, CMultiCodec::H264), 0);
    // Exactly the set-up size: anything written beyond would be caught.
    std::vector<uint8_t> out(352 * 240 * 2);
    EXPECT_EQ(decoder.Decode(reinterpret_cast<const uint8_t*>(packets[0].data.constData()), out.data(),
                             int(packets[0].data.size()), 352, 2), 0);
    // The source's top-left 4:2:2 pair survives the point scaling.
    const QByteArray source = Picture(704, 480, 0);
    // Picture(704, 480, 0) starts with 32 + (0 + 0 + 0) % 180 = 32, so the first output byte must
    // lie within 6 of 32.
    EXPECT_NEAR(out[0], uint8_t(source[0]), 6);
}

TEST(LiveCodecTest, BadSetUpsAndCallsAreRefused)
{
    CMultiCodec decoder;
    uint8_t buffer[64] = {};
    // Decode before any InitDecoder must fail.
    EXPECT_NE(decoder.Decode(buffer, buffer, 8, 4, 2), 0);  // not set up
    struct Case {
        int width, height, codec;
    } bad[] = {{0, 240, 1}, {352, 0, 1}, {351, 240, 1}, {352, 241, 1}, {-2, 240, 1}, {352, 240, 0}, {352, 240, 7}, {20000, 240, 1}};
    for (const Case& c : bad)
        EXPECT_NE(decoder.InitDecoder(c.width, c.height, c.codec), 0) << c.width << "x" << c.height << " codec " << c.codec;
    // The refusals above must leave the decoder open to a valid set-up.
    ASSERT_EQ(decoder.InitDecoder(352, 240, 1), 0);
    EXPECT_EQ(decoder.Width(), 352);
    EXPECT_NE(decoder.Decode(buffer, buffer, 8, 176, 2), 0);  // output narrower than the set-up width
    EXPECT_NE(decoder.Decode(buffer, buffer, 8, 352, 3), 0);  // unknown output format
    EXPECT_NE(decoder.Decode(buffer, buffer, 0, 352, 2), 0);
    // Garbage yields no picture.
    std::vector<uint8_t> out(352 * 240 * 2);
    // 64 zero bytes as input with a full-size output: the call must report failure.
    EXPECT_NE(decoder.Decode(buffer, out.data(), sizeof buffer, 352, 2), 0);
    decoder.DeleteDecoder();
    // DeleteDecoder clears the set-up, so Width drops to 0 and Decode fails as it did before any
    // set-up.
    EXPECT_EQ(decoder.Width(), 0);
    EXPECT_NE(decoder.Decode(buffer, buffer, 8, 352, 2), 0);
}

} // namespace
