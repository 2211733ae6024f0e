#pragma once
// What every query family shares: running one native command with its outcome stored, the
// argument checks of output buffers, the fixed-width text forms of the answers, and the one place
// where an operation meets a printer of the second command set whose branch is not built yet.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "link/printer_command.h"
#include "session/interface_core.h"

namespace queries {

inline constexpr int kResultFailed = 1;
inline constexpr int kResultPrintingError = 28;
// The return code stored when an operation's branch for the second command set is not there: the
// printer's own word for a command it does not take.
inline constexpr int kReturnCodeNotSupported = 0x0202;

// Loads the command and runs it natively; stores the result and the reply's three words as the
// last result. Returns the run's result (the return code is in the reply).
int RunNativeCommand(session::InterfaceCore& session, int32_t group, int32_t index,
                     const printerlink::CommandParams& params, printerlink::CommandReply& reply);

// The same without storing anything as the last result.
int RunNativeCommandUnrecorded(session::InterfaceCore& session, int32_t group, int32_t index,
                               const printerlink::CommandParams& params,
                               printerlink::CommandReply& reply);

// Loads the DKR/ECF command and runs it with the context code; stores the result and the reply's
// three words as the last result. Returns the run's result (the return code is in the reply).
int RunDkrEcfCommand(session::InterfaceCore& session, int32_t group, int32_t index,
                     const printerlink::DkrEcfParams& params, printerlink::DkrEcfReply& reply,
                     int32_t context = printerlink::kDkrEcfContextOther);

// The operation's result after a native step: 0 when the run and the return code are both 0;
// 28 for a printing error when the operation lets it through; 1 otherwise.
int NativeOutcome(int runResult, const printerlink::CommandReply& reply, bool printingErrorPasses);

// A number the caller gives as a text, read as every path to either command set reads it
// (ArgumentValidator::CheckNumber: "12abc" is 12): 0 with the number; 1 for a text that is no
// number of 0..maximum (no leading digit, a '|', a negative, a value beyond the field), its
// parameter-error word stored as the last error. Nothing is held to the bound.
int ReadCallerNumber(session::InterfaceCore& session, int argumentNumber, const char* text,
                     int32_t maximum, int32_t& number);

// Every output must be given: the first missing one stores kind 1 * 256 + its argument number
// (counted from 1 in the order given) and gives 1.
int RequireOutputs(session::InterfaceCore& session, std::initializer_list<const void*> outputs);

// The second command set's branch of an operation that has none yet: logs why, stores result 1
// with the not-supported return code, and gives 1. Never a success.
int DkrEcfBranchMissing(session::InterfaceCore& session, const char* operation);

// A reply whose fields do not have the shape the operation reads: logs why, stores result 1, and
// gives 1. Never a shifted or cut value in the output.
int ReplyOutOfShape(session::InterfaceCore& session, const char* operation);

// The reply reached each of the first `count` slots that the operation reads: 0. A reply that
// stops short of them (a printer answering with its status words alone) is out of shape, so that
// fields it never sent are not read as zeros or blanks. Needs a reply that started empty: the
// command fills the slots only as far as the reply goes.
int RequireSlots(session::InterfaceCore& session, const printerlink::CommandReply& reply,
                 size_t count, const char* operation);

// "%<w>.<w>s": cut to width, blanks in front of a shorter text.
std::string RightAligned(std::string_view text, size_t width);
// "%-<w>.<w>s": cut to width, blanks after a shorter text.
std::string LeftAligned(std::string_view text, size_t width);
// The text right-aligned in width characters filled with '0' (a longer text is kept whole).
std::string ZeroPadded(std::string_view text, size_t width);
// The slot of a reply, or an empty text where the reply did not reach.
const std::string& Slot(const printerlink::CommandReply& reply, size_t index);
// The runtime's decimal conversion: leading blanks and a sign, digits up to the first other
// character; 0 when there are none.
long DecimalValue(std::string_view text);
// The runtime's 64-bit decimal conversion, as DecimalValue.
int64_t DecimalValue64(std::string_view text);
// Appends "%0<w>lld" of the 64-bit value of text; false (nothing appended) when the value needs
// more than width characters.
bool AppendMoney(std::string& out, std::string_view text, size_t width);
// A text of the printer's code page 850 in the host's code page.
std::string FromPrinterCodePage(std::string text);
// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace queries
