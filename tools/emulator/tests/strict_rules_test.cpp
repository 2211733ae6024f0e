// The strict printer: what it refuses, how it refuses, and the resends it must still take.
// Requests are built by hand or with the end-to-end fixture's builders, not the emulator's.

#include "strict_rules.h"

#include <gtest/gtest.h>

#include "bytes.h"
#include "commands.h"
#include "e2e/emulator_fixture.h"
#include "link_session.h"
#include "options.h"

namespace emulator {
namespace {

// Dereferences FromHex's result directly, so it is meant only for the well-formed hex literals
// written in these tests.
std::string Bytes(std::string_view hex) { return *FromHex(hex); }

// A native request whose payload goes out exactly as given (nothing escaped), with a correct
// checksum.
std::string RawNative(uint8_t sequence, std::string_view payloadHex, bool ack = true) {
    // The frame is STX, the sequence byte, the payload bytes unchanged, ETX, then NativeChecksum
    // over everything from STX through ETX. Payload "00011C0000" is the code word 0x0001, a field
    // separator 0x1C and the extension word 0x0000.
    std::string frame = "\x02";
    frame.push_back(static_cast<char>(sequence));
    frame += Bytes(payloadHex);
    frame.push_back('\x03');
    frame += NativeChecksum(frame);
    // The ACK goes outside the checksummed bytes. A frame without it still carries a correct
    // checksum, so it is refused only for the missing ACK.
    return (ack ? "\x06" : "") + frame;
}

// A DKR/ECF request whose parameter area goes out exactly as given.
std::string RawDkr(uint8_t sequence, uint8_t command, std::string_view params) {
    // The header is SOH, the sequence byte, the command, a 0x00 byte, then the parameter length as
    // two bytes, low byte first. For example, "1|1" gives 03 00.
    std::string frame = {'\x01',
                         static_cast<char>(sequence),
                         static_cast<char>(command),
                         '\x00',
                         static_cast<char>(params.size() & 0xFF),
                         static_cast<char>(params.size() >> 8)};
    frame += params;
    // The one-byte checksum covers every byte after the SOH, the header and the parameters alike.
    frame.push_back(static_cast<char>(DkrChecksum(std::string_view(frame).substr(1))));
    return frame;
}

// One link of the printer with its log kept in memory.
class Printer {
public:
    // strict defaults to true. session_ is built from references to table_, state_, faults_ and
    // log_, which the member order constructs before it.
    explicit Printer(PortKind kind, bool strict = true, const std::string& faults = "")
        : table_(CommandTable::Standard()),
          session_(kind, kind == PortKind::Usb ? "USB" : "COM1", table_, state_, faults_, log_) {
        // The log must be kept in memory before any Send, since Send reads the refusals back from
        // it.
        log_.KeepInMemory(true);
        session_.SetStrict(strict);
        // The fault switches are set after the session exists. SetBase returns an empty string
        // when the text parses, so a bad fault text fails the test here.
        EXPECT_TRUE(faults_.SetBase(faults).empty());
    }

