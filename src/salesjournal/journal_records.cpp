// The record writers of the sales journal.

#include "salesjournal/journal_records.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/file.h"
#include "platform/fs.h"
#include "taxfiles/coupon_lines.h"

namespace jobs {
namespace {

using namespace journal;

// Document record.
constexpr uint32_t kDocGnf = 4;
// Byte offsets in the document record. Amounts take eight bytes, read little-endian by I64; the
// kinds, the status and the order are single characters, the date eight characters, and the GNF a
// four-byte number.
constexpr uint32_t kDocDate = 12;
constexpr uint32_t kDocSubtotal = 20;
constexpr uint32_t kDocDiscount = 28;
constexpr uint32_t kDocDiscountKind = 36;
constexpr uint32_t kDocIncrease = 37;
constexpr uint32_t kDocIncreaseKind = 45;
constexpr uint32_t kDocFinalTotal = 46;
constexpr uint32_t kDocStatus = 54;
constexpr uint32_t kDocCancelledIncrease = 55;
constexpr uint32_t kDocOrder = 63;
// Item record.
constexpr uint32_t kItemNumber = 0;
// Item fields: number and quantity are four-byte numbers; price, discount, increase, total,
// cancelled value and cancelled increase are eight-byte amounts; status, rounding and the two
// decimal counts are single characters.
constexpr Field kItemCode{4, 14};
constexpr Field kItemDescription{18, 100};
constexpr uint32_t kItemQuantity = 118;
constexpr Field kItemUnit{122, 3};
constexpr uint32_t kItemPrice = 125;
constexpr uint32_t kItemDiscount = 133;
constexpr uint32_t kItemIncrease = 141;
constexpr uint32_t kItemTotal = 149;
constexpr Field kItemTaxCode{157, 7};
constexpr uint32_t kItemStatus = 164;
constexpr uint32_t kItemCancelledQuantity = 165;
constexpr uint32_t kItemCancelledValue = 169;
constexpr uint32_t kItemCancelledIncrease = 177;
constexpr uint32_t kItemRounding = 185;
constexpr uint32_t kItemQuantityDecimals = 186;
constexpr uint32_t kItemPriceDecimals = 187;
// Payment record.
constexpr Field kPaymentName{0, 15};
// Payment record: a 15-character name, the eight-byte amount, a one-character status and the
// eight-byte sum reversed so far.
constexpr uint32_t kPaymentAmount = 15;
constexpr uint32_t kPaymentStatus = 23;
constexpr uint32_t kPaymentReversed = 24;
// A document's payments: the last of the 21 slots stays empty and ends the walk.
constexpr uint32_t kPaymentsRecorded = kPaymentSlots - 1;
// Total record.
constexpr uint32_t kTotalCrz = 0;
// Total record: the four-byte CRZ, a 15-character name and the eight-byte amount.
constexpr Field kTotalName{4, 15};
constexpr uint32_t kTotalAmount = 19;
// Event record.
constexpr uint32_t kEventCoo = 0;
// Event record: five four-byte counters, then the two-character denomination, the eight-character
// date and the six-character time.
constexpr uint32_t kEventGnf = 4;
constexpr uint32_t kEventGrg = 8;
constexpr uint32_t kEventCdc = 12;
constexpr uint32_t kEventCrz = 16;
constexpr Field kEventDenomination{20, 2};
constexpr Field kEventDate{22, 8};
constexpr Field kEventTime{30, 6};

// SetConsumer cuts a name to these limits before PutText cuts it to its field; the consumer name's
// limit is one character below the pending one's.
constexpr size_t kTaxIdDigits = 14;
constexpr size_t kConsumerNameChars = 39;
constexpr size_t kPendingNameChars = 40;

// Four-byte fields through ReadU32/WriteU32, taken as signed. The record must hold at least at + 4
// bytes, as no length is checked here.
int32_t I32(const std::string& r, uint32_t at) { return static_cast<int32_t>(ReadU32(&r[at])); }
void PutI32(std::string& r, uint32_t at, int32_t v) { WriteU32(&r[at], static_cast<uint32_t>(v)); }

// Little-endian: the byte at `at` is the lowest. Bytes 10 27 followed by six zero bytes (hex) read
// as 0x2710, that is 10000.
int64_t I64(const std::string& r, uint32_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(r[at + i]);
    return static_cast<int64_t>(v);
}
// Writes the lowest byte first, the order I64 reads, so negative amounts come back unchanged
// through their two's complement bits.
void PutI64(std::string& r, uint32_t at, int64_t value) {
    const uint64_t v = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) r[at + i] = static_cast<char>(v >> (8 * i));
}

// Copies at most the field's width into the zeroed field.
void PutText(std::string& r, Field field, std::string_view text) {
    // A text as long as the field fills it with no terminator; a shorter one leaves the rest of
    // the field zero.
    std::memset(&r[field.offset], 0, field.size);
    std::memcpy(&r[field.offset], text.data(), std::min<size_t>(field.size, text.size()));
}

// The tax identification as fourteen digits and a terminator: every other character dropped,
// the number right-aligned with zeros; a number longer than the field keeps its first fourteen
// digits instead of running into the next field.
std::string TaxIdText(std::string_view taxId) {
    // Examples: "12.345.678/0001-90" keeps its fourteen digits 12345678000190; "0012-3" gives
    // 00000000000123; an empty or all-zero text gives fourteen zeros. Leading zeros go before the
    // cut, so "0012345678000190" still keeps 12345678000190. The result is fifteen characters with
    // the terminator.
    std::string digits;
    for (char c : taxId)
        if (c >= '0' && c <= '9') digits.push_back(c);
    const size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? std::string() : digits.substr(first);
    if (digits.size() > kTaxIdDigits) digits.resize(kTaxIdDigits);
    std::string out(kTaxIdDigits - digits.size(), '0');
    out += digits;
    out.push_back('\0');
    return out;
}

// True when the result fits in 64 bits. On overflow the builtins still store the wrapped value,
// which the callers here never use.
bool Multiply(int64_t a, int64_t b, int64_t* out) { return !__builtin_mul_overflow(a, b, out); }
bool Add(int64_t a, int64_t b, int64_t* out) { return !__builtin_add_overflow(a, b, out); }
bool Subtract(int64_t a, int64_t b, int64_t* out) { return !__builtin_sub_overflow(a, b, out); }

// What a document's subtotal discount and increase come to: an amount as given, a percentage of
// the subtotal truncated (an increase given after a discount, of what the discount left); 0 for a
// percentage whose product does not fit.
struct SubtotalAmounts {
    int64_t discount = 0, increase = 0;
};
// Percentages are hundredths of a percent, truncated toward zero: a 1000 (10.00%) discount on a
// subtotal of 5000 is 500, and with order 'D' a 500 (5.00%) increase is taken of 4500, giving 225.
// Any order but 'D' takes the increase of the whole subtotal. Any kind other than kAdjustPercent
// is an amount used as given.
SubtotalAmounts AmountsOf(const JournalRecords::SubtotalFigures& d) {
    auto percent = [](int64_t base, int64_t hundredths) {
        int64_t product = 0;
        return Multiply(base, hundredths, &product) ? product / 10000 : 0;
    };
    SubtotalAmounts a;
    a.discount = d.discountKind == kAdjustPercent ? percent(d.subtotal, d.discount) : d.discount;
    const int64_t base = d.order == 'D' ? d.subtotal - a.discount : d.subtotal;
    a.increase = d.increaseKind == kAdjustPercent ? percent(base, d.increase) : d.increase;
    return a;
}

// The figures a discount or increase record changes, as the slots keep them.
JournalRecords::SubtotalFigures SubtotalFiguresOf(const std::string& document) {
    // The document must be kDocumentSize long, as no length is checked here.
    JournalRecords::SubtotalFigures f;
    f.subtotal = I64(document, kDocSubtotal);
    f.discount = I64(document, kDocDiscount);
    f.discountKind = document[kDocDiscountKind];
    f.increase = I64(document, kDocIncrease);
    f.increaseKind = document[kDocIncreaseKind];
    f.order = document[kDocOrder];
    f.cancelledIncrease = I64(document, kDocCancelledIncrease);
    return f;
}

// As SubtotalFiguresOf, for an item record of full size.
JournalRecords::ItemAdjustmentFigures ItemFiguresOf(const std::string& item) {
    JournalRecords::ItemAdjustmentFigures f;
    f.total = I64(item, kItemTotal);
    f.discount = I64(item, kItemDiscount);
    f.increase = I64(item, kItemIncrease);
    f.cancelledIncrease = I64(item, kItemCancelledIncrease);
    return f;
}

}  // namespace

