// Card vouchers, management reports, the lines printed inside a non-fiscal document, and the
// cash withdrawal and change fund, which are whole receipts guarded by the process marker.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/argument_validator.h"
#include "core/printer_text.h"
#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "operations/dkr_ecf_documents.h"
#include "operations/nonfiscal_operations.h"

namespace operations {

using printerlink::CommandParams;
using printerlink::CommandReply;
namespace catalogue = printerlink::catalogue;

namespace {

constexpr int kFirmwarePaperControl = 301;    // card vouchers take the paper-control variants
constexpr int kFirmwareBlankLineLimit = 298;  // below it a long run of blank lines is refused
constexpr int kFirmwareNoBatch = 244;         // below it every line goes on its own
constexpr int kFirmwareBatchNeedsFull = 269;
constexpr int kFirmwareReportCheck = 300;
constexpr int kBlankLinesInARow = 20;
constexpr std::size_t kWithdrawalValueChars = 12;  // this many characters no longer fit
// The second set's card-voucher fields: the instalments take two digits, a COO nine.
constexpr int32_t kDkrEcfInstallmentsMax = 99;
constexpr int32_t kDkrEcfCooMax = 999999999;

// Base variants of the card-voucher command; the paper-control ones are 5 higher.
constexpr int kVoucherOpen = 0;
constexpr int kVoucherCancel = 1;
constexpr int kVoucherCopy = 2;
constexpr int kVoucherReprint = 3;
constexpr int kVoucherInstallment = 4;
constexpr int kPaperControlShift = 5;

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// ---- card vouchers ------------------------------------------------------------------------

int NonFiscalOperations::CardVoucherVariant(int base, int& variant) {
    // Without the firmware number the variant is unknown: guessing the unshifted one would send
    // a voucher the printer handles differently.
    int firmware = 0;
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    const bool shifted = firmware >= kFirmwarePaperControl && session_.longCommandMode == 0 &&
                         session_.paperControlFlag != 0;
    variant = shifted ? base + kPaperControlShift : base;
    return 0;
}

int NonFiscalOperations::OpenCardVoucher(const char* payment, const char* value, int decimals,
                                         const char* installments, const char* coo) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, payment, core::kCheckNotEmpty) || v.Check(2, value, core::kCheckNotEmpty))
        return ArgumentFailed();
    std::string scaled;
    if (int r = RescaledNumber(2, value, 3, decimals, 2, scaled); r != 0) return r;
    // The instalments and the COO may be left empty or null: the native printer gets an empty
    // field, the second set 0 instalments (it takes no COO here).
    // The second set carries the instalments in a field of two digits.
    int32_t count = 0, unused = 0;
    std::string installmentsSent, cooSent;
    if (int r = OptionalNumberText(4, installments, installmentsSent, count,
                                   SecondSetMaximum(kDkrEcfInstallmentsMax));
        r != 0)
        return r;
    if (int r = OptionalNumberText(5, coo, cooSent, unused); r != 0) return r;
    if (!Native()) {
        // The printer counts the voucher's payment among the coupon's card payments; the method
        // goes as the second number.
        int number = 0;
        if (int r = DkrEcfPaymentNumber(1, payment, /*cutName=*/false, number); r != 0) return r;
        return DkrEcfDocuments(session_).OpenCardVoucher(1, number, count, 1, "", "", "");
    }

    if (session_.PendingProcessKind() != 0) session_.DeleteProcessMarker();
    session_.nonFiscal.blankLines = 0;
    std::string code, table;
    if (int r = PaymentCodeOf(lookups_, payment, code, table); r != 0) return r;
    int variant = 0;
    if (int r = CardVoucherVariant(kVoucherOpen, variant); r != 0) return r;
    CommandParams params{variant, {code, scaled, installmentsSent, cooSent}};
    CommandReply reply;
    return Run(catalogue::kNonFiscalCardVoucher, params, reply);
}

