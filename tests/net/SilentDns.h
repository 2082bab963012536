#pragma once

#include <optional>
#include <string>

namespace kamitest {

// A name that only a name server can answer, and none will.
inline constexpr const char* kUnansweredName = "never.answers.test";

// Moves this process (before it starts any thread) into network and mount namespaces of its own,
// where the loopback is up, /etc/resolv.conf names 127.0.0.1 and a socket on 127.0.0.1:53 takes
// every query and answers none. Everything else (files, loopback servers the tests start) works
// as before; the rest of the machine is untouched. Returns why it could not be arranged, or
// nothing once it is.
std::optional<std::string> EnterSilentDnsNamespace();

// Nothing when the unanswered name server is in place for this process; otherwise the reason.
[[nodiscard]] const std::optional<std::string>& SilentDnsUnavailable();

} // namespace kamitest
