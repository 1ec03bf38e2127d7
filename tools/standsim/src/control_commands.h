// The simulator's control channel: one text command per line on its
// standard input, one answer per command on its standard output, "ok" with
// the result or "error" with the reason. The commands:
//   path                    ok <pty path>
//   fault <mode> [arg]      none | silence | nomarker [reads] | badhex |
//                           split [ms] | crlf
//   ack on|off              acknowledge focus moves
//   busy <polls>            status polls a move stays busy for
//   set <field> <value>     a state field (see `state`)
//   get <field>             ok <value>
//   state                   ok field=value ... (every field)
//   sync                    serve the port until it has been quiet, then ok
//   log                     ok <n>, then n lines of the byte log
//   clear                   empties the byte log
//   quit                    ok, and the simulator ends
#pragma once

#include <string>
#include <string_view>

#include "byte_log.h"
#include "port_server.h"

namespace standsim {

struct ControlAnswer {
    std::string text; // one or more lines, each ending in "\n"
    bool quit = false;
};

ControlAnswer ExecuteControl(std::string_view line, PortServer& server, ByteLog& log,
                             const std::string& path);

} // namespace standsim
