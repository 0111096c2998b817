#include "platform/x11/base/window_owner.h"

#include <utility>

#include "platform/x11/base/x_properties.h"

namespace quorl {

std::optional<int32_t> localClientPid(const xcb_res_query_client_ids_reply_t& reply) {
  for (auto ids = xcb_res_query_client_ids_ids_iterator(&reply); ids.rem > 0; xcb_res_client_id_value_next(&ids)) {
    if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
        xcb_res_client_id_value_value_length(ids.data) >= 1) {
      return static_cast<int32_t>(*xcb_res_client_id_value_value(ids.data));
    }
  }
  return std::nullopt;
}

std::optional<int32_t> resourceClientPid(xcb_connection_t* connection, uint32_t resource) {
  if (!extensionPresent(connection, &xcb_res_id)) return std::nullopt;
  const xcb_res_client_id_spec_t query{resource, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
  XcbReply<xcb_res_query_client_ids_reply_t> reply(
      xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &query), nullptr));
  if (!reply) return std::nullopt;
  return localClientPid(*reply);
}

std::vector<std::optional<int32_t>> windowOwners(XConnection& connection, const std::vector<xcb_window_t>& windows) {
  xcb_connection_t* xcb = connection.xcb();
  std::vector<std::optional<int32_t>> owners(windows.size());
  if (extensionPresent(xcb, &xcb_res_id)) {
    std::vector<xcb_res_query_client_ids_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (const xcb_window_t window : windows) {
      const xcb_res_client_id_spec_t pidOfOwner{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
      cookies.push_back(xcb_res_query_client_ids(xcb, 1, &pidOfOwner));
    }
    for (size_t i = 0; i < windows.size(); ++i) {
      XcbReply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(xcb, cookies[i], nullptr));
      if (reply) owners[i] = localClientPid(*reply);
    }
  }
  // Remote clients, and servers without the extension: the window's own word.
  std::vector<std::pair<size_t, xcb_get_property_cookie_t>> asked;
  for (size_t i = 0; i < windows.size(); ++i) {
    if (!owners[i]) asked.emplace_back(i, askProperty(connection, windows[i], "_NET_WM_PID", XCB_ATOM_CARDINAL, 1));
  }
  for (const auto& [index, cookie] : asked) {
    const XcbReply<xcb_get_property_reply_t> reply = propertyReply(connection, cookie);
    if (const std::optional<uint32_t> pid = cardinal(reply.get()); pid && *pid > 0) {
      owners[index] = static_cast<int32_t>(*pid);
    }
  }
  return owners;
}

std::optional<int32_t> windowOwner(XConnection& connection, xcb_window_t window) {
  return windowOwners(connection, {window}).front();
}

}  // namespace quorl
