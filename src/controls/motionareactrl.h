#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <array>

// Up to five detection rectangles drawn with the mouse over a live picture.
// It paints only the rectangles: it is meant to lie over the picture (a child
// of the preview, covering it).
//
// Coordinates. Rectangles are kept in panel coordinates: a panel of
// PanelSize() (352 x 240 at first) stretched over the whole widget, so stored
// rectangles keep their place on the picture whatever size the widget has.
// Picture coordinates are panel coordinates scaled to a picture 704 wide and
// PictureHeight() high (480 for NTSC, 576 otherwise), in integer division.
//
// Mouse (nothing while locked):
//  - left press inside a rectangle selects it and drags it; on a handle of
//    the selected rectangle, drags that corner or edge;
//  - left press elsewhere starts a new rectangle in the first empty of the
//    five places (none when all five are drawn), stretched until release;
//  - a rectangle that ends narrower or lower than kMinSize counts as empty;
//  - right button released inside a rectangle empties it and selects the
//    first one left.
// The selected rectangle is framed in green with its handles, the others in red.
//
// Keyboard: drawing is mouse-only. The control takes focus and shows it,
// and its accessible description says so; pages offer the keyboard the
// "Clear" and "Full area" commands.
class CMotionAreaCtrl : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRects = 5;
    static constexpr int kMinSize = 5;
    static constexpr int kPictureWidth = 704;
    static constexpr int kFullAreaInset = 2;
    static constexpr int kHandleSize = 7;  // pixels of the widget
    static constexpr int kTextLength = 24;

    // Right and bottom are the first column and row past the rectangle.
    struct Rect
    {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int Width() const { return right - left; }
        int Height() const { return bottom - top; }
        // Under kMinSize in either direction.
        bool IsEmpty() const { return Width() < kMinSize || Height() < kMinSize; }
        friend bool operator==(const Rect&, const Rect&) = default;
    };

    explicit CMotionAreaCtrl(QWidget* parent = nullptr);
    ~CMotionAreaCtrl() override;

    // The size panel coordinates refer to; rectangles are kept as they are.
    void SetPanelSize(const QSize& size);
    QSize PanelSize() const { return m_PanelSize; }
    // 480 (NTSC) or 576.
    void SetPictureHeight(int height);
    int PictureHeight() const { return m_nPictureHeight; }

    // Rectangles in panel coordinates, corners in order.
    Rect Rectangle(int index) const;
    void SetRectangle(int index, const Rect& rect);
    // In picture coordinates; all 0 when under kMinSize picture units in either direction.
    Rect PictureRectangle(int index) const;

    // The stored text of a rectangle: "" when it has no width or no height,
    // else eight fields of three digits, picture then panel coordinates
    // (left, top, right, bottom each), values above 999 written as 999.
    QString RectText(int index) const;
    // Takes the panel coordinates (the last four fields) of a stored text;
    // a text shorter than 24 characters gives an empty rectangle.
    void SetRectText(int index, const QString& text);

    // -1 when none.
    int SelectedIndex() const { return m_nSelected; }
    void SetSelectedIndex(int index);

    // Empties all five.
    void ClearAll();
    // Unless locked: rectangle 0 becomes the whole panel inset by
    // kFullAreaInset on each side and is selected, the others are emptied.
    void SetFullArea();
    // While locked the mouse edits nothing.
    void SetLocked(bool locked);
    bool IsLocked() const { return m_bLocked; }

    // The widget pixels of a rectangle in panel coordinates.
    QRect ToWidget(const Rect& rect) const;

signals:
    // The operator drew, moved, resized or emptied a rectangle (not sent for
    // changes made through the functions above).
    void rectanglesChanged();
    // The selected rectangle changed, by the mouse or by the functions above.
    void selectionChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum Edge { EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8 };
    enum class Drag { None, Create, Move, Resize };

    QPoint ToPanel(const QPoint& widgetPoint) const;
    // The rectangle whose inside holds the point (the selected one first); -1 for none.
    int RectangleAt(const QPoint& widgetPoint) const;
    // Edges of the selected rectangle's handle at the point; 0 for none.
    int HandleAt(const QPoint& widgetPoint) const;
    void UpdateCursor(const QPoint& widgetPoint);
    void Select(int index);
    int FirstDrawn() const;
    static Rect Ordered(const Rect& rect);

    std::array<Rect, kRects> m_Rects{};
    QSize m_PanelSize{352, 240};
    int m_nPictureHeight = 480;
    int m_nSelected = -1;
    bool m_bLocked = false;

    Drag m_Drag = Drag::None;
    int m_nDragIndex = -1;
    int m_nDragEdges = 0;
    int m_nSelectedBefore = -1;
    QPoint m_PressPoint;  // panel coordinates
    Rect m_RectBefore;  // of the rectangle being dragged, at the press
};