int NonFiscalOperations::CancelCardVoucher(const char* payment, const char* value, int decimals,
                                           const char* installments, const char* coo) {
    session_.validator.Reset();
    // The numbers are read alike on both sets, also those the second set's command does not
    // carry. The method and amount go together or not at all; the instalments and COO may be left
    // empty (the native printer gets empty fields).
    const bool given = payment != nullptr && *payment != '\0' && value != nullptr && *value != '\0';
    std::string scaled;
    if (given) {
        if (int r = RescaledNumber(2, value, 3, decimals, 2, scaled); r != 0) return r;
    }
    int32_t cooNumber = 0, unused = 0;
    std::string installmentsSent, cooSent;
    if (int r = OptionalNumberText(4, installments, installmentsSent, unused); r != 0) return r;
    if (int r = OptionalNumberText(5, coo, cooSent, cooNumber, SecondSetMaximum(kDkrEcfCooMax));
        r != 0)
        return r;
    if (!Native()) {
        // The second set finds the voucher by its COO alone.
        if (cooSent.empty()) {
            session_.Refuse(core::Refusal::OfArgument(core::kArgumentMissingOrEmpty, 5));
            return 1;
        }
        return DkrEcfDocuments(session_).CancelCardVoucher(cooNumber, "", "", "");
    }
    std::string code;
    if (given) {
        std::string table;
        if (int r = PaymentCodeOf(lookups_, payment, code, table); r != 0) return r;
    }
    int variant = 0;
    if (int r = CardVoucherVariant(kVoucherCancel, variant); r != 0) return r;
    CommandParams params{variant, {code, scaled, installmentsSent, cooSent}};
    CommandReply reply;
    return Run(catalogue::kNonFiscalCardVoucher, params, reply);
}

int NonFiscalOperations::CardVoucherFollowUp(int base, const char* requiredTypes, int refusal,
                                             bool installment) {
    int firmware = 0;
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    if (!Native()) {
        DkrEcfDocuments documents(session_);
        return base == kVoucherCopy ? documents.PrintCardVoucherCopy()
                                    : documents.ReprintCardVoucher();
    }
    std::string type;
    if (int r = LastDocumentType(type); r != 0) return r;
    const std::string_view allowed(requiredTypes);
    bool fits = false;
    for (std::size_t i = 0; i + 2 <= allowed.size(); i += 2) fits |= allowed.substr(i, 2) == type;
    if (!fits) {
        session_.SetCommandError(refusal);
        return 1;
    }
    int variant = 0;
    if (int r = CardVoucherVariant(base, variant); r != 0) return r;
    CommandParams params{variant, std::vector<std::string>(4)};
    CommandReply reply;
    if (int r = Run(catalogue::kNonFiscalCardVoucher, params, reply); r != 0) return r;
    if (installment && JournalOn()) {
        if (int r = JournalEvent("CC", 0, 5); r != 0) return r;
    }
    return SyncSpreadBackup();
}

int NonFiscalOperations::AddCardVoucherInstallment() {
    if (!Native()) return DkrEcfDocuments(session_).ReopenCardVoucher();
    return CardVoucherFollowUp(kVoucherInstallment, "27", kReturnCodeNoInstallment, true);
}

int NonFiscalOperations::PrintCardVoucherCopy() {
    return CardVoucherFollowUp(kVoucherCopy, "2728", kReturnCodeNoCopy, false);
}

int NonFiscalOperations::ReprintCardVoucher() {
    return CardVoucherFollowUp(kVoucherReprint, "2728", kReturnCodeNoReprint, false);
}

// ---- management report --------------------------------------------------------------------

int NonFiscalOperations::OpenManagementReport(const char* report) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, report, core::kCheckPresent)) return ArgumentFailed();
    int32_t number = 0;
    if (int r = ReadNumber(1, report, number, SecondSetMaximum(DkrEcfDocuments::kReportMax));
        r != 0)
        return r;
    if (!Native()) return DkrEcfDocuments(session_).OpenManagementReport(number);
    if (session_.PendingProcessKind() != 0) session_.DeleteProcessMarker();
    session_.nonFiscal.blankLines = 0;
    int firmware = 0;
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    if (firmware < kFirmwareReportCheck && session_.nonFiscal.spreadBackupDayOpeningCheck)
        session_.nonFiscal.spreadBackupDayOpeningCheck();
    // The number goes as the application wrote its digits: "001" is report 1, not report 0.
    CommandParams params{4, {std::string(core::LeadingDecimalDigits(report))}};
    CommandReply reply;
    return Run(catalogue::kNonFiscalOpen, params, reply);
}

int NonFiscalOperations::OpenManagementReportGuarded(const char* report) {
    int firmware = 0;
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    if (firmware < kFirmwareNoBatch) {
        std::string clock;
        if (int r = facts_.RealTimeClock(clock); r != 0) return r;
        if (clock.size() >= 14) {
            const int day = std::atoi(clock.substr(0, 2).c_str());
            const int days = core::DaysInMonth(clock.substr(2, 2), clock.substr(4, 4));
            const int hhmmss = std::atoi(clock.substr(8, 6).c_str());
            // The printer closes the month itself in its last minutes.
            if (day == days && hhmmss >= 235700) {
                session_.SetCommandError(kReturnCodeInvalidForState);
                return 1;
            }
        }
    }
    return OpenManagementReport(report);
}

