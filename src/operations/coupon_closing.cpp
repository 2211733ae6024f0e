// The second half of the fiscal coupon: subtotal, payments, sale and application messages,
// closing and cancellation.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/printer_text.h"
#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "operations/coupon_operations.h"
#include "operations/dkr_ecf_documents.h"
#include "queries/dkr_ecf_configuration.h"
#include "queries/dkr_ecf_data.h"

namespace operations {

namespace {
// The second set's coupon data query and its document-state query.
constexpr int kDkrEcfCouponQuery = 99;
// QuickCloseFiscalCoupon cuts the second set's subtotal to 13 characters before it becomes the
// payment amount and the operation's result.
constexpr std::size_t kSubtotalChars = 13;
// DkrEcfCancelCouponAuto treats a state of at least 10 and below 14 as open: state 12 cancels the
// open document, while state 9 or 14 cancels the last coupon by its COO.
constexpr int kDkrEcfCouponStates = 10;  // 10..13: a coupon in progress
}  // namespace

using printerlink::CommandParams;
using printerlink::CommandReply;
using session::CouponJournalRecord;
namespace catalogue = printerlink::catalogue;

namespace {

// PrintSaleMessage and SendApplicationMessages apply InsertBlankAfterNumber to every line only
// when the reported firmware number is below 244.
constexpr int kFirmwareWithoutWrap = 244;  // below it the printer needs help to wrap long words
// Each application message line is cut to 42 characters in both sets, and the automatic lines are
// padded to the same width by the "%-42.42s" format.
constexpr std::size_t kApplicationLineChars = 42;
// PrintSaleMessageText starts a new line after 56 characters without a break: 120 characters with
// no break become lines of 56, 56 and 8.
constexpr std::size_t kMessageTextLineChars = 56;
// Host text that PrintSaleMessage places after the caller's last line while Cupom Mania is on. The
// native set translates it with the other lines.
constexpr char kCupomManiaTitle[] = "CUPOM MANIA, CONCORRA A PR\xCAMIOS";

// Both CR and LF end a line; endLine treats a mixed pair as a single break.
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The low hexadecimal digit of the fiscal status word in StatusText: '1' while a coupon is open.
char FiscalStateDigit(const std::string& statusText) {
    // A status text shorter than 16 characters gives '\0', which matches neither '0' nor '1', so
    // every caller treats it as no coupon open.
    return statusText.size() >= 16 ? statusText[15] : '\0';
}

// Only the leading decimal digits count, and text that does not start with a number gives 0.
// Subtotals, scaled amounts and counter fields all go through this.
int64_t ToNumber(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

}  // namespace

// ---- subtotal ---------------------------------------------------------------------------

int CouponOperations::ReadFiscalCouponSubtotal(std::string& out) {
    CommandParams params;
    CommandReply reply;
    const int r = RunCoupon(catalogue::kCouponSubtotal, params, reply);
    // A printing error (28) passes through unchanged. Any other failure still sets the subtotal to
    // "0" and returns 1.
    if (r == 28) return 28;
    if (r != 0) {
        out = "0";
        return 1;
    }
    // The first reply slot holds the subtotal; a reply without slots yields an empty string with
    // 0.
    out = reply.slots.empty() ? std::string() : reply.slots[0];
    return 0;
}

int CouponOperations::GetFiscalCouponSubtotal(std::string& out) {
    if (!Native()) {
        // The second set tries data item 22 first. When that fails, it falls back to item 13 and
        // takes the third '|'-separated field.
        if (session_.connection.DkrEcfGetData(kDkrEcfCouponQuery, "22", out) == 0) return 0;
        std::string totals;
        if (int r = session_.connection.DkrEcfGetData(kDkrEcfCouponQuery, "13", totals); r != 0)
            return r;
        const std::vector<std::string> fields = core::SeparatedFields(totals + '|', '|');
        // A totals text with fewer than three fields returns 1 without storing a return code.
        if (fields.size() < 3) return 1;
        out = fields[2];
        return 0;
    }
    if (int r = lookups_.GrossSaleSubtotal(out); r != 0) return r;
    // Any nonzero subtotal is returned as it stands. Only "0" needs the status check, because it
    // can also mean no coupon at all.
    if (out != "0") return 0;
    // A zero subtotal is an answer only while a coupon is open or right after one.
    std::string status;
    if (int r = lookups_.Status(status); r != 0) return r;
    const char state = FiscalStateDigit(status);
    if (state == '1') return 0;
    std::string lastDocument;
    if (int r = lookups_.LastDocumentInfo(lastDocument); r != 0) return r;
    // State '0' counts as right after a coupon only when the last document's type starts with
    // "01". Every other case stores the wrong-document code and returns 1.
    if (state == '0' && lastDocument.compare(0, 2, "01") == 0) return 0;
    session_.SetCommandError(kReturnCodeWrongDocument);
    return 1;
}

// ---- payments ---------------------------------------------------------------------------

int CouponOperations::AddPayment(const char* payment, const char* value, int decimals,
                                 const char* line1, const char* line2) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    // Argument 3 (decimals) is not checked here; it takes part only in the rescaling below.
    if (v.Check(1, payment, core::kCheckPresent) || v.Check(2, value, core::kCheckNotEmpty) ||
        v.Check(4, line1, core::kCheckPresent) || v.Check(5, line2, core::kCheckPresent))
        return ArgumentFailed();
    std::string scaled;
    if (int r = RescaledNumber(2, value, 3, decimals, 2, scaled); r != 0) return r;
    if (!Native()) {
        int32_t amount = 0;
        // The second set needs the amount as a number and the payment as its number by name, with
        // the two message lines joined into one translated text.
        if (int r = ReadNumber(2, scaled.c_str(), amount); r != 0) return r;
        int number = 0;
        if (int r = DkrEcfPaymentNumber(1, payment, /*cutName=*/true, number); r != 0) return r;
        std::string message = std::string(line1) + line2;
        session_.codePage.Translate(message);
        return DkrEcfDocuments(session_).AddPayment(number, amount, 1, message.c_str(), 1);
    }

