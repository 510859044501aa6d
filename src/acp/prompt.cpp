/*
 * Turns a prompt's text into content blocks, and cuts line ranges out of texts. PromptBlocks goes
 * from one '@' to the next, puts the text before a recognised mention into a block of its own and
 * lets mentionBlock build the mention's block. Paste tokens are replaced last, so an '@' inside a
 * pasted text is not taken for a mention. CutLines stands apart: it splits its text into lines and
 * joins the chosen ones.
 */
#include "acp/prompt.hpp"

#include <algorithm>

#include "acp/mime.hpp"

namespace zg::acp {

namespace {

bool endsMention(std::string_view text, std::size_t at) {
  return at == text.size() || text[at] == ' ' || text[at] == '\t' || text[at] == '\n';
}

// The mention written at text[at] == '@', if any.
const Mention* mentionAt(std::string_view text, std::size_t at, const std::vector<Mention>& mentions) {
  const Mention* best = nullptr;
  std::string_view rest = text.substr(at + 1);
  for (const Mention& m : mentions) {
    if (m.Name.empty() || !rest.starts_with(m.Name) || !endsMention(text, at + 1 + m.Name.size())) continue;
    // The strict comparison keeps the first listed of two equal names.
    if (!best || m.Name.size() > best->Name.size()) best = &m;
  }
  return best;
}

ContentBlock mentionBlock(const Mention& m, bool embed, const ReadFunc& read) {
  std::string mime = MimeType(m.Path);
  std::string uri = FileURI(m.Path);
  if (embed && read) {
    // A failed read is not reported; control falls through to the link below.
    if (auto text = read(m.Path)) {
      ContentBlock block;
      block.Type = "resource";
      block.Resource = EmbeddedResource{uri, mime, std::move(*text)};
      return block;
    }
  }
  ContentBlock block;
  block.Type = "resource_link";
  block.URI = uri;
  block.Name = m.Name;
  block.MimeType = mime;
  return block;
}

void expandPastes(std::string& text, const std::vector<Paste>& pastes) {
  for (const Paste& p : pastes) {
    // An empty token would match at every position without moving from, and the loop would not
    // end.
    if (p.Token.empty()) continue;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(p.Token, from)) != std::string::npos; from = at + p.Token.size()) {
      out.append(text, from, at - from);
      out += p.Text;
    }
    // Still 0 only when the token was not found, since a match moves it past the token.
    if (from == 0) continue;
    out.append(text, from);
    text = std::move(out);
  }
}

}  // namespace

std::vector<ContentBlock> PromptBlocks(std::string_view text, const std::vector<Paste>& pastes,
                                       const std::vector<Mention>& mentions, bool embed, const ReadFunc& read) {
  std::vector<ContentBlock> blocks;
  std::size_t start = 0;  // of the text not yet in a block
  auto flush = [&](std::size_t end) {
    // A mention at the very start or end of the text leaves nothing to flush, and no empty block
    // is made.
    if (end <= start) return;
    ContentBlock block;
    block.Type = "text";
    block.Text = text.substr(start, end - start);
    blocks.push_back(std::move(block));
  };
  for (std::size_t at = mentions.empty() ? std::string_view::npos : text.find('@'); at != std::string_view::npos;
       at = text.find('@', at)) {
    const Mention* m = mentionAt(text, at, mentions);
    if (!m) {
      // One step on, the next '@' gets its turn: in "a@@notes" the first stays text and the second
      // starts a mention.
      ++at;
      continue;
    }
    flush(at);
    blocks.push_back(mentionBlock(*m, embed, read));
    at += 1 + m->Name.size();
    start = at;
  }
  flush(text.size());
  for (ContentBlock& b : blocks) {
    if (b.Type == "text") expandPastes(b.Text, pastes);
  }
  return blocks;
}

std::string CutLines(std::string_view text, std::optional<std::int64_t> line, std::optional<std::int64_t> limit) {
  if (!line && !limit) return std::string(text);
  std::vector<std::string_view> lines;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t nl = text.find('\n', from);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view piece = text.substr(from, end - from);
    // On an unterminated last line a '\r' is not part of a line end and stays.
    if (nl != std::string_view::npos && piece.ends_with('\r')) piece.remove_suffix(1);
    lines.push_back(piece);
    if (nl == std::string_view::npos) break;
    from = nl + 1;
  }
  const auto count = static_cast<std::int64_t>(lines.size());
  std::int64_t first = line && *line > 0 ? std::min(*line - 1, count) : 0;
  std::int64_t end = count;
  if (limit && *limit >= 0) end = std::min(end, first + std::min(*limit, count));
  std::string out;
  for (std::int64_t i = first; i < end; ++i) {
    out.append(lines[static_cast<std::size_t>(i)]);
    out += '\n';
  }
  return out;
}

}  // namespace zg::acp
