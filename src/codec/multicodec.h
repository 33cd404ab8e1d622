#pragma once

#include "codec/videodecoder.h"

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// The live-video decoder of remote mode, over libavcodec. It is set up for
// one picture size and always delivers pictures of that size: packed 4:2:2
// (Y0 U Y1 V), rows top to bottom. A stream whose pictures have another size
// is scaled to it, so the output never exceeds what the caller sized its
// buffer for.
class CMultiCodec : public IVideoDecoder
{
public:
    // Codec kinds, as the recorder names them in each frame.
    enum Codec { H264 = 1, Mpeg4 = 2 };
    // Output formats of Decode.
    enum Format { Yuv422Packed = 2 };

    CMultiCodec();
    ~CMultiCodec() override;
    CMultiCodec(const CMultiCodec&) = delete;
    CMultiCodec& operator=(const CMultiCodec&) = delete;

    // 0 on success. Sizes must be positive and even.
    int InitDecoder(int width, int height, int codec) override;
    void DeleteDecoder() override;
    // Decodes one compressed frame into out: height rows of width x 2 bytes
    // (width at least the set-up width). 0 when a picture was delivered;
    // non-zero when the data is damaged or the decoder holds no picture for it.
    int Decode(const uint8_t* data, uint8_t* out, int size, int width, int format) override;

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int CodecKind() const { return m_nCodec; }

private:
    AVCodecContext* m_pContext = nullptr;
    AVFrame* m_pFrame = nullptr;
    AVPacket* m_pPacket = nullptr;
    SwsContext* m_pScaler = nullptr;
    std::vector<uint8_t> m_Input;  // the data with the zeroed tail the parser reads past the end
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nCodec = 0;
};
