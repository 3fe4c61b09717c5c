#include <gtest/gtest.h>

#include <cstdlib>

#include "GuardedApplication.h"

int main(int argc, char** argv) {
  // GUI tests never need a display: they run on Qt's offscreen platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  GuardedApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
