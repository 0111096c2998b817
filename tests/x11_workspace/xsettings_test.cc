#include "platform/x11/workspace/xsettings.h"

#include <gtest/gtest.h>

#include <string>

namespace quorl {
namespace {

// Builds settings data in either byte order.
class Settings {
 public:
  explicit Settings(bool mostSignificantFirst) : msb_(mostSignificantFirst) {
    data_ += static_cast<char>(msb_ ? 1 : 0);
    data_.append(3, '\0');
    number(7, 4);  // serial
    countAt_ = data_.size();
    number(0, 4);
  }
  Settings& integer(const std::string& name, uint32_t value) {
    header(0, name);
    number(value, 4);
    return *this;
  }
  Settings& color(const std::string& name) {
    header(2, name);
    data_.append(8, '\x11');
    return *this;
  }
  Settings& string(const std::string& name, const std::string& value) {
    header(1, name);
    number(static_cast<uint32_t>(value.size()), 4);
    padded(value);
    return *this;
  }
  std::string data() const {
    std::string data = data_;
    for (size_t i = 0; i < 4; ++i) data[countAt_ + (msb_ ? 3 - i : i)] = static_cast<char>(count_ >> (8 * i));
    return data;
  }

 private:
  void number(uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
      const size_t shift = 8 * (msb_ ? bytes - 1 - i : i);
      data_ += static_cast<char>(value >> shift);
    }
  }
  void padded(const std::string& text) {
    data_ += text;
    data_.append((4 - text.size() % 4) % 4, '\0');
  }
  void header(uint8_t type, const std::string& name) {
    ++count_;
    data_ += static_cast<char>(type);
    data_ += '\0';
    number(static_cast<uint32_t>(name.size()), 2);
    padded(name);
    number(3, 4);  // last change serial
  }

  bool msb_;
  std::string data_;
  size_t countAt_ = 0;
  uint32_t count_ = 0;
};

TEST(XSettings, FindsAStringSettingInEitherByteOrder) {
  for (bool msb : {false, true}) {
    const std::string data = Settings(msb)
                                 .integer("Net/DoubleClickTime", 400)
                                 .color("Gtk/Color")
                                 .string("Net/ThemeName", "Adwaita-dark")
                                 .string("Net/IconThemeName", "Papirus")
                                 .data();
    EXPECT_EQ(xsettingString(data, "Net/IconThemeName"), "Papirus") << msb;
    EXPECT_EQ(xsettingString(data, "Net/ThemeName"), "Adwaita-dark") << msb;
    EXPECT_EQ(xsettingString(data, "Net/DoubleClickTime"), std::nullopt) << "not a string";
    EXPECT_EQ(xsettingString(data, "Net/Missing"), std::nullopt);
    // Cut anywhere, the data answers absent or what it still holds, and is never read past its end.
    for (size_t size = 0; size < data.size(); ++size) {
      const std::optional<std::string> found = xsettingString(std::string_view(data).substr(0, size), "Net/IconThemeName");
      EXPECT_TRUE(!found || *found == "Papirus") << size;
    }
  }
}

TEST(XSettings, NoManagerInTheTestSession) {
  std::unique_ptr<XConnection> connection = XConnection::open();
  ASSERT_TRUE(connection);
  EXPECT_EQ(xsettingString(*connection, "Net/IconThemeName"), std::nullopt);
}

}  // namespace
}  // namespace quorl
