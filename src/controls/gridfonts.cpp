/*
 * Chooses fonts by the height of a text line: FontOfLineHeight tries pixel sizes from the line
 * height downwards and keeps the first whose line fits, and the grid font getters build on it.
 */
#include "controls/gridfonts.h"

#include <QFontMetrics>

QFont FontOfLineHeight(const QString& family, QFont::Weight weight, int lineHeight)
{
    QFont font(family);
    font.setWeight(weight);
    // Never goes below 7 pixels: if no size fits, the font keeps 7, and a line height of 6 or less
    // leaves the family's default size.
    for (int pixels = lineHeight; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= lineHeight)
            break;
    }
    return font;
}

QFont GridCellFont()
{
    return FontOfLineHeight(QStringLiteral("Arial"), QFont::Medium, 14);
}

QFont GridHeadingFont()
{
    return FontOfLineHeight(QStringLiteral("MS Sans Serif"), QFont::Black, 14);
}

int GridTwoLineHeadingHeight()
{
    // The lines and the margins the heading cells keep.
    return 2 * QFontMetrics(GridHeadingFont()).lineSpacing() + 4;
}
