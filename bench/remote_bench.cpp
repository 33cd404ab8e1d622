// What remote mode costs the operator:
//  - opening a remote setup: connect, TLS, login, the capture-board record
//    and the five files a setup run fetches, over loopback, through the
//    remote session and its connection thread (goal: 300 ms). Argument 1
//    stores the password the way the recorder does (a memory-hard hash that
//    is slow on purpose); argument 0 stores a cheap hash of the older kind
//    before each run, leaving the protocol's own share.
//  - the client's CPU per live frame of 704 x 480: decoding the recorder's
//    H.264 frame to packed 4:2:2 and converting it to 24-bit colour for the
//    page (goal: 2 ms).
#include "support/benchrecorder.h"
#include "support/qtbenchmain.h"
#include "codec/multicodec.h"
#include "codec/yuv422torgb24.h"
#include "app/configapp.h"
#include "entry/remotesession.h"
#include "net/liveencoder.h"
#include "net/remoteconnectinfo.h"

#include <QDir>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/log.h>
}

#include <chrono>
#include <memory>

namespace {

constexpr const char* kPassword = BenchRecorder::kPassword;

void BM_OpenRemoteSetup(benchmark::State& state)
{
    // The recorder with a full set of files: settings for 64 cameras.
    BenchRecorder recorder(state.range(0) != 0, 64);
    QTemporaryDir client;
    GetConfigApp().m_strBaseDir = client.path() + '/';
    recorder.PinFor(GetConfigApp().m_strBaseDir, recorder.Port());
    CRemoteConnectInfo info;
    info.address = "127.0.0.1";
    info.port = recorder.Port();
    info.user = "administrator";
    info.password = kPassword;
    _CONNECTINFO record;
    info.ToRecord(record);
    static const char* const files[][2] = {{"config", "config.dat"}, {"config", "User.dat"}, {"config", "Schedule.dat"},
                                           {"Specialday", "Special.lst"}, {"Log", "log.lst"}};
    for (auto _ : state) {
        if (state.range(0) == 0)
            recorder.StoreCheapHash();
        CRemoteSession session;
        const auto start = std::chrono::steady_clock::now();
        tagHwInfo board;
        bool ok = session.Connect(record) && session.ReqCaptureBdInfo(&board);
        for (const auto& f : files)
            ok = ok && session.ReqConfigFile(f[0], f[1]);
        const auto end = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("the remote setup did not open");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        session.Disconnect();
    }
}
BENCHMARK(BM_OpenRemoteSetup)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Two seconds of a moving picture with detail, as the recorder sends it (15 frames a second).
std::vector<CLiveEncoder::Packet> RecordedStream(int width, int height)
{
    CLiveEncoder encoder;
    encoder.Open(width, height, 15);
    std::vector<CLiveEncoder::Packet> packets;
    std::vector<uint8_t> picture(size_t(width) * height * 2);
    for (int frame = 0; frame < 30; ++frame) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; x += 2) {
                uint8_t* p = picture.data() + (size_t(y) * width + x) * 2;
                const int bar = (x * 8 / width);
                const bool stripe = ((x + frame * 4) % width) < width / 24;
                const int texture = ((x * 7 + y * 13) ^ (x * y)) & 15;  // fine detail the encoder must keep
                p[0] = p[2] = uint8_t(std::min(235, (y < height * 2 / 3 ? 200 - bar * 22 : 16 + x * 219 / width) + texture + (stripe ? 20 : 0)));
                p[1] = uint8_t(128 + (bar % 3 - 1) * 60);
                p[3] = uint8_t(128 + (bar % 4 - 1) * 40);
            }
        }
        encoder.EncodeYuv422(picture.data(), packets);
    }
    return packets;
}

void BM_LiveFrame(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    const std::vector<CLiveEncoder::Packet> packets = RecordedStream(width, height);
    CMultiCodec decoder;
    decoder.InitDecoder(width, height, CMultiCodec::H264);
    std::vector<uint8_t> yuv(size_t(width) * height * 2), rgb(size_t(width) * height * 3);
    size_t next = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray& data = packets[next].data;
        if (decoder.Decode(reinterpret_cast<const uint8_t*>(data.constData()), yuv.data(), int(data.size()), width, CMultiCodec::Yuv422Packed) != 0) {
            state.SkipWithError("a frame did not decode");
            break;
        }
        ConvertYUV422ToRGB24(yuv.data(), rgb.data(), width, height);
        bytes += data.size();
        next = (next + 1) % packets.size();  // the stream starts over at its first key frame
    }
    state.counters["compressed bytes/frame"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LiveFrame)->Args({704, 480})->Args({352, 240})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, [] { av_log_set_level(AV_LOG_WARNING); });
}
