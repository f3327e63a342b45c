#include <gtest/gtest.h>

#include <QWidget>

#include "editor/anchors.h"

namespace tavok {
namespace {

// A page of 400 x 300 with children placed as the pages place theirs, resized twice.
TEST(Anchors, ChildrenKeepTheirDistancesToTheEdgesTheyFollow) {
    QWidget page;
    page.resize(400, 300);
    const int W = 400, H = 300;
    struct Case {
        const char* name;
        QRect rect;
        int edges;
        QRect at600x500, at250x120;
    } cases[] = {
        {"list", {5, 5, 175, H - 60}, EDGE_LEFT | EDGE_TOP | EDGE_BOTTOM, {5, 5, 175, 440}, {5, 5, 175, 60}},
        {"button", {95, H - 25, 40, 20}, EDGE_LEFT | EDGE_BOTTOM, {95, 475, 40, 20}, {95, 95, 40, 20}},
        {"view", {190, 5, W - 195, H - 10}, EDGE_ALL, {190, 5, 405, 490}, {190, 5, 55, 110}},
        {"corner", {W - 32, H - 16, 16, 16}, EDGE_RIGHT | EDGE_BOTTOM, {568, 484, 16, 16}, {218, 104, 16, 16}},
        {"top bar", {10, 0, W - 20, 16}, EDGE_LEFT | EDGE_RIGHT | EDGE_TOP, {10, 0, 580, 16}, {10, 0, 230, 16}},
        {"fixed", {50, 60, 30, 20}, 0, {50, 60, 30, 20}, {50, 60, 30, 20}},
        {"too big", {190, 5, W - 195, H - 190}, EDGE_ALL, {190, 5, 405, 310}, {190, 5, 55, 0}},
    };
    std::vector<QWidget*> children;
    for (const Case& c : cases) {
        children.push_back(new QWidget(&page));
        Anchor(children.back(), c.rect, c.edges);
        EXPECT_EQ(children.back()->geometry(), c.rect) << c.name;
    }
    page.show();
    page.resize(600, 500);
    for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(children[i]->geometry(), cases[i].at600x500) << cases[i].name;
    page.resize(250, 120);
    for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(children[i]->geometry(), cases[i].at250x120) << cases[i].name;
}

// A page built while its parent is still tiny (so H - 60 is negative) and resized while hidden
// comes right when it is shown, and anchoring a child again replaces its place.
TEST(Anchors, TinyOrHiddenParentsAndAnchoringAgain) {
    QWidget page;
    page.resize(100, 30);
    auto* list = new QWidget(&page);
    Anchor(list, QRect(5, 5, 175, 30 - 60), EDGE_LEFT | EDGE_TOP | EDGE_BOTTOM);
    EXPECT_EQ(list->geometry().height(), 0);
    page.resize(400, 300);
    page.show();
    EXPECT_EQ(list->geometry(), QRect(5, 5, 175, 240));

    page.hide();
    page.resize(400, 400);
    page.show();
    EXPECT_EQ(list->geometry(), QRect(5, 5, 175, 340));

    Anchor(list, QRect(10, 10, 100, 100), EDGE_RIGHT);
    EXPECT_EQ(list->geometry(), QRect(10, 10, 100, 100));
    page.resize(450, 350);
    EXPECT_EQ(list->geometry(), QRect(60, 10, 100, 100));
}

}  // namespace
}  // namespace tavok