// ---- lines --------------------------------------------------------------------------------

int NonFiscalOperations::LimitBlankLines(std::string& line) {
    int firmware = 0;
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    if (firmware >= kFirmwareBlankLineLimit || line.empty()) return 0;
    int& count = session_.nonFiscal.blankLines;
    if (!core::IsBlankLine(line, static_cast<int>(line.size()))) {
        count = 0;
        return 0;
    }
    if (++count >= kBlankLinesInARow) {
        line.assign(1, '.');
        count = 0;
    }
    return 0;
}

int NonFiscalOperations::PrintNonFiscalLine(const char* text) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, text, core::kCheckPresent)) return ArgumentFailed();
    std::string line = CutText(text, kSingleLineChars);
    if (!Native()) {
        session_.codePage.Translate(line);
        core::TranslateAttributeTags(line);
        return DkrEcfDocuments(session_).PrintNonFiscalLine(line.c_str());
    }
    if (!line.empty()) {
        session_.codePage.Translate(line);
        if (int r = LimitBlankLines(line); r != 0) return r;
        core::TranslateAttributeTags(line);
    }
    CommandParams params{0, {line, ""}};
    CommandReply reply;
    return Run(catalogue::kNonFiscalPrintLine, params, reply);
}

int NonFiscalOperations::PrintLinesOneByOne(const std::array<std::string, kBatchLines>& lines,
                                            bool dropTrailing) {
    std::size_t count = kBatchLines;
    if (dropTrailing)
        while (count > 0 && lines[count - 1].empty()) --count;
    for (std::size_t i = 0; i < count; ++i) {
        if (int r = PrintNonFiscalLine(lines[i].c_str()); r != 0) return r;
    }
    return 0;
}

int NonFiscalOperations::PrintNonFiscal15Lines(const FifteenLines& given) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    for (const char* line : given) {
        // A missing line reports the first argument's word, whichever it is.
        if (v.Check(1, line, core::kCheckPresent)) return ArgumentFailed();
    }
    if (!Native()) {
        DkrEcfDocuments documents(session_);
        for (const char* given_line : given) {
            std::string line = given_line;
            session_.codePage.Translate(line);
            core::TranslateAttributeTags(line);
            if (int r = documents.PrintNonFiscalLine(line.c_str()); r != 0) return r;
        }
        return 0;
    }
    int firmware = 0;
    if (int r = lookups_.Firmware(firmware); r != 0) return r;
    std::array<std::string, kBatchLines> lines;
    for (std::size_t i = 0; i < kBatchLines; ++i) lines[i] = CutText(given[i], kLineChars);
    const bool lastEmpty = lines[kBatchLines - 1].empty();
    if (firmware < kFirmwareBatchNeedsFull && (firmware < kFirmwareNoBatch || lastEmpty))
        return PrintLinesOneByOne(lines, lastEmpty);
    CommandParams params{0, {}};
    for (std::string& line : lines) {
        session_.codePage.Translate(line);
        core::TranslateAttributeTags(line);
        if (int r = LimitBlankLines(line); r != 0) return r;
        params.text.push_back(line);
    }
    CommandReply reply;
    return Run(catalogue::kNonFiscal15Lines, params, reply);
}

int NonFiscalOperations::PrintNonFiscalText(const char* text) {
    if (text == nullptr) return PrintNonFiscalLine("");
    if (!Native()) return PrintDkrEcfText(text);
    std::array<std::string, kBatchLines> slots;
    std::size_t slot = 0;
    auto flush = [&]() -> int {
        FifteenLines pointers;
        for (std::size_t i = 0; i < kBatchLines; ++i) pointers[i] = slots[i].c_str();
        const int r = PrintNonFiscal15Lines(pointers);
        slots = {};
        slot = 0;
        return r;
    };
    const std::string_view all(text);
    std::size_t i = 0;
    while (i < all.size()) {
        std::string line;
        bool broken = false;
        while (i < all.size() && line.size() < kLineChars) {
            const char c = all[i];
            if (IsLineBreak(c)) {
                ++i;
                // Any second CR or LF right after a break belongs to it: "\r\n", "\n\n" and
                // "\r\r" each end one line, and only a further break makes an empty one.
                if (i < all.size() && IsLineBreak(all[i])) ++i;
                broken = true;
                break;
            }
            line.push_back(c);
            ++i;
        }
        if (!broken && line.size() == kLineChars && i < all.size() && IsLineBreak(all[i])) {
            // A break right after a full line belongs to it, with its second character.
            ++i;
            if (i < all.size() && IsLineBreak(all[i])) ++i;
        }
        slots[slot++] = line;
        if (slot == kBatchLines) {
            if (int r = flush(); r != 0) return r;
        }
    }
    if (slot == 0) return 0;
    if (slot == 1) return slots[0].empty() ? 0 : PrintNonFiscalLine(slots[0].c_str());
    return flush();
}

