#pragma once

#include <QFont>

// The fonts of the setup pages' grids. Heights are given as the height of a
// text line, the way the recorder's other programs size their fonts: the
// largest size whose line fits.
QFont FontOfLineHeight(const QString& family, QFont::Weight weight, int lineHeight);
// Body cells: "Arial", line height 14, weight 500.
QFont GridCellFont();
// Heading cells: "MS Sans Serif", line height 14, weight 900.
QFont GridHeadingFont();
// A heading row that holds two lines of the heading font, so that a long
// heading goes on two lines where a line of it would be cut.
int GridTwoLineHeadingHeight();
