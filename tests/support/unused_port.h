// A TCP port of the loopback interface that nothing listens on: the system
// chose it for a socket that was then closed.
#pragma once

namespace test_support {

int unused_tcp_port();

}  // namespace test_support
