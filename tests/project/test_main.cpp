// The graphics project's test program, started as the program starts: with the image loaders in their order.
#include "support/image_loaders_main.h"

int main(int argc, char** argv) { return tavok::testing::RunTestsWithImageLoaders(argc, argv); }
