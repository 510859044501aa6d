#pragma once
// The journal file: what an editor keeps on disk of a document's unsaved text, so that the
// text outlives the editor. It opens with the text as it was when editing began (the base) and
// then grows by appending the changes made since, a frame per batch.
//
// Layout: a first line naming the format, then frames. A frame is its payload's length and
// CRC-32 (four bytes each, little-endian) and the payload; the first frame is the header, each
// later one a batch of changes. A frame is read back whole or not at all: a kill or a power
// cut while one was being appended leaves a tail that does not check out, and the journal then
// reads as it was before that frame.
//
// Numbers in payloads are LEB128 varints (signed ones zig-zag coded); texts are a length and
// their bytes, kept exactly (bytes that are not UTF-8 included).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/position.hpp"
#include "journal/crc32.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"

namespace zg::journal {

// The first line of every journal.
inline constexpr std::string_view Magic = "zarvo-golo journal 1\n";

struct Header {
  std::string Path;     // the file's canonical path; empty for an untitled text
  std::string Project;  // the folder the editor worked in
  FileStamp Stamp;      // the file when editing began: the base is its text
  std::int64_t Started = 0;  // when editing began, nanoseconds since the epoch
  std::int64_t Pid = 0;      // the editor that wrote it, for the curious
};

struct LineEnds {
  bool CRLF = false;
  bool FinalNewline = false;
  bool operator==(const LineEnds&) const = default;
};

// The text between From and To (in the text as it was) replaced by Text, lines joined by "\n".
struct Change {
  buffer::Position From, To;
  std::string Text;
};

// Changes written together, and the line ends of the text they leave.
struct Frame {
  std::int64_t Time = 0;  // when it was written, nanoseconds since the epoch
  std::vector<Change> Changes;
  LineEnds Ends;
};

// The start of a journal: the magic line and the header frame, whose last part is the base.
// The base is written after Head as it is, in pieces if need be, never copied into it: each
// piece goes through Add, and Finish then puts the checksum into Head.
class Start {
 public:
  Start(const Header& header, std::size_t baseSize);
  void Add(std::string_view piece) { crc_ = Crc32(piece, crc_); }
  void Finish();
  const std::string& Head() const { return head_; }

 private:
  std::string head_;
  std::uint32_t crc_;
};

// The start of a journal with base, but for base itself, which follows it.
std::string EncodeStart(const Header& header, std::string_view base);
std::string EncodeFrame(const Frame& frame);

struct Contents {
  journal::Header Header;
  std::string Base;
  std::vector<Frame> Frames;
  std::size_t Whole = 0;  // bytes of the magic line and the complete frames
  std::size_t Torn = 0;   // bytes after them that make no complete frame
};

// Reads a journal's bytes. Fails when they are not a journal (no magic line, or a header that
// does not check out); a damaged or unfinished tail only ends the frames early (Torn).
Result<Contents> Decode(std::string_view bytes);

// The text the journal keeps: the base with every change made, with the line ends last
// recorded — the bytes the file would get if it were saved.
std::string Replay(const Contents& contents);

// When the journal was last written to.
std::int64_t LastWritten(const Contents& contents);

}  // namespace zg::journal