    // The kinds of what went back (space-separated), and the refusals logged meanwhile.
    std::string Send(std::string_view bytes, uint64_t nowMs = 1000) {
        // Only log text written during this call is searched, so refusals() holds just this
        // exchange's reasons.
        const size_t logged = log_.memory().size();
        // Every Feed gets the same fixed clock value, so only nowMs differs between exchanges.
        session_.Feed(bytes, nowMs, 1768471200);
        std::string kinds;
        // Collecting everything due up to 100 seconds ahead also drains replies held back by a
        // stall fault, so a delayed reply still counts for this Send.
        for (const auto& t : session_.TakeDue(nowMs + 100000)) {
            kinds += (kinds.empty() ? "" : " ") + t.kind;
            // Only the last transmission's bytes are kept, so lastBytes() shows the final one when
            // several went back.
            last_ = t.bytes;
        }
        refusals_.clear();
        const std::string fresh = log_.memory().substr(logged);
        for (size_t at = fresh.find("REFUSED: "); at != std::string::npos;
             at = fresh.find("REFUSED: ", at + 1)) {
            // Skips the 9 characters of "REFUSED: " and takes the rest of that log line. Several
            // reasons are joined with no separator.
            refusals_ += fresh.substr(at + 9, fresh.find('\n', at) - at - 9);
        }
        return kinds;
    }
    const std::string& refusals() const { return refusals_; }
    const std::string& lastBytes() const { return last_; }
    LinkSession& session() { return session_; }
    PrinterState& state() { return state_; }

private:
    CommandTable table_;
    PrinterState state_;
    FaultSwitches faults_;
    FrameLog log_;
    LinkSession session_;
    std::string refusals_;
    std::string last_;
};

// --- malformed native frames ------------------------------------------------------------------

struct MalformedNative {
    const char* name;
    std::string unit;
    const char* reason;
    bool lenientAnswers;  // a lenient printer answers it all the same
};

// Names each parameterised case by its name field in the test output.
void PrintTo(const MalformedNative& c, std::ostream* os) { *os << c.name; }

class MalformedNativeTest : public ::testing::TestWithParam<MalformedNative> {};

// Each case runs on two separate printers, a strict one and a lenient one, so the lenient answer
// never depends on what the strict printer saw.
TEST_P(MalformedNativeTest, StrictPrinterRefusesWithNakAndSaysWhy) {
    const MalformedNative& c = GetParam();
    Printer strict(PortKind::Serial);
    EXPECT_EQ(strict.Send(c.unit), "nak");
    // The strict refusal is the single NAK byte 0x15 with nothing after it.
    EXPECT_EQ(strict.lastBytes(), "\x15");
    EXPECT_EQ(strict.refusals(), c.reason);
    // The host's resend of the same bytes is refused again: nothing was taken.
    EXPECT_EQ(strict.Send(c.unit, 1010), "nak");

    Printer lenient(PortKind::Serial, false);
    // A wrong checksum is NAKed even by a lenient printer, which lenientAnswers false records for
    // those cases.
    EXPECT_EQ(lenient.Send(c.unit), c.lenientAnswers ? "native" : "nak");
}

// Each case's unit holds the whole byte string as sent. RawNative leaves the payload unescaped, so
// each framing byte lands exactly where the case puts it. WrongChecksum cuts a built frame after
// its first 12 bytes and ends it with "Z".
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedNativeTest,
    ::testing::Values(
        MalformedNative{"NoLeadingAck", RawNative(0x82, "00011C0000", false),
                        "request without its leading ACK", true},
        // An ACK that does not stand right in front of the frame is not its ACK.
        MalformedNative{"AckSeparatedByNoise", "\x06?" + RawNative(0x82, "00011C0000", false),
                        "request without its leading ACK", true},
        MalformedNative{"InterimSequenceByte", RawNative(0x80, "00011C0000"),
                        "sequence byte 0x80 outside 0x81..0xFF", true},
        MalformedNative{"SequenceByteZero", RawNative(0x00, "00011C0000"),
                        "sequence byte 0x00 outside 0x81..0xFF", true},
        // The byte after STX is the sequence byte, even when it looks like ETX.
        MalformedNative{"SequenceByteEtx", RawNative(0x03, "00011C0000"),
                        "sequence byte 0x03 outside 0x81..0xFF", true},
        // "0A02": the command byte 0x02 must go out as ESC 02.
        MalformedNative{"UnescapedCommandByte", RawNative(0x82, "0A021C0000"),
                        "unescaped 0x02 inside request", true},
        MalformedNative{"Unescaped1AInParameter", RawNative(0x82, "00011C00001C411A42"),
                        "unescaped 0x1A inside request", true},
        MalformedNative{"Unescaped1DInParameter", RawNative(0x82, "00011C00001C1D"),
                        "unescaped 0x1D inside request", true},
        MalformedNative{"Unescaped1EInExtension", RawNative(0x82, "00011C1E00"),
                        "unescaped 0x1E inside request", true},
        MalformedNative{"Unescaped1FInParameter", RawNative(0x82, "00011C00001C301F"),
                        "unescaped 0x1F inside request", true},
        // An escape whose partner is missing leaves the next framing byte bare.
        MalformedNative{"EscapedEscapeThenBareStx", RawNative(0x82, "00011C00001C1B1B02"),
                        "unescaped 0x02 inside request", true},
        // A bare ETX ends the frame early: what follows is no checksum.
        MalformedNative{"UnescapedEtxCutsTheFrame",
                        RawNative(0x82, "00011C00001C410342") + std::string(4, '0'),
                        "request checksum wrong", false},
        MalformedNative{"WrongChecksum",
                        e2e::NativeRequestFrame(0x82, 0x0001, 0x0000).substr(0, 12) + "Z",
                        "request checksum wrong", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every framing byte is sent escaped by the builder, an empty payload is accepted, and the
// sequence bytes run from 0x81 to 0xFF with gaps between them.
TEST(WellFormedNative, EveryEscapedFramingByteAndTheWholeSequenceRangeAreTaken) {
    Printer printer(PortKind::Serial);
    // The framing bytes that must go escaped inside a request, carried together in one parameter
    // so the builder has to escape each one.
    const std::string allFraming = Bytes("02031A1B1C1D1E1F");
    const std::string units[] = {
        e2e::NativeRequestFrame(0x81, 0x0001, 0x0000),
        e2e::NativeRequestFrame(0x82, 0x0750, 0x0001, {allFraming}),
        e2e::NativeRequestFrame(0x83, 0x0A02, 0x1C1B, {"", "\x1B"}),  // escaped code and extension
        RawNative(0x84, ""),                                          // an empty payload
        e2e::NativeRequestFrame(0xFF, 0x0001, 0x0000),
    };
    uint64_t now = 1000;
    // now rises by 10 before each send, so the units go at 1010, 1020 and so on. Each is a new
    // request under a new sequence byte.
    for (const auto& unit : units) {
        EXPECT_EQ(printer.Send(unit, now += 10), "native") << e2e::ToHex(unit);
        EXPECT_EQ(printer.refusals(), "") << e2e::ToHex(unit);
    }
}

// --- native sequence bytes --------------------------------------------------------------------

enum class Do { Send, Open, Close };

// atMs and bytes are read only by Do::Send steps; Open and Close ignore them.
struct Step {
    Do action;
    uint64_t atMs;
    std::string bytes;
    std::string kinds;    // what went back
    std::string refusal;  // the reason logged, "" for none
};

// faults is handed to Printer as the fault text. strict defaults to true, so only the cases that
// pass false at the end run lenient.
struct SequenceCase {
    const char* name;
    PortKind kind;
    const char* faults;
    std::vector<Step> steps;
    bool strict = true;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class SequenceTest : public ::testing::TestWithParam<SequenceCase> {};

// Steps run in order on one printer, so each step's result depends on the sequence bytes and
// openings before it.
TEST_P(SequenceTest, RefusesWhatDoesNotAdvanceAndTakesEveryLegalResend) {
    const SequenceCase& c = GetParam();
    Printer printer(c.kind, c.strict, c.faults);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        if (s.action == Do::Open) {
            // Both HostOpened and Disconnected end the sequence history. NewOpeningStartsAnywhere
            // shows this by having 0x82 taken again as a new request after each one.
            printer.session().HostOpened();
            continue;
        }
        if (s.action == Do::Close) {
            printer.session().Disconnected();
            continue;
        }
        // The step index is printed with each failure to tell which step went wrong.
        EXPECT_EQ(printer.Send(s.bytes, s.atMs), s.kinds) << "step " << i;
        EXPECT_EQ(printer.refusals(), s.refusal) << "step " << i;
    }
}

std::string Native(uint8_t sequence, uint16_t code = 0x0001) {
    return e2e::NativeRequestFrame(sequence, code, 0x0000);
}

// Every DKR/ECF request built here is command 0x1A with extension 0x00; only the sequence byte and
// the parameters vary.
std::string Dkr(uint8_t sequence, std::vector<std::string> params = {"1", "1"}) {
    return e2e::DkrRequestFrame(sequence, 0x1A, 0x00, params);
}

// A lone SYN byte. Its "syn" answer sets the byte the next frame must follow.
const std::string kSyn = "\x16";
// Logged when the native byte 0x82 comes again soon after a reply was sent.
const std::string kNotAdvanced82 = "sequence byte 0x82 repeated after a good reply";

// Byte 0x82 is refused 10 ms after a good reply but taken 1000 ms later, and taken again after
// each fault that spoiled or withheld the reply. 0x83 then 0x90 show that new requests may skip
// bytes, and 0xFF then 0x81 show the wrap that leaves out 0x80. A refused frame does not use up
// its byte, and an opening ends the doubt left by a dropped reply.
INSTANTIATE_TEST_SUITE_P(
    Native, SequenceTest,
    ::testing::Values(
        SequenceCase{"NewRequestsMayAdvanceAndSkip",
                     PortKind::Serial,
                     "",
                     {{Do::Send, 1000, Native(0x82), "native", ""},
                      {Do::Send, 1010, Native(0x83), "native", ""},
                      {Do::Send, 1020, Native(0x90, 0x0402), "native", ""}}},
        SequenceCase{"WrapsFromFFTo81",
                     PortKind::Serial,
                     "",
                     {{Do::Send, 1000, Native(0xFF), "native", ""},
                      {Do::Send, 1010, Native(0x81), "native", ""}}},
        SequenceCase{"RepeatAfterAGoodReplyIsRefused",
                     PortKind::Serial,
                     "",
                     {{Do::Send, 1000, Native(0x82), "native", ""},
                      {Do::Send, 1010, Native(0x82), "nak", kNotAdvanced82}}},
        SequenceCase{"NewRequestUnderTheSameByteIsRefused",
                     PortKind::Serial,
                     "",
                     {{Do::Send, 1000, Native(0x82), "native", ""},
                      {Do::Send, 1010, Native(0x82, 0x0402), "nak",
                       "sequence byte 0x82 repeated for a different request"}}},
        // The resends the library makes: after no reply, after NAK, after a reply under
        // another sequence byte, after a spoiled reply, and after waiting in vain.
        SequenceCase{
            "ResendAfterADroppedReply",
            PortKind::Serial,
            "drop=1",
            {{Do::Send, 1000, Native(0x82), "", ""}, {Do::Send, 1010, Native(0x82), "native", ""}}},
        SequenceCase{"ResendAfterNak",
                     PortKind::Serial,
                     "nak=2",
                     {{Do::Send, 1000, Native(0x82), "nak", ""},
                      {Do::Send, 1010, Native(0x82), "nak", ""},
                      {Do::Send, 1020, Native(0x82), "native", ""}}},
        SequenceCase{"ResendAfterAReplyUnderAnotherByte",
                     PortKind::Serial,
                     "wrong_sequence=1",
                     {{Do::Send, 1000, Native(0x82), "native", ""},
                      {Do::Send, 1010, Native(0x82), "native", ""}}},
        SequenceCase{"ResendAfterAGarbledLeadAndALoneNak",
                     PortKind::Serial,
                     "garbage=1",
                     {{Do::Send, 1000, Native(0x82), "junk native", ""},
                      {Do::Send, 1010, "\x15", "native", ""},
                      {Do::Send, 1020, Native(0x82), "native", ""}}},
        SequenceCase{"ResendAfterADelayedReply",
                     PortKind::Serial,
                     "stall_ms=3000/1",
                     {{Do::Send, 1000, Native(0x82), "native", ""},
                      {Do::Send, 3500, Native(0x82), "native", ""}}},
        SequenceCase{"ResendOnceTheHostWaitedInVain",
                     PortKind::Serial,
                     "",
                     {{Do::Send, 1000, Native(0x82), "native", ""},
                      {Do::Send, 2000, Native(0x82), "native", ""}}},
        // A new opening (a new process, or a USB opening that draws a new byte) starts anywhere.
        SequenceCase{"NewOpeningStartsAnywhere",
                     PortKind::Serial,
                     "",
                     {{Do::Send, 1000, Native(0x82), "native", ""},
                      {Do::Open, 0, "", "", ""},
                      {Do::Send, 1010, Native(0x82, 0x0402), "native", ""},
                      {Do::Close, 0, "", "", ""},
                      {Do::Send, 1020, Native(0x82), "native", ""}}},
        SequenceCase{"DoubtEndsWithTheOpening",
                     PortKind::Serial,
                     "drop=1",
                     {{Do::Send, 1000, Native(0x82), "", ""},
                      {Do::Open, 0, "", "", ""},
                      {Do::Send, 1010, Native(0x82), "native", ""},
                      {Do::Send, 1020, Native(0x82), "nak", kNotAdvanced82}}},
        SequenceCase{"RefusedFrameIsNotTaken",
                     PortKind::Serial,
                     "",
                     {{Do::Send, 1000, Native(0x82), "native", ""},
                      {Do::Send, 1010, RawNative(0x83, "00011C00001C1D"), "nak",
                       "unescaped 0x1D inside request"},
                      {Do::Send, 1020, Native(0x83), "native", ""}}},
        SequenceCase{"NativeFramesOnUsbFollowTheSameRules",
                     PortKind::Usb,
                     "",
                     {{Do::Send, 1000, Native(0x82), "native", ""},
                      {Do::Send, 1010, Native(0x82), "nak", kNotAdvanced82}}},
        SequenceCase{"LenientPrinterAnswersARepeatFromItsStoredReply",
                     PortKind::Serial,
                     "",
                     {{Do::Send, 1000, Native(0x82), "native", ""},
                      {Do::Send, 1010, Native(0x82), "native", ""}},
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a SYN the host is not judged, so 0x41 then 0x77 are both taken. After a SYN, each frame
// must carry the byte after the last SYN answer or frame taken, so 0x04 after 0x02 is refused. A
// refused 0x05 moves nothing, and 0x00 is taken as the byte after 0xFF. Unlike "1|1|" or an empty
// area, "1|1" is refused even while unsynchronised.
INSTANTIATE_TEST_SUITE_P(
    Dkr, SequenceTest,
    ::testing::Values(
        SequenceCase{
            "UnsynchronisedHostIsNotJudged",
            PortKind::Usb,
            "",
            {{Do::Send, 1000, Dkr(0x41), "dkr", ""}, {Do::Send, 1010, Dkr(0x77), "dkr", ""}}},
        SequenceCase{"FramesFollowTheSynAnswer",
                     PortKind::Usb,
                     "",
                     {{Do::Send, 1000, kSyn, "syn", ""},
                      {Do::Send, 1010, Dkr(0x01), "dkr", ""},
                      {Do::Send, 1020, Dkr(0x02), "dkr", ""},
                      {Do::Send, 1030, Dkr(0x04), "nak",
                       "sequence byte 0x04 does not follow 0x02 (the last SYN answer or frame "
                       "taken)"}}},
        SequenceCase{"SequenceWrapsAfterFF",
                     PortKind::Usb,
                     "",
                     {{Do::Send, 1000, Dkr(0xFF), "dkr", ""},
                      {Do::Send, 1010, kSyn, "syn", ""},
                      {Do::Send, 1020, Dkr(0x00), "dkr", ""}}},
        SequenceCase{
            "RepeatAfterAGoodReplyIsRefused",
            PortKind::Usb,
            "",
            {{Do::Send, 1000, kSyn, "syn", ""},
             {Do::Send, 1010, Dkr(0x01), "dkr", ""},
             {Do::Send, 1020, Dkr(0x01), "nak", "sequence byte 0x01 repeated after a good reply"}}},
        SequenceCase{"ResendAfterADroppedReply",
                     PortKind::Usb,
                     "drop=1",
                     {{Do::Send, 1000, kSyn, "syn", ""},
                      {Do::Send, 1010, Dkr(0x01), "", ""},
                      {Do::Send, 1020, Dkr(0x01), "dkr", ""}}},
        // The library's answer to a NAK: a SYN, and the command again under the byte after it.
        SequenceCase{"NakRecoveryFollowsTheNewSynAnswer",
                     PortKind::Usb,
                     "nak=1",
                     {{Do::Send, 1000, kSyn, "syn", ""},
                      {Do::Send, 1010, Dkr(0x01), "nak", ""},
                      {Do::Send, 1020, kSyn, "syn", ""},
                      {Do::Send, 1030, Dkr(0x02), "dkr", ""}}},
        SequenceCase{"RefusedFrameLeavesTheSequenceWhereItWas",
                     PortKind::Usb,
                     "",
                     {{Do::Send, 1000, kSyn, "syn", ""},
                      {Do::Send, 1010, Dkr(0x05), "nak",
                       "sequence byte 0x05 does not follow 0x00 (the last SYN answer or frame "
                       "taken)"},
                      {Do::Send, 1020, kSyn, "syn", ""},
                      {Do::Send, 1030, Dkr(0x01), "dkr", ""}}},
        SequenceCase{"ParameterWithoutItsTrailingBar",
                     PortKind::Usb,
                     "",
                     {{Do::Send, 1000, RawDkr(0x41, 0x1A, "1|1"), "nak",
                       "parameter without its trailing '|'"},
                      {Do::Send, 1010, RawDkr(0x42, 0x1A, "1|1|"), "dkr", ""},
                      {Do::Send, 1020, RawDkr(0x43, 0x1A, ""), "dkr", ""}}},
        SequenceCase{"LenientPrinterTakesAnySequence",
                     PortKind::Usb,
                     "",
                     {{Do::Send, 1000, kSyn, "syn", ""},
                      {Do::Send, 1010, Dkr(0x09), "dkr", ""},
                      {Do::Send, 1020, RawDkr(0x0A, 0x1A, "1|1"), "dkr", ""}},
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// "99|01" ends without its trailing '|', the same fault as "1|1" in the sequence cases.
TEST(DkrRefusal, UsesTheFrameInvalidNakForm) {
    Printer printer(PortKind::Usb);
    EXPECT_EQ(printer.Send(RawDkr(0x41, 0x1A, "99|01")), "nak");
    // NAK, command, extension, class 15 ("frame invalid"), subcode 1, 0.
    EXPECT_EQ(ToHex(printer.lastBytes()), "151A000F0100");
}

// --- identity commands answer by their extension --------------------------------------------

struct IdentityCase {
    const char* name;
    std::string request;
    uint16_t returnCode;
    size_t fieldCount;   // of the reply, the five header fields included
    std::string field6;  // the first data field, when there is one
};

void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

class IdentityTest : public ::testing::TestWithParam<IdentityCase> {};

// The reply's fields, unescaped (a leading ACK skipped).
std::vector<std::string> ReplyFields(const std::string& reply) {
    // The fields start two bytes past STX, skipping STX and the sequence byte; a leading ACK lies
    // before STX.
    const size_t start = reply.find('\x02') + 2;
    // The last five bytes are ETX and four checksum bytes, so etx marks where ETX sits and the
    // loop stops before it.
    const size_t etx = reply.size() - 5;
    // Begins with one empty field. ESC takes the next byte as data even if it is a separator, and
    // each unescaped 0x1C opens a new field. For example, bytes 41 1B 1C 42 1C 43 give "A\x1CB"
    // and "C".
    std::vector<std::string> fields(1);
    for (size_t i = start; i < etx; ++i) {
        if (reply[i] == '\x1B') {
            fields.back().push_back(reply[++i]);
        } else if (reply[i] == '\x1C') {
            fields.emplace_back();
        } else {
            fields.back().push_back(reply[i]);
        }
    }
    return fields;
}

TEST_P(IdentityTest, AnswerDependsOnTheExtensionWord) {
    const IdentityCase& c = GetParam();
    Printer printer(PortKind::Serial);
    ASSERT_EQ(printer.Send(c.request), "native");
    const std::vector<std::string> fields = ReplyFields(printer.lastBytes());
    ASSERT_GE(fields.size(), 5u);
    // Header field 3 holds the return-code word. Both sides are compared as hex, so a mismatch
    // prints readably.
    EXPECT_EQ(ToHex(fields[3]), ToHex(Word(c.returnCode)));
    // Five fields means a bare header, and field6 is then not checked.
    EXPECT_EQ(fields.size(), c.fieldCount);
    if (fields.size() > 5) {
        EXPECT_EQ(fields[5], c.field6);
    }
}

// Each command answers fully only under its own extension. Any other extension gets 0x0211 and a
// bare header, and status sent with no extension word gets 0x0204. The printer data's extension
// 0x0001 gives 9 fields instead of the whole record's 14.
INSTANTIATE_TEST_SUITE_P(
    Table, IdentityTest,
    ::testing::Values(
        IdentityCase{"StatusWithItsExtension", Native(0x82, 0x0001), 0x0000, 5, ""},
        IdentityCase{"StatusWithAnotherExtension", e2e::NativeRequestFrame(0x82, 0x0001, 0x0001),
                     0x0211, 5, ""},
        IdentityCase{"StatusWithoutExtension", RawNative(0x82, "0001"), 0x0204, 5, ""},
        IdentityCase{"PrinterDataWholeRecord", Native(0x82, 0x0402), 0x0000, 14,
                     "TV081500000000001234"},
        IdentityCase{"PrinterDataBasicSoftwarePart", e2e::NativeRequestFrame(0x82, 0x0402, 0x0001),
                     0x0000, 9, "01.00.00"},
        IdentityCase{"PrinterDataUnknownExtension", e2e::NativeRequestFrame(0x82, 0x0402, 0x0002),
                     0x0211, 5, ""},
        IdentityCase{"StatisticsWithItsExtension", Native(0x82, 0x090B), 0x0000, 23, "0"},
        IdentityCase{"StatisticsWithAnotherExtension",
                     e2e::NativeRequestFrame(0x82, 0x090B, 0x0100), 0x0211, 5, ""},
        IdentityCase{"KeyBlockWithItsExtension", Native(0x82, 0x0522), 0x0000, 7, "01"},
        IdentityCase{"KeyBlockWithAnotherExtension", e2e::NativeRequestFrame(0x82, 0x0522, 0x0003),
                     0x0211, 5, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdentityDkr, DataQueryAnswersOnlyItsExtension) {
    Printer printer(PortKind::Usb);
    ASSERT_EQ(printer.Send(e2e::DkrRequestFrame(0x41, 0x1A, 0x00, {"15", "04"})), "dkr");
    // Byte 4 of a DKR/ECF reply is the class; 0 means the query under extension 0x00 was answered.
    EXPECT_EQ(printer.lastBytes()[4], '\x00');
    // Sent under the next byte, 0x42, so that the refusal comes from extension 0x01 and not from a
    // repeated sequence byte.
    ASSERT_EQ(printer.Send(e2e::DkrRequestFrame(0x42, 0x1A, 0x01, {"15", "04"})), "dkr");
    const std::string& reply = printer.lastBytes();
    // Class 16 carries the native code 0211 "Extensao de comando invalida": byte 7 high, 5 low.
    EXPECT_EQ(static_cast<unsigned char>(reply[4]), 16);
    EXPECT_EQ(static_cast<unsigned char>(reply[7]), 0x02);
    EXPECT_EQ(static_cast<unsigned char>(reply[5]), 0x11);
}

TEST(EmulatorOptions, StrictUnlessToldLenient) {
    // argv points into the strings of args, which live until parse returns, so the pointers stay
    // valid through ParseOptions.
    auto parse = [](std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        Options options;
        std::string error;
        // Both argument lists must parse; only the lenient flag is compared.
        EXPECT_TRUE(ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error))
            << error;
        return options.lenient;
    };
    // Without --lenient the lenient flag stays false, so the emulator is strict unless told
    // otherwise.
    EXPECT_FALSE(parse({"tavro-emulator", "--usb", "/tmp/x"}));
    EXPECT_TRUE(parse({"tavro-emulator", "--lenient", "--usb", "/tmp/x"}));
}

}  // namespace
}  // namespace emulator
