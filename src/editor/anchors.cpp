#include "editor/anchors.h"

#include <algorithm>

#include <QEvent>
#include <QWidget>

namespace tavok {
namespace {

// One child's place, kept by watching its parent's resize events. It lives as a child of the
// anchored widget, so it goes when that widget goes.
class TAnchor : public QObject {
    Q_OBJECT
public:
    explicit TAnchor(QWidget* child) : QObject(child), fChild(child) {
        child->parentWidget()->installEventFilter(this);
    }

    void Set(const QRect& rect, int edges) {
        fRect = rect;
        fEdges = edges;
        fBase = fChild->parentWidget()->size();
        Place();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == fChild->parentWidget() && event->type() == QEvent::Resize) Place();
        return false;
    }

private:
    void Place() {
        QRect r = AnchoredRect(fRect, fBase, fChild->parentWidget()->size(), fEdges);
        fChild->setGeometry(r.x(), r.y(), std::max(r.width(), 0), std::max(r.height(), 0));
    }

    QWidget* fChild;
    QRect fRect;
    QSize fBase;
    int fEdges = 0;
};

// The start and length along one axis after the parent grew by delta.
void FollowAxis(int& start, int& length, int delta, bool nearEdge, bool farEdge) {
    if (nearEdge && farEdge) length += delta;
    else if (farEdge) start += delta;
}

}  // namespace

QRect AnchoredRect(const QRect& rect, QSize base, QSize size, int edges) {
    int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    FollowAxis(x, w, size.width() - base.width(), edges & EDGE_LEFT, edges & EDGE_RIGHT);
    FollowAxis(y, h, size.height() - base.height(), edges & EDGE_TOP, edges & EDGE_BOTTOM);
    return QRect(x, y, w, h);
}

void Anchor(QWidget* child, const QRect& rect, int edges) {
    auto* anchor = child->findChild<TAnchor*>(QString(), Qt::FindDirectChildrenOnly);
    if (!anchor) anchor = new TAnchor(child);
    anchor->Set(rect, edges);
}

}  // namespace tavok

#include "anchors.moc"