// Multiplies quantity by price and divides by the scale of their decimals. With rounding 'T' it
// truncates: quantity 1500 (decimals '3') by price 199 (decimals '2') gives 298500 / 1000 = 298.
// Otherwise it rounds half to even on the dropped digits: that product leaves 500 with kept digit
// 8, so 298 stays; with price 197, 295500 leaves 500 with kept digit 5, odd, so it becomes 296.
// False on an overflowing product or rounding, with *total untouched.
bool JournalItemTotal(int64_t quantity, int64_t price, char rounding, char quantityDecimals,
                      char priceDecimals, int64_t* total) {
    int64_t product = 0;
    if (!Multiply(quantity, price, &product)) return false;
    if (rounding == 'T') {
        int64_t t = product / (quantityDecimals == '3' ? 1000 : 100);
        if (priceDecimals == '3') t /= 10;
        *total = t;
        return true;
    }
    int64_t d = quantityDecimals == '2' ? 100 : 1000;
    if (priceDecimals == '3') d *= 10;
    const int64_t r = product % d;
    const int64_t tenth = d / 10;
    const int64_t f = r / tenth;
    // A first dropped digit above 5, or 5 with any non-zero digit after it, rounds up; an exact
    // half rounds up only when the last kept digit, (product % (10 * d)) / d, is odd.
    const bool up = f > 5 || (f == 5 && r % tenth != 0) ||
                    (f == 5 && r % tenth == 0 && (product % (10 * d)) / d % 2 != 0);
    if (up && __builtin_add_overflow(product, d, &product)) return false;
    *total = product / d;
    return true;
}

// True when no fraction below the total's last digit is lost: 1500 by 200 with decimals '3' and
// '2' gives 300000, a multiple of 1000. An overflowing product counts as not whole.
bool JournalItemTotalIsWhole(int64_t quantity, int64_t price, char quantityDecimals,
                             char priceDecimals) {
    int64_t product = 0;
    if (!Multiply(quantity, price, &product)) return false;
    int64_t d = quantityDecimals == '3' ? 1000 : 100;
    if (priceDecimals == '3') d *= 10;
    return product % d == 0;
}

namespace {

// The characters '0' to '9' as their value; any other character, a zero byte included, as 0.
int DecimalsOfChar(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// Number 1 is the first slot. Callers keep the number within 1 to kItemSlots, as 0 or less would
// wrap the unsigned offset.
uint32_t ItemSlotOffset(int32_t number) {
    return kItemOffset + static_cast<uint32_t>(number - 1) * kItemSize;
}

// A slot holds an item when it carries a number or a description (a description may be empty).
bool ItemSlotUsed(const std::string& item) {
    // A slot never written, or read past the file's end, has a zero number and a zero first
    // description byte, and so counts as free.
    return I32(item, kItemNumber) != 0 || item[kItemDescription.offset] != '\0';
}

// The slot an adjustment or a cancel names (0: the last item written) and its record; false for
// a number outside the slots, no item written yet, or a slot that holds no item.
bool ReadNamedItem(JournalView& view, uint32_t writePosition, int32_t number, uint32_t* at,
                   std::string* item) {
    // Number 0 names the slot just before the write position, the last one written by place,
    // whatever number it carries. A slot read past the file's end comes back all zero and so holds
    // no item.
    if (number == 0) {
        if (writePosition <= kItemOffset) return false;
        *at = writePosition - kItemSize;
    } else {
        if (number < 1 || number > static_cast<int32_t>(kItemSlots)) return false;
        *at = ItemSlotOffset(number);
    }
    *item = view.Read(*at, kItemSize);
    return item->size() == kItemSize && ItemSlotUsed(*item);
}

// The document record is that document: its COO, and its CCF when one is given, else its GNF.
bool HoldsDocument(const std::string& document, int32_t coo, int32_t ccf, int32_t gnf) {
    // An empty or short record, such as a failed read gives, never holds a document. With a CCF of
    // 0 the GNF decides instead.
    return document.size() == kDocumentSize && I32(document, kDocCoo) == coo &&
           (ccf != 0 ? I32(document, kDocCcf) == ccf : I32(document, kDocGnf) == gnf);
}

// Zero-filled, with each text cut to its field by PutText.
std::string EventRecord(const JournalEvent& event) {
    std::string record(kEventRecordSize, '\0');
    PutI32(record, kEventCoo, event.coo);
    PutI32(record, kEventGnf, event.gnf);
    PutI32(record, kEventGrg, event.grg);
    PutI32(record, kEventCdc, event.cdc);
    PutI32(record, kEventCrz, event.crz);
    PutText(record, kEventDenomination, event.denomination);
    PutText(record, kEventDate, event.date);
    PutText(record, kEventTime, event.time);
    return record;
}

}  // namespace

// Gives seven characters, zero-padded. A code starting with T or S (either case) and a second
// character looks its rate up in table rows of 23 characters: letter pair at 0 and 1,
// four-character rate at 2 to 5. The scan stops at a row starting with a zero byte or with fewer
// than six characters left. For T the position counts from 'a' as 1: "tb" with a row "TB1800"
// gives "02T1800", and without a matching row the rate is four spaces.
std::string JournalTaxCode(std::string_view codeSent, std::string_view taxTable) {
    constexpr size_t kRowChars = 23;
    std::string code(kItemTaxCode.size, '\0');
    if (codeSent.empty()) return code;
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(codeSent[0])));
    const char second = codeSent.size() > 1 ? codeSent[1] : '\0';
    if ((first == 'T' || first == 'S') && second != '\0') {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(second)));
        std::string rate = "    ";
        for (size_t row = 0; row + 6 <= taxTable.size() && taxTable[row] != '\0';
             row += kRowChars) {
            const char rowFirst =
                static_cast<char>(std::toupper(static_cast<unsigned char>(taxTable[row])));
            const char rowSecond =
                static_cast<char>(std::tolower(static_cast<unsigned char>(taxTable[row + 1])));
            if (rowFirst == first && rowSecond == letter) {
                rate = std::string(taxTable.substr(row + 2, 4));
                break;
            }
        }
        const int position = first == 'T' ? letter - 0x60 : letter - 0x4C;
        char text[32];
        std::snprintf(text, sizeof text, "%2.2d%c%4.4s", position, first, rate.c_str());
        std::memcpy(code.data(), text, std::min<size_t>(code.size(), std::strlen(text)));
        return code;
    }
    // Other codes keep the first letter, upper-cased, then "1 ", or "S1 " when the second
    // character is s: "f" gives "F1 ", "is" gives "IS1 ", and a T or S alone gives "T1 " or "S1 ".
    const char upperSecond = static_cast<char>(std::toupper(static_cast<unsigned char>(second)));
    const std::string text = upperSecond == 'S' ? std::string{first, upperSecond, '1', ' '}
                                                : std::string{first, '1', ' '};
    std::memcpy(code.data(), text.data(), text.size());
    return code;
}

