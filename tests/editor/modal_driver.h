#pragma once
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

namespace tavok::testing {

// Acts on the modal dialog that the next call opens, from inside its own event loop. The act
// must end the dialog; one it leaves open fails the test and is rejected, so nothing hangs.
inline void WhenModal(std::function<void(QDialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog is open";
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* open = qobject_cast<QDialog*>(window); open && open->isVisible()) open->reject();
            return;
        }
        act(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            dialog->reject();
        }
    });
}

}  // namespace tavok::testing
