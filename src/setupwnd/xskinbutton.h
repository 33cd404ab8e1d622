#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <array>
#include <cstdint>

// A push button drawn from skin images, with an "on" state that its owner
// sets (pages flip it themselves in their click handlers; a click only emits
// clicked()).
//
// SetSkinInfo(imageSet, imageName, style, caption, maskKey, normal, over,
//             down, disabled, mask):
//  - imageSet, imageName: optional images of this one button, looked up below
//    the base folder as "GUI/<imageSet>/<imageName>_Normal.bmp" (and _Over,
//    _Down, _Disabled, _Mask). Each file found replaces the shared image of
//    that state; with either text empty only the shared images are used. Both
//    texts must be single file-name parts (no separators, not "." or "..").
//  - style: names the group of buttons this one belongs to ("ConfigCam",
//    "CommonDisplay", "GroupPre"); it becomes the button's objectName so a
//    panel or a style sheet can address the group.
//  - caption: the text drawn centred on the button (also its accessible name).
//  - maskKey: a 0x00BBGGRR colour; pixels of the mask image in exactly this
//    colour are transparent, every other mask pixel is opaque. The pages pass
//    0xFFFFFF, so a mask is black where the face shows and white where the page
//    shows through (rounded corners).
//  - normal, over, down, disabled, mask: the shared face images. Any of them
//    may be empty: over and disabled then use the normal image, and a missing
//    normal or down image is replaced by a flat drawn face, so a missing skin
//    never leaves an empty button.
//
// Faces are stretched to the button with fixed corners (nine-slice: a third
// of the image's smaller side on each edge), so rounded corners stay round.
// The caption is white on a dark face and black on a light one, chosen per
// state from the face's brightness; a disabled button dims its caption.
class CxSkinButton : public QAbstractButton
{
    Q_OBJECT

public:
    // The face being drawn, in order of precedence: disabled, then down
    // (pressed or on), then over (mouse over it), else normal.
    enum DrawMode { DrawNormal = 0, DrawOver = 1, DrawDown = 2, DrawDisabled = 3 };

    explicit CxSkinButton(QWidget* parent = nullptr);
    ~CxSkinButton() override;

    void SetSkinInfo(const QString& imageSet, const QString& imageName, const QString& style,
                     const QString& caption, uint32_t maskKey, const QImage& normal, const QImage& over,
                     const QImage& down, const QImage& disabled, const QImage& mask);

    // The "on" state (non-zero: on).
    int GetEnable() const { return m_bOn ? 1 : 0; }
    // Sets the "on" state and repaints.
    void SetEnableBtn(int on);
    // Enables (non-zero) or disables the button.
    void SetEnable(int enable);
    // The face drawn now (DrawMode).
    int GetDrawMode() const;

    QSize sizeHint() const override;

    // Base folder (ends with '/'), set before SetSkinInfo so the button can
    // find its own images.
    QString m_strBaseDir;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Face
    {
        QPixmap pixmap;   // null: draw the flat face
        QColor mean;      // average visible colour
        QColor caption;
    };

    void DrawFlatFace(QPainter& painter, int mode) const;
    static QColor FlatColor(int mode);

    std::array<Face, 4> m_faces;
    QSize m_imageSize;
    bool m_bOn = false;
    bool m_bOver = false;
};
