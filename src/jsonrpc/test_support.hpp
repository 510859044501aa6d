#pragma once
// A stream over fixed bytes for the tests of readers and framings.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "jsonrpc/stream.hpp"

namespace zg::jsonrpc::testing {

// Reads give the bytes in pieces of at most `piece`, so headers and bodies straddle the
// reader's refills, then the end; writes are kept.
class BytesStream final : public Stream {
 public:
  explicit BytesStream(std::string data, std::size_t piece = 7) : data_(std::move(data)), piece_(piece) {}
  Result<std::size_t> Read(char* out, std::size_t size) override {
    std::size_t n = std::min({size, piece_, data_.size() - pos_});
    data_.copy(out, n, pos_);
    pos_ += n;
    return n;
  }
  Result<void> Write(std::string_view data) override {
    writes.emplace_back(data);
    return {};
  }
  Result<void> Close() override { return {}; }
  std::vector<std::string> writes;

 private:
  std::string data_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

}  // namespace zg::jsonrpc::testing
