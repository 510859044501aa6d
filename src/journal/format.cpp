/*
 * Turns journal headers and change batches into checksummed frames and back, and rebuilds the text
 * from them. Writing goes through the put functions into a payload, which then gets its length and
 * checksum in front. Decode takes frames off the front of the bytes with nextPayload and reads
 * each field through Reader, in exactly the order in which Start and EncodeFrame wrote it, so a
 * change to one side needs the same change on the other. Replay then applies the decoded batches
 * to the base.
 */
#include "journal/format.hpp"

#include <climits>

#include "buffer/buffer.hpp"
#include "journal/crc32.hpp"

namespace zg::journal {

namespace {

constexpr char headerKind = 'H';
constexpr char changesKind = 'C';
// Four bytes of length and four of checksum before every payload.
constexpr std::size_t frameOverhead = 8;
// No payload is larger than a buffer can be.
constexpr std::uint64_t maxPayload = INT_MAX;

// Seven bits a byte, lowest first, with the top bit set on all but the last: 300 becomes AC 02.
void putVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// Zig-zag coding moves the sign to the lowest bit, so small negative numbers stay short: 0, -1, 1,
// -2 become 0, 1, 2, 3. The right shift gives all ones for a negative v, which flips the other
// bits.
void putSigned(std::string& out, std::int64_t v) {
  putVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

void putText(std::string& out, std::string_view text) {
  putVarint(out, text.size());
  out += text;
}

void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string frame(const std::string& payload) {
  std::string out;
  out.reserve(payload.size() + frameOverhead);
  putU32(out, static_cast<std::uint32_t>(payload.size()));
  putU32(out, Crc32(payload));
  out += payload;
  return out;
}

// Reads a payload front to back; any read past its end or out of range fails it for good.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  bool Ok() const { return ok_; }
  bool AtEnd() const { return data_.empty(); }
  std::size_t Left() const { return data_.size(); }

  // AC 02 reads as 0x2C + (2 << 7) = 300. Data that runs out, or ten bytes with no last one among
  // them, marks the reader failed and yields 0.
  std::uint64_t Varint() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (data_.empty()) break;
      auto b = static_cast<unsigned char>(data_.front());
      data_.remove_prefix(1);
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return v;
    }
    ok_ = false;
    return 0;
  }
  std::int64_t Signed() {
    std::uint64_t v = Varint();
    // Undoes putSigned: the lowest bit becomes a mask of all zeros or all ones. For 5 that is 2
    // with every bit flipped, or -3.
    return static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1));
  }
  int Int() {
    std::uint64_t v = Varint();
    if (v > INT_MAX) ok_ = false;
    return ok_ ? static_cast<int>(v) : 0;
  }
  char Byte() {
    if (data_.empty()) {
      ok_ = false;
      return 0;
    }
    char c = data_.front();
    data_.remove_prefix(1);
    return c;
  }
  std::string Text() {
    std::uint64_t n = Varint();
    // The length is checked against what is left before anything is copied, so a damaged length
    // cannot ask for a huge string.
    if (!ok_ || n > data_.size()) {
      ok_ = false;
      return {};
    }
    std::string out(data_.substr(0, n));
    data_.remove_prefix(n);
    return out;
  }

 private:
  std::string_view data_;
  bool ok_ = true;
};

std::uint32_t getU32(std::string_view b) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])) << (8 * i);
  return v;
}

// The next frame's payload from the front of rest, which it then leaves; nothing when rest
// holds no complete frame that checks out.
std::optional<std::string_view> nextPayload(std::string_view& rest) {
  if (rest.size() < frameOverhead) return std::nullopt;
  std::uint64_t size = getU32(rest);
  // The subtraction cannot wrap, because at least frameOverhead bytes were found above.
  if (size > maxPayload || size > rest.size() - frameOverhead) return std::nullopt;
  std::string_view payload = rest.substr(frameOverhead, size);
  if (Crc32(payload) != getU32(rest.substr(4))) return std::nullopt;
  // Only a frame that passed every check is taken off; on the failing paths rest stays as it was.
  rest.remove_prefix(frameOverhead + size);
  return payload;
}

// Reads may go on after one has failed, since Reader remembers the failure. The check at the end
// therefore covers all fields at once, and also refuses leftover bytes and unknown bits in the
// last byte.
std::optional<Frame> decodeChanges(std::string_view payload) {
  Reader r(payload);
  if (r.Byte() != changesKind) return std::nullopt;
  Frame f;
  f.Time = r.Signed();
  std::uint64_t count = r.Varint();
  // Each change takes five bytes at least: no count can promise more than the payload holds.
  if (!r.Ok() || count > r.Left() / 5) return std::nullopt;
  // The check above bounds this allocation by the payload: with 12 bytes left, a count above 2 is
  // refused.
  f.Changes.reserve(count);
  for (std::uint64_t i = 0; i < count && r.Ok(); ++i) {
    Change c;
    c.From.Line = r.Int();
    c.From.Col = r.Int();
    c.To.Line = r.Int();
    c.To.Col = r.Int();
    c.Text = r.Text();
    f.Changes.push_back(std::move(c));
  }
  char ends = r.Byte();
  f.Ends = LineEnds{(ends & 1) != 0, (ends & 2) != 0};
  if (!r.Ok() || !r.AtEnd() || (ends & ~3) != 0) return std::nullopt;
  return f;
}

}  // namespace

