#pragma once
// The regions and fields of the sales journal "temp_ctp.dat". Integers are little-endian,
// amounts int64 hundredths, texts fixed-width (see SalesJournal for who writes what).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace jobs::journal {

inline constexpr std::string_view kJournalFileName = "temp_ctp.dat";
inline constexpr std::string_view kSealFileName = "temp_jornal_info.dat";
inline constexpr std::string_view kBadJournalFileName = "temp_ctp.ERR";
// The ending of the name under which a link, FIFO or device found at the journal's name is kept.
inline constexpr std::string_view kNonFileJournalEnding = ".NAOARQ";
inline constexpr std::string_view kMagic = "MFD_IND";
inline constexpr std::string_view kVersionText = "04.01.00";

// Regions.
inline constexpr uint32_t kHeaderSize = 468;
inline constexpr uint32_t kPafOffset = 468;
inline constexpr uint32_t kPafSize = 176;
inline constexpr uint32_t kDocumentOffset = 644;
inline constexpr uint32_t kDocumentSize = 190;
inline constexpr uint32_t kItemOffset = 834;
inline constexpr uint32_t kItemSize = 188;
inline constexpr uint32_t kItemSlots = 1000;
inline constexpr uint32_t kPaymentOffset = 188834;
inline constexpr uint32_t kPaymentSize = 32;
inline constexpr uint32_t kPaymentSlots = 21;
inline constexpr uint32_t kNonFiscalTotalsOffset = 189506;  // the 'E' region
inline constexpr uint32_t kPaymentTotalsOffset = 190094;    // the 'U' region
inline constexpr uint32_t kTotalEntrySize = 28;             // tag byte and total record
inline constexpr uint32_t kTotalEntries = 21;
inline constexpr uint32_t kLogOffset = 190682;
// A new journal: the header, then as many zero bytes as a document record, the item records and
// the payment records take one after the other. It ends inside the payment slots (the PAF block
// is not counted); whatever lies past its end reads as zero bytes.
inline constexpr uint32_t kNewJournalSize =
    kHeaderSize + kDocumentSize + kItemSlots * kItemSize + kPaymentSlots * kPaymentSize;
static_assert(kNewJournalSize == 189330);

// Records (without their tag byte).
inline constexpr uint32_t kTotalRecordSize = 27;
inline constexpr uint32_t kEventRecordSize = 36;

// Header fields: offset and size (the size counts a terminating zero where the field has one).
struct Field {
    uint32_t offset;
    uint32_t size;
};
inline constexpr Field kMagicField{0, 8};
inline constexpr Field kSerialField{8, 21};
inline constexpr Field kAdditionalMemoryField{29, 1};
inline constexpr Field kEcfTypeField{30, 7};
inline constexpr Field kBrandField{37, 20};
inline constexpr Field kModelField{57, 20};
inline constexpr Field kSoftwareVersionField{77, 10};
inline constexpr Field kEcfNumberField{87, 4};
inline constexpr Field kCnpjField{91, 15};
inline constexpr Field kIeField{106, 15};
inline constexpr Field kUserNameField{121, 40};
inline constexpr Field kUserAddressField{161, 80};
inline constexpr Field kRegistrationDateField{281, 9};
inline constexpr Field kZeroCounterField{290, 7};
inline constexpr Field kGrandTotalField{297, 19};
inline constexpr Field kCroField{316, 7};
inline constexpr Field kUserNumberField{323, 3};
inline constexpr Field kDayDateField{326, 9};
inline constexpr Field kGrossSaleField{335, 25};
inline constexpr Field kCrzField{360, 7};
inline constexpr Field kCooField{367, 7};
inline constexpr Field kGnfField{374, 7};
inline constexpr Field kCcfField{381, 7};
inline constexpr Field kCvcField{388, 7};
inline constexpr Field kCbpField{395, 7};
inline constexpr Field kGrgField{402, 7};
inline constexpr Field kCmvField{409, 7};
inline constexpr Field kCfdField{416, 7};
inline constexpr Field kCounterDateField{423, 9};
inline constexpr Field kCounterTimeField{432, 7};
inline constexpr uint32_t kLogEndOffset = 439;
inline constexpr uint32_t kItemPositionOffset = 443;
inline constexpr uint32_t kPaymentPositionOffset = 447;
inline constexpr Field kVersionField{451, 9};
// Non-zero when a document of the day could not be recorded whole (each such document is named
// by a log event of denomination kIncompleteDocumentEvent); the other documents stand as recorded.
inline constexpr uint32_t kIncompleteFlagOffset = 460;
inline constexpr uint32_t kExpectedCrzOffset = 464;

// The eight PAF-ECF texts: widths, each followed by a zero byte, inside the PAF block.
inline constexpr Field kPafFields[8] = {{0, 14},  {15, 14},  {30, 14},  {45, 40},
                                        {86, 40}, {127, 10}, {138, 32}, {171, 4}};

// Document record fields used when committing.
inline constexpr uint32_t kDocCcf = 0;
inline constexpr uint32_t kDocCoo = 8;
inline constexpr Field kDocConsumerName{64, 40};
inline constexpr Field kDocConsumerTaxId{104, 15};
inline constexpr uint32_t kDocConsumerCoo = 119;
inline constexpr uint32_t kDocConsumerMode = 123;
inline constexpr Field kDocPendingName{127, 40};
inline constexpr Field kDocPendingTaxId{167, 15};
inline constexpr uint32_t kDocPendingCoo = 182;
inline constexpr uint32_t kDocPendingMode = 186;
// An item slot is free while its description (at 18) is empty; a payment slot while its name
// (at 0) is.
inline constexpr uint32_t kItemDescriptionOffset = 18;

// Log tags.
inline constexpr char kTagCoupon = 'M';
inline constexpr char kTagOtherDocument = 'S';
inline constexpr char kTagCouponItem = 'A';
inline constexpr char kTagOtherItem = 'P';
inline constexpr char kTagPayment = 'L';
inline constexpr char kTagEvent = 'T';
inline constexpr char kTagNonFiscalTotal = 'E';
inline constexpr char kTagPaymentTotal = 'U';

// The denomination of the event that names, by its COO, a document the journal could not record
// whole (0: a document it could not tell). It stands for no document of its own: no file shows it.
inline constexpr std::string_view kIncompleteDocumentEvent = "DI";

// The size of the record a tag names; 0 for a byte that is no tag.
constexpr uint32_t RecordSizeOfTag(char tag) {
    switch (tag) {
        case kTagCoupon:
        case kTagOtherDocument:
            return kDocumentSize;
        case kTagCouponItem:
        case kTagOtherItem:
            return kItemSize;
        case kTagPayment:
            return kPaymentSize;
        case kTagEvent:
            return kEventRecordSize;
        case kTagNonFiscalTotal:
        case kTagPaymentTotal:
            return kTotalRecordSize;
        default:
            return 0;
    }
}

inline uint32_t ReadU32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

inline void WriteU32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

}  // namespace jobs::journal