// The second set prints a text as chunks of lines joined by "\n" (an empty line as a blank),
// each chunk below 301 characters; a line ends at a CR, an LF, either pair, or after 57
// characters (a CR LF right behind such a break goes with it). A last line without a break of
// its own follows the chunks alone.
int NonFiscalOperations::PrintDkrEcfText(const char* given) {
    constexpr std::size_t kLineWidth = DkrEcfDocuments::kPrintedLineChars;
    constexpr std::size_t kChunkBelow = 301;
    std::string text = CutText(given, printerlink::kReplyDataCapacity);
    core::TranslateAttributeTags(text);
    session_.codePage.Translate(text);
    std::vector<std::string> lines;
    std::string current;
    std::size_t i = 0;
    auto pairAt = [&](std::size_t at, char first, char second) {
        return at + 1 < text.size() && text[at] == first && text[at + 1] == second;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (IsLineBreak(c)) {
            i += pairAt(i, '\r', '\n') || pairAt(i, '\n', '\r') ? 2 : 1;
            lines.push_back(std::move(current));
            current.clear();
            continue;
        }
        current.push_back(c);
        ++i;
        if (current.size() == kLineWidth) {
            lines.push_back(std::move(current));
            current.clear();
            if (pairAt(i, '\r', '\n')) i += 2;
        }
    }
    DkrEcfDocuments documents(session_);
    std::string chunk;
    bool chunkEmpty = true;
    for (const std::string& line : lines) {
        const std::string piece = line.empty() ? std::string(" ") : line;
        const std::size_t joined = chunkEmpty ? piece.size() : chunk.size() + 1 + piece.size();
        if (joined < kChunkBelow) {
            chunk = chunkEmpty ? piece : chunk + "\n" + piece;
            chunkEmpty = false;
            continue;
        }
        if (int r = documents.PrintNonFiscalLine(chunk.c_str()); r != 0) return r;
        chunk = piece;
    }
    if (!chunkEmpty) {
        if (int r = documents.PrintNonFiscalLine(chunk.c_str()); r != 0) return r;
    }
    if (!current.empty()) return documents.PrintNonFiscalLine(current.c_str());
    return 0;
}

int NonFiscalOperations::PrintNonFiscalBarcodeLine(const char* text) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(1, text, core::kCheckNotEmpty)) return ArgumentFailed();
    if (!Native()) return DkrEcfNotAvailable("PrintNonFiscalBarcodeLine");
    CommandParams params{0, {CutText(text, kSingleLineChars), ""}};
    CommandReply reply;
    return Run(catalogue::kNonFiscalPrintLine, params, reply);
}

int NonFiscalOperations::PrintNonFiscalBarcodeCommand(const std::string& bytes) {
    if (!Native()) return DkrEcfNotAvailable("PrintNonFiscalBarcodeCommand");
    CommandParams params{0, {bytes}};
    CommandReply reply;
    return Run(catalogue::kNonFiscalPrintBytes, params, reply);
}

int NonFiscalOperations::PrintNonFiscalBarcode(int type, int height, int width, int hriPosition,
                                               int font, const char* data) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(6, data, core::kCheckNotEmpty)) return ArgumentFailed();
    // Type, height, width and position go out as bytes, the font as the character '0' + font
    // (arguments 1 to 5).
    if (CheckBarcodeArguments(1, type, height, width, hriPosition, font) != 0) return 1;
    std::string command;
    int32_t count = 0;
    // The builder's output is a string of its own length: nothing unwritten can be printed.
    if (core::BuildBarcodeCommand(type, height, width, hriPosition, font, data, command, count) <=
        0)
        return 1;
    if (count == 0) return PrintNonFiscalBarcodeLine(command.c_str());
    return PrintNonFiscalBarcodeCommand(command.substr(0, static_cast<std::size_t>(count)));
}

