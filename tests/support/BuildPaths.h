#pragma once
// Where the tests find what the build made and what the tree holds. The
// paths are compiled into one small file of their own, so that the test
// files themselves compile alike in every clone of the tree and every
// build folder (and so come out of the compiler's cache there).

namespace attractor::testing {

// The command that starts the build's simulator: its path, after the
// emulator's command in a cross build.
const char* simulatorCommand();
// The tree's folder of golden scripts and pictures.
const char* goldenFolder();
// The x87's digests for the software reals' test, recorded in the tree.
const char* softVectorsFile();

}  // namespace attractor::testing
