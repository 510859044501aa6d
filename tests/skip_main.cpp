// The main of the test programs whose tests skip when an outside peer is missing: it exits
// with skipReturnCode when every test that ran passed but some were skipped, so that CTest
// shows the program as skipped rather than passed (the CMake registration names the code).

#include <gtest/gtest.h>

namespace {

constexpr int skipReturnCode = 77;

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (RUN_ALL_TESTS() != 0) return 1;
  return ::testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? skipReturnCode : 0;
}