    std::string lines[2];
    if (int r = PaymentLines(line1, line2, lines); r != 0) return r;
    const bool journalOn = JournalOn();
    std::string subtotal;
    // The subtotal is read before the payment so the journal can record the subtotal the payment
    // was made against.
    if (journalOn) {
        if (int r = GetFiscalCouponSubtotal(subtotal); r != 0) return r;
    }

    std::string code;
    std::string table;
    if (int r = PaymentCodeOf(lookups_, payment, code, table); r != 0) return r;

    CommandParams params{1, {code, scaled, lines[0], lines[1]}};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponPayment, params, reply); r != 0) return r;
    if (journalOn) {
        // A low digit of 0 in the reply's fiscal status is the state that FiscalStateDigit reads
        // as '0', not the open '1'. The payment ended the coupon, so the journal gets a closing
        // record instead of a payment record.
        if ((reply.fiscalStatus & 0x0F) == 0) {
            CouponJournalRecord::Closing closing;
            closing.subtotal = ToNumber(subtotal);
            closing.markClosed = true;
            JournalClosing(closing, /*resetConsumer=*/true);
        } else {
            JournalValue(CouponJournalRecord::Kind::kSubtotal, ToNumber(subtotal));
            JournalPayment(table, code, ToNumber(scaled));
        }
    }
    // The flag is cleared only after the payment succeeded; every early failure above leaves it as
    // it was.
    lookups_.ClearItemInformationFlag();
    return 0;
}

// ---- sale messages ------------------------------------------------------------------------

