/*
 * Creates a document around a shared buffer, which must not be null.
 */
#include "workspace/document.hpp"

namespace zg::workspace {

Document::Document(std::uint64_t id, std::shared_ptr<buffer::Buffer> buffer) : id_(id), buffer_(std::move(buffer)) {}

}  // namespace zg::workspace
