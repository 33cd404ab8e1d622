#include "codec/multicodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>

CMultiCodec::CMultiCodec() = default;

CMultiCodec::~CMultiCodec()
{
    DeleteDecoder();
}

int CMultiCodec::InitDecoder(int width, int height, int codec)
{
    DeleteDecoder();
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || width > 8192 || height > 8192)
        return -1;
    const AVCodecID id = codec == H264 ? AV_CODEC_ID_H264 : codec == Mpeg4 ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_NONE;
    const AVCodec* decoder = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
    if (!decoder)
        return -1;
    m_pContext = avcodec_alloc_context3(decoder);
    m_pFrame = av_frame_alloc();
    m_pPacket = av_packet_alloc();
    if (!m_pContext || !m_pFrame || !m_pPacket) {
        DeleteDecoder();
        return -1;
    }
    // Each frame is shown as it arrives: no frame threads, which would hold
    // pictures back, and no reordering delay.
    m_pContext->thread_count = 1;
    m_pContext->flags |= AV_CODEC_FLAG_LOW_DELAY;
    m_pContext->width = width;
    m_pContext->height = height;
    if (avcodec_open2(m_pContext, decoder, nullptr) < 0) {
        DeleteDecoder();
        return -1;
    }
    m_nWidth = width;
    m_nHeight = height;
    m_nCodec = codec;
    return 0;
}

void CMultiCodec::DeleteDecoder()
{
    if (m_pContext && avcodec_is_open(m_pContext)) {
        // Drain, so that no picture or reference outlives the decoder.
        if (avcodec_send_packet(m_pContext, nullptr) == 0) {
            while (avcodec_receive_frame(m_pContext, m_pFrame) == 0)
                av_frame_unref(m_pFrame);
        }
    }
    avcodec_free_context(&m_pContext);
    av_frame_free(&m_pFrame);
    av_packet_free(&m_pPacket);
    sws_freeContext(m_pScaler);
    m_pScaler = nullptr;
    m_nWidth = m_nHeight = m_nCodec = 0;
}

int CMultiCodec::Decode(const uint8_t* data, uint8_t* out, int size, int width, int format)
{
    if (!m_pContext || !data || !out || size <= 0 || format != Yuv422Packed || width < m_nWidth)
        return -1;
    // The bit reader may read a little past the end; the buffer grows only
    // when a larger frame comes, never per frame.
    const size_t padded = size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE;
    if (m_Input.size() < padded)
        m_Input.resize(padded);
    std::memcpy(m_Input.data(), data, size_t(size));
    std::memset(m_Input.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    m_pPacket->data = m_Input.data();
    m_pPacket->size = size;
    const int sent = avcodec_send_packet(m_pContext, m_pPacket);
    m_pPacket->data = nullptr;
    m_pPacket->size = 0;
    if (sent < 0 && sent != AVERROR(EAGAIN))
        return -1;

    // Low delay gives one picture per packet; should a stream hold more, the newest is shown.
    bool got = false;
    while (avcodec_receive_frame(m_pContext, m_pFrame) == 0) {
        got = true;
        if (m_pFrame->width <= 0 || m_pFrame->height <= 0) {
            av_frame_unref(m_pFrame);
            return -1;
        }
        // The point filter: several times cheaper than bilinear for the
        // chroma step from 4:2:0 to 4:2:2, and exact when sizes match.
        m_pScaler = sws_getCachedContext(m_pScaler, m_pFrame->width, m_pFrame->height, AVPixelFormat(m_pFrame->format),
                                         m_nWidth, m_nHeight, AV_PIX_FMT_YUYV422, SWS_POINT, nullptr, nullptr, nullptr);
        if (!m_pScaler) {
            av_frame_unref(m_pFrame);
            return -1;
        }
        uint8_t* planes[4] = {out, nullptr, nullptr, nullptr};
        const int strides[4] = {width * 2, 0, 0, 0};
        sws_scale(m_pScaler, m_pFrame->data, m_pFrame->linesize, 0, m_pFrame->height, planes, strides);
        av_frame_unref(m_pFrame);
    }
    return got ? 0 : -1;
}