int CouponOperations::PrintSaleMessage(const MessageLines& given) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    // Each of the eight lines must be present, even if empty, and the first missing one is
    // reported by its argument number.
    for (std::size_t i = 0; i < kMessageLines; ++i) {
        if (v.Check(static_cast<int>(i + 1), given[i], core::kCheckPresent))
            return ArgumentFailed();
    }
    if (!Native()) return DkrEcfSaleMessage(given);

    std::array<std::string, kMessageLines> lines;
    for (std::size_t i = 0; i < kMessageLines; ++i)
        lines[i] = CutText(given[i], catalogue::kSaleMessageLineWidth);
    // Gives the index of the last non-empty line among the first upTo, or -1 when all of them are
    // empty.
    auto lastUsed = [&](std::size_t upTo) {
        int last = -1;
        for (std::size_t i = 0; i < upTo; ++i)
            if (!lines[i].empty()) last = static_cast<int>(i);
        return last;
    };

    const core::InterfaceConfig& c = session_.config;
    if (c.RJ_CupomMania) {
        std::string status;
        // A status failure other than 28 leaves the status empty, which reads as no open coupon,
        // so no lines are added.
        if (int r = lookups_.Status(status); r == 28) return 28;
        if (FiscalStateDigit(status) == '1') {
            std::string userData, date, time, counters, store;
            int r = lookups_.UserData(userData);
            if (r == 0) r = lookups_.PrinterDateTime(date, time);
            if (r == 0) r = lookups_.Counters(counters);
            if (r == 0) r = lookups_.EcfStoreNumber(store);
            if (r == 28) return 28;
            const int last = lastUsed(7);
            if (r == 0 && last <= 5) {
                lines[static_cast<std::size_t>(last + 1)] = kCupomManiaTitle;
                lines[static_cast<std::size_t>(last + 2)] =
                    core::FormatCupomManiaLine(userData, date, counters, store);
            }
        }
    } else if (c.MG_MinasLegal) {
        std::string status;
        if (int r = lookups_.Status(status); r == 28) return 28;
        if (FiscalStateDigit(status) == '1') {
            std::string subtotal, date, time, userData;
            int r = ReadFiscalCouponSubtotal(subtotal);
            if (r == 28) return 28;
            r = lookups_.PrinterDateTime(date, time);
            if (r == 28) return 28;
            r = lookups_.UserData(userData);
            if (r == 28) return 28;
            const int last = lastUsed(8);
            // Only the user-data query's result decides here: earlier failures other than 28 leave
            // their texts empty but do not stop the line.
            if (r == 0 && last <= 6) {
                lines[static_cast<std::size_t>(last + 1)] =
                    core::FormatMinasLegalLine(subtotal, date, userData);
            }
        }
    }

    int firmware = 0;
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    for (std::size_t i = 0; i < kMessageLines; ++i) {
        if (firmware < kFirmwareWithoutWrap) core::InsertBlankAfterNumber(lines[i]);
        session::SaleMessageBarcode& barcode = session_.coupon.barcodes[i];
        // An armed slot turns its line into bar code command bytes, cut to the line width and not
        // translated. Disarming means each armed bar code is used by one sale message only.
        if (barcode.armed) {
            std::string bytes;
            int32_t count = 0;
            core::BuildBarcodeCommand(barcode.type, barcode.height, barcode.width,
                                      barcode.hriPosition, barcode.font, lines[i], bytes, count);
            lines[i] = bytes.substr(0, catalogue::kSaleMessageLineWidth);
            barcode.armed = false;
        } else {
            session_.codePage.Translate(lines[i]);
            core::TranslateAttributeTags(lines[i]);
            // Translation and tag replacement can change the length, so the line is cut to the
            // width again.
            if (lines[i].size() > catalogue::kSaleMessageLineWidth)
                lines[i].resize(catalogue::kSaleMessageLineWidth);
        }
    }
    // The printer refuses a fourth blank line in a row: that one becomes a dot.
    int blankRun = 0;
    for (std::string& line : lines) {
        // Empty lines neither count toward a run nor break one. Only lines of blanks with content
        // do both.
        if (line.empty()) continue;
        if (!core::IsBlankLine(line, static_cast<int>(line.size()))) {
            blankRun = 0;
            continue;
        }
        // Example: " ", " ", "", " ", " " counts four blank lines, so the fifth entry becomes "."
        // and the count restarts.
        if (++blankRun == 4) {
            line = ".";
            blankRun = 0;
        }
    }

    // All eight lines go out with variant 0, empty ones included.
    CommandParams params{0, std::vector<std::string>(lines.begin(), lines.end())};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponSaleMessage, params, reply); r != 0) return r;
    lookups_.ClearItemInformationFlag();
    return 0;
}

