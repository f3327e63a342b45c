#include "editor/status_text.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "editor/editor_state.h"
#include "editor/qt_bridge.h"

namespace tavok {
namespace {

const char* const kLabelName = "StatusText";

// The permanent label of the main window's status bar, made on first use; null without one.
QLabel* StatusLabel(bool create) {
    auto* window = qobject_cast<QMainWindow*>(MainWindow);
    if (!window) return nullptr;
    QStatusBar* bar = window->statusBar();
    auto* label = bar->findChild<QLabel*>(kLabelName);
    if (!label && create) {
        label = new QLabel(bar);
        label->setObjectName(kLabelName);
        bar->addPermanentWidget(label, 1);
    }
    return label;
}

}  // namespace

void SetStatusText(const std::string& text) {
    QLabel* label = StatusLabel(true);
    if (!label) return;
    label->setText(ToQString(text));
    label->repaint();
}

std::string StatusText() {
    QLabel* label = StatusLabel(false);
    return label ? FromQString(label->text()) : std::string();
}

}  // namespace tavok
