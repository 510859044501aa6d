// The session's requests: made on the loop, queued behind the document events before them,
// answered on the loop through the post function, and cancellable until then; the edits the
// server asks for, handed to the loop; and the blocking forms that remain for now.
#include "app/language.hpp"

namespace zg::app {

// A new request is live with no wire id, which means it has not yet been sent. Numbers are taken
// under the lock, so two callers cannot get the same one.
Language::RequestID Language::Requests::Open() {
  std::lock_guard lock(mu);
  live.emplace(++last, std::nullopt);
  return last;
}

// The answer can be out of date as soon as the lock is released, which is why sendRequest checks
// again through Sent.
bool Language::Requests::Live(RequestID id) {
  std::lock_guard lock(mu);
  return live.contains(id);
}

// False means the request was closed between sending and this call. The wire id was then never
// stored, so the caller is the only one who can still cancel it.
bool Language::Requests::Sent(RequestID id, lsp::RequestID wire) {
  std::lock_guard lock(mu);
  auto it = live.find(id);
  if (it == live.end()) return false;
  it->second = wire;
  return true;
}

// Three outcomes: nullopt when the request is not live, 0 when it is live but unsent, otherwise
// its wire id. Looking up and erasing under one lock lets only one of an answer and a cancel win.
std::optional<lsp::RequestID> Language::Requests::Close(RequestID id) {
  std::lock_guard lock(mu);
  auto it = live.find(id);
  if (it == live.end()) return std::nullopt;
  lsp::RequestID wire = it->second.value_or(0);
  live.erase(it);
  return wire;
}

// The lock is not held while m.ask writes to the server, so a cancel from the loop need not wait
// for it. A failed send goes through m.fail and reaches the caller as an ordinary answer.
void Language::sendRequest(lsp::Client& c, const outgoing& m) {
  if (!requests_->Live(m.id)) return;  // cancelled while it waited here
  auto wire = m.ask(c);
  if (!wire) {
    m.fail(wire.error());
  } else if (!requests_->Sent(m.id, *wire)) {
    c.Cancel(*wire);  // cancelled while it was being sent
  }
}

template <class T, class Send>
Language::RequestID Language::request(Answer<T> answer, Send send) {
  // The request must be live before it is queued, or sendRequest could take it for a cancelled one
  // and drop it.
  RequestID id = requests_->Open();
  // The answer, whatever it is, goes to the loop, where a request cancelled in the meantime
  // is no longer live and hears nothing.
  auto deliver = [requests = requests_, post = post_, id, answer = std::move(answer)](Result<T> outcome) {
    post([requests, id, answer, outcome = std::move(outcome)] {
      // This tests whether Close returned a value, not the value itself: a request that failed
      // before it was sent gives 0 and must still be answered.
      if (requests->Close(id)) answer(outcome);
    });
  };
  outgoing m{outgoing::request};
  m.id = id;
  // Both closures share deliver, so a server's reply and a failed send take the same way back to
  // the loop.
  m.ask = [send = std::move(send), deliver](lsp::Client& c) { return send(c, deliver); };
  m.fail = [deliver](const Error& err) { deliver(Fail(err)); };
  queue(std::move(m));
  // The caller needs this id before the answer runs: LanguageCommands::ask compares it with its
  // waiting_ entry. That holds because the answer is posted and not called from here.
  return id;
}

// Closing first silences the answer at once. A request still in the queue needs no more, since
// sendRequest skips it; for a nonzero wire id a cancel message is queued.
void Language::Cancel(RequestID id) {
  auto wire = requests_->Close(id);
  // One already sent is cancelled at the server too, in order with what else goes there, so
  // the loop never writes to the server itself.
  if (wire && *wire != 0) {
    outgoing m{outgoing::cancel};
    m.wire = *wire;
    queue(std::move(m));
  }
}

void Language::receiveEdit(const std::string& label, lsp::WorkspaceEdit edit, lsp::ApplyEditAnswer answer) {
  // The weak pointer is tested before this is used, as the task can run after the session has
  // gone.
  post_([this, alive = std::weak_ptr<bool>(alive_), label, edit = std::move(edit), answer = std::move(answer)] {
    if (alive.expired()) return;
    // The answer goes to the server through the writer, like everything the loop says there.
    lsp::ApplyEditAnswer onLoop = [this, alive, answer](bool applied, const std::string& reason) {
      if (alive.expired()) return;
      outgoing m{outgoing::task};
      m.run = [answer, applied, reason] { answer(applied, reason); };
      queue(std::move(m));
    };
    if (onApplyEdit_) {
      onApplyEdit_(label, edit, onLoop);
    } else {
      // The server waits for a reply to each edit it asks for, so having no handler is answered as
      // not applied.
      onLoop(false, "the editor applies no edits");
    }
  });
}

void Language::SetOnApplyEdit(ApplyEdit f) { onApplyEdit_ = std::move(f); }

lsp::ServerCapabilities Language::Capabilities() const {
  // There may be no client yet; callers then get default capabilities and need no null check. The
  // result is a copy, so it does not follow later changes.
  auto c = client();
  return c ? c->Capabilities() : lsp::ServerCapabilities{};
}

Language::RequestID Language::Complete(const std::string& path, int line, int col, std::string_view lineText,
                                      Answer<std::vector<lsp::CompletionItem>> answer) {
  // The closure runs after this call has returned, when the characters behind lineText may be
  // gone, so it owns a string. The same holds for the other requests that take a line's text.
  return request(std::move(answer), [=, lineText = std::string(lineText)](lsp::Client& c, auto deliver) {
    return c.Complete(path, line, col, lineText, deliver);
  });
}

Language::RequestID Language::Hover(const std::string& path, int line, int col, std::string_view lineText,
                                   Answer<std::string> answer) {
  return request(std::move(answer), [=, lineText = std::string(lineText)](lsp::Client& c, auto deliver) {
    return c.Hover(path, line, col, lineText, deliver);
  });
}

Language::RequestID Language::Definition(const std::string& path, int line, int col, std::string_view lineText,
                                        Answer<std::vector<lsp::Location>> answer) {
  return request(std::move(answer), [=, lineText = std::string(lineText)](lsp::Client& c, auto deliver) {
    return c.Definition(path, line, col, lineText, deliver);
  });
}

Language::RequestID Language::TypeDefinition(const std::string& path, int line, int col, std::string_view lineText,
                                            Answer<std::vector<lsp::Location>> answer) {
  return request(std::move(answer), [=, lineText = std::string(lineText)](lsp::Client& c, auto deliver) {
    return c.TypeDefinition(path, line, col, lineText, deliver);
  });
}

Language::RequestID Language::Implementation(const std::string& path, int line, int col, std::string_view lineText,
                                            Answer<std::vector<lsp::Location>> answer) {
  return request(std::move(answer), [=, lineText = std::string(lineText)](lsp::Client& c, auto deliver) {
    return c.Implementation(path, line, col, lineText, deliver);
  });
}

Language::RequestID Language::References(const std::string& path, int line, int col, std::string_view lineText,
                                        Answer<std::vector<lsp::Location>> answer) {
  return request(std::move(answer), [=, lineText = std::string(lineText)](lsp::Client& c, auto deliver) {
    return c.References(path, line, col, lineText, true, deliver);
  });
}

Language::RequestID Language::DocumentSymbols(const std::string& path, Answer<std::vector<lsp::Symbol>> answer) {
  // Copying by value copies the string itself although path is a reference, so the queued request
  // does not depend on the caller's.
  return request(std::move(answer), [=](lsp::Client& c, auto deliver) { return c.DocumentSymbols(path, deliver); });
}

Language::RequestID Language::WorkspaceSymbols(const std::string& query, Answer<std::vector<lsp::Symbol>> answer) {
  return request(std::move(answer), [=](lsp::Client& c, auto deliver) { return c.WorkspaceSymbols(query, deliver); });
}

// An answer can succeed and still hold no value, so a caller has to check both the Result and the
// optional.
Language::RequestID Language::PrepareRename(const std::string& path, int line, int col, std::string_view lineText,
                                           Answer<std::optional<lsp::PrepareRename>> answer) {
  return request(std::move(answer), [=, lineText = std::string(lineText)](lsp::Client& c, auto deliver) {
    return c.PrepareRename(path, line, col, lineText, deliver);
  });
}

// Nothing is changed here: the edit is only handed to the answer, and applying it is up to the
// receiver.
Language::RequestID Language::Rename(const std::string& path, int line, int col, std::string_view lineText,
                                    const std::string& newName, Answer<lsp::WorkspaceEdit> answer) {
  return request(std::move(answer), [=, lineText = std::string(lineText)](lsp::Client& c, auto deliver) {
    return c.Rename(path, line, col, lineText, newName, deliver);
  });
}

// The edits fit the text the server holds, so changes still held back by the typing pause need
// SendChanges(true) before this.
Language::RequestID Language::Format(const std::string& path, const lsp::FormattingOptions& options,
                                    Answer<std::vector<lsp::TextEdit>> answer) {
  return request(std::move(answer), [=](lsp::Client& c, auto deliver) { return c.Format(path, options, deliver); });
}

// The range goes on as it is, with no line text to convert it by, so its columns must already be
// in the server's units.
Language::RequestID Language::FormatRange(const std::string& path, const lsp::Range& range,
                                         const lsp::FormattingOptions& options,
                                         Answer<std::vector<lsp::TextEdit>> answer) {
  return request(std::move(answer),
                 [=](lsp::Client& c, auto deliver) { return c.FormatRange(path, range, options, deliver); });
}

Language::RequestID Language::CodeActions(const std::string& path, const lsp::Range& range,
                                         std::vector<lsp::Diagnostic> diagnostics,
                                         Answer<std::vector<lsp::CodeAction>> answer) {
  return request(std::move(answer), [=, diagnostics = std::move(diagnostics)](lsp::Client& c, auto deliver) {
    return c.CodeActions(path, range, diagnostics, deliver);
  });
}

// Edits a command leads to do not come in this answer; the server asks for them separately,
// through receiveEdit.
Language::RequestID Language::ExecuteCommand(const lsp::Command& command, Answer<Json> answer) {
  return request(std::move(answer), [=](lsp::Client& c, auto deliver) { return c.ExecuteCommand(command, deliver); });
}

// When these follow each other quickly, one given up while still queued is dropped by sendRequest
// and never reaches the server.
Language::RequestID Language::SignatureHelp(const std::string& path, int line, int col, std::string_view lineText,
                                           Answer<lsp::SignatureHelp> answer) {
  return request(std::move(answer), [=, lineText = std::string(lineText)](lsp::Client& c, auto deliver) {
    return c.SignatureHelp(path, line, col, lineText, deliver);
  });
}

// The highlights belong to the text the server had when it answered, so the receiver should
// compare versions, as AskedAbout does, before drawing them.
Language::RequestID Language::DocumentHighlights(const std::string& path, int line, int col, std::string_view lineText,
                                                Answer<std::vector<lsp::DocumentHighlight>> answer) {
  return request(std::move(answer), [=, lineText = std::string(lineText)](lsp::Client& c, auto deliver) {
    return c.DocumentHighlights(path, line, col, lineText, deliver);
  });
}

}  // namespace zg::app