// The second set takes the sale message with the closing: the eight lines (a bar code in place
// of a line whose entry is armed) joined by "\n", translated, tags replaced. The state
// programmes' lines (Cupom Mania first) follow on a line of their own, from the second set's
// own queries.
int CouponOperations::DkrEcfSaleMessage(const MessageLines& given) {
    std::string message;
    for (std::size_t i = 0; i < kMessageLines; ++i) {
        std::string line = given[i];
        session::SaleMessageBarcode& barcode = session_.coupon.barcodes[i];
        if (barcode.armed) {
            std::string bytes;
            int32_t count = 0;
            // The second set also uses the armed bar codes, but does not cut them to a line width.
            core::BuildBarcodeCommand(barcode.type, barcode.height, barcode.width,
                                      barcode.hriPosition, barcode.font, line, bytes, count);
            line = bytes;
            barcode.armed = false;
        }
        message += line;
        // The lines are joined without a trailing newline; empty entries still add their
        // separator.
        if (i + 1 < kMessageLines) message += '\n';
    }
    session_.codePage.Translate(message);
    core::TranslateAttributeTags(message);
    // The programme's line is host text (the Cupom Mania title's accented letter) and is
    // translated like the caller's lines, as the native set prints it.
    std::string programme;
    if (session_.config.RJ_CupomMania)
        queries::DkrEcfData(session_).BuildCupomManiaLine(programme);
    else if (session_.config.MG_MinasLegal)
        queries::DkrEcfData(session_).BuildMinasLegalLine(programme);
    // The programme line always follows a newline of its own, even when it came back empty from
    // the query.
    if (session_.config.RJ_CupomMania || session_.config.MG_MinasLegal) {
        session_.codePage.Translate(programme);
        message += '\n' + programme;
    }
    // The capacity cut applies to the joined text, so a long message can lose the programme line
    // or part of it.
    if (message.size() > session::CouponState::kDkrEcfMessageCapacity)
        message.resize(session::CouponState::kDkrEcfMessageCapacity);
    // The message is only stored here; CloseFiscalCoupon sends it with the closing.
    session_.coupon.dkrEcfMessage = std::move(message);
    return 0;
}

int CouponOperations::PrintSaleMessageText(const char* text) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, text, core::kCheckPresent)) return ArgumentFailed();
    if (!Native()) {
        // The second set keeps the text whole up to its capacity, with no splitting into lines.
        std::string message = CutText(text, session::CouponState::kDkrEcfMessageCapacity);
        session_.codePage.Translate(message);
        core::TranslateAttributeTags(message);
        session_.coupon.dkrEcfMessage = std::move(message);
        return 0;
    }

    std::array<std::string, kMessageLines> lines;
    std::size_t used = 0;
    std::string current;
    const std::string_view all(text);
    std::size_t i = 0;
    // A break consumes the CR, LF or pair behind it; an empty line does not count.
    auto endLine = [&] {
        // An empty current line is not stored, so blank lines vanish: "A\r\n\r\nB" gives lines "A"
        // and "B". Text beyond eight stored lines is dropped.
        if (!current.empty() && used < kMessageLines) lines[used++] = current;
        current.clear();
        if (i < all.size() && IsLineBreak(all[i])) {
            const char first = all[i++];
            // CR LF and LF CR are each consumed as one break, but CR CR counts as two breaks.
            if (i < all.size() && IsLineBreak(all[i]) && all[i] != first) ++i;
        }
    };
    while (i < all.size() && used < kMessageLines) {
        if (IsLineBreak(all[i])) {
            endLine();
            continue;
        }
        current.push_back(all[i++]);
        // After 56 characters the line ends; a break that comes right after is consumed by the
        // same call and adds no empty line.
        if (current.size() == kMessageTextLineChars) endLine();
    }
    // The last line needs no break to be kept.
    if (!current.empty() && used < kMessageLines) lines[used++] = current;

    MessageLines pointers;
    // The pointers stay valid because lines lives until PrintSaleMessage returns.
    for (std::size_t k = 0; k < kMessageLines; ++k) pointers[k] = lines[k].c_str();
    return PrintSaleMessage(pointers);
}

