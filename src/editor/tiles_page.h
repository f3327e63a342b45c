#pragma once
#include <memory>
#include <string>

#include "editor/tab_page.h"

namespace tavok {

class TSet;

// The "Tiles" page: at most four items, "TILE8", "TILE8M", "TILE16" and "TILE16M", each the
// bitmap of that tile set. The item's name, not its place, says which set it is. Add offers
// only the sets that fit a file's size and its masked or unmasked pixels; Replace refuses a
// bitmap that does not fit the set it replaces.
class TTilesTab : public TMyTab {
    Q_OBJECT
public:
    TTilesTab();

    void AcceptFile(const std::string& path) override;
    TEntry HandleReplace(const TEntry& old) override;

    // One item per set that is not null, in the order TILE8, TILE8M, TILE16, TILE16M.
    virtual void SetTiles(TBitmapPtr tile8, TBitmapPtr tile8m, TBitmapPtr tile16, TBitmapPtr tile16m);
    // Each set the bitmap of its item, or null without one; throws a Message for an item of
    // another name. The used-tile records (which 16 x 16 tiles the imported archive stores)
    // belong to the sets SetTiles was given: a 16 x 16 set handed back that is not that set
    // (replaced, added, deleted) drops its record, so an export writes every one of its tiles.
    virtual void GetTiles(TBitmapPtr& tile8, TBitmapPtr& tile8m, TBitmapPtr& tile16, TBitmapPtr& tile16m,
                          std::shared_ptr<TSet>& usedTile16, std::shared_ptr<TSet>& usedTile16m);

private:
    // The index of the first item of that name, -1 for none.
    int FindItem(const std::string& name) const;

    std::weak_ptr<TBitmap> fGivenTile16, fGivenTile16M;
};

}  // namespace tavok