// ---- helpers ----------------------------------------------------------------------------------

JournalStatus JournalRecords::SetIncompleteFlag() {
    // Returns false from the change when the header flag is already 1, so an unchanged flag is not
    // written again.
    return journal_.Update([&](JournalView&, JournalChange& change) {
        if (ReadU32(journal_.Header().data() + kIncompleteFlagOffset) == 1) return false;
        change.PutU32(kIncompleteFlagOffset, 1);
        return true;
    });
}

// Puts the flag, an event naming the COO with the incomplete-document denomination, and the new
// log end into the caller's change, so the mark is stored with the rest of that change or not at
// all. LogEnd() does not see this change, so another record added to the same change must start
// past this one, as CloseDocument's does. markedInChange_ lets ChangeSlots announce the COO once
// stored.
void JournalRecords::PutIncompleteMark(JournalChange& change, int32_t coo) {
    change.PutU32(kIncompleteFlagOffset, 1);
    JournalEvent event;
    event.coo = coo;
    event.denomination = std::string(kIncompleteDocumentEvent);
    const uint32_t end = journal_.LogEnd();
    change.Put(end, std::string(1, kTagEvent) + EventRecord(event));
    change.PutU32(kLogEndOffset, end + 1 + kEventRecordSize);
    markedInChange_ = coo;
}

// Notice may replace the journal's last error, so the error of the failed step is saved before it
// and put back after; the caller still sees why the step failed. A COO of 0 is a document that
// cannot be named.
void JournalRecords::TellMarked(int32_t coo) {
    const std::string why = journal_.LastError();
    journal_.Notice(coo != 0 ? "o documento COO " + std::to_string(coo) +
                                   " ficou incompleto na jornada; os outros documentos do dia "
                                   "seguem nos arquivos"
                             : "um documento ficou incompleto na jornada; os outros documentos "
                               "do dia seguem nos arquivos");
    journal_.SetLastError(why);
}

// A read-only change, as the builder returns false; 0 when the slot cannot be read or holds no
// document.
int32_t JournalRecords::SlotCoo() {
    int32_t coo = 0;
    journal_.Update([&](JournalView& view, JournalChange&) {
        const std::string document = view.Read(kDocumentOffset, kDocumentSize);
        if (document.size() == kDocumentSize) coo = I32(document, kDocCoo);
        return false;  // read only
    });
    return coo;
}

// The COO is queued before the attempt, so a mark that cannot be stored now is tried again before
// the next slot change, document opening or cancel check. The caller's last error is kept as in
// TellMarked.
void JournalRecords::MarkIncomplete(int32_t coo) {
    const std::string why = journal_.LastError();
    pendingMarks_.push_back(coo);
    WritePendingIncompleteMark();
    journal_.SetLastError(why);
}

void JournalRecords::WritePendingIncompleteMark() {
    // Oldest mark first. Each leaves the queue only once stored and told, so a failure keeps it
    // and every later mark queued in order.
    while (!pendingMarks_.empty()) {
        const JournalStatus status = journal_.Update([&](JournalView&, JournalChange& change) {
            PutIncompleteMark(change, pendingMarks_.front());
            return true;
        });
        if (status != JournalStatus::Ok) {
            // The flag alone grows nothing: the day is known to miss a document even if the
            // process ends before there is room for its name.
            SetIncompleteFlag();
            return;
        }
        // Told once stored: the day log shares the disk the journal found full.
        TellMarked(pendingMarks_.front());
        pendingMarks_.erase(pendingMarks_.begin());
    }
}

// Every change to the current document's slots goes through here. Pending marks are written first,
// and after a lost record nothing more is written until OpenDocument clears documentLost_. A
// non-fiscal document needs a slot holding a COO and no CCF. markedInChange_ starts at -1 so that
// only a mark put by this change is told, and only after the change is stored.
JournalStatus JournalRecords::ChangeSlots(const Builder& build) {
    WritePendingIncompleteMark();
    if (documentLost_) {
        journal_.SetLastError("a record of this document was lost; the rest is not written");
        return JournalStatus::DocumentLost;
    }
    bool wrongDocument = false;
    markedInChange_ = -1;
    const JournalStatus status = journal_.Update([&](JournalView& view, JournalChange& change) {
        if (kind_ == DocumentKind::NonFiscal) {
            const std::string document = view.Read(kDocumentOffset, kDocumentSize);
            if (document.size() != kDocumentSize || I32(document, kDocCoo) == 0 ||
                I32(document, kDocCcf) != 0) {
                wrongDocument = true;
                return false;
            }
        }
        return build(view, change);
    });
    if (status == JournalStatus::Ok && !wrongDocument) {
        if (markedInChange_ >= 0) TellMarked(markedInChange_);
        return status;
    }
    // Whatever follows for this document would land in the slots of another one, or complete a
    // document that misses a part. The document lost is the one in the slots, unless they hold
    // another (a non-fiscal record finding a coupon): then it cannot be told.
    documentLost_ = true;
    MarkIncomplete(wrongDocument ? 0 : SlotCoo());
    if (!wrongDocument) return status;
    journal_.SetLastError("the slots hold no non-fiscal document; its records are not written");
    return JournalStatus::WrongDocument;
}

