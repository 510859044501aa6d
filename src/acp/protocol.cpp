/*
 * Turns JSON from an agent into the protocol's structures and, through the Encode functions, some
 * structures back into JSON. Decoders read members through an Object that knows its path within
 * the message; a value of the wrong type throws DecodeError deep inside, and decode turns that
 * into an error naming the path. Missing or null members come out empty rather than failing, so
 * callers must check what they require. Config options, modes, models and abilities are read
 * leniently: a garbled one is dropped without failing the rest.
 */
#include "acp/protocol.hpp"

#include <limits>
#include <stdexcept>

namespace zg::acp {

namespace {

// Stays inside this namespace: decode catches it, so callers see a Result and no exception.
struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const char* kindOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "a list";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_float: return "a fraction";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    default: return "something else";
  }
}

// The path leads the message, as in "update.entries[0].content: expected a string, not an
// integer"; at the top level the path is empty and the prefix goes.
[[noreturn]] void wrongType(const std::string& path, const char* want, const Json& got) {
  std::string where = path.empty() ? std::string() : path + ": ";
  throw DecodeError(fmt::format("{}expected {}, not {}", where, want, kindOf(got)));
}

// The members of one JSON object, read by name; a missing or null member leaves its target
// empty.
class Object {
 public:
  // Null is accepted as an object without members, so optional parts can be decoded without a
  // check first. Only a reference to j is kept: the value must outlive this Object.
  Object(const Json& j, std::string path) : j_(j), path_(std::move(path)) {
    if (!j.is_object() && !j.is_null()) wrongType(path_, "an object", j);
  }

  // Gives nullptr for a missing member and for an explicit null alike, which is what makes the
  // readers below treat the two the same. The pointer leads into the JSON value and is valid as
  // long as that is.
  const Json* member(const char* name) const {
    if (!j_.is_object()) return nullptr;
    auto it = j_.find(name);
    return it == j_.end() || it->is_null() ? nullptr : &*it;
  }
  std::string at(const char* name) const { return path_.empty() ? name : path_ + "." + name; }

  std::string String(const char* name) const {
    const Json* m = member(name);
    if (!m) return {};
    if (!m->is_string()) wrongType(at(name), "a string", *m);
    return m->get<std::string>();
  }
  // Fractions are refused even when whole, such as 3.0. The library also counts unsigned values as
  // integers, so one above the int64 maximum is refused here; get would otherwise turn it into a
  // negative number.
  std::optional<std::int64_t> Int(const char* name) const {
    const Json* m = member(name);
    if (!m) return std::nullopt;
    if (!m->is_number_integer() ||
        (m->is_number_unsigned() && m->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))) {
      wrongType(at(name), "an integer", *m);
    }
    return m->get<std::int64_t>();
  }
  bool Bool(const char* name) const {
    const Json* m = member(name);
    if (!m) return false;
    if (!m->is_boolean()) wrongType(at(name), "a boolean", *m);
    return m->get<bool>();
  }
  Json Raw(const char* name) const {
    const Json* m = member(name);
    return m ? *m : Json();
  }
  Object Sub(const char* name) const {
    const Json* m = member(name);
    static const Json null;
    return Object(m ? *m : null, at(name));
  }
  // Decodes the items in order, giving decodeItem each item with its indexed path, such as
  // "entries[2]". A missing list gives an empty vector, while one bad item throws and so fails the
  // whole list.
  template <class F>
  auto List(const char* name, F decodeItem) const {
    using Item = decltype(decodeItem(std::declval<const Json&>(), std::string()));
    std::vector<Item> out;
    const Json* m = member(name);
    if (!m) return out;
    if (!m->is_array()) wrongType(at(name), "a list", *m);
    for (std::size_t i = 0; i < m->size(); ++i) out.push_back(decodeItem((*m)[i], fmt::format("{}[{}]", at(name), i)));
    return out;
  }
  // False for the null that Sub puts in place of a missing member, true for an empty object.
  bool Present() const { return j_.is_object(); }

 private:
  const Json& j_;
  std::string path_;
};

Implementation implementation(const Object& o) {
  return {o.String("name"), o.String("title"), o.String("version")};
}

EmbeddedResource embeddedResource(const Object& o) {
  return {o.String("uri"), o.String("mimeType"), o.String("text")};
}

