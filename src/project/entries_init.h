#pragma once

namespace tavok {

// One-time initialisation of the graphics project and every module below it.
void InitGraphicsDataFile();

}  // namespace tavok
