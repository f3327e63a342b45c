#pragma once
#include <memory>
#include <string>
#include <vector>

#include "editor/tab_page.h"
#include "project/sprite.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tavok {

// The index last chosen in "Select Sprite Bitmap Format", preselected the next time.
extern int LastSpriteExportFormat;

// The "Sprites" page: besides the base page's list and view, the selected sprite's hitbox,
// offsets and shift count in seven fields (global units but for the shifts), its hitbox middle
// and game memory, the hitbox editor, Copy and Paste of the hitbox, the protect box, sprites
// loaded from and exported to three bitmap layouts, and the sprite optimisation.
class TSpritesTab : public TMyTab {
    Q_OBJECT
public:
    TSpritesTab();
    ~TSpritesTab() override;

    void CreatePicPanel() override;
    TEntry LoadFile(const std::string& path) override;
    void HandleExport(const TEntry& entry) override;
    TEntry HandleReplace(const TEntry& old) override;
    void UpdateVisualization(int index) override;

    // Items "SPRITE0000", "SPRITE0001", ... in array order, nothing selected.
    virtual void SetSprites(const std::vector<TSpritePtr>& sprites);
    virtual bool HasSprites() const;
    virtual int HasProtectedSprites() const;
    // The items' sprites in list order, the same objects; throws a Message for an item that
    // holds no sprite.
    virtual std::vector<TSpritePtr> GetSprites();
    virtual void UpdateMidX();
    virtual void UpdateMem();
    virtual void Optimize(bool full);
    // The value check of a field that lost the focus: true when source is one of the seven
    // fields. A refused value is shown as refused and the stored one comes back.
    virtual bool LostFocus(QObject* source);

    // Checks and stores what was typed into the fields and not yet checked (the focus has not
    // left the field for another widget of the window). Run before anything reads the sprites.
    // False when a value was refused (its box shown, the stored value back in the field).
    bool CommitPendingEdits();

    QLabel* labelxl = nullptr;
    QLabel* labelyl = nullptr;
    QLabel* labelxh = nullptr;
    QLabel* labelyh = nullptr;
    QLabel* labelxoff = nullptr;
    QLabel* labelyoff = nullptr;
    QLabel* labelshifts = nullptr;
    QLabel* labelmidx = nullptr;
    QLabel* labelmem = nullptr;
    QLineEdit* editxl = nullptr;
    QLineEdit* edityl = nullptr;
    QLineEdit* editxh = nullptr;
    QLineEdit* edityh = nullptr;
    QLineEdit* editxoff = nullptr;
    QLineEdit* edityoff = nullptr;
    QLineEdit* editshifts = nullptr;
    QPushButton* hitboxbtn = nullptr;
    QCheckBox* protectbox = nullptr;
    QPushButton* copyhitboxbtn = nullptr;
    QPushButton* pastehitboxbtn = nullptr;
    // The sprite the fields show; null when none is shown.
    TSpritePtr currentsprite;
    // Holds the copied hitbox (xl, yl, xh, yh only); null until the first Copy.
    TSpritePtr copiedhitbox;

public slots:
    void HitboxClicked();
    void CopyClicked();
    void PasteClicked();
    void ProtectClicked(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TField;
    static const TField kFields[];
    const TField* FieldOf(const QObject* source) const;
    // The check of one field; false when its value was refused.
    bool CheckField(const TField& field);
    void ShowFields(const TSprite* sprite);
    void EnableControls(bool spriteShown);
    TSpritePtr SelectedSprite() const;

    bool fChecking = false;  // a check's message box is open
};

}  // namespace tavok
