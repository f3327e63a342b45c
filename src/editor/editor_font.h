#pragma once

namespace tavok {

// Makes the application font, which every window of the editor uses, the system's own family at
// the size that the fixed control rectangles of the pages and dialogs were laid out for (wider
// default sizes cut captions such as "protect" short).
void UseEditorFont();

}  // namespace tavok