JournalStatus JournalRecords::ChangeDocument(const std::function<bool(std::string&)>& edit,
                                             bool forNextDocument) {
    // An edit returning false, or a short read, leaves the document unwritten.
    const Builder build = [&](JournalView& view, JournalChange& change) {
        std::string document = view.Read(kDocumentOffset, kDocumentSize);
        if (document.size() != kDocumentSize || !edit(document)) return false;
        change.Put(kDocumentOffset, std::move(document));
        return true;
    };
    // Consumer data for the next document belongs to no document yet.
    return forNextDocument ? journal_.Update(build) : ChangeSlots(build);
}

// ---- the current document -------------------------------------------------------------------

JournalStatus JournalRecords::OpenDocument(int32_t coo, int32_t ccf, int32_t gnf,
                                           std::string_view date) {
    // The commit of the previous document and the new one in one change: no crash leaves the
    // slot empty between them.
    WritePendingIncompleteMark();
    // A new document starts with no loss held against it, whatever happened to the previous one; a
    // failure below sets the flag again.
    documentLost_ = false;
    const JournalStatus status = journal_.Update([&](JournalView& view, JournalChange& change) {
        const std::string before = view.Read(kDocumentOffset, kDocumentSize);
        if (before.size() != kDocumentSize) return false;
        // The consumer data given for the next document goes with this one; the commit of the
        // previous document (when the slot holds one) moves the rest into the log.
        const std::string kept =
            before.substr(kDocPendingName.offset, kDocumentSize - kDocPendingName.offset);
        if (I32(before, kDocCoo) != 0) journal_.BuildCommit(view, change);
        std::string document(kDocumentSize, '\0');
        PutI32(document, kDocCcf, ccf);
        PutI32(document, kDocGnf, gnf);
        PutI32(document, kDocCoo, coo);
        // At most eight date characters; a shorter date leaves zeros.
        std::memcpy(&document[kDocDate], date.data(), std::min<size_t>(8, date.size()));
        // Status 'N' is an open document. A space in the kinds and the order means no subtotal
        // discount or increase yet, which AdjustSubtotalFigures tests before it sets the order.
        document[kDocStatus] = 'N';
        document[kDocDiscountKind] = ' ';
        document[kDocIncreaseKind] = ' ';
        document[kDocOrder] = ' ';
        std::memcpy(
            &document[kDocConsumerName.offset], kept.data(),
            std::min<size_t>(kept.size(), kDocPendingName.offset - kDocConsumerName.offset));
        change.Put(kDocumentOffset, std::move(document));
        return true;
    });
    if (status != JournalStatus::Ok) {
        // The slots still hold the previous document: this one's records must not reach them.
        documentLost_ = true;
        MarkIncomplete(coo);
    }
    return status;
}

JournalStatus JournalRecords::SetConsumer(bool pending, std::string_view name,
                                          std::string_view taxId, int32_t coo, int32_t mode) {
    // The pending fields hold consumer data for the next document; the others hold the current
    // one's.
    const Field nameField = pending ? kDocPendingName : kDocConsumerName;
    const Field idField = pending ? kDocPendingTaxId : kDocConsumerTaxId;
    const uint32_t cooAt = pending ? kDocPendingCoo : kDocConsumerCoo;
    const uint32_t modeAt = pending ? kDocPendingMode : kDocConsumerMode;
    return ChangeDocument(
        [&](std::string& document) {
            // Mode 1 clears the consumer and stores mode 1. Mode 4 does the same only when the
            // stored mode is 3, and otherwise leaves the document unchanged. Any other mode stores
            // the name cut to 39 or 40 characters, the tax id as fourteen digits, the COO and the
            // mode.
            if (mode == 1 || (mode == 4 && I32(document, modeAt) == 3)) {
                PutText(document, nameField, "");
                PutText(document, idField, TaxIdText(""));
                PutI32(document, cooAt, 0);
                PutI32(document, modeAt, 1);
                return true;
            }
            if (mode == 4) return false;
            const size_t nameChars = pending ? kPendingNameChars : kConsumerNameChars;
            PutText(document, nameField, name.substr(0, std::min(nameChars, name.size())));
            PutText(document, idField, TaxIdText(taxId));
            PutI32(document, cooAt, coo);
            PutI32(document, modeAt, mode);
            return true;
        },
        pending);
}

JournalStatus JournalRecords::SetDocumentConsumer(std::string_view name, std::string_view taxId,
                                                  int32_t coo, int32_t mode) {
    return SetConsumer(false, name, taxId, coo, mode);
}

JournalStatus JournalRecords::SetNextDocumentConsumer(std::string_view name, std::string_view taxId,
                                                      int32_t coo, int32_t mode) {
    return SetConsumer(true, name, taxId, coo, mode);
}

JournalStatus JournalRecords::RecordItem(const JournalItem& in) {
    return ChangeSlots([&](JournalView& view, JournalChange& change) {
        const uint32_t position = journal_.ItemWritePosition();
        // Without a number the item takes the slot at the write position: with the position three
        // slots past kItemOffset it is item 4. A given number picks its own slot, but the write
        // position still moves on by one slot.
        const int32_t number = in.number != 0
                                   ? in.number
                                   : static_cast<int32_t>((position - kItemOffset) / kItemSize + 1);
        // The slots hold 1,000 items; a number beyond them would land in the payment slots.
        if (number < 1 || number > static_cast<int32_t>(kItemSlots)) return false;
        bool incomplete = false;
        // An item numbered above 1 that does not follow the last-written slot's number is still
        // written, but its document is marked incomplete in the same change.
        if (in.number > 1) {
            // The item before it must be the one written last.
            const bool previous = position > kItemOffset;
            const std::string last =
                previous ? view.Read(position - kItemSize, kItemSize) : std::string();
            incomplete = !previous || I32(last, kItemNumber) != in.number - 1;
        }
        std::string item(kItemSize, '\0');
        PutI32(item, kItemNumber, number);
        PutText(item, kItemCode, in.code);
        PutText(item, kItemDescription, in.description);
        PutI32(item, kItemQuantity, static_cast<int32_t>(in.quantity));
        PutText(item, kItemUnit, in.unit);
        PutI64(item, kItemPrice, in.unitPrice);
        PutText(item, kItemTaxCode, in.taxCode);
        item[kItemStatus] = 'N';
        item[kItemRounding] = in.rounding;
        item[kItemQuantityDecimals] = in.quantityDecimals;
        item[kItemPriceDecimals] = in.priceDecimals;
        // A given total is kept as is. An unnumbered item without one takes its unit price as
        // total, and a numbered one has it worked out from quantity and price.
        int64_t total = in.total.value_or(in.unitPrice);
        if (in.number != 0 && !in.total &&
            !JournalItemTotal(in.quantity, in.unitPrice, in.rounding, in.quantityDecimals,
                              in.priceDecimals, &total)) {
            // No total fits: the day's files cannot be trusted to add up.
            total = 0;
            incomplete = true;
        }
        PutI64(item, kItemTotal, total);
        change.Put(ItemSlotOffset(number), std::move(item));
        // The write position moves only while the next slot ends at or before kPaymentOffset, so
        // it never passes into the payment slots.
        if (position + kItemSize <= kPaymentOffset) {
            change.PutU32(kItemPositionOffset, position + kItemSize);
        }
        if (incomplete) {
            // The mark names the COO the slot holds, or 0 when the slot cannot be read.
            const std::string document = view.Read(kDocumentOffset, kDocumentSize);
            PutIncompleteMark(change,
                              document.size() == kDocumentSize ? I32(document, kDocCoo) : 0);
        }
        return true;
    });
}