int CouponOperations::SetSaleMessageBarcode(int slot, int type, int height, int width,
                                            int hriPosition, int font) {
    // A slot outside 1..kBarcodeSlots is reported as a bad number against argument 1.
    if (slot < 1 || slot > static_cast<int>(session::CouponState::kBarcodeSlots))
        return BadNumber(1);
    // Type, height, width and position go out as bytes, the font as the character '0' + font
    // (arguments 2 to 6); nothing is kept for a line when one is refused.
    if (CheckBarcodeArguments(2, type, height, width, hriPosition, font) != 0) return 1;
    // The slot's entry is armed and waits for the next sale message, where line slot-1 uses it.
    session_.coupon.barcodes[static_cast<std::size_t>(slot - 1)] = {true,  type,        height,
                                                                    width, hriPosition, font};
    return 0;
}

// ---- application messages ---------------------------------------------------------------

// The second set keeps one application message of two lines: line 1 cut to 42, and when a
// line 2 follows, a shorter line 1 filled to the printed line's 57 columns before line 2 cut
// to 42. The printer prints it with every coupon, so both the one-off and the automatic form
// configure it; an empty message changes nothing.
int CouponOperations::DkrEcfApplicationMessage(const char* line1, const char* line2) {
    std::string message = CutText(line1, kApplicationLineChars);
    if (*line2 != '\0') {
        if (message.size() < kApplicationLineChars)
            message.resize(DkrEcfDocuments::kPrintedLineChars, ' ');
        message += CutText(line2, kApplicationLineChars);
    }
    if (message.empty()) return 0;
    return queries::DkrEcfConfiguration(session_).ConfigureApplicationMessage(message.c_str());
}

int CouponOperations::SendApplicationMessages(const char* line1, const char* line2) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, line1, core::kCheckPresent) || v.Check(2, line2, core::kCheckPresent))
        return ArgumentFailed();
    if (!Native()) return DkrEcfApplicationMessage(line1, line2);

    // When a state programme is on, an empty sale message is sent first so PrintSaleMessage can
    // add the programme lines for an open coupon. Its result is ignored.
    if (session_.config.RJ_CupomMania || session_.config.MG_MinasLegal) {
        const MessageLines empty{"", "", "", "", "", "", "", ""};
        PrintSaleMessage(empty);
    }
    std::string lines[2] = {CutText(line1, kApplicationLineChars),
                            CutText(line2, kApplicationLineChars)};
    int firmware = 0;
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    // Each line is wrapped for older firmware before being translated to the printer's code page.
    for (std::string& line : lines) {
        if (firmware < kFirmwareWithoutWrap) core::InsertBlankAfterNumber(line);
        session_.codePage.Translate(line);
    }
    CommandParams params{0, {lines[0], lines[1]}};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponApplicationMessages, params, reply); r != 0) return r;
    lookups_.ClearItemInformationFlag();
    return 0;
}

