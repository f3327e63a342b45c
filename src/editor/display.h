#pragma once

namespace tavok {

// Whether the program can open windows here: the display Qt would use (QT_QPA_PLATFORM, else X11
// through DISPLAY or Wayland through WAYLAND_DISPLAY) answers. Asked without Qt, which ends the
// program when its display is missing; the offscreen and minimal platforms count as none.
bool HasUsableDisplay();

}  // namespace tavok
