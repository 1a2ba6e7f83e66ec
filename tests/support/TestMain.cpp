// main() of every GoogleTest program: runs each test inside a fresh temporary
// home, so that nothing reads or writes the user's real files and no test sees
// what an earlier one in the same process left behind.
#include <gtest/gtest.h>

#include <memory>

#include "CTestHome.h"

namespace {

class CFreshHomeListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { m_home = std::make_unique<CTestHome>(); }
    void OnTestEnd(const testing::TestInfo&) override { m_home.reset(); }

private:
    std::unique_ptr<CTestHome> m_home;
};

} // namespace

int main(int argc, char** argv) {
    CTestHome home; // for test discovery and suite-level fixtures
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new CFreshHomeListener);
    return RUN_ALL_TESTS();
}