// Works on a copy and writes back only when every step fits, so an overflow leaves *item
// unchanged. A value of 0 or less takes the adjustment back: a discount's amount returns to the
// total, and an increase's amount leaves the total and joins cancelledIncrease. A positive value
// is an amount, or for kItemAdjustPercent hundredths of a percent of the current total: 1000 on a
// total of 2000 is 200, leaving 1800 after a discount. The amount replaces the stored discount or
// increase.
bool JournalRecords::AdjustItemFigures(bool discount, int64_t value, char kind,
                                       ItemAdjustmentFigures* item) {
    ItemAdjustmentFigures f = *item;
    if (value <= 0) {
        if (discount) {
            if (!Add(f.total, f.discount, &f.total)) return false;
            f.discount = 0;
        } else {
            if (!Subtract(f.total, f.increase, &f.total) ||
                !Add(f.cancelledIncrease, f.increase, &f.cancelledIncrease))
                return false;
            f.increase = 0;
        }
    } else {
        int64_t amount = value;
        if (kind == kItemAdjustPercent) {
            int64_t product = 0;
            if (!Multiply(f.total, value, &product)) return false;
            amount = product / 10000;
        }
        if (!(discount ? Subtract(f.total, amount, &f.total) : Add(f.total, amount, &f.total)))
            return false;
        (discount ? f.discount : f.increase) = amount;
    }
    *item = f;
    return true;
}

JournalStatus JournalRecords::AdjustItem(bool discount, int32_t number, int64_t value, char kind) {
    return ChangeSlots([&](JournalView& view, JournalChange& change) {
        uint32_t at = 0;
        std::string item;
        if (!ReadNamedItem(view, journal_.ItemWritePosition(), number, &at, &item)) return false;
        ItemAdjustmentFigures f = ItemFiguresOf(item);
        // An amount that does not fit the item's 64-bit totals leaves the item as it was, as a
        // product that does not fit does.
        if (!AdjustItemFigures(discount, value, kind, &f)) return false;
        PutI64(item, kItemTotal, f.total);
        PutI64(item, kItemDiscount, f.discount);
        PutI64(item, kItemIncrease, f.increase);
        PutI64(item, kItemCancelledIncrease, f.cancelledIncrease);
        change.Put(at, std::move(item));
        return true;
    });
}

JournalStatus JournalRecords::RecordItemDiscount(int32_t item, int64_t value, char kind) {
    return AdjustItem(true, item, value, kind);
}

JournalStatus JournalRecords::RecordItemIncrease(int32_t item, int64_t value, char kind) {
    return AdjustItem(false, item, value, kind);
}

// A quantity of 0 or less cancels the whole item: only its status becomes 'S', and the total stays
// for DueOf to skip. A partial quantity is first brought to the item's decimals: 5 at 0 decimals
// on an item with '3' becomes 5000. A remaining from 0 to the total sets the cancelled value to
// total minus remaining. Otherwise it is the total's share of the quantity left: quantity 3000 and
// total 900, cancelling 1000, take 300, and a second 1000 then takes 600 × 1000 / 2000 = 300.
JournalStatus JournalRecords::RecordItemCancel(int32_t number, int64_t quantity, int decimals,
                                               std::optional<int64_t> remaining) {
    return ChangeSlots([&](JournalView& view, JournalChange& change) {
        uint32_t at = 0;
        std::string item;
        if (!ReadNamedItem(view, journal_.ItemWritePosition(), number, &at, &item)) return false;
        if (quantity <= 0) {
            item[kItemStatus] = 'S';
            change.Put(at, std::move(item));
            return true;
        }
        int64_t scaled = quantity;
        const int itemDecimals = DecimalsOfChar(item[kItemQuantityDecimals]);
        for (int d = decimals; d < itemDecimals; ++d)
            if (!Multiply(scaled, 10, &scaled)) return false;
        for (int d = itemDecimals; d < decimals; ++d) scaled /= 10;
        // A second cut of one item shares out what the first left, over the quantity it left.
        const int64_t cancelledBefore = I32(item, kItemCancelledQuantity);
        const int64_t quantityLeft = I32(item, kItemQuantity) - cancelledBefore;
        int64_t product = 0;
        if (quantityLeft <= 0 || scaled > quantityLeft ||
            !Multiply(scaled, I64(item, kItemTotal), &product)) {
            // No share of the total can be worked out: the document is marked incomplete instead.
            const std::string document = view.Read(kDocumentOffset, kDocumentSize);
            // The change still succeeds: the item stays as it was, and only the mark is stored.
            PutIncompleteMark(change,
                              document.size() == kDocumentSize ? I32(document, kDocCoo) : 0);
            return true;
        }
        const int64_t total = I64(item, kItemTotal);
        const int64_t cancelled = remaining && *remaining >= 0 && *remaining <= total
                                      ? total - *remaining
                                      : product / quantityLeft;
        PutI32(item, kItemCancelledQuantity, static_cast<int32_t>(cancelledBefore + scaled));
        PutI64(item, kItemCancelledValue, I64(item, kItemCancelledValue) + cancelled);
        PutI64(item, kItemTotal, I64(item, kItemTotal) - cancelled);
        // 'P' marks a partly cancelled item, whose reduced total DueOf still counts.
        item[kItemStatus] = 'P';
        change.Put(at, std::move(item));
        return true;
    });
}