int CouponOperations::ConfigureAutomaticApplicationMessages(const char* line1, const char* line2) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, line1, core::kCheckPresent) || v.Check(2, line2, core::kCheckPresent))
        return ArgumentFailed();
    if (!Native()) return DkrEcfApplicationMessage(line1, line2);

    session::AutoApplicationMessages& m = session_.coupon.autoMessages;
    // Two empty lines turn the automatic messages off; the stored lines stay but are no longer
    // sent at close.
    if (*line1 == '\0' && *line2 == '\0') {
        m.printAtClose = false;
        return 0;
    }
    auto padded = [](const char* line) {
        char text[session::AutoApplicationMessages::kLineChars + 1];
        std::snprintf(text, sizeof text, "%-42.42s", line);
        return std::string(text);
    };
    // CloseFiscalCoupon sends these through SendApplicationMessages before the closing command.
    m.printAtClose = true;
    m.line1 = padded(line1);
    m.line2 = padded(line2);
    return 0;
}

// ---- closing ----------------------------------------------------------------------------

int CouponOperations::CloseFiscalCoupon(int firstFlag, int secondFlag) {
    // The second set keeps the caller's sale message (with its programme line) until this
    // closing: building the message again would throw it away, so only a coupon without one
    // gets the programme line alone.
    const bool keptMessage = !Native() && !session_.coupon.dkrEcfMessage.empty();
    if ((session_.config.RJ_CupomMania || session_.config.MG_MinasLegal) && !keptMessage) {
        const MessageLines empty{"", "", "", "", "", "", "", ""};
        // Only a printing error (28) stops the closing; any other failure of the programme line is
        // ignored.
        if (PrintSaleMessage(empty) == 28) return 28;
    }
    if (!Native()) {
        const std::string message = std::move(session_.coupon.dkrEcfMessage);
        // The move leaves the source in an unspecified state, and the clear ensures the next
        // coupon starts without a message.
        session_.coupon.dkrEcfMessage.clear();
        // secondFlag becomes 1 or 0, while firstFlag is passed through as given.
        return DkrEcfDocuments(session_).CloseFiscalCoupon(secondFlag != 0 ? 1 : 0, firstFlag,
                                                           message.c_str());
    }

    session::AutoApplicationMessages& m = session_.coupon.autoMessages;
    if (m.printAtClose) {
        const std::string line1 = m.line1, line2 = m.line2;
        // As above, only 28 from the automatic messages stops the closing.
        if (SendApplicationMessages(line1.c_str(), line2.c_str()) == 28) return 28;
    }
    int variant = 0;
    // The variant combines the flags: with secondFlag 0 it is 0 or 1 by firstFlag; otherwise it is
    // 0x0C or 0x0D.
    if (secondFlag == 0)
        variant = firstFlag == 0 ? 0 : 1;
    else
        variant = firstFlag == 0 ? 0x0C : 0x0D;
    // The closing command carries six empty texts.
    CommandParams params{variant, std::vector<std::string>(6)};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponClose, params, reply); r != 0) return r;
    if (JournalOn()) {
        CouponJournalRecord::Closing closing;
        // The second reply slot is the final total for the journal; a shorter reply records 0.
        closing.finalTotal = reply.slots.size() > 1 ? ToNumber(reply.slots[1]) : 0;
        std::string counters;
        // The identity check needs counters of at least 48 characters. The first six characters
        // and characters 42 to 47 are passed to the journal.
        closing.checkIdentity = lookups_.Counters(counters) == 0 && counters.size() >= 48;
        if (closing.checkIdentity) {
            JournalClosing(closing, false, ToNumber(counters.substr(0, 6)),
                           ToNumber(counters.substr(42, 6)));
        } else {
            JournalClosing(closing);
        }
    }
    // After a successful closing, the result of the backup sync is the operation's result.
    return SyncSpreadBackup();
}

int CouponOperations::QuickCloseFiscalCoupon(std::string& out) {
    if (!Native()) {
        std::string subtotal;
        if (int r = session_.connection.DkrEcfGetData(kDkrEcfCouponQuery, "22", subtotal); r != 0)
            return r;
        if (subtotal.size() > kSubtotalChars) subtotal.resize(kSubtotalChars);
        DkrEcfDocuments documents(session_);
        // The second set pays the whole subtotal as payment 1 and closes with the same arguments
        // that CloseFiscalCoupon(1, 0) passes to it.
        if (int r = documents.AddPayment(1, std::atoi(subtotal.c_str()), 1, "", 1); r != 0)
            return r;
        if (int r = documents.CloseFiscalCoupon(0, 1, ""); r != 0) return r;
        out = subtotal;
        return 0;
    }
    // Native: the subtotal is paid in full as payment "01" with two decimals, and out keeps the
    // subtotal.
    if (int r = ReadFiscalCouponSubtotal(out); r != 0) return r;
    if (int r = AddPayment("01", out.c_str(), 2, "", ""); r != 0) return r;
    return CloseFiscalCoupon(1, 0);
}

