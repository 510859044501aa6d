// Runs a fuzz target without libFuzzer: every file of the corpus directories given as
// arguments, then a fixed number of inputs from a seeded generator, so the normal test run
// keeps the targets compiling and replays the inputs that once found faults.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void runFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Generated inputs lean towards the bytes parsers care about: controls, escapes, digits,
// brackets and quotes, mixed with arbitrary bytes.
std::vector<std::uint8_t> generate(std::mt19937& rng) {
  static constexpr char interesting[] = "\x1b[]();:\"'\\/{}<>=#-+*.,0123456789\r\n\t \x07\x9b\xc3\xa9\xe2\x82";
  std::size_t length = std::uniform_int_distribution<std::size_t>(0, 512)(rng);
  std::vector<std::uint8_t> out(length);
  for (auto& b : out) {
    if (rng() % 3 == 0) {
      b = static_cast<std::uint8_t>(rng());
    } else {
      b = static_cast<std::uint8_t>(interesting[rng() % (sizeof(interesting) - 1)]);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t files = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    std::filesystem::path dir(argv[i]);
    if (!std::filesystem::is_directory(dir, ec)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
      if (entry.is_regular_file()) {
        runFile(entry.path());
        ++files;
      }
    }
  }
  std::mt19937 rng(20261215);
  constexpr int generated = 3000;
  for (int i = 0; i < generated; ++i) {
    auto input = generate(rng);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("replayed %zu corpus files and %d generated inputs\n", files, generated);
  return 0;
}
