#pragma once

// The screen capture of an X11 desktop. A screenshot holds the pixels of the allowed
// applications' windows and nothing else: every other window, its pop-ups and the desktop are
// black, also where they cover an allowed window on the real screen. To read what a covered
// window shows, the root's children (window manager frames and override-redirect windows) are
// redirected once, automatically, with Composite: the server keeps each one's pixels in a pixmap
// and still draws the screen itself. Each allowed window's client area (the application's own
// pixels, without the window manager's decoration) is read from its frame's pixmap through shared
// memory (MIT-SHM, else a plain image request), pasted back to front onto a black display-sized
// canvas, and scaled bilinearly to the size asked for. Windows of other applications embedded in
// an allowed window (see embedded_windows.h) are black in it.
//
// A window counts as its process's application: menus and pop-ups carry no application id of
// their own, so every window of a process takes the bundle id of the process's front normal
// window (its own when the process has none).
//
// Both calls answer before they return. Without an X server (null connection), or on a server
// whose pixels are not 32-bit little-endian words (depths 24 and 32 on any common server), they
// answer the platform's error.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/base/window_list.h"
#include "platform/x11/base/x_connection.h"
#include "platform/x11/screen/x11_screen_image.h"
#include "platform/x11/screen/x11_screen_shm.h"

namespace quorl {

class X11Capture final : public ScreenCapture {
 public:
  using BundleIdOf = std::function<std::optional<std::string>(const XWindow&)>;

  X11Capture(XConnection* connection, BundleIdOf bundleIdOf);

  void shareableContent(std::function<void(Outcome<ShareableContent>)> done) override;
  void screenshot(uint32_t displayId, const std::vector<std::string>& bundleIds, PixelSize size,
                  std::function<void(Outcome<Image>)> done) override;

 private:
  struct Shown {
    XWindow window;
    std::optional<std::string> bundleId;
  };
  // The on-screen windows (not the desktop) with their applications' bundle ids, front to back.
  std::vector<Shown> shownWindows();
  Outcome<Image> capture(uint32_t displayId, const std::vector<std::string>& bundleIds, PixelSize size);
  // A shared memory segment of at least `bytes`, kept for the next screenshots; null without
  // MIT-SHM.
  ShmSegment* segment(size_t bytes);

  XConnection* connection_;
  BundleIdOf bundleIdOf_;
  // Why screenshots cannot be taken; empty once the root's children are redirected and the
  // server's pixels are words this code reads.
  std::string unavailable_;
  bool shmUsable_ = true;
  std::unique_ptr<ShmSegment> segment_;
  // Kept from one screenshot to the next (see Canvas::reset).
  Canvas canvas_;
  std::mutex mutex_;
};

}  // namespace quorl
