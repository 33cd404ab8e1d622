// Converting one 704 x 576 frame (the size of the main dialog's picture
// buffer) from packed 4:2:2 to bottom-up 24-bit colour: each of our paths,
// libyuv (YUY2 to ARGB, then ARGB to RGB24, row by row, as it has no direct
// call) and libswscale (yuyv422 to bgr24), and plain moving of the same bytes
// (read 2 bytes, write 3 bytes per pixel) as the floor.
//
// "cached": the same frame again and again, so source and picture stay in the
// caches. "streamed": both are flushed from the caches before each frame.
// Times are per frame and count the converting thread's processor time only,
// so that other programs sharing the machine do not inflate them; "fastest"
// is the quickest frame, and the lines after the table compare those.
#include "codec/yuv422torgb24.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}
#if DVR_HAVE_LIBYUV
#include <libyuv.h>
#endif

#include <emmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 576;

struct Frame
{
    std::vector<uint8_t> src = std::vector<uint8_t>(std::size_t(kWidth) * kHeight * 2);
    std::vector<uint8_t> dst = std::vector<uint8_t>(std::size_t(kWidth) * kHeight * 3);
};

Frame& TheFrame()
{
    static Frame frame = [] {
        Frame f;
        // Smooth luma with noise and slowly changing chroma, like a camera.
        uint32_t noise = 1;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; x += 2) {
                noise = noise * 1664525 + 1013904223;
                uint8_t* pair = &f.src[(std::size_t(y) * kWidth + x) * 2];
                pair[0] = uint8_t(16 + (x + y) % 220 + (noise >> 29));
                pair[1] = uint8_t(128 + (x / 8) % 64 - 32);
                pair[2] = uint8_t(16 + (x + 1 + y) % 220 + (noise >> 26 & 7));
                pair[3] = uint8_t(128 + (y / 8) % 64 - 32);
            }
        }
        return f;
    }();
    return frame;
}

void FlushFromCaches(const std::vector<uint8_t>& bytes)
{
    for (std::size_t i = 0; i < bytes.size(); i += 64)
        _mm_clflush(bytes.data() + i);
}

enum class Memory { Cached, Streamed };

