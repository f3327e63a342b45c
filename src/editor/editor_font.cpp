/*
 * Takes the application's current font, changes only its size, to 8 points, and installs it
 * application-wide.
 */
#include "editor/editor_font.h"

#include <QApplication>
#include <QFont>

namespace tavok {

namespace {

constexpr int kEditorFontPoints = 8;

}  // namespace

void UseEditorFont() {
    QFont font = QApplication::font();
    font.setPointSize(kEditorFontPoints);
    QApplication::setFont(font);
}

}  // namespace tavok
