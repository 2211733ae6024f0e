#pragma once
// Native commands that the application writes as one text line, "CODE|EXT|P1|...": sent as they
// are written, with their parameters as raw text or as hexadecimal byte text, and the printer's
// answer handed back as text. The line is outside input: it is copied, never written, and a line
// the builder refuses sends nothing.

#include <string>

#include "session/interface_core.h"

namespace operations {

class RawCommands {
public:
    explicit RawCommands(session::InterfaceCore& session) : session_(session) {}

    // The reply text of the forms with a reply holds at most this many characters and its
    // terminator (the printer's data area).
    static constexpr size_t kReplyCapacity = 36863;

    // InterfaceCore::SendRawCommand (parameters as raw text) and SendRawBinaryCommand (parameters
    // as hexadecimal text, two digits a byte). A null line sends nothing. 0 when the command ran
    // and the printer accepted it (a comment line sends nothing and gives 0), else 1.
    int SendRawCommand(const char* line);
    int SendRawBinaryCommand(const char* line);
    // InterfaceCore::SendRawCommandWithReply: the line translated to the printer's code page;
    // on success the reply gets the answer's data fields, each followed by '|' (an empty one as a
    // blank), in the host's code page.
    int SendRawCommandWithReply(const char* line, std::string* reply);
    // InterfaceCore::SendRawCommandWithStatus: the line sent untranslated; the status text
    // (20 characters "%04x" x 5: parameter-error word, library result, printer status, fiscal
    // status, return code as the last-error record holds them after the command) is written
    // whatever the outcome, a refusal before anything was sent included; on success the reply as
    // SendRawCommandWithReply gives it. A null status is not written; a null reply refuses the
    // command before anything is sent, as SendRawCommandWithReply does.
    int SendRawCommandWithStatus(const char* line, std::string* status, std::string* reply);

private:
    int SendLine(const std::string& line, int32_t variant);
    int SendLineWithReply(const std::string& line, std::string* reply);
    void WriteStatusText(std::string* status) const;

    session::InterfaceCore& session_;
};

}  // namespace operations