Start::Start(const Header& h, std::size_t baseSize) {
  std::string p;
  p += headerKind;
  putText(p, h.Path);
  putText(p, h.Project);
  p += static_cast<char>(h.Stamp.exists ? 1 : 0);
  putSigned(p, h.Stamp.size);
  putSigned(p, h.Stamp.modTimeNs);
  putSigned(p, h.Stamp.changeTimeNs);
  putVarint(p, h.Stamp.inode);
  putVarint(p, h.Stamp.device);
  putSigned(p, h.Started);
  putSigned(p, h.Pid);
  // The base's length ends the head, so that the base bytes following it read back as an ordinary
  // text field.
  putVarint(p, baseSize);
  head_ = Magic;
  // The frame's length counts the base too, although the base is not in head_.
  putU32(head_, static_cast<std::uint32_t>(p.size() + baseSize));
  putU32(head_, 0);  // the checksum, once the base has been through Add
  head_ += p;
  // The checksum starts with the header fields, and Add carries it on over the base. The pieces
  // must therefore come in file order, and all of them before Finish.
  crc_ = Crc32(p);
}

void Start::Finish() {
  std::string crc;
  putU32(crc, crc_);
  // The checksum lies after the magic line and the four length bytes. Four bytes replace four, so
  // nothing behind them moves.
  head_.replace(Magic.size() + 4, 4, crc);
}

std::string EncodeStart(const Header& h, std::string_view base) {
  Start start(h, base.size());
  start.Add(base);
  start.Finish();
  return start.Head();
}

std::string EncodeFrame(const Frame& f) {
  std::string p;
  p += changesKind;
  putSigned(p, f.Time);
  putVarint(p, f.Changes.size());
  for (const auto& c : f.Changes) {
    putVarint(p, static_cast<std::uint64_t>(c.From.Line));
    putVarint(p, static_cast<std::uint64_t>(c.From.Col));
    putVarint(p, static_cast<std::uint64_t>(c.To.Line));
    putVarint(p, static_cast<std::uint64_t>(c.To.Col));
    putText(p, c.Text);
  }
  p += static_cast<char>((f.Ends.CRLF ? 1 : 0) | (f.Ends.FinalNewline ? 2 : 0));
  return frame(p);
}

Result<Contents> Decode(std::string_view bytes) {
  if (!bytes.starts_with(Magic)) return Fail(Error("not a journal"));
  std::string_view rest = bytes.substr(Magic.size());
  auto header = nextPayload(rest);
  if (!header) return Fail(Error("journal: the header is damaged"));
  Reader r(*header);
  Contents c;
  Header& h = c.Header;
  bool kind = r.Byte() == headerKind;
  h.Path = r.Text();
  h.Project = r.Text();
  h.Stamp.exists = r.Byte() != 0;
  h.Stamp.size = r.Signed();
  h.Stamp.modTimeNs = r.Signed();
  h.Stamp.changeTimeNs = r.Signed();
  h.Stamp.inode = r.Varint();
  h.Stamp.device = r.Varint();
  h.Started = r.Signed();
  h.Pid = r.Signed();
  c.Base = r.Text();
  if (!kind || !r.Ok() || !r.AtEnd()) return Fail(Error("journal: the header is damaged"));
  while (true) {
    std::string_view before = rest;
    auto payload = nextPayload(rest);
    if (!payload) break;
    auto f = decodeChanges(*payload);
    if (!f) {
      // The frame's checksum was right but its content was not, and nextPayload has already
      // stepped past it. Going back counts it as part of the torn tail.
      rest = before;
      break;
    }
    c.Frames.push_back(std::move(*f));
  }
  c.Whole = bytes.size() - rest.size();
  c.Torn = rest.size();
  return c;
}

// Changes must be applied in the order recorded, as each one's positions refer to the text left by
// those before it. The buffer's lines are joined here with the line ends of the last frame, or
// with the base's own when there are no frames.
std::string Replay(const Contents& c) {
  buffer::Buffer b;
  b.SetText(c.Base);
  LineEnds ends{b.CRLF(), b.FinalNewline()};
  for (const auto& f : c.Frames) {
    for (const auto& change : f.Changes) b.ReplaceRange(change.From, change.To, change.Text);
    ends = f.Ends;
  }
  std::string_view eol = ends.CRLF ? "\r\n" : "\n";
  std::string out;
  for (int i = 0; i < b.LineCount(); ++i) {
    // The separator goes between lines only; whether one follows the last line is decided by
    // FinalNewline below.
    if (i) out += eol;
    out += b.Line(i);
  }
  if (ends.FinalNewline) out += eol;
  return out;
}

std::int64_t LastWritten(const Contents& c) {
  return c.Frames.empty() ? c.Header.Started : c.Frames.back().Time;
}

}  // namespace zg::journal
