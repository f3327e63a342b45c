#pragma once
#include <QRect>
#include <QSize>

class QWidget;

namespace tavok {

// The parent edges a child follows. A followed edge keeps its distance to the same edge of the
// parent whenever the parent is resized: following both edges of an axis stretches the child
// along it, following one moves it with that edge at a fixed size, following neither keeps it in
// place.
enum TAnchorEdge : int {
    EDGE_LEFT = 1,
    EDGE_TOP = 2,
    EDGE_RIGHT = 4,
    EDGE_BOTTOM = 8,
    EDGE_ALL = EDGE_LEFT | EDGE_TOP | EDGE_RIGHT | EDGE_BOTTOM,
};

// The child's rectangle in a parent of the given size, when rect was its place in a parent of
// the size base. Sizes that would fall below zero are kept as they are computed.
QRect AnchoredRect(const QRect& rect, QSize base, QSize size, int edges);

// Places child at rect, given for its parent's current size (a width of "parent width minus n"
// is written parent->width() - n), and keeps it there on every later resize of the parent, with
// the edges it follows. Anchoring a child again replaces its rectangle and edges.
void Anchor(QWidget* child, const QRect& rect, int edges);

}  // namespace tavok