ContentBlock contentBlock(const Json& j, const std::string& path) {
  Object o(j, path);
  ContentBlock b{o.String("type"), o.String("text"), o.String("uri"), o.String("name"), o.String("mimeType"), {}};
  // Resource stays unset unless the object is there, so Encode can tell a block without a resource
  // from one whose resource is empty.
  if (Object r = o.Sub("resource"); r.Present()) b.Resource = embeddedResource(r);
  return b;
}

PlanEntry planEntry(const Json& j, const std::string& path) {
  Object o(j, path);
  return {o.String("content"), o.String("priority"), o.String("status")};
}

acp::Command command(const Json& j, const std::string& path) {
  Object o(j, path);
  acp::Command c{o.String("name"), o.String("description"), std::nullopt};
  // An input object without a hint gives an empty InputHint, while no input at all leaves it
  // nullopt.
  if (Object input = o.Sub("input"); input.Present()) c.InputHint = input.String("hint");
  return c;
}

PermissionOption permissionOption(const Json& j, const std::string& path) {
  Object o(j, path);
  return {o.String("optionId"), o.String("name"), o.String("kind")};
}

ToolCallContent toolCallContent(const Json& j, const std::string& path) {
  Object o(j, path);
  ToolCallContent c;
  c.Type = o.String("type");
  // Without content, Raw gives null and contentBlock turns that into a block with empty fields.
  c.Content = contentBlock(o.Raw("content"), o.at("content"));
  c.Path = o.String("path");
  c.OldText = o.String("oldText");
  // OldText is empty both when the member is absent and when it is an empty string; this flag
  // keeps the two apart. Null counts as absent.
  c.HasOldText = o.member("oldText") != nullptr;
  c.NewText = o.String("newText");
  c.TerminalID = o.String("terminalId");
  return c;
}

std::vector<std::string> strings(const Object& o, const char* name) {
  return o.List(name, [](const Json& item, const std::string& path) {
    if (!item.is_string()) wrongType(path, "a string", item);
    return item.get<std::string>();
  });
}

AuthMethod authMethod(const Json& j, const std::string& path) {
  Object m(j, path);
  AuthMethod a{m.String("id"), m.String("name"), m.String("description")};
  // Some agents tell the kind only in their _meta.
  Object meta = m.Sub("_meta");
  std::string type = m.String("type");
  // The method's own type wins; _meta is used only when that is empty and _meta names one.
  // Whichever object is chosen also supplies varName, vars and args below, so the details come
  // from the same place as the type. With no type in either, a.Type keeps its initial value.
  const Object& kind = type.empty() && !meta.String("type").empty() ? meta : m;
  if (std::string named = kind.String("type"); !named.empty()) a.Type = named;
  if (a.Type == "env_var") {
    // Drafts of the protocol name the variable "varName"; later ones list "vars".
    if (std::string var = kind.String("varName"); !var.empty()) a.Vars.push_back(var);
    // Entries without a name are skipped. Should both forms be present, the variable from
    // "varName" comes first.
    for (const std::string& v :
         kind.List("vars", [](const Json& item, const std::string& at) { return Object(item, at).String("name"); })) {
      if (!v.empty()) a.Vars.push_back(v);
    }
  } else if (a.Type == "terminal") {
    a.Args = strings(kind, "args");
  }
  return a;
}

SessionMode sessionMode(const Json& j, const std::string& path, const char* idName) {
  Object o(j, path);
  return {o.String(idName), o.String("name"), o.String("description")};
}

// Serves both modes and models, which share a shape but not their member names: the caller passes
// "currentModeId", "availableModes" and "id" for one, "currentModelId", "availableModels" and
// "modelId" for the other.
ModeState modeState(const Object& o, const char* current, const char* available, const char* idName) {
  ModeState m;
  m.Current = o.String(current);
  m.Available = o.List(available, [idName](const Json& item, const std::string& path) {
    return sessionMode(item, path, idName);
  });
  return m;
}

ConfigChoice configChoice(const Json& j, const std::string& path, const std::string& group) {
  Object o(j, path);
  return {o.String("value"), o.String("name"), o.String("description"), group};
}

