#pragma once

// The computer's name and the operating system's version on Linux.
//
// Host name: the "pretty" host name the administrator gave the machine (PRETTY_HOSTNAME in
// /etc/machine-info, what systemd's hostnamectl sets: a free-form name for people, like the
// computer name of other systems), else the kernel's host name (gethostname).
// OS version: the distribution's version (VERSION_ID in /etc/os-release, else
// /usr/lib/os-release: "12" → 12.0.0, "22.04" → 22.4.0), else — for distributions without one,
// such as rolling releases — the kernel release ("6.1.0-18-amd64" → 6.1.0).

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quorl {

// The variables of a file of shell-style assignments (os-release, machine-info): KEY=VALUE lines,
// values unquoted or in double or single quotes ('\' escaping '"', '\', '$' and '`' inside double
// quotes); comments and lines that are not assignments are left out.
std::map<std::string, std::string, std::less<>> parseAssignments(std::string_view text);

// The leading dotted numbers of a version text, up to three; absent when it starts with none.
std::optional<OSVersion> versionNumbers(std::string_view text);

std::optional<std::string> linuxHostName();
OSVersion linuxOSVersion();

}  // namespace quorl