using Conversion = std::function<void(const uint8_t* src, uint8_t* dst)>;

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void ConvertFrames(benchmark::State& state, Memory memory, const Conversion& convert)
{
    Frame& frame = TheFrame();
    double fastest = 1e9;
    for (auto _ : state) {
        if (memory == Memory::Streamed) {
            FlushFromCaches(frame.src);
            FlushFromCaches(frame.dst);
            _mm_mfence();
        }
        const double start = ThreadSeconds();
        convert(frame.src.data(), frame.dst.data());
        benchmark::ClobberMemory();
        const double seconds = ThreadSeconds() - start;
        fastest = std::min(fastest, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["fastest_us"] = fastest * 1e6;
}

Conversion Ours(Yuv422Path path)
{
    return [path](const uint8_t* src, uint8_t* dst) { ConvertYUV422ToRGB24(src, dst, kWidth, kHeight, path); };
}

void MoveBytes(const uint8_t* src, uint8_t* dst)
{
    const std::size_t pixels = std::size_t(kWidth) * kHeight;
    std::memcpy(dst, src, 2 * pixels);
    std::memset(dst + 2 * pixels, 0, pixels);
}

#if DVR_HAVE_LIBYUV
void LibyuvRows(const uint8_t* src, uint8_t* dst)
{
    static std::vector<uint8_t> argbRow(std::size_t(kWidth) * 4);
    for (int row = 0; row < kHeight; ++row) {
        libyuv::YUY2ToARGB(src + std::size_t(row) * kWidth * 2, kWidth * 2, argbRow.data(), kWidth * 4, kWidth, 1);
        libyuv::ARGBToRGB24(argbRow.data(), kWidth * 4, dst + std::size_t(kHeight - 1 - row) * kWidth * 3,
                            kWidth * 3, kWidth, 1);
    }
}
#endif

SwsContext* Swscale()
{
    // Same size in and out: no scaling, only the colour conversion.
    static SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUYV422, kWidth, kHeight,
                                                AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    return context;
}

void SwscaleFrame(const uint8_t* src, uint8_t* dst)
{
    // A negative stride from the last row writes the picture bottom-up.
    const uint8_t* srcPlanes[] = {src};
    const int srcStrides[] = {kWidth * 2};
    uint8_t* dstPlanes[] = {dst + std::size_t(kHeight - 1) * kWidth * 3};
    const int dstStrides[] = {-kWidth * 3};
    sws_scale(Swscale(), srcPlanes, srcStrides, 0, kHeight, dstPlanes, dstStrides);
}

const char* PathName(Yuv422Path path)
{
    switch (path) {
    case Yuv422Path::Auto:
        return "auto";
    case Yuv422Path::Scalar:
        return "scalar";
    case Yuv422Path::SSE41:
        return "sse41";
    case Yuv422Path::AVX2:
        return "avx2";
    case Yuv422Path::AVX512:
        return "avx512";
    }
    return "?";
}

// A timing of a wrong conversion is worth nothing: every path must give the
// scalar path's bytes on the benchmark frame.
bool PathsAgree()
{
    Frame& frame = TheFrame();
    std::vector<uint8_t> reference(frame.dst.size());
    ConvertYUV422ToRGB24(frame.src.data(), reference.data(), kWidth, kHeight, Yuv422Path::Scalar);
    for (Yuv422Path path : {Yuv422Path::SSE41, Yuv422Path::AVX2, Yuv422Path::AVX512, Yuv422Path::Auto}) {
        if (!IsYuv422PathSupported(path))
            continue;
        std::fill(frame.dst.begin(), frame.dst.end(), 0);
        ConvertYUV422ToRGB24(frame.src.data(), frame.dst.data(), kWidth, kHeight, path);
        if (frame.dst != reference) {
            std::fprintf(stderr, "path %s differs from the scalar path\n", PathName(path));
            return false;
        }
    }
    return true;
}

// How far the other libraries' bytes are from ours (they round differently).
void ReportDifference(const char* name, const Conversion& convert)
{
    Frame& frame = TheFrame();
    std::vector<uint8_t> ours(frame.dst.size());
    ConvertYUV422ToRGB24(frame.src.data(), ours.data(), kWidth, kHeight);
    convert(frame.src.data(), frame.dst.data());
    int largest = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const int difference = std::abs(int(ours[i]) - int(frame.dst[i]));
        largest = std::max(largest, difference);
        differing += difference != 0;
    }
    std::printf("%s: %.1f%% of bytes differ from ours, by at most %d\n", name,
                100.0 * double(differing) / double(ours.size()), largest);
}

// Console output, keeping each benchmark's fastest frame for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto fastest = run.counters.find("fastest_us");
            if (fastest != run.counters.end())
                m_times[run.run_name.function_name] = {run.GetAdjustedRealTime(), fastest->second};
        }
    }

    void PrintRatio(const std::string& name, const std::string& reference) const
    {
        const auto a = m_times.find(name), b = m_times.find(reference);
        if (a == m_times.end() || b == m_times.end())
            return;
        std::printf("%-22s / %-26s mean %6.1f / %6.1f us = %.2f   fastest %6.1f / %6.1f us = %.2f\n",
                    name.c_str(), reference.c_str(), a->second.mean, b->second.mean, a->second.mean / b->second.mean,
                    a->second.fastest, b->second.fastest, a->second.fastest / b->second.fastest);
    }

private:
    struct Times
    {
        double mean, fastest; // microseconds per frame
    };
    std::map<std::string, Times> m_times;
};

void Register(const std::string& name, const Conversion& convert)
{
    for (Memory memory : {Memory::Cached, Memory::Streamed}) {
        const std::string full = name + (memory == Memory::Cached ? "/cached" : "/streamed");
        benchmark::RegisterBenchmark(full.c_str(), ConvertFrames, memory, convert)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.3);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!PathsAgree())
        return 1;

    std::printf("auto path: %s\n", PathName(Yuv422AutoPath()));
    for (Yuv422Path path : {Yuv422Path::AVX512, Yuv422Path::AVX2, Yuv422Path::SSE41, Yuv422Path::Scalar}) {
        if (IsYuv422PathSupported(path))
            Register(std::string("ours_") + PathName(path), Ours(path));
    }
#if DVR_HAVE_LIBYUV
    Register("libyuv_rows", LibyuvRows);
    ReportDifference("libyuv", LibyuvRows);
#endif
    Register("swscale", SwscaleFrame);
    ReportDifference("swscale", SwscaleFrame);
    Register("move_bytes_only", MoveBytes);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string ours = std::string("ours_") + PathName(Yuv422AutoPath());
    std::printf("\n");
    for (const char* memory : {"/cached", "/streamed"}) {
        for (const char* other : {"libyuv_rows", "swscale", "move_bytes_only"})
            reporter.PrintRatio(ours + memory, other + std::string(memory));
    }
    benchmark::Shutdown();
    sws_freeContext(Swscale());
    return 0;
}
