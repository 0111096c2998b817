#include "platform/x11/workspace/xsettings.h"

#include <X11/Xlib.h>

namespace quorl {
namespace {

constexpr uint8_t stringSetting = 1;
constexpr uint8_t colorSetting = 2;

// Reads the settings data in the byte order its first byte names (0 least significant first).
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  bool readHeader() {
    if (data_.size() < 12) return false;
    mostSignificantFirst_ = data_[0] != 0;
    at_ = 4;
    return true;
  }
  std::optional<uint32_t> number(size_t bytes) {
    if (data_.size() - at_ < bytes) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i) {
      const auto byte = static_cast<uint8_t>(data_[at_ + (mostSignificantFirst_ ? i : bytes - 1 - i)]);
      value = value << 8 | byte;
    }
    at_ += bytes;
    return value;
  }
  // `length` bytes, then the padding to a multiple of four.
  std::optional<std::string_view> text(size_t length) {
    const size_t padded = (length + 3) / 4 * 4;
    if (padded < length || data_.size() - at_ < padded) return std::nullopt;
    const std::string_view value = data_.substr(at_, length);
    at_ += padded;
    return value;
  }
  bool skip(size_t bytes) {
    if (data_.size() - at_ < bytes) return false;
    at_ += bytes;
    return true;
  }

 private:
  std::string_view data_;
  size_t at_ = 0;
  bool mostSignificantFirst_ = false;
};

}  // namespace

std::optional<std::string> xsettingString(std::string_view data, std::string_view name) {
  Reader reader(data);
  if (!reader.readHeader() || !reader.skip(4)) return std::nullopt;  // the serial
  const std::optional<uint32_t> count = reader.number(4);
  if (!count) return std::nullopt;
  for (uint32_t i = 0; i < *count; ++i) {
    const std::optional<uint32_t> type = reader.number(1);
    if (!type || !reader.skip(1)) return std::nullopt;
    const std::optional<uint32_t> nameLength = reader.number(2);
    if (!nameLength) return std::nullopt;
    const std::optional<std::string_view> settingName = reader.text(*nameLength);
    if (!settingName || !reader.skip(4)) return std::nullopt;  // the serial of its last change
    if (*type == stringSetting) {
      const std::optional<uint32_t> length = reader.number(4);
      if (!length) return std::nullopt;
      const std::optional<std::string_view> value = reader.text(*length);
      if (!value) return std::nullopt;
      if (*settingName == name) return std::string(*value);
    } else if (!reader.skip(*type == colorSetting ? 8 : 4)) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::string> xsettingString(XConnection& connection, std::string_view name) {
  xcb_connection_t* xcb = connection.xcb();
  const std::string selection = "_XSETTINGS_S" + std::to_string(XDefaultScreen(connection.xlib()));
  const auto ownerCookie = xcb_get_selection_owner(xcb, connection.atom(selection));
  XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(xcb, ownerCookie, nullptr));
  if (!owner || owner->owner == XCB_WINDOW_NONE) return std::nullopt;
  const xcb_atom_t settings = connection.atom("_XSETTINGS_SETTINGS");
  // The settings are small (a few kilobytes); 64 KiB is far more than a manager publishes.
  const auto cookie = xcb_get_property(xcb, 0, owner->owner, settings, settings, 0, 16384);
  XcbReply<xcb_get_property_reply_t> property(xcb_get_property_reply(xcb, cookie, nullptr));
  if (!property || property->format != 8) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(property.get()));
  return xsettingString(std::string_view(bytes, static_cast<size_t>(xcb_get_property_value_length(property.get()))),
                        name);
}

}  // namespace quorl
