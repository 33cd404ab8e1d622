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
#include "support/qtbenchmain.h"
#include "support/recorderonthread.h"
#include "codec/multicodec.h"
#include "codec/yuv422torgb24.h"
#include "app/configapp.h"
#include "entry/remotesession.h"
#include "net/liveencoder.h"
#include "net/remoteconnectinfo.h"
#include "net/remotefiletable.h"
#include "store/configdatabase.h"

#include <QDir>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/log.h>
}
#include <openssl/evp.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>

namespace {

constexpr const char* kPassword = "bench-password";

// The recorder with a full set of files: settings for 64 cameras.
class Recorder
{
public:
    explicit Recorder(bool realHash)
        : m_Server(realHash ? QString::fromLatin1(kPassword) : QString(), [](CRecorderServer& server) {
              tagHwInfo board;
              board.cameraCount = 64;
              server.SetBoardInfo(board);
          })
    {
        const QString base = m_Server.Base();
        CConfigDatabase settings;
        settings.OpenConfigDB(base);
        settings.BeginTran();
        for (int camera = 0; camera < 64; ++camera) {
            for (int row = 0; row < 30; ++row)
                settings.SaveModData(QStringLiteral("8000%1").arg(row, 2, 10, QChar(u'0')), camera, QStringLiteral("60"), QStringLiteral("50"));
        }
        settings.AppayAll();
        settings.CommitTran();
        settings.CloseConfigDB();
        if (!realHash)
            StoreCheapHash();
        const auto schedule = CRemoteFileTable::Resolve("config", "Schedule.dat", CRemoteFileTable::Put);
        CRemoteFileTable::Store(base, *schedule, QByteArray(CRemoteFileTable::kScheduleSize, 'M'));
        CRemoteFileTable::RefreshList(base, CRemoteFileTable::SpecialDayList);
        CRemoteFileTable::RefreshList(base, CRemoteFileTable::LogList);
    }
    quint16 Port() const { return m_Server.Port(); }

    // The store's older form of hash at a tiny cost: what is left is the
    // protocol's time. A login replaces it by a current hash, so it is stored
    // again before each run.
    void StoreCheapHash()
    {
        const QString userFile = m_Server.Base() + "config/User.dat";
        const QByteArray salt("bench-salt-00000");
        QByteArray key(32, Qt::Uninitialized);
        EVP_PBE_scrypt(kPassword, strlen(kPassword), reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()),
                       256, 8, 1, 0, reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()));
        const auto b64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;
        const QByteArray hash = "$scrypt$ln=8,r=8,p=1$" + salt.toBase64(b64) + '$' + key.toBase64(b64);
        sqlite3* db = nullptr;
        sqlite3_open(userFile.toUtf8().constData(), &db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO current(user_id, code, value) VALUES('administrator', '900002', ?1)", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, hash.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

private:
    RecorderOnThread m_Server;
};

void BM_OpenRemoteSetup(benchmark::State& state)
{
    Recorder recorder(state.range(0) != 0);
    QTemporaryDir client;
    GetConfigApp().m_strBaseDir = client.path() + '/';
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
