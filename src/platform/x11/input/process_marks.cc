#include "platform/x11/input/process_marks.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>

#include "platform/x11/base/x_connection.h"

namespace quorl {

namespace {

xcb_window_t rootOf(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The process a mark names, when the name is a mark with this prefix.
std::optional<pid_t> markOwner(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

bool running(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

ProcessMark::ProcessMark(xcb_connection_t* connection, std::string_view prefix)
    : connection_(connection), root_(rootOf(connection)) {
  const std::string name = std::string(prefix) + std::to_string(getpid());
  XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  if (reply) atom_ = reply->atom;
}

void ProcessMark::set(const std::vector<uint32_t>& values) {
  if (atom_ == XCB_ATOM_NONE) return;
  if (values.empty()) {
    xcb_delete_property(connection_, root_, atom_);
    return;
  }
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom_, XCB_ATOM_CARDINAL, 32,
                      static_cast<uint32_t>(values.size()), values.data());
}

std::vector<std::vector<uint32_t>> takeLeftoverMarks(xcb_connection_t* connection, std::string_view prefix) {
  std::vector<std::vector<uint32_t>> leftovers;
  const xcb_window_t root = rootOf(connection);
  XcbReply<xcb_list_properties_reply_t> properties(
      xcb_list_properties_reply(connection, xcb_list_properties(connection, root), nullptr));
  if (!properties) return leftovers;
  const xcb_atom_t* atoms = xcb_list_properties_atoms(properties.get());
  const int count = xcb_list_properties_atoms_length(properties.get());
  std::vector<xcb_get_atom_name_cookie_t> names;
  for (int i = 0; i < count; ++i) names.push_back(xcb_get_atom_name(connection, atoms[i]));
  for (int i = 0; i < count; ++i) {
    XcbReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(connection, names[i], nullptr));
    if (!name) continue;
    const std::optional<pid_t> owner = markOwner(
        std::string_view(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get())), prefix);
    if (!owner || running(*owner)) continue;
    // Read and removed in one request: two processes starting at once do not both undo it.
    XcbReply<xcb_get_property_reply_t> marked(xcb_get_property_reply(
        connection, xcb_get_property(connection, 1, root, atoms[i], XCB_ATOM_CARDINAL, 0, 256), nullptr));
    if (!marked || marked->format != 32) continue;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(marked.get()));
    leftovers.emplace_back(values, values + xcb_get_property_value_length(marked.get()) / 4);
  }
  return leftovers;
}

}  // namespace quorl
