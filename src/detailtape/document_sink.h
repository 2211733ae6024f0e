#pragma once
// What a detail-tape decoder hands over, document by document: the head, each record the document
// carries (in the order it was printed) and its end. The tax-file multiplexer and the document
// mirror each take what they need of it; a decoder that meets a broken image says why through
// OnFailure and hands nothing after it.

#include <cstdint>
#include <string>
#include <string_view>

namespace detailtape {

// Document types of the detail-tape document stream.
enum DocumentType : uint16_t {
    kReadingX = 1,
    kFiscalCoupon = 2,
    kReductionZ = 3,
    kCouponCancellation = 4,
    kNonFiscalVoucher = 5,
    kManagementReport = 6,
    kCardVoucher = 7,
    kDayStart = 8,
    kNonFiscalCancellation = 9,
    kFiscalMemoryReading = 10,
    kDetailTapeReading = 11,
};
constexpr uint16_t kLastDocumentType = kDetailTapeReading;

// What the image's stream header says of the printer and of the range the image holds (texts as
// stored, blank padding kept).
struct ImageIdentity {
    int generation = 0;  // 1..4
    std::string serial;  // 20
    std::string deviceSerial;
    std::string firmwareVersion;
    std::string build;
    std::string firstNumber, lastNumber;
    std::string firstReduction, lastReduction;
    std::string firstDate, lastDate;  // DDMMYYYY
};

struct DocumentHead {
    uint16_t type = 0;
    uint32_t coo = 0;
    uint16_t day = 0;  // days since 2000-01-01
    uint32_t seconds = 0;
    uint16_t crz = 0;      // of the day the document belongs to
    uint32_t counter = 0;  // CCF, GNF, GRG or CDC; 0 for the other documents
    // What the range filter compares: the COO when the run keys by COO, else the CRZ.
    int64_t key = 0;
};

struct DocumentEnd {
    uint16_t day = 0;
    uint32_t seconds = 0;
};

struct SoldItem {
    uint16_t number = 0;
    std::string code;         // up to 14
    std::string description;  // up to 29
    int64_t quantity = 0;     // 3 decimals
    std::string unit;         // up to 2
    int64_t unitPrice = 0;
    std::string taxCode;  // "01T1800", "F1", "I1", "N1", "01S0500", ...
    int64_t total = 0;
};

struct ItemCancellation {
    uint16_t number = 0;
    int64_t amount = 0;
};

struct ItemAdjustment {
    uint16_t number = 0;
    char kind = 'D';  // 'D' discount, 'A' surcharge, 'C' a surcharge taken back on its own
    int64_t amount = 0;
};

struct SubtotalAdjustment {
    char kind = 'D';  // 'D' discount, 'A' surcharge, 'C' a surcharge taken back on its own
    int64_t amount = 0;
    // The percentage (hundredths) the adjustment was given as; 0 for an amount, and on a tape
    // that does not keep it.
    uint32_t percentage = 0;
};

struct Payment {
    std::string name;  // up to 15
    int64_t amount = 0;
    char reversed = 'N';  // 'S' when the payment was reversed
    int64_t reversedAmount = 0;
};

// A payment of a receipt moved to another method after the receipt's close (in the non-fiscal
// voucher printed for the move).
struct PaymentMove {
    uint32_t coo = 0;  // of the receipt
    std::string from;  // the methods' names, up to 15
    std::string to;
    int64_t amount = 0;
};

struct DocumentTotal {
    int64_t total = 0;
    int64_t gross = 0;  // the items before adjustments
};

struct Cancellation {
    uint32_t coo = 0;  // of the document cancelled
    int64_t amount = 0;
};

struct NonFiscalItem {
    uint8_t totaliser = 0;
    std::string name;  // up to 15
    int64_t amount = 0;
};

struct Consumer {
    std::string id;       // CPF or CNPJ, up to 20
    std::string name;     // up to 30
    std::string address;  // up to 79
};

struct ReductionFigures {
    uint16_t crz = 0;
    int64_t grossSale = 0;
    int64_t grandTotal = 0;
};

class DocumentSink {
public:
    virtual ~DocumentSink() = default;

    // Once, before the first document.
    virtual void OnImage(const ImageIdentity&) {}
    virtual void OnDocumentStart(const DocumentHead&) {}
    virtual void OnItem(const DocumentHead&, const SoldItem&) {}
    virtual void OnItemCancellation(const DocumentHead&, const ItemCancellation&) {}
    virtual void OnItemAdjustment(const DocumentHead&, const ItemAdjustment&) {}
    virtual void OnSubtotalAdjustment(const DocumentHead&, const SubtotalAdjustment&) {}
    virtual void OnPayment(const DocumentHead&, const Payment&) {}
    virtual void OnChange(const DocumentHead&, int64_t) {}
    virtual void OnPaymentMove(const DocumentHead&, const PaymentMove&) {}
    virtual void OnTotal(const DocumentHead&, const DocumentTotal&) {}
    virtual void OnCancellation(const DocumentHead&, const Cancellation&) {}
    virtual void OnNonFiscalItem(const DocumentHead&, const NonFiscalItem&) {}
    virtual void OnConsumer(const DocumentHead&, const Consumer&) {}
    // A line as printed, at most 56 characters, without its line end.
    virtual void OnPrintedLine(const DocumentHead&, std::string_view) {}
    virtual void OnReductionFigures(const DocumentHead&, const ReductionFigures&) {}
    virtual void OnDocumentEnd(const DocumentHead&, const DocumentEnd&) {}
    // After the last document of a whole image.
    virtual void OnImageEnd() {}
    // The image is broken: nothing follows.
    virtual void OnFailure(std::string_view why) = 0;
};

}  // namespace detailtape