// ---- cancellation -------------------------------------------------------------------------

namespace {

// What the journal needs of a cancelled coupon, read before the cancellation.
struct CancelFigures {
    // True only when the subtotal and counters of at least 48 characters were both read.
    bool available = false;
    // True when the status showed a coupon open before the cancellation.
    bool couponOpen = false;
    std::string subtotal;
    std::string counters;
};

// The cancellation's closing records: with the figures read, the coupon's subtotal as its total
// and the check that the slots hold it; always the cancelled mark.
CouponJournalRecord::Closing CancelClosing(const CancelFigures& figures) {
    CouponJournalRecord::Closing closing;
    closing.markClosed = true;
    // Without figures the closing carries only the cancelled mark, with no totals and no identity
    // check.
    if (figures.available) {
        closing.subtotal = ToNumber(figures.subtotal);
        closing.finalTotal = closing.subtotal;
        closing.checkIdentity = true;
    }
    return closing;
}

}  // namespace

int CouponOperations::CancelFiscalCoupon() {
    if (!Native()) {
        // States 10..13: a coupon in progress, cancelled as the open document; any other state
        // cancels the last coupon by its COO.
        return DkrEcfDocuments(session_).CancelOpenOrLast(
            kDkrEcfCouponStates,
            [this](std::string& counters) { return lookups_.Counters(counters); });
    }
    const bool journalOn = JournalOn();
    CancelFigures figures;
    if (journalOn) {
        std::string status;
        // The figures must be read before the cancellation, because afterwards the coupon and its
        // subtotal are gone. A failed query just leaves them unavailable.
        if (lookups_.Status(status) == 0 && FiscalStateDigit(status) == '1') {
            figures.couponOpen = true;
            figures.available = GetFiscalCouponSubtotal(figures.subtotal) == 0 &&
                                lookups_.Counters(figures.counters) == 0 &&
                                figures.counters.size() >= 48;
        }
    }
    // The cancellation runs with variant 6 and the single text "01".
    CommandParams params{6, {"01"}};
    CommandReply reply;
    if (int r = RunCoupon(catalogue::kCouponCancellation, params, reply); r != 0) return r;
    if (journalOn) {
        // Whether a coupon was open goes to the journal along with the counter fields, which are 0
        // without figures.
        JournalClosing(CancelClosing(figures), figures.couponOpen,
                       figures.available ? ToNumber(figures.counters.substr(0, 6)) : 0,
                       figures.available ? ToNumber(figures.counters.substr(42, 6)) : 0);
    }
    // The adjustment step runs first, and its failure skips the backup sync.
    if (int r = AfterAdjustment(); r != 0) return r;
    return SyncSpreadBackup();
}

// The second set's automatic cancellation: the coupon in progress as the open document; else the
// last coupon by its COO, each card voucher that holds it ("0a12") cancelled and closed first,
// one COO further back each time.
int CouponOperations::DkrEcfCancelCouponAuto(long coo) {
    DkrEcfDocuments documents(session_);
    int state = 0;
    // A failed state query ends the operation with its result.
    if (int r = documents.DocumentState(state); r != 0) return r;
    if (state >= kDkrEcfCouponStates && state < kDkrEcfCouponStates + 4)
        return documents.CancelCouponOrNonFiscal();
    DkrEcfDocuments::VoucherSteps steps;
    // The return code comes from the status-bits query and tells CancelByCoo whether a voucher
    // blocks the cancellation.
    steps.returnCode = [this](std::string& code) {
        std::string printerBits, fiscalBits;
        return lookups_.StatusBits(printerBits, fiscalBits, code);
    };
    steps.cancelVoucher = [this](const std::string& cooText) {
        // An unset callback counts as a failed step (1) instead of being called.
        if (!session_.coupon.cancelCardVoucher) return 1;
        return session_.coupon.cancelCardVoucher(cooText);
    };
    steps.closeVoucher = [this] {
        if (!session_.coupon.closeNonFiscalReceipt) return 1;
        return session_.coupon.closeNonFiscalReceipt(1);
    };
    return documents.CancelByCoo(coo, steps);
}

