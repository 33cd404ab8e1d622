/*
 * Measures motion in one rectangular area frame by frame. Setup orders the corners, clips the area
 * to the picture and sizes two block-sum tables. Measure fills the current table through
 * Accumulate, compares it entry by entry with the previous table and then swaps the two; Level
 * reports the result. Setup must succeed before Measure does anything, and each Setup restarts the
 * two-frame warm-up.
 */
#include "motion/imgmotiondetect.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

std::size_t CImgMotionDetect::FrameBytes(Layout layout, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Example: 640 x 480 gives 307200 pixels, so 614400 bytes packed, or 524288 + 307200 = 831488
    // bytes planar.
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    switch (layout) {
    case Packed422:
        return pixels * 2;
    case Planar:
        return kPlanarLumaOffset + pixels;
    }
    return 0;
}

bool CImgMotionDetect::Setup(int left, int top, int right, int bottom, int width, int height, int threshold)
{
    m_bSetUp = false;
    m_nLevel = 0;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // This check comes after the ordering, so a zero corner is refused whichever argument it came
    // in.
    if (left == 0 || top == 0 || right == 0 || bottom == 0 || width <= 0 || height <= 0)
        return false;
    // Cut to the picture before the blocks are laid out, so that the blocks
    // and the level cover only what can be seen.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    if (right <= left || bottom <= top)
        return false;

    m_nLeft = left;
    m_nTop = top;
    m_nRight = right;
    m_nBottom = bottom;
    m_nWidth = width;
    m_nHeight = height;
    m_nThreshold = threshold;
    // Example: an area 70 wide and 33 high gives C = 8 and 4 block rows, so 5 x 9 = 45 entries.
    // The leftover 6 columns and 1 row still land in the extra column and row.
    m_nColumns = (right - left) / kBlockSize;
    const int rows = (bottom - top) / kBlockSize;
    const std::size_t entries = std::size_t(rows + 1) * std::size_t(m_nColumns + 1);
    m_Sums.assign(entries, 0);
    m_PrevSums.assign(entries, 0);
    m_bWarmUp = true;
    m_nFrames = 0;
    m_bSetUp = true;
    return true;
}

template <int Step>
void CImgMotionDetect::Accumulate(const uint8_t* luma)
{
    const int span = m_nRight - m_nLeft;
    const int fullBlocks = span / kBlockSize;  // = C
    const int tail = span % kBlockSize;
    // Step is the byte distance between luminance samples: 2 in the packed layout, 1 in the plane.
    const std::size_t rowBytes = std::size_t(m_nWidth) * Step;
    for (int y = m_nTop; y < m_nBottom; y += 2) {
        const uint8_t* p = luma + std::size_t(y) * rowBytes + std::size_t(m_nLeft) * Step;
        int32_t* entry = m_Sums.data() + std::size_t((y - m_nTop) / kBlockSize) * std::size_t(m_nColumns);
        for (int b = 0; b < fullBlocks; ++b, p += kBlockSize * Step)
            entry[b] += p[0] + p[2 * Step] + p[4 * Step] + p[6 * Step];
        // With a span of 70, pixels x = 0, 2 and 4 go to entry[8], which is also the first entry
        // of the next block row.
        for (int x = 0; x < tail; x += 2)
            entry[fullBlocks] += p[x * Step];
    }
}

bool CImgMotionDetect::Measure(const uint8_t* frame, Layout layout)
{
    m_nLevel = 0;
    if (!m_bSetUp || !frame || (layout != Packed422 && layout != Planar))
        return false;
    // The table is cleared each frame because the swap below leaves the older sums here.
    std::fill(m_Sums.begin(), m_Sums.end(), 0);
    if (layout == Packed422)
        Accumulate<2>(frame);
    else
        Accumulate<1>(frame + kPlanarLumaOffset);

    int changed = 0;
    for (std::size_t i = 0; i < m_Sums.size(); ++i)
        if (std::abs(m_Sums[i] - m_PrevSums[i]) > m_nThreshold)
            ++changed;
    m_Sums.swap(m_PrevSums);

    // During warm-up the changes are counted but then discarded, so the first two frames only seed
    // the previous sums.
    if (m_bWarmUp) {
        if (++m_nFrames >= 2)
            m_bWarmUp = false;
        return false;
    }
    if (changed == 0)
        return false;
    // An area of fewer than four entries counts each changed entry as a
    // quarter of the area, as the smallest regular area does.
    const int quarter = std::max(int(m_Sums.size()) / 4, 1);
    // Example: 45 entries give quarter = 11, and 3 changed entries give 15 / 11 + 1 = 2.
    m_nLevel = changed * 5 / quarter + 1;
    return true;
}
