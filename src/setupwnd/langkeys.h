#pragma once

class QWidget;

// Captions from the language file, by the language key each widget carries in
// its form as the dynamic property "langKey": the text of labels and buttons,
// the title of group boxes and of the window itself, and the accessible name
// of controls that show no caption of their own (edits, lists, grids, trees).
// Widgets inside another page or dialog are left to it: each captions itself
// when it is made.
void ApplyLangKeys(QWidget* root);
