/*
 * Defines the shared error objects that callers of the buffer test for.
 */
#include "buffer/errors.hpp"

namespace zg::buffer {

const Error ErrNoPath = Error::Identity("buffer: no file name; use SaveAs");
const Error ErrModified = Error::Identity("buffer: unsaved changes; will not reload");

}  // namespace zg::buffer
