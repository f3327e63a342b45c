#pragma once
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

namespace tavok {

// A page of type Page as the tabber makes it, current, in a shown window of the main window's
// client size, painted once before a benchmark times it.
template <class Page>
struct TShownPage {
    QWidget window;
    Page page;
    TShownPage() {
        window.resize(885, 550);
        page.CreateGadgets(&window);
        page.UpdateSelection(-1);
        page.Show();
        window.show();
        while (!window.windowHandle()->isExposed()) QCoreApplication::processEvents();
    }
};

}  // namespace tavok
