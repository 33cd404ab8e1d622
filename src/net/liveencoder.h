#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// The recorder's live-video encoder for one camera: H.264 through libx264
// when libavcodec has it, else MPEG-4 Part 2; tuned for latency (no
// B-frames, no look-ahead), with a key frame every second and on request.
class CLiveEncoder
{
public:
    struct Packet
    {
        QByteArray data;
        bool keyFrame = false;
    };

    CLiveEncoder();
    ~CLiveEncoder();
    CLiveEncoder(const CLiveEncoder&) = delete;
    CLiveEncoder& operator=(const CLiveEncoder&) = delete;

    // encoderName: a libavcodec encoder to prefer ("libx264" when empty).
    bool Open(int width, int height, int framesPerSecond, const QString& encoderName = QString());
    void Close();
    bool IsOpen() const { return m_pContext != nullptr; }

    // The kind the decoder is set up for (CMultiCodec::Codec).
    int Codec() const { return m_nCodec; }
    QString EncoderName() const { return m_strEncoder; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    // The next picture becomes a key frame (a client has just asked for the camera).
    void ForceKeyFrame() { m_bForceKey = true; }

    // The picture to encode next, planar 4:2:0 of the set-up size, ready to
    // be written (the encoder may still hold the last one); write it, then Encode().
    AVFrame* Picture();
    bool Encode(std::vector<Packet>& packets);
    // Fills the picture from packed 4:2:2 (Y0 U Y1 V) of the set-up size and encodes it.
    bool EncodeYuv422(const uint8_t* yuyv, std::vector<Packet>& packets);
    // Ends the stream: what the encoder still holds comes out.
    bool Flush(std::vector<Packet>& packets);

private:
    bool Drain(std::vector<Packet>& packets);

    AVCodecContext* m_pContext = nullptr;
    AVFrame* m_pPicture = nullptr;
    AVPacket* m_pPacket = nullptr;
    SwsContext* m_pConverter = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nCodec = 0;
    int64_t m_nNextPts = 0;
    bool m_bForceKey = false;
    QString m_strEncoder;
};
