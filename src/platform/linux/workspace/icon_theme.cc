#include "platform/linux/workspace/icon_theme.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "platform/linux/base/glib_owners.h"
#include "platform/linux/workspace/desktop_entries.h"
#include "platform/linux/workspace/text_file.h"

namespace quorl {
namespace {

constexpr std::array<std::string_view, 3> iconExtensions = {".png", ".svg", ".xpm"};
constexpr std::string_view fallbackTheme = "hicolor";
constexpr std::string_view defaultTheme = "Adwaita";
constexpr std::string_view pixmapsFolder = "/usr/share/pixmaps";


int64_t number(const KeyFileGroup& group, std::string_view key, int64_t fallback) {
  auto found = group.find(key);
  if (found == group.end()) return fallback;
  int64_t value = 0;
  const std::string& text = found->second;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// A comma-separated list value, empty items left out.
std::vector<std::string> listValue(const std::string* value) {
  std::vector<std::string> items;
  if (!value) return items;
  std::string_view rest = *value;
  while (!rest.empty()) {
    const size_t comma = std::min(rest.find(','), rest.size());
    if (comma > 0) items.emplace_back(rest.substr(0, comma));
    rest = comma == rest.size() ? std::string_view() : rest.substr(comma + 1);
  }
  return items;
}

bool isFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The folders that hold icon themes, in search order.
std::vector<std::string> iconBases() {
  std::vector<std::string> bases;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') bases.push_back(std::string(home) + "/.icons");
  for (const std::string& folder : dataFolders()) bases.push_back(folder + "/icons");
  return bases;
}

struct Theme {
  std::string name;
  KeyFile index;
};

// The theme of this name: its index from the first base folder that has one; absent when none.
std::optional<Theme> loadTheme(const std::string& name, const std::vector<std::string>& bases) {
  for (const std::string& base : bases) {
    if (std::optional<std::string> text = readTextFile(base + "/" + name + "/index.theme")) {
      return Theme{name, parseKeyFile(*text)};
    }
  }
  return std::nullopt;
}

// The theme in use, then what it inherits depth first, then "hicolor", each once.
std::vector<Theme> themeChain(const std::string& inUse, const std::vector<std::string>& bases) {
  std::vector<Theme> chain;
  std::vector<std::string> seen;
  auto visit = [&](auto& self, const std::string& name) -> void {
    if (std::ranges::find(seen, name) != seen.end()) return;
    seen.push_back(name);
    std::optional<Theme> theme = loadTheme(name, bases);
    if (!theme) return;
    const std::vector<std::string> parents = inheritedThemes(theme->index);
    chain.push_back(std::move(*theme));
    for (const std::string& parent : parents) self(self, parent);
  };
  visit(visit, inUse);
  visit(visit, std::string(fallbackTheme));
  return chain;
}

// The icon's file in one theme: one in a folder made for the size, else the closest in size.
std::optional<std::string> lookUp(const Theme& theme, const std::string& icon, int64_t size,
                                  const std::vector<std::string>& bases) {
  std::optional<std::string> closest;
  int64_t closestDistance = std::numeric_limits<int64_t>::max();
  for (const IconDirectory& directory : iconDirectories(theme.index)) {
    // Icons for screens with more pixels per point; an image of `size` pixels is asked here.
    if (directory.scale != 1) continue;
    for (const std::string& base : bases) {
      for (std::string_view extension : iconExtensions) {
        std::string path = base + "/" + theme.name + "/" + directory.name + "/" + icon + std::string(extension);
        if (!isFile(path)) continue;
        if (directoryMatchesSize(directory, size)) return path;
        const int64_t distance = directorySizeDistance(directory, size);
        if (distance < closestDistance) {
          closest = std::move(path);
          closestDistance = distance;
        }
      }
    }
  }
  return closest;
}

}  // namespace

std::vector<IconDirectory> iconDirectories(const KeyFile& index) {
  std::vector<IconDirectory> directories;
  for (const std::string& name : listValue(keyValue(index, "Icon Theme", "Directories"))) {
    auto group = index.find(name);
    if (group == index.end()) continue;
    IconDirectory directory;
    directory.name = name;
    directory.size = number(group->second, "Size", 0);
    if (directory.size <= 0) continue;
    directory.scale = number(group->second, "Scale", 1);
    const auto type = group->second.find("Type");
    if (type != group->second.end() && type->second == "Fixed") directory.type = IconDirectory::Type::fixed;
    if (type != group->second.end() && type->second == "Scalable") directory.type = IconDirectory::Type::scalable;
    directory.minSize = number(group->second, "MinSize", directory.size);
    directory.maxSize = number(group->second, "MaxSize", directory.size);
    directory.threshold = number(group->second, "Threshold", 2);
    directories.push_back(std::move(directory));
  }
  return directories;
}

std::vector<std::string> inheritedThemes(const KeyFile& index) {
  return listValue(keyValue(index, "Icon Theme", "Inherits"));
}

bool directoryMatchesSize(const IconDirectory& directory, int64_t size) {
  return directorySizeDistance(directory, size) == 0;
}

int64_t directorySizeDistance(const IconDirectory& directory, int64_t size) {
  int64_t low = directory.size;
  int64_t high = directory.size;
  if (directory.type == IconDirectory::Type::scalable) {
    low = directory.minSize;
    high = directory.maxSize;
  } else if (directory.type == IconDirectory::Type::threshold) {
    low = directory.size - directory.threshold;
    high = directory.size + directory.threshold;
  }
  if (size < low) return low - size;
  if (size > high) return size - high;
  return 0;
}

std::string settingsIconTheme() {
  std::vector<std::string> files;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    files.push_back(std::string(config) + "/gtk-3.0/settings.ini");
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    files.push_back(std::string(home) + "/.config/gtk-3.0/settings.ini");
  }
  files.emplace_back("/etc/gtk-3.0/settings.ini");
  for (const std::string& file : files) {
    const std::optional<std::string> text = readTextFile(file);
    if (!text) continue;
    const KeyFile settings = parseKeyFile(*text);
    if (const std::string* theme = keyValue(settings, "Settings", "gtk-icon-theme-name"); theme && !theme->empty()) {
      return *theme;
    }
  }
  return std::string(defaultTheme);
}

std::optional<std::string> findIconFile(std::string_view icon, int64_t size, const std::string& theme) {
  if (icon.starts_with('/')) {
    std::string path(icon);
    return isFile(path) ? std::optional(path) : std::nullopt;
  }
  if (icon.empty() || icon.find('/') != std::string_view::npos) return std::nullopt;
  // Entries in the wild name icons with their file's extension, which names in themes leave out.
  for (std::string_view extension : iconExtensions) {
    if (icon.ends_with(extension)) icon.remove_suffix(extension.size());
  }
  const std::string name(icon);
  const std::vector<std::string> bases = iconBases();
  for (const Theme& each : themeChain(theme, bases)) {
    if (std::optional<std::string> path = lookUp(each, name, size, bases)) return path;
  }
  for (std::string_view extension : iconExtensions) {
    std::string path = std::string(pixmapsFolder) + "/" + name + std::string(extension);
    if (isFile(path)) return path;
  }
  return std::nullopt;
}

std::optional<Image> drawIconFile(const std::string& path, int64_t side) {
  if (side < 1 || side > 4096) return std::nullopt;
  GErrorOut error;
  const GObjectPtr<GdkPixbuf> pixbuf(
      gdk_pixbuf_new_from_file_at_scale(path.c_str(), static_cast<int>(side), static_cast<int>(side), TRUE, error.out()));
  if (!pixbuf || gdk_pixbuf_get_colorspace(pixbuf.get()) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8) {
    return std::nullopt;
  }
  const int64_t width = std::min<int64_t>(gdk_pixbuf_get_width(pixbuf.get()), side);
  const int64_t height = std::min<int64_t>(gdk_pixbuf_get_height(pixbuf.get()), side);
  const int64_t channels = gdk_pixbuf_get_n_channels(pixbuf.get());
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf.get());
  const int64_t stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  if (channels != (alpha ? 4 : 3)) return std::nullopt;
  Image image{side, side, std::vector<uint8_t>(static_cast<size_t>(side * side * 4), 0)};
  const int64_t left = (side - width) / 2;
  const int64_t top = (side - height) / 2;
  for (int64_t y = 0; y < height; ++y) {
    const guint8* source = pixels + y * stride;
    uint8_t* target = image.rgba.data() + ((top + y) * side + left) * 4;
    for (int64_t x = 0; x < width; ++x, source += channels, target += 4) {
      target[0] = source[0];
      target[1] = source[1];
      target[2] = source[2];
      target[3] = alpha ? source[3] : 255;
    }
  }
  return image;
}

}  // namespace quorl