// Each closing field is applied only when set. Subtotal and final total are written only while
// still zero, so the first value given stays. Status 'S' and the clearing of a consumer given in
// mode 3 come only with markClosed. With nothing changed and no event, the change writes nothing.
JournalStatus JournalRecords::CloseDocument(const JournalClosing& closing) {
    const JournalStatus status = ChangeSlots([&](JournalView& view, JournalChange& change) {
        std::string document = view.Read(kDocumentOffset, kDocumentSize);
        if (document.size() != kDocumentSize) return false;
        if (closing.checkIdentity &&
            !HoldsDocument(document, closing.coo, closing.ccf, closing.gnf)) {
            // The slots hold another document: the one closed is marked, the other left alone.
            PutIncompleteMark(change, closing.coo);
            if (closing.event) {
                // The mark's event already takes the log end in this change, as PutIncompleteMark
                // does not move LogEnd(), so this event goes right after it.
                const uint32_t end = journal_.LogEnd() + 1 + kEventRecordSize;
                change.Put(end, std::string(1, kTagEvent) + EventRecord(*closing.event));
                change.PutU32(kLogEndOffset, end + 1 + kEventRecordSize);
            }
            return true;
        }
        bool changed = false;
        if (closing.subtotal && I64(document, kDocSubtotal) == 0) {
            PutI64(document, kDocSubtotal, *closing.subtotal);
            changed = true;
        }
        if (closing.finalTotal && I64(document, kDocFinalTotal) == 0) {
            PutI64(document, kDocFinalTotal, *closing.finalTotal);
            changed = true;
        }
        if (closing.markClosed && document[kDocStatus] != 'S') {
            document[kDocStatus] = 'S';
            changed = true;
        }
        if (closing.markClosed && closing.clearConsumerGivenInMode3 &&
            I32(document, kDocConsumerMode) == 3) {
            PutText(document, kDocConsumerName, "");
            PutText(document, kDocConsumerTaxId, TaxIdText(""));
            PutI32(document, kDocConsumerCoo, 0);
            PutI32(document, kDocConsumerMode, 1);
            changed = true;
        }
        if (closing.event) {
            const uint32_t end = journal_.LogEnd();
            change.Put(end, std::string(1, kTagEvent) + EventRecord(*closing.event));
            change.PutU32(kLogEndOffset, end + 1 + kEventRecordSize);
        } else if (!changed) {
            return false;
        }
        change.Put(kDocumentOffset, std::move(document));
        return true;
    });
    // RecordEvent writes through the journal directly, so the loss just set does not block it; its
    // status is not returned.
    if (status == JournalStatus::Ok || !closing.event) return status;
    // The event of a document the slots could not take (its own mark is written already).
    RecordEvent(*closing.event);
    return status;
}

JournalStatus JournalRecords::SetDocumentSubtotal(int64_t amount) {
    JournalClosing closing;
    closing.subtotal = amount;
    return CloseDocument(closing);
}

JournalStatus JournalRecords::SetDocumentFinalTotal(int64_t amount) {
    JournalClosing closing;
    closing.finalTotal = amount;
    return CloseDocument(closing);
}

// A positive value sets the amount or percentage and its kind, and the order takes 'D' or 'A' only
// when neither came first. Taking back (0 or less) clears value and kind, and frees the order only
// if this one held it. An increase taken back adds what it came to at that moment: subtotal 10000
// with a 500 (5.00%) increase and no discount adds 500 to cancelledIncrease.
void JournalRecords::AdjustSubtotalFigures(bool discount, int64_t value, char kind,
                                           SubtotalFigures* document) {
    SubtotalFigures& d = *document;
    const char first = discount ? 'D' : 'A';
    if (value > 0) {
        (discount ? d.discount : d.increase) = value;
        (discount ? d.discountKind : d.increaseKind) = kind;
        if (d.order == ' ' || d.order == '\0') d.order = first;
        return;
    }
    // The increase taken back is what it came to.
    if (!discount) d.cancelledIncrease += AmountsOf(d).increase;
    (discount ? d.discount : d.increase) = 0;
    (discount ? d.discountKind : d.increaseKind) = ' ';
    if (d.order == first) d.order = ' ';
}

// Every figure AdjustSubtotalFigures left is stored back in one edit of the document record.
JournalStatus JournalRecords::AdjustSubtotal(bool discount, int64_t value, char kind) {
    return ChangeDocument([&](std::string& document) {
        SubtotalFigures f = SubtotalFiguresOf(document);
        AdjustSubtotalFigures(discount, value, kind, &f);
        PutI64(document, kDocDiscount, f.discount);
        document[kDocDiscountKind] = f.discountKind;
        PutI64(document, kDocIncrease, f.increase);
        document[kDocIncreaseKind] = f.increaseKind;
        document[kDocOrder] = f.order;
        PutI64(document, kDocCancelledIncrease, f.cancelledIncrease);
        return true;
    });
}

// A read-only pass, as the builder returns false. Items are read from kItemOffset up to the write
// position, free slots skipped. Payments are read up to their write position, at most the 20
// recorded slots, stopping at the first with an empty name. False when the slot or any record
// cannot be read whole, with *out unchanged.
bool JournalRecords::ReadSlotDocument(SlotDocument* out) {
    bool read = false;
    journal_.Update([&](JournalView& view, JournalChange&) {
        const std::string document = view.Read(kDocumentOffset, kDocumentSize);
        if (document.size() != kDocumentSize) return false;
        SlotDocument slot;
        static_cast<SubtotalFigures&>(slot) = SubtotalFiguresOf(document);
        for (uint32_t at = kItemOffset; at + kItemSize <= journal_.ItemWritePosition();
             at += kItemSize) {
            const std::string item = view.Read(at, kItemSize);
            if (item.size() != kItemSize) return false;
            if (!ItemSlotUsed(item)) continue;
            SlotItem entry;
            static_cast<ItemAdjustmentFigures&>(entry) = ItemFiguresOf(item);
            entry.number = I32(item, kItemNumber);
            entry.status = item[kItemStatus];
            entry.quantity = I32(item, kItemQuantity);
            entry.unitPrice = I64(item, kItemPrice);
            entry.rounding = item[kItemRounding];
            entry.quantityDecimals = item[kItemQuantityDecimals];
            entry.priceDecimals = item[kItemPriceDecimals];
            slot.items.push_back(entry);
        }
        for (uint32_t at = kPaymentOffset; at + kPaymentSize <= journal_.PaymentWritePosition() &&
                                           at < kPaymentOffset + kPaymentsRecorded * kPaymentSize;
             at += kPaymentSize) {
            const std::string payment = view.Read(at, kPaymentSize);
            if (payment.size() != kPaymentSize) return false;
            if (payment[0] == '\0') break;
            slot.payments.push_back({payment.substr(kPaymentName.offset, kPaymentName.size),
                                     I64(payment, kPaymentAmount)});
        }
        *out = std::move(slot);
        read = true;
        return false;  // read only
    });
    return read;
}

// False when the slot cannot be read; *due is then untouched.
bool JournalRecords::RecordedDue(int64_t* due) {
    SlotDocument slot;
    if (!ReadSlotDocument(&slot)) return false;
    *due = DueOf(slot);
    return true;
}

