#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Motion in one area of a live picture, measured as the recorder measures it,
// so that the level an operator sees while choosing the sensitivity is the one
// the recorder will act on.
//
// The area is cut into blocks of 8 x 8 pixels: R = height / 8 and C = width / 8
// (after the corners are ordered), with (R + 1) x (C + 1) block sums. The
// luminance of every second pixel of every second row, from the area's
// top-left corner, is added to entry ((y - top) / 8) x C + (x - left) / 8.
// Rows of blocks are C entries apart although each has C + 1 blocks, so the
// last block of a row and the first of the next share an entry; the
// recorder's levels depend on that, and so do ours.
//
// A frame counts the entries whose sum moved by more than the threshold since
// the previous frame (k of N entries). k = 0 is no motion; otherwise the level
// is k x 5 / (N / 4) + 1 in integer arithmetic. The first two frames after a
// set-up only fill the previous sums and report no motion.
class CImgMotionDetect
{
public:
    // How the frame's luminance is laid out (the values are the frame
    // formats of the capture boards).
    enum Layout : int {
        Packed422 = 2,  // Y0 U Y1 V: 2 bytes a pixel, luminance first
        Planar = 15,    // a luminance plane, 1 byte a pixel, kPlanarLumaOffset bytes into the frame
    };
    static constexpr std::size_t kPlanarLumaOffset = 524288;
    static constexpr int kBlockSize = 8;

    // Bytes a width x height frame of the layout takes up to the end of its luminance.
    static std::size_t FrameBytes(Layout layout, int width, int height);

    // Sets the area up for pictures of width x height pixels and starts the
    // warm-up. The corners may come in any order (right and bottom are the
    // first column and row past the area). The area is cut to the picture, so
    // an area drawn for a larger picture reads nothing outside a smaller
    // frame. False when a coordinate, the width or the height is 0, or
    // nothing of the area lies in the picture; the detector then measures
    // nothing until it is set up again.
    bool Setup(int left, int top, int right, int bottom, int width, int height, int threshold);
    bool IsSetUp() const { return m_bSetUp; }

    // Measures one frame of the set-up size and layout (FrameBytes long at
    // least). True when it shows motion; Level() then tells how much.
    bool Measure(const uint8_t* frame, Layout layout);
    // Of the last frame measured; 0 when it showed no motion.
    int Level() const { return m_nLevel; }

    // The area in use, cut to the picture.
    int Left() const { return m_nLeft; }
    int Top() const { return m_nTop; }
    int Right() const { return m_nRight; }
    int Bottom() const { return m_nBottom; }
    int Threshold() const { return m_nThreshold; }

private:
    template <int Step>
    void Accumulate(const uint8_t* luma);

    bool m_bSetUp = false;
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nRight = 0;
    int m_nBottom = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nThreshold = 0;
    int m_nColumns = 0;  // C
    std::vector<int32_t> m_Sums;
    std::vector<int32_t> m_PrevSums;
    bool m_bWarmUp = false;
    int m_nFrames = 0;
    int m_nLevel = 0;
};
