/*
 * Decodes one camera source on a worker thread that the constructor starts. Run calls Play for one
 * session with the source and, whenever Play returns, pauses kRetryMs and opens the source again;
 * this goes on until the destructor sets m_bStop and joins the thread. Play opens the source with
 * FFmpeg, decodes its best video stream, scales each frame to the recorder's size in RGB32 and
 * swaps it into m_Latest under m_Lock, where Latest copies it from other threads. The FFmpeg
 * interrupt callback, Pause and the pacing wait all check m_bStop.
 */
#include "camerainput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QMutexLocker>

#include <chrono>
#include <memory>

namespace {

constexpr int kRetryMs = 3000;

// FFmpeg polls this during blocking opens and reads; a non-zero answer makes them give up, so a
// stalled source does not hold up the destructor.
int Interrupted(void* opaque)
{
    return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

// Deleters for the unique_ptrs in Play, so the early returns free what has been allocated so far.
struct FormatCloser
{
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

} // namespace

CCameraInput::CCameraInput(QString url, int width, int height)
    : m_strUrl(std::move(url)), m_nWidth(width), m_nHeight(height)
{
    // Device registration runs once per process, on the first input; a function-local static is
    // initialised once even when several threads get here.
    static const bool registered = [] {
        avdevice_register_all();
        return true;
    }();
    Q_UNUSED(registered);
    m_Thread = std::thread([this] { Run(); });
}

CCameraInput::~CCameraInput()
{
    // Set before the join so that Run, Pause, the pacing wait and the interrupt callback all
    // return.
    m_bStop = true;
    m_Thread.join();
}

QImage CCameraInput::Latest() const
{
    QMutexLocker lock(&m_Lock);
    return m_Latest;
}

void CCameraInput::Pause(int ms) const
{
    for (int waited = 0; waited < ms && !m_bStop; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void CCameraInput::Run()
{
    while (!m_bStop) {
        Play();
        Pause(kRetryMs);
    }
}

void CCameraInput::Play()
{
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return;
    raw->interrupt_callback.callback = &Interrupted;
    raw->interrupt_callback.opaque = &m_bStop;
    const QByteArray url = m_strUrl.toUtf8();
    const bool device = m_strUrl.startsWith(QLatin1String("/dev/video"));
    const bool network = m_strUrl.contains(QLatin1String("://")) && !m_strUrl.startsWith(QLatin1String("file:"));
    AVDictionary* options = nullptr;
    if (m_strUrl.startsWith(QLatin1String("rtsp://"), Qt::CaseInsensitive))
        av_dict_set(&options, "rtsp_transport", "tcp", 0);
    // 5000000 microseconds, five seconds, for a network source that stops answering.
    if (network)
        av_dict_set(&options, "timeout", "5000000", 0);
    const AVInputFormat* format = device ? av_find_input_format("video4linux2") : nullptr;
    const int opened = avformat_open_input(&raw, url.constData(), format, &options);
    av_dict_free(&options);
    if (opened < 0)
        return;  // avformat_open_input frees the context on failure
    const std::unique_ptr<AVFormatContext, FormatCloser> input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return;
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return;
    const std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), input->streams[stream]->codecpar) < 0
        || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return;
    const std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
    const std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    SwsContext* scaler = nullptr;
    const AVRational timeBase = input->streams[stream]->time_base;
    // Files are read faster than real time; they are shown at their own pace,
    // by their time stamps or, for streams without any, by their frame rate.
    const bool paced = !device && !network;
    const AVRational rate = av_guess_frame_rate(input.get(), input->streams[stream], nullptr);
    // The spacing for frames without time stamps: 25 frames per second gives 1000000 × 1 / 25 =
    // 40000 µs, and an unknown rate uses that same 40000.
    const int64_t intervalUs = rate.num > 0 && rate.den > 0 ? av_rescale(1000000, rate.den, rate.num) : 40000;
    auto start = std::chrono::steady_clock::now();
    int64_t firstPts = AV_NOPTS_VALUE;
    int64_t shown = 0;

    while (!m_bStop) {
        const int read = av_read_frame(input.get(), packet.get());
        if (read == AVERROR_EOF && paced) {
            // A file plays in a loop.
            if (av_seek_frame(input.get(), stream, 0, AVSEEK_FLAG_BACKWARD) < 0)
                break;
            // Flushing drops frames held from before the seek; resetting start, firstPts and shown
            // restarts the pacing clock at the file's first frame.
            avcodec_flush_buffers(decoder.get());
            start = std::chrono::steady_clock::now();
            firstPts = AV_NOPTS_VALUE;
            shown = 0;
            continue;
        }
        if (read < 0)
            break;
        if (packet->stream_index != stream) {
            av_packet_unref(packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        // EAGAIN and damaged packets are passed over; any other send error ends the session, and
        // Run reopens the source after the pause.
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
            break;
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            if (paced) {
                // Without time stamps, frame n is due n × intervalUs after start. With them, due
                // is the distance from the first stamp: a time base of 1/90000 and a stamp 180000
                // past the first give 2000000 µs, two seconds after start.
                int64_t offsetUs = shown++ * intervalUs;
                if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                    if (firstPts == AV_NOPTS_VALUE)
                        firstPts = frame->best_effort_timestamp;
                    offsetUs = av_rescale_q(frame->best_effort_timestamp - firstPts, timeBase, AVRational{1, 1000000});
                }
                const auto due = start + std::chrono::microseconds(offsetUs);
                // Sleeps at most 50 ms at a time so that a stop is not delayed until the frame is
                // due.
                while (!m_bStop && std::chrono::steady_clock::now() < due)
                    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(due - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
            }
            // The cached context is reused while the frame's size and format stay the same, and
            // rebuilt when they change.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), m_nWidth, m_nHeight,
                                          AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (scaler) {
                QImage picture(m_nWidth, m_nHeight, QImage::Format_RGB32);
                uint8_t* dst[4] = {picture.bits(), nullptr, nullptr, nullptr};
                const int dstStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
                // The picture is built outside the lock, which is held only to swap it in.
                QMutexLocker lock(&m_Lock);
                m_Latest = std::move(picture);
            }
            av_frame_unref(frame.get());
        }
    }
    sws_freeContext(scaler);
}