// Every item not cancelled whole ('S') adds its total, a partly cancelled one its reduced total.
// The subtotal discount is then taken off and the increase added, as AmountsOf works them out from
// the recorded subtotal, not from this sum: items 600 and 400 with a recorded subtotal of 1000 and
// a 1000 (10.00%) discount give 1000 - 100 = 900.
int64_t JournalRecords::DueOf(const SlotDocument& slot) {
    int64_t sum = 0;
    for (const SlotItem& item : slot.items)
        if (item.status != 'S') sum += item.total;
    const SubtotalAmounts adjustments = AmountsOf(slot);
    return sum - adjustments.discount + adjustments.increase;
}

JournalStatus JournalRecords::RecordSubtotalDiscount(int64_t value, char kind) {
    return AdjustSubtotal(true, value, kind);
}

JournalStatus JournalRecords::RecordSubtotalIncrease(int64_t value, char kind) {
    return AdjustSubtotal(false, value, kind);
}

JournalStatus JournalRecords::MarkDocumentClosed(bool clearConsumerGivenInMode3) {
    JournalClosing closing;
    closing.markClosed = true;
    closing.clearConsumerGivenInMode3 = clearConsumerGivenInMode3;
    return CloseDocument(closing);
}

// When the slot does not hold that document, an unreadable slot included, the cancelled COO is
// marked incomplete. When the change itself fails, no mark is queued and the failure is returned.
JournalStatus JournalRecords::CheckCancelledDocument(int32_t coo, int32_t ccf, int32_t gnf) {
    WritePendingIncompleteMark();
    bool other = false;
    const JournalStatus status = journal_.Update([&](JournalView& view, JournalChange&) {
        other = !HoldsDocument(view.Read(kDocumentOffset, kDocumentSize), coo, ccf, gnf);
        return false;  // read only
    });
    if (status == JournalStatus::Ok && other) MarkIncomplete(coo);
    return status;
}

// Payments fill the slots in order from the write position. The last of the 21 slots stays empty,
// so a 21st payment finds no slot and nothing is written.
JournalStatus JournalRecords::RecordPayment(std::string_view method, int64_t amount) {
    return ChangeSlots([&](JournalView&, JournalChange& change) {
        const uint32_t position = journal_.PaymentWritePosition();
        if (position < kPaymentOffset ||
            position >= kPaymentOffset + kPaymentsRecorded * kPaymentSize)
            return false;
        std::string payment(kPaymentSize, '\0');
        PutText(payment, kPaymentName, method);
        PutI64(payment, kPaymentAmount, amount);
        payment[kPaymentStatus] = 'N';
        change.Put(position, std::move(payment));
        change.PutU32(kPaymentPositionOffset, position + kPaymentSize);
        return true;
    });
}

// The name is padded with zeros to 15 bytes, as PutText stored it, so only an exact name matches.
// The first slot with that name for which PaymentReversalMark gives a non-zero mark takes that
// mark as status and adds the amount to what it had reversed. The walk stops at an empty slot, and
// no match writes nothing.
JournalStatus JournalRecords::RecordPaymentReversal(std::string_view method, int64_t amount) {
    std::string name(kPaymentName.size, '\0');
    std::memcpy(name.data(), method.data(), std::min(name.size(), method.size()));
    return ChangeSlots([&](JournalView& view, JournalChange& change) {
        const std::string slots = view.Read(kPaymentOffset, kPaymentsRecorded * kPaymentSize);
        for (uint32_t i = 0;
             i < kPaymentsRecorded && slots.size() == kPaymentsRecorded * kPaymentSize; ++i) {
            std::string payment = slots.substr(i * kPaymentSize, kPaymentSize);
            if (payment[0] == '\0') break;
            if (payment.compare(0, kPaymentName.size, name) != 0) continue;
            const char mark = taxfiles::PaymentReversalMark(I64(payment, kPaymentAmount),
                                                            I64(payment, kPaymentReversed), amount);
            if (mark == 0) continue;
            payment[kPaymentStatus] = mark;
            PutI64(payment, kPaymentReversed, I64(payment, kPaymentReversed) + amount);
            change.Put(kPaymentOffset + i * kPaymentSize, std::move(payment));
            return true;
        }
        return false;
    });
}

// ---- the log and the totals -------------------------------------------------------------------

bool JournalRecords::HasEvent(int32_t coo, std::string_view denomination) {
    // A read-only walk of the log up to the header's log end. The denomination is compared with
    // the two stored characters, so it matches only when given as exactly those two.
    bool found = false;
    journal_.Update([&](JournalView& view, JournalChange&) {
        JournalLogReader reader(view, kLogOffset, journal_.LogEnd());
        JournalLogEntry entry;
        for (LogStep step; !found && ((step = reader.Next(&entry)) == LogStep::Record ||
                                      step == LogStep::UnknownByte);) {
            found = step == LogStep::Record && entry.tag == kTagEvent &&
                    I32(entry.record, kEventCoo) == coo &&
                    entry.record.compare(kEventDenomination.offset, kEventDenomination.size,
                                         denomination) == 0;
        }
        return false;  // read only
    });
    return found;
}

// True when the slot or any event, coupon or other-document record in the log carries the COO; log
// documents are read at the document record's COO offset. An unreadable slot answers true, and the
// walk stops at the first match.
bool JournalRecords::HoldsCoo(int32_t coo) {
    bool held = true;
    journal_.Update([&](JournalView& view, JournalChange&) {
        const std::string document = view.Read(kDocumentOffset, kDocumentSize);
        if (document.size() != kDocumentSize) return false;
        held = I32(document, kDocCoo) == coo;
        JournalLogReader reader(view, kLogOffset, journal_.LogEnd());
        JournalLogEntry entry;
        for (LogStep step; !held && ((step = reader.Next(&entry)) == LogStep::Record ||
                                     step == LogStep::UnknownByte);) {
            if (step != LogStep::Record) continue;
            if (entry.tag == kTagEvent)
                held = I32(entry.record, kEventCoo) == coo;
            else if (entry.tag == kTagCoupon || entry.tag == kTagOtherDocument)
                held = I32(entry.record, kDocCoo) == coo;
        }
        return false;  // read only
    });
    return held;
}

// Takes back an event only when its exact bytes end the log. The walk from the start guards
// against bytes that match but lie inside the tail of a longer record. The bytes are zeroed, which
// ends later walks there, and the log end moves back to their start.
JournalStatus JournalRecords::WithdrawEvent(const JournalEvent& event) {
    const std::string tagged = std::string(1, kTagEvent) + EventRecord(event);
    return journal_.Update([&](JournalView& view, JournalChange& change) {
        const uint32_t end = journal_.LogEnd();
        if (end < kLogOffset + tagged.size()) return false;
        const uint32_t at = end - static_cast<uint32_t>(tagged.size());
        if (view.Read(at, tagged.size()) != tagged) return false;
        // The last record only if a walk from the start lands on it.
        JournalLogReader reader(view, kLogOffset, end);
        JournalLogEntry entry;
        bool last = false;
        for (LogStep step;
             (step = reader.Next(&entry)) == LogStep::Record || step == LogStep::UnknownByte;) {
            last = step == LogStep::Record && entry.offset == at;
        }
        if (!last) return false;
        change.Put(at, std::string(tagged.size(), '\0'));
        change.PutU32(kLogEndOffset, at);
        return true;
    });
}