int CouponOperations::CancelFiscalCouponAuto() {
    std::string counters, ticket;
    int r = lookups_.Counters(counters);
    if (r == 0) r = lookups_.TicketStatus(ticket);
    // A printing error (28) passes through; every other query failure becomes 1.
    if (r != 0) return r == 28 ? 28 : 1;
    // With ticket status "00", the last document decides: type "28" is cancelled as the open
    // coupon, types "01" and "27" go on by COO, and any other type is not cancellable. Other
    // ticket states go straight on.
    if (ticket.compare(0, 2, "00") == 0) {
        std::string lastDocument;
        r = lookups_.LastDocumentInfo(lastDocument);
        if (r != 0) return r == 28 ? 28 : 1;
        const std::string type = lastDocument.substr(0, 2);
        if (type == "28") return CancelFiscalCoupon();
        if (type != "01" && type != "27") {
            session_.SetCommandError(kReturnCodeNotCancellable);
            return 1;
        }
    }
    if (counters.size() < 48) return 1;
    // The COO is the first six characters of the counters.
    long coo = std::strtol(counters.substr(0, 6).c_str(), nullptr, 10);
    if (!Native()) return DkrEcfCancelCouponAuto(coo);

    const bool journalOn = JournalOn();
    CancelFigures figures;
    if (journalOn) {
        std::string status;
        if (lookups_.Status(status) == 0) {
            figures.couponOpen = FiscalStateDigit(status) == '1';
            // Unlike CancelFiscalCoupon, the figures here need only the subtotal, not the
            // counters.
            figures.available =
                figures.couponOpen && GetFiscalCouponSubtotal(figures.subtotal) == 0;
        }
    }
    for (;;) {
        CommandParams params{6, {"01"}};
        CommandReply reply;
        r = RunCoupon(catalogue::kCouponCancellation, params, reply);
        // The loop repeats only while the printer refuses with a pending card voucher and the COO
        // is still positive. Success, any other failure or a COO of 0 ends it.
        if (r != 1 || reply.returnCode != kReturnCodeCardVoucherPending || coo <= 0) break;
        // A card voucher of the coupon is still open: it goes first, then the coupon again.
        if (!session_.coupon.cancelCardVoucher || !session_.coupon.closeNonFiscalReceipt) {
            session_.Log("Comprovante de credito pendente: cancelamento indisponivel");
            return 1;
        }
        char cooText[24];
        // The COO goes out as six zero-padded digits: 1234 becomes "001234". The next attempt then
        // uses 1233.
        std::snprintf(cooText, sizeof cooText, "%06ld", coo);
        if (int step = session_.coupon.cancelCardVoucher(cooText); step != 0) return step;
        if (int step = session_.coupon.closeNonFiscalReceipt(1); step != 0) return step;
        --coo;
    }
    // Any failure left after the loop is the result, including a pending voucher once the COO
    // reached 0.
    if (r != 0) return r;
    if (journalOn) {
        // The journal gets the COO after the voucher steps, so it is lower by one for each voucher
        // cancelled.
        JournalClosing(CancelClosing(figures), figures.couponOpen, coo,
                       ToNumber(counters.substr(42, 6)));
    }
    if (int after = AfterAdjustment(); after != 0) return after;
    return SyncSpreadBackup();
}

}  // namespace operations
