/*
 * Holds one camera picture for the panel and paints it. PutFrame copies a bottom-up BGR picture
 * into a buffer allocated once at the largest size, turning it top-down. It then records the size,
 * ends any not-live mark and schedules a repaint. paintEvent draws the background, then the
 * picture fitted by PictureRect when PaintsVideo allows, then the shade and note while a mark is
 * set, and finally a one-pixel frame. ClearFrame only zeroes the size, so the buffer stays but is
 * not drawn.
 */
#include "setupwnd/childcamdispdlg.h"

#include "app/configapp.h"

#include <QPainter>
#include <QStyle>
#include <cstring>

namespace {

const QColor kBackground(16, 16, 16);
const QColor kFrame(96, 96, 96);
// Dims a picture that is not live so that it cannot pass for one.
const QColor kNotLiveShade(0, 0, 0, 170);

} // namespace

// Sized once at 704 x 576 x 3 = 1,216,512 bytes, so PutFrame copies into it without ever
// reallocating.
CChildCamDispDlg::CChildCamDispDlg()
    : m_Frame(std::size_t(kMaxWidth) * kMaxHeight * 3)
{
    // Every pixel is painted, so nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CChildCamDispDlg::~CChildCamDispDlg() = default;

bool CChildCamDispDlg::PaintsVideo()
{
    const CConfigApp& app = GetConfigApp();
    const uint32_t kind = app.m_HwInfo.boardKind;
    // Any config type other than 1 returns true whatever the board; config type 1 returns true
    // only for board kinds 3 and 5.
    return app.m_nConfigType != 1 || kind == 3 || kind == 5;
}

bool CChildCamDispDlg::PutFrame(const uint8_t* bgr, int width, int height)
{
    if (!bgr || width <= 0 || height <= 0 || width > kMaxWidth || height > kMaxHeight)
        return false;
    // For 352 x 288, each line is 1056 bytes, and destination row 0 takes source row 287.
    const std::size_t line = std::size_t(width) * 3;
    // Stored top-down, so painting needs no flip.
    for (int y = 0; y < height; ++y)
        std::memcpy(m_Frame.data() + std::size_t(y) * line, bgr + std::size_t(height - 1 - y) * line, line);
    m_nWidth = width;
    m_nHeight = height;
    // A new picture ends any not-live mark; when none was set, SetNotLive returns at once.
    SetNotLive(QString());
    update();
    return true;
}

void CChildCamDispDlg::SetNotLive(const QString& note)
{
    if (note == m_strNotLive)
        return;
    m_strNotLive = note;
    setAccessibleDescription(note);
    update();
}

void CChildCamDispDlg::ClearFrame()
{
    m_nWidth = 0;
    m_nHeight = 0;
    update();
}

// In a 400 x 400 panel, a 704 x 576 picture scales to 400 x 327 and is centred at y = (400 - 327)
// / 2 = 36. A size without pixels gives an empty rectangle.
QRect CChildCamDispDlg::PictureRect(const QRect& panel, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                               QSize(width, height).scaled(panel.size(), Qt::KeepAspectRatio), panel);
}

void CChildCamDispDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    if (m_nWidth > 0 && PaintsVideo()) {
        // The QImage reads m_Frame in place with a stride of width * 3, which matches the unpadded
        // rows PutFrame stores.
        const QImage picture(static_cast<const uchar*>(m_Frame.data()), m_nWidth, m_nHeight, m_nWidth * 3, QImage::Format_BGR888);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(PictureRect(rect(), m_nWidth, m_nHeight), picture);
    }
    if (!m_strNotLive.isEmpty()) {
        // The shade covers the whole panel, so it dims the background even when no picture was
        // drawn.
        painter.fillRect(rect(), kNotLiveShade);
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_strNotLive);
    }
    painter.setPen(kFrame);
    // Shrinking by one pixel keeps the right and bottom edges of the frame inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
