// main() of every GoogleTest program: runs the tests inside a fresh temporary
// home so that nothing reads or writes the user's real files.
#include <gtest/gtest.h>

#include "CTestHome.h"

int main(int argc, char** argv) {
    CTestHome home;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
