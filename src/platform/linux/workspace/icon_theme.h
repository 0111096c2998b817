#pragma once

// Application icons of a Linux desktop: named icons looked up in the icon themes (the theme in
// use, the themes it inherits, then "hicolor"; each theme's folders by size, PNG, SVG and XPM
// files), then in the unthemed /usr/share/pixmaps; drawn with gdk-pixbuf (librsvg's loader draws
// SVG at the size asked).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/workspace/key_file.h"
#include "platform/platform.h"

namespace quorl {

// One folder of an icon theme as its index.theme describes it.
struct IconDirectory {
  enum class Type { fixed, scalable, threshold };
  std::string name;
  int64_t size = 0;
  int64_t scale = 1;
  Type type = Type::threshold;
  int64_t minSize = 0;
  int64_t maxSize = 0;
  int64_t threshold = 2;
  friend bool operator==(const IconDirectory&, const IconDirectory&) = default;
};

// The folders of a theme from its index.theme, in the order it lists them.
std::vector<IconDirectory> iconDirectories(const KeyFile& index);
// The themes a theme inherits from its index.theme, in order.
std::vector<std::string> inheritedThemes(const KeyFile& index);
// Whether a folder holds icons for `size` pixels, and how far its sizes are from `size`.
bool directoryMatchesSize(const IconDirectory& directory, int64_t size);
int64_t directorySizeDistance(const IconDirectory& directory, int64_t size);

// The icon theme GTK uses where no settings manager says otherwise: the one GTK's settings.ini
// names ($XDG_CONFIG_HOME/gtk-3.0, then /etc/gtk-3.0), else GTK's default "Adwaita".
std::string settingsIconTheme();

// The file of an icon (an icon name, or an absolute path taken as it is) for `size` pixels, looked
// up in `theme`, what it inherits and "hicolor"; absent when none has it.
std::optional<std::string> findIconFile(std::string_view icon, int64_t size, const std::string& theme);

// An image file drawn into a `side` × `side` RGBA image, its aspect kept and centred on a clear
// background; absent when it cannot be loaded.
std::optional<Image> drawIconFile(const std::string& path, int64_t side);

}  // namespace quorl
