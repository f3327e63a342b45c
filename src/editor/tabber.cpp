/*
 * Builds the editor's tab strip with its six pages and switches between them. The strip reports a
 * change of tab to SelectTab, which hides the page at curtab, stores the new index and shows the
 * page there; AcceptFile passes files to that same page. One index links tab texts, pages and
 * curtab, so CreateTabs has to run before a page can be reached.
 */
#include "editor/tabber.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

#include "editor/anchors.h"
#include "editor/externs_page.h"
#include "editor/fonts_page.h"
#include "editor/image_panel.h"
#include "editor/sprites_page.h"
#include "editor/tab_page.h"
#include "editor/tiles_page.h"

namespace tavok {

namespace {

// A text's place here is its page's index in tabs, so both lists must keep the same order.
const std::vector<QString> kTabTexts = {"Fonts", "Pics", "Masked Pics", "Sprites", "Tiles", "Externs"};
constexpr double kExternsZoom = 1.0;

int FrameWidth(const QWidget& widget) { return widget.style()->pixelMetric(QStyle::PM_DefaultFrameWidth); }

}  // namespace

TTabberGadget::TTabberGadget(const std::vector<QString>& tabTexts, const QRect& rect, QWidget* parent)
    : QWidget(parent), bar(new QTabBar(this)), client(new QWidget(this)) {
    Anchor(this, rect, EDGE_ALL);
    for (const QString& text : tabTexts) bar->addTab(text);
    bar->setDrawBase(false);
    const int barHeight = bar->sizeHint().height(), frame = FrameWidth(*this);
    Anchor(bar, QRect(0, 0, width(), barHeight), EDGE_LEFT | EDGE_TOP | EDGE_RIGHT);
    // Leaves room for the frame that paintEvent draws around client: at 200 x 100 with a bar 20
    // high and a frame of 2, client is 196 x 76 at (2, 22).
    Anchor(client, QRect(frame, barHeight + frame, width() - 2 * frame, height() - barHeight - 2 * frame), EDGE_ALL);
}

void TTabberGadget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    const int width = FrameWidth(*this);
    frame.rect = client->geometry().adjusted(-width, -width, width, width);
    frame.lineWidth = width;
    frame.shape = bar->shape();
    frame.tabBarSize = bar->size();
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

void TMyTabber::CreateTabs(QWidget* window) {
    // No page is current yet, so SelectTab(0) below has nothing to hide.
    curtab = -1;
    tabber = new TTabberGadget(kTabTexts, QRect(5, 5, window->width() - 10, window->height() - 10), window);

    FontTab = new TFontTab;
    PicTab = new TMyTab;
    PicMTab = new TMaskedTab;
    SpriteTab = new TSpritesTab;
    TilesTab = new TTilesTab;
    ExternsTab = new TExternsTab;
    tabs = {FontTab, PicTab, PicMTab, SpriteTab, TilesTab, ExternsTab};
    for (TMyTab* page : tabs) {
        page->setParent(this);
        page->CreateGadgets(tabber->client);
        page->UpdateSelection(-1);
        page->Hide();
    }
    if (ExternsTab->picpanel) ExternsTab->picpanel->SetZoom(kExternsZoom);
    // Connected only after the tabs and pages exist, so no signal from adding tabs reaches
    // SelectTab early; page 0 is therefore shown by an explicit call.
    connect(tabber->bar, &QTabBar::currentChanged, this, &TMyTabber::SelectTab);
    SelectTab(0);
}

void TMyTabber::AcceptFile(const std::string& path) {
    if (TMyTab* page = Page(curtab)) page->AcceptFile(path);
}

void TMyTabber::SelectTab(int index) {
    if (TMyTab* page = Page(curtab)) page->Hide();
    curtab = index;
    if (TMyTab* page = Page(curtab)) page->Show();
}

TMyTab* TMyTabber::Page(int index) const {
    return index >= 0 && index < int(tabs.size()) ? tabs[size_t(index)] : nullptr;
}

}  // namespace tavok