JournalStatus JournalRecords::RecordEvent(const JournalEvent& event) {
    const std::string record = EventRecord(event);

    // One step: a cancelled receipt's mark and its event go together.
    return journal_.Update([&](JournalView& view, JournalChange& change) {
        // A cancellation event closes the slot's document in the same change, unless a record of
        // it was lost. For a non-fiscal document only a slot with a COO and no CCF counts; for
        // other kinds any full slot does.
        if (event.denomination.compare(0, 2, "NC") == 0 && !documentLost_) {
            // Only a non-fiscal document in the slots is the one cancelled.
            std::string document = view.Read(kDocumentOffset, kDocumentSize);
            const bool ours = kind_ != DocumentKind::NonFiscal ||
                              (I32(document, kDocCoo) != 0 && I32(document, kDocCcf) == 0);
            if (document.size() == kDocumentSize && ours && document[kDocStatus] != 'S') {
                document[kDocStatus] = 'S';
                change.Put(kDocumentOffset, std::move(document));
            }
        }
        // The first RZ event found in a walk over the whole file gets the new record in place. Its
        // tag is kept and the log end does not move, so a repeated Z leaves one RZ event rather
        // than two.
        if (event.denomination == "RZ") {
            // A Z repeated after a failed one replaces the event the first one recorded.
            const int64_t size = view.Size();
            JournalLogReader reader(view, kLogOffset, size < 0 ? 0 : static_cast<uint64_t>(size));
            JournalLogEntry entry;
            for (;;) {
                const LogStep step = reader.Next(&entry);
                if (step == LogStep::UnknownByte) continue;
                if (step != LogStep::Record) break;
                if (entry.tag == kTagEvent &&
                    entry.record.compare(kEventDenomination.offset, 2, "RZ") == 0) {
                    change.Put(entry.offset + 1, record);
                    return true;
                }
            }
        }
        // Any other event is appended at the log end, which moves past it.
        const uint32_t end = journal_.LogEnd();
        change.Put(end, std::string(1, kTagEvent) + record);
        change.PutU32(kLogEndOffset, end + 1 + kEventRecordSize);
        return true;
    });
}

// Any tag but the non-fiscal one writes to the payment region. An entry already holding the same
// 15-byte name is overwritten, CRZ and amount included. Otherwise the record takes the first entry
// not carrying the tag, tag byte first. A full region writes nothing.
JournalStatus JournalRecords::RecordTotal(char tag, int32_t crz, std::string_view name,
                                          int64_t amount) {
    const uint32_t region =
        tag == kTagNonFiscalTotal ? kNonFiscalTotalsOffset : kPaymentTotalsOffset;
    std::string record(kTotalRecordSize, '\0');
    PutI32(record, kTotalCrz, crz);
    PutText(record, kTotalName, name);
    PutI64(record, kTotalAmount, amount);
    return journal_.Update([&](JournalView& view, JournalChange& change) {
        const std::string entries = view.Read(region, kTotalEntries * kTotalEntrySize);
        if (entries.size() != kTotalEntries * kTotalEntrySize) return false;
        uint32_t i = 0;
        for (; i < kTotalEntries && entries[i * kTotalEntrySize] == tag; ++i) {
            const std::string existing = entries.substr(i * kTotalEntrySize + 1, kTotalRecordSize);
            if (existing.compare(kTotalName.offset, kTotalName.size, record, kTotalName.offset,
                                 kTotalName.size) == 0) {
                change.Put(region + i * kTotalEntrySize + 1, record);
                return true;
            }
        }
        if (i >= kTotalEntries) return false;
        change.Put(region + i * kTotalEntrySize, std::string(1, tag) + record);
        return true;
    });
}

JournalStatus JournalRecords::RecordNonFiscalTotal(int32_t crz, std::string_view name,
                                                   int64_t amount) {
    return RecordTotal(kTagNonFiscalTotal, crz, name, amount);
}

JournalStatus JournalRecords::RecordPaymentTotal(int32_t crz, std::string_view name,
                                                 int64_t amount) {
    return RecordTotal(kTagPaymentTotal, crz, name, amount);
}

// ---- the day ----------------------------------------------------------------------------------

bool JournalRecords::Day::HoldsAnything() const {
    // A day date, a document in the slot or any log byte past kLogOffset counts as content.
    return !date.empty() || slotCoo != 0 || logEnd > kLogOffset;
}

// A read-only pass. The date is read up to its first zero byte, at most eight characters.
// slotItems counts slot positions up to the write position, free ones included, and logEnd is the
// header's.
JournalStatus JournalRecords::ReadDay(Day* day) {
    *day = Day{};
    return journal_.Update([&](JournalView& view, JournalChange&) {
        const char* header = journal_.Header().data();
        day->date.assign(header + kDayDateField.offset, strnlen(header + kDayDateField.offset, 8));
        day->expectedCrz = ReadU32(header + kExpectedCrzOffset);
        const std::string document = view.Read(kDocumentOffset, kDocumentSize);
        if (document.size() == kDocumentSize) {
            day->slotCoo = I32(document, kDocCoo);
            day->slotCcf = I32(document, kDocCcf);
            day->slotGnf = I32(document, kDocGnf);
            day->slotSubtotal = I64(document, kDocSubtotal);
            day->slotFinalTotal = I64(document, kDocFinalTotal);
            day->slotStatus = document[kDocStatus];
        }
        const uint32_t items = journal_.ItemWritePosition();
        day->slotItems =
            items > kItemOffset ? static_cast<int32_t>((items - kItemOffset) / kItemSize) : 0;
        day->logEnd = journal_.LogEnd();
        return false;
    });
}

// A journal with a document in the slot but no day date belongs to no day: the incomplete-day line
// goes to the printer folder's generation log, and the journal is archived, whose status is
// returned. A day date other than the one given, without force, reports the day as pending. The
// same date, force, or an empty date with an empty slot reports nothing pending. The journal stays
// open for the whole check.
JournalStatus JournalRecords::CheckPendingDay(std::string_view date, bool force, bool* pending) {
    *pending = false;
    if (JournalStatus s = journal_.Open(); s != JournalStatus::Ok) return s;
    Day day;
    ReadDay(&day);
    JournalStatus status = JournalStatus::Ok;
    if (day.date.empty() && day.slotCoo != 0) {
        journal_.AppendToGenerationLog(journal_.PrinterFolder(),
                                       std::string(kIncompleteDayLogLine) + "\n");
        status = journal_.ArchiveJournal();
    } else if (!day.date.empty() && day.date != date && !force) {
        *pending = true;
    }
    journal_.Close();
    return status;
}

}  // namespace jobs
