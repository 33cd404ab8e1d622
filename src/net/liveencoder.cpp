/*
 * Wraps a libavcodec encoder and a libswscale converter for one fixed picture size. Open picks the
 * codec and allocates the context, one reusable frame and one reusable packet. Callers then either
 * write into Picture() and call Encode, or pass packed YUYV to EncodeYuv422, which first converts
 * it into that same frame. Encode stamps consecutive timestamps, applies a pending key-frame
 * request and sends the frame, and Drain gathers every packet that is ready. Flush signals the end
 * of the stream. Close frees everything and is called by Open and the destructor, so Open can be
 * called again for a new size.
 */
#include "net/liveencoder.h"

#include "codec/multicodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QStringList>

CLiveEncoder::CLiveEncoder() = default;

CLiveEncoder::~CLiveEncoder()
{
    Close();
}

bool CLiveEncoder::Open(int width, int height, int framesPerSecond, const QString& encoderName)
{
    Close();
    // Both sides must be even because 4:2:0 halves the chroma in both directions. The frame rate
    // must be between 1 and 60.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || framesPerSecond <= 0 || framesPerSecond > 60)
        return false;
    QStringList names;
    if (!encoderName.isEmpty())
        names << encoderName;
    // Names are tried in this order: the requested one, then libx264, then mpeg4. An encoder for
    // any other codec id is skipped, so a name for a different codec falls through to the
    // defaults.
    names << QStringLiteral("libx264") << QStringLiteral("mpeg4");
    const AVCodec* codec = nullptr;
    for (const QString& name : names) {
        codec = avcodec_find_encoder_by_name(name.toLatin1().constData());
        if (codec && (codec->id == AV_CODEC_ID_H264 || codec->id == AV_CODEC_ID_MPEG4))
            break;
        codec = nullptr;
    }
    if (!codec)
        return false;

    m_pContext = avcodec_alloc_context3(codec);
    m_pPicture = av_frame_alloc();
    m_pPacket = av_packet_alloc();
    // Close frees whichever of the three did get allocated, since the libav free functions accept
    // null.
    if (!m_pContext || !m_pPicture || !m_pPacket) {
        Close();
        return false;
    }
    m_pContext->width = width;
    m_pContext->height = height;
    m_pContext->time_base = AVRational{1, framesPerSecond};
    m_pContext->framerate = AVRational{framesPerSecond, 1};
    m_pContext->pix_fmt = AV_PIX_FMT_YUV420P;
    m_pContext->gop_size = framesPerSecond;  // a key frame every second: a new viewer waits at most that long
    // Without B-frames, packets come out in the order the pictures went in, with no reordering
    // delay.
    m_pContext->max_b_frames = 0;
    // One bit per pixel per second is used as the target. For example, 640×480 at 25 fps gives
    // 640*480*25/8 = 960,000 bits/s.
    m_pContext->bit_rate = int64_t(width) * height * framesPerSecond / 8;
    m_pContext->thread_count = 1;
    if (codec->id == AV_CODEC_ID_H264) {
        av_opt_set(m_pContext->priv_data, "preset", "veryfast", 0);
        av_opt_set(m_pContext->priv_data, "tune", "zerolatency", 0);
        // A requested key frame must be one a decoder can start from.
        av_opt_set_int(m_pContext->priv_data, "forced-idr", 1, 0);
    }
    if (avcodec_open2(m_pContext, codec, nullptr) < 0) {
        Close();
        return false;
    }
    m_pPicture->format = AV_PIX_FMT_YUV420P;
    m_pPicture->width = width;
    m_pPicture->height = height;
    if (av_frame_get_buffer(m_pPicture, 0) < 0) {
        Close();
        return false;
    }
    m_nWidth = width;
    m_nHeight = height;
    m_nCodec = codec->id == AV_CODEC_ID_H264 ? CMultiCodec::H264 : CMultiCodec::Mpeg4;
    m_strEncoder = QString::fromLatin1(codec->name);
    m_nNextPts = 0;
    m_bForceKey = false;
    return true;
}

void CLiveEncoder::Close()
{
    avcodec_free_context(&m_pContext);
    av_frame_free(&m_pPicture);
    av_packet_free(&m_pPacket);
    sws_freeContext(m_pConverter);
    m_pConverter = nullptr;
    // The timestamp counter and the key-frame request are not reset here; Open resets them.
    m_nWidth = m_nHeight = m_nCodec = 0;
    m_strEncoder.clear();
}

AVFrame* CLiveEncoder::Picture()
{
    // av_frame_make_writable gives the frame a new buffer when the encoder still refers to the old
    // one, so writing never changes a picture the encoder holds.
    if (!m_pPicture || av_frame_make_writable(m_pPicture) < 0)
        return nullptr;
    return m_pPicture;
}

bool CLiveEncoder::Drain(std::vector<Packet>& packets)
{
    int rc;
    // Packets are collected until EAGAIN (more input needed) or EOF (after Flush), and both count
    // as success. Any other error returns false, and packets already appended stay in the vector.
    while ((rc = avcodec_receive_packet(m_pContext, m_pPacket)) == 0) {
        packets.push_back({QByteArray(reinterpret_cast<const char*>(m_pPacket->data), m_pPacket->size),
                           (m_pPacket->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(m_pPacket);
    }
    return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
}

bool CLiveEncoder::Encode(std::vector<Packet>& packets)
{
    if (!m_pContext)
        return false;
    m_pPicture->pts = m_nNextPts++;
    // AV_PICTURE_TYPE_I asks for a key frame, while NONE leaves the choice to the encoder.
    // Clearing the flag means only one picture is forced.
    m_pPicture->pict_type = m_bForceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    m_bForceKey = false;
    return avcodec_send_frame(m_pContext, m_pPicture) == 0 && Drain(packets);
}

bool CLiveEncoder::EncodeYuv422(const uint8_t* yuyv, std::vector<Packet>& packets)
{
    AVFrame* picture = Picture();
    if (!picture || !yuyv)
        return false;
    // The converter is created on first use and reused while its parameters stay the same. Sizes
    // match, so only the chroma layout changes.
    m_pConverter = sws_getCachedContext(m_pConverter, m_nWidth, m_nHeight, AV_PIX_FMT_YUYV422, m_nWidth, m_nHeight,
                                        AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    if (!m_pConverter)
        return false;
    const uint8_t* src[4] = {yuyv, nullptr, nullptr, nullptr};
    // YUYV is one plane with two bytes per pixel, so a row 640 pixels wide is 1280 bytes.
    const int srcStride[4] = {m_nWidth * 2, 0, 0, 0};
    sws_scale(m_pConverter, src, srcStride, 0, m_nHeight, picture->data, picture->linesize);
    return Encode(packets);
}

bool CLiveEncoder::Flush(std::vector<Packet>& packets)
{
    // A null frame tells the encoder the stream has ended.
    return m_pContext && avcodec_send_frame(m_pContext, nullptr) == 0 && Drain(packets);
}
