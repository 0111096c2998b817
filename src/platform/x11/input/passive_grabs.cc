#include "platform/x11/input/passive_grabs.h"

#include <xcb/res.h>
#include <xcb/xinput.h>

#include <set>

#include "platform/x11/base/window_owner.h"

namespace quorl {

namespace {

constexpr uint8_t badAccess = 10;
// XInput 2's device that stands for every device, master or not: a grab for it meets the grabs
// of any device, the XTest devices' own included.
constexpr xcb_input_device_id_t allDevices = 0;

// A grab tried for this process on one window: where it fails, another client's grab is there.
struct Probe {
  xcb_window_t window;
  uint32_t detail;
  uint32_t modifiers;
};

// Tries the core grabs, all in flight at once, and lets go of those it got.
bool coreKeyGrabTaken(xcb_connection_t* xcb, const std::vector<Probe>& probes) {
  std::vector<xcb_void_cookie_t> cookies;
  cookies.reserve(probes.size());
  for (const Probe& probe : probes) {
    cookies.push_back(xcb_grab_key_checked(xcb, 0, probe.window, static_cast<uint16_t>(probe.modifiers),
                                           static_cast<xcb_keycode_t>(probe.detail), XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC));
  }
  bool taken = false;
  for (size_t i = 0; i < probes.size(); ++i) {
    XcbReply<xcb_generic_error_t> error(xcb_request_check(xcb, cookies[i]));
    if (!error) {
      xcb_ungrab_key(xcb, static_cast<xcb_keycode_t>(probes[i].detail), probes[i].window,
                     static_cast<uint16_t>(probes[i].modifiers));
    } else if (error->error_code == badAccess) {
      taken = true;
    }
  }
  return taken;
}

// Tries the XInput 2 grabs of one type, all in flight at once, and lets go of those it got. A
// server without XInput 2 answers with errors: nobody can hold such grabs there.
bool xi2GrabTaken(XConnection& connection, const std::vector<Probe>& probes, uint8_t grabType, uint32_t eventMask) {
  xcb_connection_t* xcb = connection.xcb();
  if (!extensionPresent(xcb, &xcb_input_id)) return false;
  std::vector<xcb_input_xi_passive_grab_device_cookie_t> cookies;
  cookies.reserve(probes.size());
  for (const Probe& probe : probes) {
    cookies.push_back(xcb_input_xi_passive_grab_device(xcb, XCB_CURRENT_TIME, probe.window, XCB_NONE, probe.detail,
                                                       allDevices, 1, 1, grabType, XCB_INPUT_GRAB_MODE_22_ASYNC,
                                                       XCB_INPUT_GRAB_MODE_22_ASYNC, 0, &eventMask, &probe.modifiers));
  }
  bool taken = false;
  for (size_t i = 0; i < probes.size(); ++i) {
    XcbReply<xcb_input_xi_passive_grab_device_reply_t> reply(
        xcb_input_xi_passive_grab_device_reply(xcb, cookies[i], nullptr));
    if (!reply) continue;
    // The modifiers listed are those that could not be grabbed; the others are held now.
    if (reply->num_modifiers > 0) {
      taken = true;
    } else {
      xcb_input_xi_passive_ungrab_device(xcb, probes[i].window, probes[i].detail, allDevices, 1, grabType,
                                         &probes[i].modifiers);
    }
  }
  return taken;
}

}  // namespace

bool keyGrabbedElsewhere(XConnection& connection, const std::vector<xcb_window_t>& path, std::span<const KeyDown> keys) {
  std::set<std::pair<xcb_keycode_t, uint16_t>> distinct;
  for (const KeyDown& key : keys) distinct.emplace(key.key, key.modifiers);
  std::vector<Probe> probes;
  probes.reserve(path.size() * distinct.size());
  for (const xcb_window_t window : path) {
    for (const auto& [key, modifiers] : distinct) probes.push_back({window, key, modifiers});
  }
  if (probes.empty()) return false;
  // Both kinds are tried even when the first finds a grab: the probes of each are let go.
  const bool core = coreKeyGrabTaken(connection.xcb(), probes);
  const bool xi2 = xi2GrabTaken(connection, probes, XCB_INPUT_GRAB_TYPE_KEYCODE, XCB_INPUT_XI_EVENT_MASK_KEY_PRESS);
  return core || xi2;
}

bool buttonGrabbedElsewhere(XConnection& connection, const std::vector<xcb_window_t>& path, uint8_t button) {
  std::vector<Probe> probes;
  probes.reserve(path.size());
  for (const xcb_window_t window : path) probes.push_back({window, button, XCB_INPUT_MODIFIER_MASK_ANY});
  return xi2GrabTaken(connection, probes, XCB_INPUT_GRAB_TYPE_BUTTON, XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS);
}

std::optional<int32_t> passiveGrabHolder(XConnection& connection) {
  xcb_connection_t* xcb = connection.xcb();
  if (!extensionPresent(xcb, &xcb_res_id)) return std::nullopt;
  const xcb_res_resource_id_spec_t grabs{0, connection.atom("PASSIVEGRAB")};
  XcbReply<xcb_res_query_resource_bytes_reply_t> reply(
      xcb_res_query_resource_bytes_reply(xcb, xcb_res_query_resource_bytes(xcb, 0, 1, &grabs), nullptr));
  if (!reply) return std::nullopt;
  // A resource's id carries its client's base in the bits outside the client's own id mask.
  const xcb_setup_t* setup = xcb_get_setup(xcb);
  const uint32_t clientBits = ~setup->resource_id_mask;
  std::set<uint32_t> holders;
  for (auto sizes = xcb_res_query_resource_bytes_sizes_iterator(reply.get()); sizes.rem > 0;
       xcb_res_resource_size_value_next(&sizes)) {
    const uint32_t client = sizes.data->size.spec.resource & clientBits;
    if (client != (setup->resource_id_base & clientBits)) holders.insert(client);
  }
  if (holders.size() != 1) return std::nullopt;
  return resourceClientPid(xcb, *holders.begin());
}

}  // namespace quorl