ConfigOption configOption(const Json& j, const std::string& path) {
  Object o(j, path);
  ConfigOption c;
  c.Id = o.String("id");
  c.Name = o.String("name");
  c.Description = o.String("description");
  c.Category = o.String("category");
  c.Type = o.String("type");
  // A switch has a boolean in currentValue, which String below would refuse, so it returns before
  // that read and has no choices.
  if (c.Type == "boolean") {
    c.On = o.Bool("currentValue");
    return c;
  }
  c.Current = o.String("currentValue");
  // The choices come as a list of values, or as a list of named groups of values.
  const Json* options = o.member("options");
  if (!options) return c;
  if (!options->is_array()) wrongType(o.at("options"), "a list", *options);
  for (std::size_t i = 0; i < options->size(); ++i) {
    const Json& item = (*options)[i];
    std::string at = fmt::format("{}[{}]", o.at("options"), i);
    // Decided for each item, so plain values and groups may stand in one list. Groups are
    // flattened: a group named "Fast" with two values adds two choices, each carrying "Fast" as
    // its group, while a plain value gets an empty group.
    if (item.is_object() && item.contains("group")) {
      Object g(item, at);
      std::string name = g.String("name");
      for (ConfigChoice& choice : g.List("options", [&](const Json& inner, const std::string& innerPath) {
             return configChoice(inner, innerPath, name);
           })) {
        c.Choices.push_back(std::move(choice));
      }
    } else {
      c.Choices.push_back(configChoice(item, at, ""));
    }
  }
  return c;
}

Location location(const Json& j, const std::string& path) {
  Object o(j, path);
  return {o.String("path"), o.Int("line")};
}

// One structure serves the different kinds of update; members that a kind does not send stay empty
// or 0. Content, raw input, config options and locations are kept as raw JSON, so a wrong shape in
// them does not fail the notification and shows only when they are decoded by their own functions.
Update update(const Object& o) {
  Update u;
  u.SessionUpdate = o.String("sessionUpdate");
  u.Content = o.Raw("content");
  u.ToolCallID = o.String("toolCallId");
  u.Title = o.String("title");
  u.Kind = o.String("kind");
  u.Status = o.String("status");
  u.RawInput = o.Raw("rawInput");
  u.Entries = o.List("entries", planEntry);
  u.AvailableCommands = o.List("availableCommands", command);
  u.Used = o.Int("used").value_or(0);
  u.Size = o.Int("size").value_or(0);
  u.CurrentModeID = o.String("currentModeId");
  u.ConfigOptions = o.Raw("configOptions");
  u.Locations = o.Raw("locations");
  return u;
}

// Runs a decoder, turning its complaint into an error.
template <class F>
auto decode(F f) -> Result<decltype(f())> {
  // Catches the JSON library's own exceptions too, so that neither kind escapes to the caller.
  // Other exceptions, such as running out of memory, pass through.
  try {
    return f();
  } catch (const DecodeError& e) {
    return Fail(Error(e.what()));
  } catch (const Json::exception& e) {
    return Fail(Error(e.what()));
  }
}

}  // namespace

// Strict as a whole: one malformed authentication method fails the result. A missing
// protocolVersion reads as 0.
Result<InitializeResult> DecodeInitializeResult(const Json& j) {
  return decode([&] {
    Object o(j, "");
    InitializeResult r;
    r.ProtocolVersion = o.Int("protocolVersion").value_or(0);
    r.AgentCapabilities = o.Raw("agentCapabilities");
    r.AgentInfo = implementation(o.Sub("agentInfo"));
    r.AuthMethods = o.List("authMethods", authMethod);
    return r;
  });
}

// Falls back from the choice's name to its value, and to Current itself when no choice has that
// value.
std::string ConfigOption::CurrentName() const {
  for (const ConfigChoice& c : Choices) {
    if (c.Value == Current) return c.Name.empty() ? c.Value : c.Name;
  }
  return Current;
}

std::vector<ConfigOption> DecodeConfigOptions(const Json& j) {
  std::vector<ConfigOption> out;
  if (!j.is_array()) return out;
  for (std::size_t i = 0; i < j.size(); ++i) {
    // Each option is decoded on its own, so a malformed one is left out and the others stay; a
    // single decode around the loop would lose them all.
    if (auto option = decode([&] { return configOption(j[i], fmt::format("configOptions[{}]", i)); })) {
      out.push_back(std::move(*option));
    }
  }
  return out;
}