// ---- withdrawal and change fund -----------------------------------------------------------

int NonFiscalOperations::WithdrawalOrChangeFund(bool withdrawal, const char* value, int decimals) {
    // The amount is the caller's first argument. It goes to the receipt's item: its form is
    // checked before the receipt opens, so that a bad amount sends nothing.
    constexpr int kAmount = 1;
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    if (v.Check(kAmount, value, core::kCheckNotEmpty)) return ArgumentFailed();
    // Zeros that lead the amount make it no longer: only its own digits count against the field.
    // One too long for it is refused as a number of no field, and keeps the printer's own word
    // for a field too long as its return code.
    const std::string_view given(value);
    const std::size_t leadingZeros = std::min(given.find_first_not_of('0'), given.size());
    if (given.size() - leadingZeros >= kWithdrawalValueChars) {
        BadNumber(kAmount);
        session_.SetCommandError(kReturnCodeValueTooLong);
        return 1;
    }
    std::string scaled;
    if (int r = RescaledNumber(kAmount, value, kAmount + 1, decimals, 2, scaled); r != 0) return r;
    if (!Native()) {
        int32_t amount = 0;
        if (int r = ReadNumber(kAmount, scaled.c_str(), amount); r != 0) return r;
        return DkrEcfDocuments(session_).WithdrawalOrChangeFund(withdrawal ? 2 : 1, amount, "");
    }
    // The marker stands for a receipt this operation may have opened. A step the printer
    // refused opened nothing (a refused opening may even mean another document is open, which
    // is not ours to cancel), so the marker goes with it; after a step without an answer it stays
    // for the next call, which looks at the printer first. A marker still pending from an
    // earlier operation is not this one's to drop.
    const bool markerIsOurs = session_.PendingProcessKind() == 0;
    auto failedBeforeTheReceipt = [this, markerIsOurs](int r) {
        const core::LastErrorRecord& e = session_.lastError;
        if (markerIsOurs && e.libraryResult == 0 && e.returnCode != 0)
            session_.DeleteProcessMarker();
        return r;
    };
    std::string places;
    if (withdrawal) {
        if (int r = lookups_.DecimalPlaces(places); r != 0) return r;
        session_.WriteProcessMarker(2, "");
    } else {
        session_.WriteProcessMarker(1, "");
        if (int r = lookups_.DecimalPlaces(places); r != 0) return failedBeforeTheReceipt(r);
    }
    if (int r = OpenNonFiscalReceipt("", "", "", "", 1, "", ""); r != 0)
        return failedBeforeTheReceipt(r);
    int r = SellNonFiscalItem(withdrawal ? "01" : "02", value, decimals);
    if (r == 0) r = CloseNonFiscalReceipt(1);
    if (r != 0) {
        // The failed step's return code is what the application sees, not the cancellation's.
        const int kept = session_.lastError.returnCode;
        const core::LastErrorRecord refused = session_.lastError;
        AbandonWithdrawalReceipt();
        session_.SetCommandError(kept);
        if (refused.parameterError != 0) session_.lastError.KeepRefusalOf(refused);
        return r;
    }
    session_.DeleteProcessMarker();
    return 0;
}

void NonFiscalOperations::AbandonWithdrawalReceipt() {
    // A close whose answer was lost may have finished the receipt: the cancellation would then
    // void it (with no receipt open the printer cancels the last one closed). So it goes out
    // only while the receipt is still open; with the status unknown the marker stays for the
    // next call.
    bool open = false;
    if (NonFiscalDocumentOpen(open) != 0) return;
    if (open && CancelNonFiscalReceipt() != 0) return;
    session_.DeleteProcessMarker();
}

int NonFiscalOperations::NonFiscalDocumentOpen(bool& open) {
    std::string status;
    if (int r = lookups_.Status(status); r != 0) return r;
    // StatusText is five "%04x" words; the fourth is the fiscal status, whose low digit is the
    // open document's kind.
    constexpr std::size_t kFiscalStatusLowDigit = 15;
    if (status.size() <= kFiscalStatusLowDigit) return 1;
    open = status[kFiscalStatusLowDigit] == '8';
    return 0;
}

int NonFiscalOperations::CashWithdrawal(const char* value, int decimals) {
    return WithdrawalOrChangeFund(true, value, decimals);
}

int NonFiscalOperations::ChangeFund(const char* value, int decimals) {
    return WithdrawalOrChangeFund(false, value, decimals);
}

}  // namespace operations
