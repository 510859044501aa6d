// Random scripts of buffer operations (edits, moves, selections, undo, redo, searches) checked
// against a plain model after every operation; any difference aborts with its description.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "buffer/reference_model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto difference = zg::buffer::test::RunEditScript({data, size}, 500);
  if (difference) {
    std::fprintf(stderr, "buffer differs from the model: %s\n", difference->c_str());
    std::abort();
  }
  return 0;
}
