#pragma once
#include <string>
#include <vector>

#include <QObject>
#include <QWidget>

class QTabBar;

namespace tavok {

class TMyTab;
class TFontTab;
class TSpritesTab;
class TTilesTab;
class TExternsTab;

// A tab strip over a framed client area. The pages are children of the client area; which of
// them shows is the business of whoever owns them, not of the strip.
class TTabberGadget : public QWidget {
    Q_OBJECT
public:
    // At rect in parent, following all four edges.
    TTabberGadget(const std::vector<QString>& tabTexts, const QRect& rect, QWidget* parent);

    QTabBar* const bar;
    QWidget* const client;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The six pages of the main window in one tab strip: the only way to the pages for the window
// and its commands.
class TMyTabber : public QObject {
    Q_OBJECT
public:
    // Fills the client area of window with the tab strip and the six pages, page 0 shown.
    virtual void CreateTabs(QWidget* window);
    // Hands the file to the current page; nothing while no page is current.
    virtual void AcceptFile(const std::string& path);
    // Hides the current page and shows the one at index; the strip's own selection stays.
    virtual void SelectTab(int index);

    TTabberGadget* tabber = nullptr;
    std::vector<TMyTab*> tabs;
    int curtab = 0;
    TFontTab* FontTab = nullptr;
    TMyTab* PicTab = nullptr;
    TMyTab* PicMTab = nullptr;
    TSpritesTab* SpriteTab = nullptr;
    TTilesTab* TilesTab = nullptr;
    TExternsTab* ExternsTab = nullptr;

private:
    // The page at index, or null outside the pages.
    TMyTab* Page(int index) const;
};

}  // namespace tavok
