#include "platform/wayland/compositor/sway_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quorl {

namespace {

constexpr std::string_view magic = "i3-ipc";
constexpr size_t headerSize = magic.size() + 8;
// A reply is written at once; sway answering slower than this is hung.
constexpr int replyTimeoutMs = 2000;

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Whether something arrives within `timeoutMs`.
bool readable(int fd, int timeoutMs) {
  for (;;) {
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

// Reads exactly `size` bytes, waiting at most a reply's time for each part.
bool readAll(int fd, char* data, size_t size) {
  while (size > 0) {
    if (!readable(fd, replyTimeoutMs)) return false;
    const ssize_t got = ::recv(fd, data, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

std::string swaySocketPath() {
  const char* path = std::getenv("SWAYSOCK");
  return path != nullptr ? path : "";
}

std::unique_ptr<SwayIpc> SwayIpc::open(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return nullptr;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<SwayIpc>(new SwayIpc(fd));
}

SwayIpc::~SwayIpc() { ::close(fd_); }

bool SwayIpc::send(SwayMessage type, std::string_view payload) {
  if (broken_) return false;
  std::string message(magic);
  const uint32_t fields[2] = {static_cast<uint32_t>(payload.size()), static_cast<uint32_t>(type)};
  message.append(reinterpret_cast<const char*>(fields), sizeof(fields));
  message.append(payload);
  broken_ = !writeAll(fd_, message.data(), message.size());
  return !broken_;
}

std::optional<SwayIpc::Event> SwayIpc::receive(int timeoutMs) {
  if (broken_ || !readable(fd_, timeoutMs)) return std::nullopt;
  // Once a message is begun, anything short of all of it leaves the stream out of step.
  broken_ = true;
  char header[headerSize];
  if (!readAll(fd_, header, headerSize)) return std::nullopt;
  if (std::string_view(header, magic.size()) != magic) return std::nullopt;
  uint32_t fields[2];
  std::memcpy(fields, header + magic.size(), sizeof(fields));
  std::string body(fields[0], '\0');
  if (!readAll(fd_, body.data(), body.size())) return std::nullopt;
  broken_ = false;
  try {
    return Event{static_cast<SwayMessage>(fields[1]), JSON::parse(body)};
  } catch (const JSONError&) {
    return std::nullopt;
  }
}

std::optional<JSON> SwayIpc::request(SwayMessage type, std::string_view payload) {
  if (!send(type, payload)) return std::nullopt;
  std::optional<Event> reply = receive(replyTimeoutMs);
  // A reply that comes later than its time would be taken for the next request's.
  if (!reply) broken_ = true;
  if (!reply || reply->type != type) return std::nullopt;
  return std::move(reply->body);
}

// A command's reply lists one {"success": bool} per command it held.
bool SwayIpc::command(std::string_view text) {
  const std::optional<JSON> reply = request(SwayMessage::runCommand, text);
  const JSON::Array* results = reply ? reply->asArray() : nullptr;
  if (results == nullptr || results->empty()) return false;
  for (const JSON& result : *results) {
    const JSON* success = result.find("success");
    if (success == nullptr || success->asBool() != true) return false;
  }
  return true;
}

bool SwayIpc::subscribe(const JSON& events) {
  const std::optional<JSON> reply = request(SwayMessage::subscribe, events.write());
  const JSON* success = reply ? reply->find("success") : nullptr;
  return success != nullptr && success->asBool() == true;
}

std::optional<SwayIpc::Event> SwayIpc::nextEvent(double timeoutSeconds) {
  return receive(static_cast<int>(std::ceil(timeoutSeconds * 1000)));
}

}  // namespace quorl
