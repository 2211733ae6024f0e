#pragma once
// Commands that the application writes as one text line, "CODE|EXT|P1|...", with the printer's
// answer handed back as text. Only the form that also hands back the status words is here: the
// fiscal-memory record count walks the memory through it. The line forms without a reply, the
// binary parameters and the translated line come with the peripheral operations.

#include <string>

#include "session/interface_core.h"

namespace operations {

class RawCommands {
public:
    explicit RawCommands(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::SendRawCommandWithStatus: the line sent untranslated; the status text
    // (20 characters "%04x" x 5: parameter-error word, library result, printer status, fiscal
    // status, return code as the last-error record holds them after the command) is written
    // whatever the outcome; on success the reply gets the answer's data fields, each followed by
    // '|' (an empty one as a blank), in the host's code page. A null output is not written.
    // 0 when the command ran and the printer accepted it, else 1.
    int SendRawCommandWithStatus(const std::string& line, std::string* status, std::string* reply);

private:
    session::InterfaceCore& session_;
};

}  // namespace operations