Result<SessionSetup> DecodeSessionSetup(const Json& j) {
  // Only the session id can make the setup fail, and only by its type: a missing one gives an
  // empty string. This step also refuses anything but an object or null, so the lookups below work
  // on a value that suits them.
  auto id = decode([&] { return Object(j, "").String("sessionId"); });
  if (!id) return Fail(id.error());
  SessionSetup setup;
  setup.SessionID = std::move(*id);
  // The rest is what the agent offers; a member it garbled is as good as absent.
  if (j.contains("modes") && j["modes"].is_object()) {
    // The contains check before this is needed: j is const, and the library's operator[] must not
    // be given a missing key on a const object.
    if (auto m = decode([&] { return modeState(Object(j["modes"], "modes"), "currentModeId", "availableModes", "id"); })) {
      setup.Modes = std::move(*m);
    }
  }
  if (j.contains("configOptions") && j["configOptions"].is_array()) setup.ConfigOptions = DecodeConfigOptions(j["configOptions"]);
  if (j.contains("models") && j["models"].is_object()) {
    if (auto m = decode([&] {
          return modeState(Object(j["models"], "models"), "currentModelId", "availableModels", "modelId");
        })) {
      setup.Models = std::move(*m);
    }
  }
  return setup;
}

// A missing or null nextCursor comes out as an empty string.
Result<ListSessionsResult> DecodeListSessionsResult(const Json& j) {
  return decode([&] {
    Object o(j, "");
    ListSessionsResult r;
    r.Sessions = o.List("sessions", [](const Json& item, const std::string& path) {
      Object s(item, path);
      return SessionInfo{s.String("sessionId"), s.String("cwd"), s.String("title"), s.String("updatedAt")};
    });
    r.NextCursor = o.String("nextCursor");
    return r;
  });
}

Result<std::vector<Location>> DecodeLocations(const Json& j) {
  return decode([&] {
    // Null stands for an empty list; another value that is no array is an error.
    if (!j.is_array() && !j.is_null()) wrongType("locations", "a list", j);
    std::vector<Location> out;
    for (std::size_t i = 0; i < j.size() && j.is_array(); ++i) out.push_back(location(j[i], fmt::format("locations[{}]", i)));
    return out;
  });
}

// Gives a permission request's tool call the form of a session update, so both can be handled by
// the same code. Fields that a tool call does not have keep their defaults.
Update ToolCallUpdate::AsUpdate() const {
  Update u;
  u.SessionUpdate = "tool_call_update";
  u.ToolCallID = ToolCallID;
  u.Title = Title;
  u.Kind = Kind;
  u.Status = Status;
  u.RawInput = RawInput;
  u.Content = Content;
  u.Locations = Locations;
  return u;
}

// An absent stopReason gives an empty string, not an error.
Result<std::string> DecodePromptResult(const Json& j) {
  return decode([&] { return Object(j, "").String("stopReason"); });
}

// A notification without an update still decodes, with an empty SessionUpdate.
Result<SessionNotification> DecodeSessionNotification(const Json& j) {
  return decode([&] {
    Object o(j, "");
    return SessionNotification{o.String("sessionId"), update(o.Sub("update"))};
  });
}

Result<ContentBlock> DecodeContentBlock(const Json& j) {
  return decode([&] { return contentBlock(j, "content"); });
}

Result<std::vector<ToolCallContent>> DecodeToolCallContents(const Json& j) {
  return decode([&] {
    if (!j.is_array() && !j.is_null()) wrongType("content", "a list", j);
    std::vector<ToolCallContent> out;
    for (std::size_t i = 0; i < j.size() && j.is_array(); ++i) {
      out.push_back(toolCallContent(j[i], fmt::format("content[{}]", i)));
    }
    return out;
  });
}

Result<RequestPermissionParams> DecodeRequestPermissionParams(const Json& j) {
  return decode([&] {
    Object o(j, "");
    RequestPermissionParams p;
    p.SessionID = o.String("sessionId");
    Object call = o.Sub("toolCall");
    // The values are matched by position, so their order must follow the fields of ToolCallUpdate.
    // Without a toolCall they are empty strings and nulls.
    p.ToolCall = {call.String("toolCallId"), call.String("title"),    call.String("kind"),
                  call.String("status"),     call.Raw("rawInput"),   call.Raw("content"),
                  call.Raw("locations")};
    p.Options = o.List("options", permissionOption);
    return p;
  });
}

// Absent line and limit stay nullopt, the form in which CutLines takes them.
Result<ReadTextFileParams> DecodeReadTextFileParams(const Json& j) {
  return decode([&] {
    Object o(j, "");
    return ReadTextFileParams{o.String("sessionId"), o.String("path"), o.Int("line"), o.Int("limit")};
  });
}

Result<WriteTextFileParams> DecodeWriteTextFileParams(const Json& j) {
  return decode([&] {
    Object o(j, "");
    return WriteTextFileParams{o.String("sessionId"), o.String("path"), o.String("content")};
  });
}

