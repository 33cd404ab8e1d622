/*
 * Builds one face per button state (normal, over, down, disabled) from the shared images and any
 * per-button files, and paints the face that matches the button's state with the caption on top.
 * SetSkinInfo decides the images, applies the mask and works out each face's mean colour and
 * caption ink once; paintEvent only reads that stored result. GetDrawMode picks the face from the
 * enabled state, the pressed or "on" state set by SetEnableBtn, and the hover flag kept by
 * enterEvent and leaveEvent. A state without an image falls back to a flat rounded face whose
 * colours come from FlatColor.
 */
#include "setupwnd/xskinbutton.h"

#include "controls/colorref.h"

#include <qdrawutil.h>
#include <QEnterEvent>
#include <QFileInfo>
#include <QPainter>

namespace {

// Indexed like the images array in SetSkinInfo: entries 0 to 3 match the DrawMode values, and
// entry 4 is the mask.
const char* const kStateFiles[] = {"Normal", "Over", "Down", "Disabled", "Mask"};

// Only a single file-name part may come from the caller into a path.
bool IsPlainName(const QString& part)
{
    // Rejects empty parts, "." and "..", and any separator, so the built path stays inside the GUI
    // folder.
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")
           && !part.contains(u'/') && !part.contains(u'\\');
}

// The face with the mask applied: mask pixels in the key colour become
// transparent. A mask of another size is stretched over the face.
QImage ApplyMask(const QImage& face, const QImage& mask, QRgb key)
{
    // ARGB32 gives every pixel an alpha channel that masking can clear; with no mask the face is
    // returned fully opaque.
    QImage out = face.convertToFormat(QImage::Format_ARGB32);
    if (mask.isNull())
        return out;
    // The mask is stretched without keeping its aspect ratio, then read as 32-bit RGB so each scan
    // line can be walked as QRgb.
    const QImage m = (mask.size() == face.size() ? mask : mask.scaled(face.size()))
                         .convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        const QRgb* src = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Only the RGB bits are compared and the mask's own alpha is ignored; with key white,
            // each white mask pixel makes the face pixel fully transparent (0).
            if ((src[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                dst[x] = 0;
        }
    }
    return out;
}

// The mean colour of the visible pixels.
QColor MeanColor(const QImage& face)
{
    // 64-bit sums, so even very large images cannot overflow the totals.
    qint64 r = 0, g = 0, b = 0, count = 0;
    for (int y = 0; y < face.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(face.constScanLine(y));
        for (int x = 0; x < face.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            r += qRed(line[x]);
            g += qGreen(line[x]);
            b += qBlue(line[x]);
            ++count;
        }
    }
    // With nothing visible the mean is black, which gives a white caption.
    if (count == 0)
        return QColor(Qt::black);
    return QColor(int(r / count), int(g / count), int(b / count));
}

// White on dark faces, black on light ones.
QColor CaptionOn(const QColor& face)
{
    // Uses qGray's weighted level. Flat normal (69,74,82) gives 73, below 150, so white; flat
    // disabled (180,183,188) gives 182, so black.
    return qGray(face.rgb()) < 150 ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace

CxSkinButton::CxSkinButton(QWidget* parent)
    : QAbstractButton(parent)
{
    // Until SetSkinInfo runs, every face is flat, yet each already has a caption colour.
    for (int mode = DrawNormal; mode <= DrawDisabled; ++mode) {
        m_faces[mode].mean = FlatColor(mode);
        m_faces[mode].caption = CaptionOn(m_faces[mode].mean);
    }
}

CxSkinButton::~CxSkinButton() = default;

void CxSkinButton::SetSkinInfo(const QString& imageSet, const QString& imageName, const QString& style,
                               const QString& caption, uint32_t maskKey, const QImage& normal,
                               const QImage& over, const QImage& down, const QImage& disabled,
                               const QImage& mask)
{
    std::array<QImage, 5> images = {normal, over, down, disabled, mask};
    // Built before the name check but only used once both names pass it.
    const QString setDir = m_strBaseDir + QStringLiteral("GUI/") + imageSet;
    // Most skins have no images of their own: one look at the folder spares
    // five failed opens per button.
    if (IsPlainName(imageSet) && IsPlainName(imageName) && QFileInfo(setDir).isDir()) {
        const QString stem = setDir + u'/' + imageName + u'_';
        for (size_t i = 0; i < images.size(); ++i) {
            const QImage own(stem + QLatin1String(kStateFiles[i]) + QStringLiteral(".bmp"));
            // A per-button file replaces the shared image only when it loads; this includes the
            // mask.
            if (!own.isNull())
                images[i] = own;
        }
    }
    // These fallbacks run after the per-button lookup, so a button's own Normal file also stands
    // in for a missing Over or Disabled.
    if (images[DrawOver].isNull())
        images[DrawOver] = images[DrawNormal];
    if (images[DrawDisabled].isNull())
        images[DrawDisabled] = images[DrawNormal];

    const QRgb key = ColorFromRef(maskKey).rgb();
    // Reset so a later skin without images does not keep the old size in sizeHint.
    m_imageSize = QSize();
    for (int mode = DrawNormal; mode <= DrawDisabled; ++mode) {
        Face& face = m_faces[mode];
        if (images[mode].isNull()) {
            face.pixmap = QPixmap();
            face.mean = FlatColor(mode);
        } else {
            // The same mask applies to all four faces.
            const QImage masked = ApplyMask(images[mode], images[4], key);
            face.pixmap = QPixmap::fromImage(masked);
            face.mean = MeanColor(masked);
            // The size comes from the first face with an image, in mode order.
            if (!m_imageSize.isValid())
                m_imageSize = masked.size();
        }
        face.caption = CaptionOn(face.mean);
    }

    setObjectName(style);
    setText(caption);
    setAccessibleName(caption);
    updateGeometry();
    update();
}

void CxSkinButton::SetEnableBtn(int on)
{
    m_bOn = on != 0;
    update();
}

void CxSkinButton::SetEnable(int enable)
{
    setEnabled(enable != 0);
}

int CxSkinButton::GetDrawMode() const
{
    if (!isEnabled())
        return DrawDisabled;
    // A button that is on shows the down face without being pressed, but being disabled takes
    // precedence.
    if (isDown() || m_bOn)
        return DrawDown;
    if (m_bOver)
        return DrawOver;
    return DrawNormal;
}

QSize CxSkinButton::sizeHint() const
{
    // "M" gives an empty caption a height. A 40x16 caption gives 56x24, then grows to the image
    // size if that is larger.
    const QSize textSize = fontMetrics().size(Qt::TextSingleLine, text().isEmpty() ? QStringLiteral("M") : text());
    QSize hint(textSize.width() + 16, qMax(24, textSize.height() + 8));
    if (m_imageSize.isValid())
        hint = hint.expandedTo(m_imageSize);
    return hint;
}

QColor CxSkinButton::FlatColor(int mode)
{
    switch (mode) {
    case DrawOver: return QColor(0x5C, 0x66, 0x73);
    case DrawDown: return QColor(0x1F, 0x7A, 0xE0);
    case DrawDisabled: return QColor(0xB4, 0xB7, 0xBC);
    default: return QColor(0x45, 0x4A, 0x52);
    }
}

void CxSkinButton::DrawFlatFace(QPainter& painter, int mode) const
{
    const QColor fill = FlatColor(mode);
    const QColor edge = mode == DrawOver ? QColor(0x4D, 0xA3, 0xFF) : fill.darker(140);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    // The half-pixel inset keeps the 1-pixel antialiased edge inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.restore();
}

void CxSkinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int mode = GetDrawMode();
    const Face& face = m_faces[mode];

    if (face.pixmap.isNull()) {
        DrawFlatFace(painter, mode);
    } else {
        // Fixed corners, stretched edges and centre.
        const int corner = qMin(face.pixmap.width(), face.pixmap.height()) / 3;
        // Limited to half of the button's smaller side so opposite corners cannot overlap. A
        // 16-high button draws 8-pixel corners while still reading the source's 10-pixel slices.
        const int fit = qMin(corner, qMin(width(), height()) / 2);
        const QMargins margins(fit, fit, fit, fit);
        qDrawBorderPixmap(&painter, rect(), margins, face.pixmap,
                          face.pixmap.rect(), QMargins(corner, corner, corner, corner));
    }

    QColor ink = face.caption;
    if (mode == DrawDisabled) {
        // Halfway to the face so the caption reads as unavailable.
        ink = QColor((ink.red() + face.mean.red()) / 2, (ink.green() + face.mean.green()) / 2,
                     (ink.blue() + face.mean.blue()) / 2);
    }
    painter.setPen(ink);
    painter.setFont(font());
    // 3 pixels on each side; a caption too long for that width is cut with an ellipsis at the
    // right.
    const QRect textRect = rect().adjusted(3, 0, -3, 0);
    painter.drawText(textRect, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

void CxSkinButton::enterEvent(QEnterEvent* event)
{
    m_bOver = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CxSkinButton::leaveEvent(QEvent* event)
{
    m_bOver = false;
    update();
    QAbstractButton::leaveEvent(event);
}
