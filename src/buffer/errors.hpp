#pragma once
// Errors of the buffer that callers test for with zg::Is.

#include "platform/error.hpp"

namespace zg::buffer {

// Saving or reloading a buffer that has never had a file name.
extern const Error ErrNoPath;
// Reloading a buffer with unsaved changes, which would be lost.
extern const Error ErrModified;

}  // namespace zg::buffer