Result<CreateTerminalParams> DecodeCreateTerminalParams(const Json& j) {
  return decode([&] {
    Object o(j, "");
    CreateTerminalParams p;
    p.SessionID = o.String("sessionId");
    p.Command = o.String("command");
    p.Args = o.List("args", [](const Json& item, const std::string& path) {
      if (!item.is_string()) wrongType(path, "a string", item);
      return item.get<std::string>();
    });
    p.Env = o.List("env", [](const Json& item, const std::string& path) {
      Object v(item, path);
      return EnvVariable{v.String("name"), v.String("value")};
    });
    p.Cwd = o.String("cwd");
    p.OutputByteLimit = o.Int("outputByteLimit");
    // Int lets negative numbers through, and one converted to an unsigned size would become a huge
    // limit, so they are refused here. Zero is accepted, and an absent limit stays nullopt.
    if (p.OutputByteLimit && *p.OutputByteLimit < 0) {
      throw DecodeError(fmt::format("outputByteLimit: expected a number of bytes, not {}", *p.OutputByteLimit));
    }
    return p;
  });
}

Result<TerminalParams> DecodeTerminalParams(const Json& j) {
  return decode([&] {
    Object o(j, "");
    return TerminalParams{o.String("sessionId"), o.String("terminalId")};
  });
}

// Any decoding error counts as no. That includes an "image" member that is not a boolean: its
// value is ignored, but reading it checks its type.
bool EmbedsContext(const Json& agentCapabilities) {
  auto embeds = decode([&] {
    Object prompt = Object(agentCapabilities, "agentCapabilities").Sub("promptCapabilities");
    (void)prompt.Bool("image");
    return prompt.Bool("embeddedContext");
  });
  return embeds && *embeds;
}

// Looks members up directly instead of through Object, so a member of the wrong type turns off
// just its own ability and the others are still read.
SessionAbilities Abilities(const Json& agentCapabilities) {
  SessionAbilities a;
  if (!agentCapabilities.is_object()) return a;
  auto flag = [](const Json& j, const char* name) {
    auto it = j.find(name);
    return it != j.end() && it->is_boolean() && it->get<bool>();
  };
  // A capability object stands for yes; null or absent for no.
  auto present = [](const Json& j, const char* name) {
    auto it = j.find(name);
    // An empty object is enough for yes, as in {"list": {}}; a plain true is taken as well.
    return it != j.end() && (it->is_object() || (it->is_boolean() && it->get<bool>()));
  };
  a.Load = flag(agentCapabilities, "loadSession");
  if (auto s = agentCapabilities.find("sessionCapabilities"); s != agentCapabilities.end() && s->is_object()) {
    a.List = present(*s, "list");
    a.Resume = present(*s, "resume");
  }
  return a;
}

Json Encode(const Implementation& i) {
  // Agents built on the protocol's own library require a version and ignore the whole record
  // without one, so it is sent even when empty.
  Json j = {{"name", i.Name}, {"version", i.Version}};
  if (!i.Title.empty()) j["title"] = i.Title;
  return j;
}

// Empty members are left out of the block itself, but a resource always carries its uri and text,
// so an embedded empty file is sent with "text" as an empty string.
Json Encode(const ContentBlock& b) {
  Json j = {{"type", b.Type}};
  for (auto [key, value] : {std::pair{"text", &b.Text}, std::pair{"uri", &b.URI}, std::pair{"name", &b.Name},
                            std::pair{"mimeType", &b.MimeType}}) {
    if (!value->empty()) j[key] = *value;
  }
  if (b.Resource) {
    Json r = {{"uri", b.Resource->URI}, {"text", b.Resource->Text}};
    if (!b.Resource->MimeType.empty()) r["mimeType"] = b.Resource->MimeType;
    j["resource"] = std::move(r);
  }
  return j;
}

// Both members are always sent, with null for the one that does not apply: a normal exit with code
// 3 gives exitCode 3 and a null signal, and a death by signal gives a null exitCode and the
// signal's name. A negative code without a signal gives null for both.
Json Encode(const ExitStatus& s) {
  Json code = s.Signal == 0 && s.Code >= 0 ? Json(s.Code) : Json();
  Json signal = s.Signal != 0 ? Json(s.SignalName()) : Json();
  return Json{{"exitCode", code}, {"signal", signal}};
}

}  // namespace zg::acp
